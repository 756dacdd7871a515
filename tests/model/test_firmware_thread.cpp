// The sensor's firmware operations and the firmware update thread against the simulated
// station over TCP on 127.0.0.1: a 200 KB file sent as "F001" in chunks of 0x300 bytes while
// the test reads the progress as the upgrade page does, the thread's single resultReady(int)
// with 8041 reported as 0, the update's failure codes, and the firmware identification.

#include "KzResult.h"
#include "KzSensor.h"
#include "KzSensorTestSupport.h"
#include "KzStation.h"
#include "KzTempFile.h"
#include "childform/thread.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using KzSensorTest::ProcessUntil;

namespace {

// Group bytes of the protocol 6 requests that Count picks out, and the file bytes the sensor sends
// per chunk: 1536 bytes go in two chunks.
constexpr uint8_t GroupFile = 0xA1;
constexpr uint8_t GroupController = 0xA2;
constexpr uint32_t ChunkBytes = 0x300;

// Fills the image with the top byte of each step of a linear congruential generator, so the bytes
// differ from chunk to chunk and a chunk sent twice or out of place changes the stored file. The
// same size always gives the same bytes.
Bytes Image(size_t size)
{
    Bytes bytes(size);
    uint32_t x = 0x12345678;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// A firmware file on disk, and its path as the upgrade page hands it to the thread.
class TempFile : public kztest::TempFile {
public:
    explicit TempFile(const Bytes& bytes) : kztest::TempFile(bytes, "kz_update_") {}
    // The wide path as a QString, the form Threadupdatefireware takes.
    QString QPath() const { return QString::fromStdWString(Path()); }
};

class FirmwareUpdate : public testing::Test {
protected:
    // The station reports controller type 0x5262 and the sensor is told the same type;
    // networkadapter 2 makes the sensor connect to apip.
    void SetUp() override
    {
        KzStationConfig config;
        config.state.controllerType = 0x5262;
        station = std::make_unique<KzStation>(config);
        station->Start();
        sensor = std::make_unique<KzSensor>();
        sensor->m_apProperty->apip = L"127.0.0.1";
        sensor->m_baseProperty->barcode = L"KZSIM00000000001";
        sensor->m_baseProperty->controllertype = 0x5262;
        sensor->m_baseProperty->sendmode = 0;
        sensor->m_baseProperty->networkadapter = 2;  // through the access point's address
        sensor->m_baseProperty->port = station->TcpPort();
    }

    // Gives an empty vector when the station holds no "F001", so the failure cases can check that
    // nothing was stored.
    Bytes StoredFirmware() const
    {
        const KzStationState state = station->State();
        const auto it = state.files.find("F001");
        return it != state.files.end() ? it->second : Bytes();
    }

    // Each matching request adds the bool's value of 1; requests of any other protocol are not
    // counted.
    size_t Count(uint8_t group, uint8_t code) const
    {
        size_t count = 0;
        for (const KzStationRequest& request : station->Requests())
            count += request.protocol == 6 && request.group == group && request.code == code;
        return count;
    }

    // Starts a Threadupdatefireware as the upgrade page does and collects its results on the
    // GUI thread; the thread object deletes itself after it finished.
    struct Run {
        std::vector<int> results;
        bool finished = false;
        std::vector<float> progress;  // what the page's timer would have shown
    };
    // The receiver lives on the GUI thread, so the lambdas run there when ProcessUntil processes
    // the queued signals. Each turn of the wait samples m_progress, as a timer on the page would.
    Run UpdateThroughThread(const QString& file, int controllerType)
    {
        Run run;
        QObject receiver;
        auto* thread = new Threadupdatefireware(sensor.get(), file, controllerType);
        QObject::connect(thread, &Threadupdatefireware::resultReady, &receiver,
                         [&run](int s) { run.results.push_back(s); });
        QObject::connect(thread, &QThread::finished, &receiver, [&run] { run.finished = true; });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        const QPointer<Threadupdatefireware> watch(thread);
        thread->start();
        ProcessUntil(
            [&] {
                // A relaxed load is enough here, because only the value read is used.
                run.progress.push_back(sensor->m_progress.load(std::memory_order_relaxed));
                return run.finished;
            },
            20s);
        // If the 20 s ran out, waiting keeps the thread from using the sensor after the fixture
        // deletes it.
        if (!run.finished && watch)
            watch->wait();  // never leave the thread running on the sensor
        QCoreApplication::processEvents();  // the queued signals that are still on their way
        // deleteLater only posts the deletion; sending the DeferredDelete events carries it out,
        // and this clears the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watch.isNull()) << "the thread object deleted itself";
        return run;
    }

    std::unique_ptr<KzStation> station;
    std::unique_ptr<KzSensor> sensor;
};

}  // namespace

// 200 KB is 204800 bytes, which is 266.67 chunks of 0x300, so 267 code 12 requests. Code 11 is
// sent once, and the controller code 3 is sent once to activate the file.
TEST_F(FirmwareUpdate, TwoHundredKilobytesArriveWholeAndTheThreadReportsSuccess)
{
    const Bytes image = Image(200 * 1024);
    const TempFile file(image);
    const Run run = UpdateThroughThread(file.QPath(), 0x5262);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.results, std::vector<int>{KzResult::Ok}) << "8041 reported as 0, once";
    EXPECT_TRUE(StoredFirmware() == image) << "the station holds the file byte for byte";
    EXPECT_EQ(sensor->m_progress.load(), 100.0f);
    EXPECT_GT(sensor->m_speed.load(), 0.0f);
    EXPECT_EQ(Count(GroupFile, 11), 1u);
    EXPECT_EQ(Count(GroupFile, 12), (image.size() + ChunkBytes - 1) / ChunkBytes);
    EXPECT_EQ(Count(GroupController, 3), 1u) << "activated";
    EXPECT_EQ(station->State().fileStore.activated, std::vector<std::string>{"F001"});
    // The progress read while the thread wrote it never went back.
    for (size_t i = 1; i < run.progress.size(); ++i)
        ASSERT_LE(run.progress[i - 1], run.progress[i]) << "reading " << i;
}

// Called directly, UpdateFirmware returns FirmwareActivated when it went through the access
// point's address (networkadapter 2) and Ok when it went to the device's own ip (networkadapter
// 0).
TEST_F(FirmwareUpdate, WrittenFirmwareIsSuccessUnlessReachedThroughTheAccessPoint)
{
    const TempFile file(Image(1536));
    EXPECT_EQ(sensor->UpdateFirmware(file.Path(), 0x5262), KzResult::FirmwareActivated);
    EXPECT_EQ(Count(GroupFile, 12), 2u) << "1536 bytes in two chunks of 768";
    EXPECT_EQ(sensor->m_progress.load(), 100.0f);
    sensor->m_baseProperty->networkadapter = 0;
    sensor->m_netProperty->ip = L"127.0.0.1";
    EXPECT_EQ(sensor->UpdateFirmware(file.Path(), 0x5262), KzResult::Ok);
}

// sendsNothing marks cases in which the station must log no request at all.
struct FailureCase {
    const char* name;
    enum class File { Missing, TooShort, Good } file;
    int sendmode;        // 1: no transport
    bool refuseChunk;    // the station refuses the first chunk with 30
    int expected;        // what the thread reports
    bool sendsNothing;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FirmwareFailures : public FirmwareUpdate, public testing::WithParamInterface<FailureCase> {};

TEST_P(FirmwareFailures, ReachTheThreadsResultUnchanged)
{
    const FailureCase& c = GetParam();
    sensor->m_baseProperty->sendmode = c.sendmode;
    if (c.refuseChunk)
        station->AddFault(KzStationFault::Refuse(30).On(GroupFile, 12));
    // Both files are written in every case, so only the chosen path differs between cases.
    const TempFile good(Image(3000));
    const TempFile tooShort(Bytes{1, 2, 3});
    const QString path = c.file == FailureCase::File::Missing    ? QString("/nonexistent/kz.REL")
                         : c.file == FailureCase::File::TooShort ? tooShort.QPath()
                                                                 : good.QPath();
    // Whatever the failure, the thread must finish, report exactly one result, store no file and
    // send no activation.
    const Run run = UpdateThroughThread(path, 0x5262);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.results, std::vector<int>{c.expected});
    if (c.sendsNothing) {
        EXPECT_EQ(station->RequestCount(), 0u) << "not even the controller query";
    }
    EXPECT_TRUE(StoredFirmware().empty());
    EXPECT_EQ(Count(GroupController, 3), 0u) << "no activation";
}

// The fourth argument names each instance after its case's name.
INSTANTIATE_TEST_SUITE_P(
    Updates, FirmwareFailures,
    testing::Values(
        FailureCase{"missing_file", FailureCase::File::Missing, 0, false, KzResult::LocalFailure, true},
        FailureCase{"file_shorter_than_its_tail", FailureCase::File::TooShort, 0, false,
                    KzResult::LocalFailure, true},
        FailureCase{"no_transport", FailureCase::File::Good, 1, false, KzResult::NoTransport, true},
        FailureCase{"chunk_refused", FailureCase::File::Good, 0, true, 30, false}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// The handler is copied into the station, and the shared counter keeps one count across its calls.
// It refuses the third of four chunks, and the progress stays at 75, three quarters, with the
// refused chunk counted.
TEST_F(FirmwareUpdate, FailedUpdateLeavesTheProgressItReached)
{
    auto chunks = std::make_shared<int>(0);
    station->SetHandler(GroupFile, 12, [chunks](KzStationContext&) {
        return ++*chunks == 3 ? KzStationAnswer::Refuse(30) : KzStationAnswer::Acknowledge();
    });
    const TempFile file(Image(ChunkBytes * 4));
    EXPECT_EQ(sensor->UpdateFirmware(file.Path(), 0x5262), 30);
    EXPECT_EQ(sensor->m_progress.load(), 75.0f);
    EXPECT_EQ(Count(GroupController, 3), 0u);
}

// A refused identification returns its code, 22, and leaves all three outputs as they were, so
// they still join to "abc".
TEST_F(FirmwareUpdate, FirmwareIdentification)
{
    std::wstring code, version, time;
    ASSERT_EQ(sensor->CheckFirmware(code, version, time), KzResult::Ok);
    EXPECT_EQ(code, L"KZFW");
    EXPECT_EQ(version, L"V1.00.01");
    EXPECT_EQ(time, L"2024-03-01 12:00:00");

    station->AddFault(KzStationFault::Refuse(22).On(GroupController, 4));
    code = L"a", version = L"b", time = L"c";
    EXPECT_EQ(sensor->CheckFirmware(code, version, time), 22);
    EXPECT_EQ(code + version + time, L"abc");
}

int main(int argc, char** argv)
{
    // The application object exists before any test, so queued signals and deferred deletion have
    // an event loop to run in.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
