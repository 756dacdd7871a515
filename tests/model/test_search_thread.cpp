// The controller search: one pass of KzSensor::SearchWifiController and the worker thread
// AsyncSearchControllers, against simulated stations on UDP port 5009 inside the private
// network namespace of scripts/netns-run.sh (v0 = 10.77.0.1/24). Several stations share the
// port, so all of them hear one broadcast. Every search request a station logs is one pass.
//
// Where a case depends on the order in which the stations answer one pass, the stations answer
// Apart (250 ms) after one another and the pass collects for WideWindowMs (a second) instead
// of the program's 100 ms: each station delays its answer from the moment it hears the search,
// so a busy machine that is late to run one station's thread by less than 250 ms neither swaps
// two answers nor pushes the last one out of the pass.

#include "KzAPProperty.h"
#include "KzLog.h"
#include "KzMutexLocker.h"
#include "KzNetProperty.h"
#include "KzNetns.h"
#include "KzOnlineDevice.h"
#include "KzSensor.h"
#include "KzSensorTestSupport.h"
#include "KzStation.h"
#include "childform/thread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using KzSensorTest::ProcessUntil;
using KzSensorTest::Wide;

namespace {

constexpr uint16_t DevicePort = 5009;
constexpr uint16_t ReportedPort = 5005;
constexpr uint32_t WideWindowMs = 1000;
constexpr auto Apart = 250ms;

KzStationConfig StationConfig(const std::string& barcode, const std::string& ip, uint16_t type)
{
    KzStationConfig config;
    config.tcp = false;
    config.udpPorts = {DevicePort};
    config.state.barcode = barcode;
    config.state.controllerType = type;
    config.state.ipAddress = ip;
    config.state.gateway = "10.77.0.254";
    config.state.reportedPort = ReportedPort;
    return config;
}

class Search : public testing::Test {
protected:
    void SetUp() override { KZ_REQUIRE_PRIVATE_NETNS(); }

    KzStation& AddStation(const KzStationConfig& config)
    {
        stations.push_back(std::make_unique<KzStation>(config));
        stations.back()->Start();
        return *stations.back();
    }

    // Lets the thread run until the station has answered passes more searches.
    bool MorePasses(const KzStation& station, size_t passes)
    {
        const size_t target = station.RequestCount() + passes;
        return ProcessUntil([&] { return station.RequestCount() >= target; }, 10s);
    }

    size_t Listed()
    {
        const KzMutexLocker lock(&mutex);  // the thread may be appending
        return devices.size();
    }

    QMutex mutex;
    std::vector<KZ_ONLINE_DEVICE> devices;
    std::vector<std::unique_ptr<KzStation>> stations;
};

}  // namespace

TEST_F(Search, ThreadKeepsTheSensorTypesOnceAndSignalsOnlyNewOnes)
{
    KzStation& first = AddStation(StationConfig("KZSIM00000000001", "10.77.0.21", 0x5062));
    AddStation(StationConfig("KZSIM00000000009", "10.77.0.29", 0x1234));  // another type

    devices.resize(1);  // the constructor empties the list
    AsyncSearchControllers thread(&mutex, devices);
    EXPECT_TRUE(devices.empty());
    int emitted = 0;
    QObject receiver;
    QObject::connect(&thread, &AsyncSearchControllers::resultReady, &receiver,
                     [&emitted] { ++emitted; });

    const auto searchStart = std::chrono::steady_clock::now();
    thread.start();
    ASSERT_TRUE(ProcessUntil([&] { return emitted == 1; }, 5s)) << "the first station found";
    // The passes follow the program's window of 100 ms: the 21st search leaves no sooner than 20
    // windows after the start. A busy machine may add up to 100 ms to each pass; a window three
    // times too long takes 6 s.
    ASSERT_TRUE(ProcessUntil([&] { return first.RequestCount() >= 21; }, 20s));
    const auto passesMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - searchStart);
    EXPECT_GE(passesMs.count(), 20 * 100) << "ms taken by 21 passes";
    EXPECT_LT(passesMs.count(), 20 * 100 + 2000) << "ms taken by 21 passes";
    RecordProperty("passes_ms", static_cast<int>(passesMs.count()));
    EXPECT_EQ(emitted, 1) << "passes that add nothing signal nothing";
    EXPECT_EQ(Listed(), 1u);

    KzStation& second = AddStation(StationConfig("KZSIM00000000002", "10.77.0.22", 0x5262));
    ASSERT_TRUE(ProcessUntil([&] { return emitted == 2; }, 5s)) << "the second station found";
    ASSERT_TRUE(MorePasses(second, 4));

    const auto start = std::chrono::steady_clock::now();
    thread.stop();
    // stop() waits for the pass under way (100 ms) and no longer; a second allows for a busy
    // machine and still catches a stop that lets the search run on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "stop waited for more than a pass";
    EXPECT_FALSE(thread.isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(emitted, 2);

    ASSERT_EQ(devices.size(), 2u) << "each barcode once, the other type left out";
    const std::string ips[] = {"10.77.0.21", "10.77.0.22"};
    const std::string barcodes[] = {"KZSIM00000000001", "KZSIM00000000002"};
    const int types[] = {0x5062, 0x5262};
    for (size_t i = 0; i < devices.size(); ++i) {
        const KZ_ONLINE_DEVICE& d = devices[i];
        EXPECT_EQ(std::wstring(d.barcode), Wide(barcodes[i]));
        EXPECT_EQ(d.controllerType, types[i]);
        EXPECT_EQ(d.kind, 1);
        EXPECT_EQ(d.status, 1);
        EXPECT_EQ(d.port, ReportedPort);
        EXPECT_EQ(d.deviceParam1, 100);
        EXPECT_EQ(std::wstring(d.name), L"KZ station");
        EXPECT_EQ(std::wstring(d.pid), L"");
        ASSERT_NE(d.apProperty, nullptr);
        EXPECT_EQ(d.apProperty->apip, Wide(ips[i]));
        ASSERT_NE(d.netProperty, nullptr);
        EXPECT_EQ(d.netProperty->ip, Wide(ips[i]));
        EXPECT_EQ(d.netProperty->gateway, L"10.77.0.254");
        EXPECT_EQ(d.netProperty->subnetmask, L"255.255.255.0");
        EXPECT_NE(d.wifiProperty, nullptr);
        EXPECT_NE(d.serverProperty, nullptr);
    }
    // A consumer takes the access-point record over; the element no longer owns it.
    std::unique_ptr<KzAPProperty> taken(devices[0].TakeApProperty());
    EXPECT_EQ(devices[0].apProperty, nullptr);
}

TEST_F(Search, StopIsPromptAndTheSameThreadSearchesAgain)
{
    AddStation(StationConfig("KZSIM00000000003", "10.77.0.23", 0x5162));
    AsyncSearchControllers thread(&mutex, devices);
    const auto idle = std::chrono::steady_clock::now();
    thread.stop();  // never started
    EXPECT_LT(std::chrono::steady_clock::now() - idle, 50ms);

    int emitted = 0;
    QObject receiver;
    QObject::connect(&thread, &AsyncSearchControllers::resultReady, &receiver,
                     [&emitted] { ++emitted; });
    for (int round = 1; round <= 2; ++round) {
        {
            const KzMutexLocker lock(&mutex);
            devices.clear();  // a new search
        }
        thread.start();
        ASSERT_TRUE(ProcessUntil([&] { return emitted == round; }, 5s)) << "round " << round;
        const auto start = std::chrono::steady_clock::now();
        thread.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s)
            << "stop waited for more than a pass, round " << round;
        ASSERT_EQ(devices.size(), 1u) << "round " << round;
        EXPECT_EQ(std::wstring(devices[0].barcode), L"KZSIM00000000003");
    }
}

// One pass as the thread runs it: duplicates within the pass and against the list dropped,
// names and barcodes as the stations report them.
TEST_F(Search, OnePassTakesEachBarcodeOnce)
{
    KzStationConfig noName = StationConfig("KZSHORT", "10.77.0.31", 0x5262);
    noName.state.name.reset();  // 64 bytes 0xFF
    KzStationConfig twin = StationConfig("KZSHORT", "10.77.0.32", 0x5262);
    KzStationConfig fullName = StationConfig("KZSIM00000000033", "10.77.0.33", 0x1234);
    fullName.state.name = std::string(64, 'N');  // no zero byte
    KzStationConfig known = StationConfig("KZSIM00000000034", "10.77.0.34", 0x5062);
    AddStation(noName);
    AddStation(twin).AddFault(KzStationFault::Delay(Apart).OnProtocol3());  // arrives later
    AddStation(fullName);
    AddStation(known);

    std::vector<KZ_ONLINE_DEVICE> found(1);
    const std::wstring knownBarcode = L"KZSIM00000000034";
    std::copy(knownBarcode.begin(), knownBarcode.end(), found[0].barcode);
    KzSensor::SearchWifiController(found, WideWindowMs);

    ASSERT_EQ(found.size(), 3u) << "the twin and the known barcode are not appended";
    std::optional<size_t> shortIndex;
    std::optional<size_t> fullIndex;
    for (size_t i = 1; i < found.size(); ++i) {
        if (std::wstring(found[i].barcode) == L"KZSHORT")
            shortIndex = i;
        if (std::wstring(found[i].barcode) == L"KZSIM00000000033")
            fullIndex = i;
    }
    ASSERT_TRUE(shortIndex && fullIndex);
    EXPECT_EQ(std::wstring(found[*shortIndex].name), L"") << "all 0xFF: no name";
    EXPECT_EQ(found[*shortIndex].apProperty->apip, L"10.77.0.31") << "the first of the twins";
    EXPECT_EQ(std::wstring(found[*fullIndex].name), std::wstring(64, L'N'));
    EXPECT_EQ(found[*fullIndex].controllerType, 0x1234) << "the pass itself keeps every type";
}

// One odd station does not hide the others. The odd one answers first, the other Apart later.
TEST_F(Search, NameThatIsNotUtf8IsShownWithReplacementCharacters)
{
    KzStationConfig odd = StationConfig("KZSIM00000000041", "10.77.0.41", 0x5262);
    odd.state.name = std::string("\xC4\xE3\xBA\xC3");  // "ni hao" in GBK
    AddStation(odd);
    AddStation(StationConfig("KZSIM00000000042", "10.77.0.42", 0x5162))
        .AddFault(KzStationFault::Delay(Apart).OnProtocol3());

    std::vector<KZ_ONLINE_DEVICE> found;
    KzSensor::SearchWifiController(found, WideWindowMs);
    ASSERT_EQ(found.size(), 2u) << "both stations listed";
    EXPECT_EQ(std::wstring(found[0].barcode), L"KZSIM00000000041") << "the barcode intact";
    EXPECT_EQ(std::wstring(found[0].name), L"\xFFFD\xFFFD\xFFFD");
    EXPECT_EQ(found[0].apProperty->apip, L"10.77.0.41");
    EXPECT_EQ(std::wstring(found[1].barcode), L"KZSIM00000000042");
    EXPECT_EQ(std::wstring(found[1].name), L"KZ station");
}

TEST_F(Search, RecordWhoseBarcodeIsNotUtf8IsSkippedAndLogged)
{
    AddStation(StationConfig("KZ\xFF\xFESIM0000043", "10.77.0.43", 0x5262));
    AddStation(StationConfig("KZSIM00000000044", "10.77.0.44", 0x5262))
        .AddFault(KzStationFault::Delay(Apart).OnProtocol3());

    std::vector<std::string> logged;
    std::vector<KZ_ONLINE_DEVICE> found;
    {
        const KzScopedLogSink sink([&logged](const std::string& text) { logged.push_back(text); });
        KzSensor::SearchWifiController(found, WideWindowMs);
    }
    ASSERT_EQ(found.size(), 1u) << "the pass goes on after the skipped record";
    EXPECT_EQ(std::wstring(found[0].barcode), L"KZSIM00000000044");
    EXPECT_EQ(found[0].apProperty->apip, L"10.77.0.44");
    const auto skipped = std::count_if(logged.begin(), logged.end(), [](const std::string& t) {
        return t.find("barcode") != std::string::npos && t.find("FF FE") != std::string::npos;
    });
    EXPECT_EQ(skipped, 1) << "one log line names the skipped record";
}

// The thread lists both stations too, in the first pass and in every pass after it.
TEST_F(Search, ThreadListsTheStationsAfterAnOddOne)
{
    KzStationConfig odd = StationConfig("KZ\xC4\xE3SIM000000045", "10.77.0.45", 0x5262);
    KzStationConfig oddName = StationConfig("KZSIM00000000046", "10.77.0.46", 0x5262);
    oddName.state.name = std::string("\xC4\xE3\xBA\xC3");
    AddStation(odd);
    AddStation(oddName).AddFault(KzStationFault::Delay(Apart).OnProtocol3());
    KzStation& last = AddStation(StationConfig("KZSIM00000000047", "10.77.0.47", 0x5062));
    last.AddFault(KzStationFault::Delay(2 * Apart).OnProtocol3());

    AsyncSearchControllers thread(&mutex, devices, WideWindowMs);
    thread.start();
    ASSERT_TRUE(ProcessUntil([&] { return Listed() == 2; }, 10s)) << Listed() << " listed";
    ASSERT_TRUE(MorePasses(last, 2));
    thread.stop();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(std::wstring(devices[0].barcode), L"KZSIM00000000046");
    EXPECT_EQ(std::wstring(devices[0].name), L"\xFFFD\xFFFD\xFFFD");
    EXPECT_EQ(std::wstring(devices[1].barcode), L"KZSIM00000000047");
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
