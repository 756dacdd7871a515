// The sensor object on its serial transport (sendmode 3) over pseudo-terminals: the
// Modbus-RTU operations against a device the test plays on the pty master (requests and
// answers byte for byte, CRC-16/MODBUS from tests/model/modbus_vectors.py), and a protocol-6
// live read against the simulated station's serial side.
//
// CreatePeer opens only names that contain "COM"; the tests reach the pty slave through a
// symbolic link named ".../COM5" in a directory of their own, so the whole transport choice
// (name rule, open, baud rate, time-outs) runs as for a real port.

#include "KzSensor.h"
#include "KzSensorTestSupport.h"

#include "KzHex.h"
#include "KzModbusVectors.h"
#include "KzPlatformError.h"
#include "KzResult.h"
#include "KzStation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A directory with the link "COM5" to a pty slave; removed again by the destructor.
class ComLink {
public:
    explicit ComLink(const std::string& target)
    {
        char pattern[] = "/tmp/kzsensor-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_dir = made;
        m_link = m_dir + "/COM5";
        if (::symlink(target.c_str(), m_link.c_str()) != 0)
            throw std::runtime_error("symlink failed");
    }
    ~ComLink()
    {
        ::unlink(m_link.c_str());
        ::rmdir(m_dir.c_str());
    }
    ComLink(const ComLink&) = delete;
    ComLink& operator=(const ComLink&) = delete;
    std::wstring Path() const { return KzSensorTest::Wide(m_link); }

private:
    std::string m_dir;
    std::string m_link;
};

// A Modbus operation reads until the line has been silent for one transport second, and that
// silence is also all the time the device has to answer: an echo that comes later is taken for
// no answer. So the second is long enough for the device thread to wake, read the request and
// write its echo on a busy machine; but every Modbus case waits out one silence after the
// answer, so it is no longer than that (the table of 35 answers takes about 18 s). The table
// checks no time: EchoIsTakenOneSecondOfSilenceAfterItsLastByte bounds the silence.
constexpr int EchoSecondMs = 500;

void UseSerial(KzSensor& sensor, const ComLink& link, int secondMs = EchoSecondMs)
{
    KzSensorTest::ShortenWaits(sensor, secondMs);
    sensor.m_baseProperty->sendmode = 3;
    sensor.m_serialProperty->serialport = link.Path();
    sensor.m_serialProperty->baudrate = 9600;
}

// The device side of a pty pair, played by the test on its own thread: reads one request of a
// known length and answers with the given bytes (none: stays silent). The device holds a slave
// descriptor open for its whole life: with no slave open the master reports a hang-up at once,
// and the device thread would spin on it, taking the processor from the sensor, until the
// sensor opens the port.
class PtyDevice {
public:
    PtyDevice()
    {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        termios raw{};
        ::tcgetattr(m_slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
        char name[128] = {};
        ::ttyname_r(m_slave, name, sizeof name);
        m_slavePath = name;
    }
    ~PtyDevice()
    {
        StopBabbling();
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_slave);
        ::close(m_master);
    }
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }

    void Serve(size_t requestLength, std::vector<uint8_t> answer)
    {
        m_thread = std::thread([this, requestLength, answer] {
            // Only a request that never comes whole runs into this limit.
            const auto end = std::chrono::steady_clock::now() + 10s;
            ReadRequest(requestLength, end);
            if (!answer.empty()) {
                m_answeredAt = std::chrono::steady_clock::now();
                const ssize_t written = ::write(m_master, answer.data(), answer.size());
                (void)written;
            }
        });
    }

    // A line that never falls silent: after the request, one byte 0x00 every `every` (no echo:
    // the function byte is not 0x10) until StopBabbling() or the device ends, or for at most 10 s.
    void Babble(size_t requestLength, std::chrono::milliseconds every)
    {
        m_thread = std::thread([this, requestLength, every] {
            const auto end = std::chrono::steady_clock::now() + 10s;
            ReadRequest(requestLength, end);
            const uint8_t byte = 0x00;
            while (!m_stopBabbling.load() && std::chrono::steady_clock::now() < end) {
                const ssize_t written = ::write(m_master, &byte, 1);
                (void)written;
                std::this_thread::sleep_for(every);
            }
        });
    }
    void StopBabbling() { m_stopBabbling.store(true); }

    // Stops the line's output as a stuck adapter's flow control would: from now on a write to
    // the port moves no byte (the station's pty stays stopped until it is closed).
    bool StopOutput() { return ::tcflow(m_slave, TCOOFF) == 0; }

    // Valid after the operation returned.
    std::string RequestHex()
    {
        if (m_thread.joinable())
            m_thread.join();
        return KzHex::ToHex(m_request);
    }

    // The moment just before the answer was written (valid after the operation returned).
    std::chrono::steady_clock::time_point AnsweredAt()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_answeredAt;
    }

private:
    // Takes the request from the line until it has requestLength bytes or `end` has passed.
    void ReadRequest(size_t requestLength, std::chrono::steady_clock::time_point end)
    {
        while (m_request.size() < requestLength && std::chrono::steady_clock::now() < end) {
            pollfd fd{m_master, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            uint8_t buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                m_request.insert(m_request.end(), buffer, buffer + n);
        }
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::vector<uint8_t> m_request;
    std::chrono::steady_clock::time_point m_answeredAt;
    std::atomic<bool> m_stopBabbling{false};
    std::thread m_thread;
};

// The operations in the order of the rows of KzModbusVectors.h.
const std::function<int(KzSensor&)> Operations[] = {
    [](KzSensor& s) { return s.SetId(1, 9600); },
    [](KzSensor& s) { return s.SetId(300, 115200); },
    [](KzSensor& s) { return s.SetProtocol(1); },
    [](KzSensor& s) { return s.SetSensorType({1, 2, 6}); },
    [](KzSensor& s) { return s.SetSensorType({}); },
    [](KzSensor& s) { return s.IMediate(); },
    [](KzSensor& s) { return s.SetLightTransmittance(0.5f); },
    [](KzSensor& s) { return s.SetLightTransmittance(0.0015f); },
    [](KzSensor& s) { return s.SetLightTransmittance(-0.0015f); },
    [](KzSensor& s) { return s.SetLightTransmittance(70.0f); },
};
static_assert(sizeof Operations / sizeof Operations[0] ==
                  sizeof ModbusRows / sizeof ModbusRows[0],
              "one operation per vector row");

enum class Answer { Echo, EchoOtherSlave, EchoOtherRegister };

struct ModbusCase {
    size_t row;
    Answer answer;
};

void PrintTo(const ModbusCase& c, std::ostream* os)
{
    *os << ModbusRows[c.row].name << "/" << static_cast<int>(c.answer);
}

class ModbusFrames : public testing::TestWithParam<ModbusCase> {};

TEST_P(ModbusFrames, SendsTheFrameAndChecksTheEcho)
{
    const ModbusCase& c = GetParam();
    const ModbusRow& row = ModbusRows[c.row];
    const char* answer = c.answer == Answer::Echo             ? row.echo
                         : c.answer == Answer::EchoOtherSlave ? row.echoOtherSlave
                                                              : row.echoOtherRegister;
    PtyDevice device;
    ComLink link(device.SlavePath());
    KzSensor sensor;
    UseSerial(sensor, link);
    const std::string request = row.request;
    device.Serve(request.size() / 2, KzHex::FromHex(answer));

    const int result = Operations[c.row](sensor);
    EXPECT_EQ(device.RequestHex(), request);
    EXPECT_EQ(result, c.answer == Answer::EchoOtherRegister ? KzResult::LocalFailure
                                                            : KzResult::Ok);
    EXPECT_EQ(sensor.m_modbusAddress, 1);  // nothing is stored
    EXPECT_EQ(sensor.m_modbusBaudrate, 4800);
}

std::vector<ModbusCase> AllModbusCases()
{
    std::vector<ModbusCase> cases;
    for (size_t row = 0; row < sizeof ModbusRows / sizeof ModbusRows[0]; ++row)
        for (const Answer answer : {Answer::Echo, Answer::EchoOtherSlave, Answer::EchoOtherRegister})
            cases.push_back(ModbusCase{row, answer});
    return cases;
}

std::string ModbusCaseName(const testing::TestParamInfo<ModbusCase>& p)
{
    static const char* const Names[] = {"echo", "other_slave", "other_register"};
    return std::string(ModbusRows[p.param.row].name) + "_" + Names[static_cast<int>(p.param.answer)];
}

INSTANTIATE_TEST_SUITE_P(Sensor, ModbusFrames, testing::ValuesIn(AllModbusCases()),
                         ModbusCaseName);

class ModbusBadAnswer : public testing::TestWithParam<ModbusBadRow> {};

// Answers to SetId(1, 9600) that are not its echo: too short, wrong CRC, the exception
// function, one byte too many, none at all. An answer that came too late would give -1 as well,
// so the answers get the echo's second; only the silent device's outcome is the silence itself.
TEST_P(ModbusBadAnswer, GivesMinusOne)
{
    PtyDevice device;
    ComLink link(device.SlavePath());
    KzSensor sensor;
    const bool silent = *GetParam().answer == '\0';
    UseSerial(sensor, link, silent ? KzSensorTest::SilenceSecondMs : EchoSecondMs);
    device.Serve(15, KzHex::FromHex(GetParam().answer));
    EXPECT_EQ(sensor.SetId(1, 9600), KzResult::LocalFailure);
    EXPECT_EQ(device.RequestHex(), ModbusRows[0].request);
}

INSTANTIATE_TEST_SUITE_P(
    Sensor, ModbusBadAnswer, testing::ValuesIn(ModbusBadRows),
    [](const testing::TestParamInfo<ModbusBadRow>& p) { return std::string(p.param.name); });

TEST(SensorModbus, MoreThan127TypesAreRefusedUnsent)
{
    PtyDevice device;
    ComLink link(device.SlavePath());
    KzSensor sensor;
    UseSerial(sensor, link);
    EXPECT_EQ(sensor.SetSensorType(std::vector<uint16_t>(128, 1)), KzResult::LocalFailure);
}

// ---- The waits of the serial transport -------------------------------------------------------

long long MsBetween(std::chrono::steady_clock::time_point from,
                    std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The Modbus answer has no closing byte: the operation takes the echo as whole once the line has
// been silent for one second after its last byte. With a real second, the operation ends no
// sooner than a second after the echo left the device, and a second of slack for a busy machine
// still tells apart a silence three times too long (3 s).
TEST(SensorModbus, EchoIsTakenOneSecondOfSilenceAfterItsLastByte)
{
    PtyDevice device;
    ComLink link(device.SlavePath());
    KzSensor sensor;
    UseSerial(sensor, link, 1000);
    device.Serve(15, KzHex::FromHex(ModbusRows[0].echo));

    const int result = sensor.SetId(1, 9600);
    const auto end = std::chrono::steady_clock::now();
    EXPECT_EQ(result, KzResult::Ok);
    const long long afterEchoMs = MsBetween(device.AnsweredAt(), end);
    EXPECT_GE(afterEchoMs, 1000) << "ms from the echo to the operation's end";
    EXPECT_LT(afterEchoMs, 1000 + 1000) << "ms from the echo to the operation's end";
}

// An answer that never falls silent (a byte every 50 ms) cannot end the read by silence: the read
// ends at its bound, the second of silence plus the line time of a full reply buffer of the
// operation (its 64 KiB, which the transport cuts to the largest frame, 32,767 bytes): 2,845 ms
// at 115,200 baud, 3,845 ms in all from the moment the request was written, and the bytes are no
// echo (-1). The lower bound is strict, since the operation starts before that moment; it tells
// apart a buffer a third as large (21,845 bytes: 2,897 ms in all). A larger buffer changes
// nothing, since the transport cuts it to the same 32,767 bytes. A second of slack above the
// bound is left for a busy machine, and catches a read that waits for silence without a bound
// (the device babbles for 10 s).
TEST(SensorModbus, AnswerThatNeverFallsSilentEndsAtTheReadsBound)
{
    constexpr long long kBoundMs = 1000 + (32767LL * 10 * 1000 + 115200 - 1) / 115200;
    PtyDevice device;
    ComLink link(device.SlavePath());
    KzSensor sensor;
    UseSerial(sensor, link, 1000);
    sensor.m_serialProperty->baudrate = 115200;
    device.Babble(15, 50ms);

    const auto start = std::chrono::steady_clock::now();
    const int result = sensor.SetId(1, 9600);
    const long long tookMs = MsBetween(start, std::chrono::steady_clock::now());
    device.StopBabbling();
    EXPECT_EQ(result, KzResult::LocalFailure);
    EXPECT_GE(tookMs, kBoundMs);
    EXPECT_LT(tookMs, kBoundMs + 1000);
    EXPECT_EQ(device.RequestHex(), ModbusRows[0].request);
}

// A port whose output is stopped takes no byte of the request: the write waits out the port's
// write time-out (two seconds, plus 2 ms for each of the 15 bytes) and the operation fails with
// the write's time-out. A second of slack tells apart a write time-out three times too long
// (6 s), and the lower bound one a third as long.
TEST(SensorSerial, RequestThatCannotLeaveFailsAfterTheWriteTimeout)
{
    PtyDevice device;
    ComLink link(device.SlavePath());
    KzSensor sensor;
    UseSerial(sensor, link, 1000);
    ASSERT_TRUE(device.StopOutput());

    const auto start = std::chrono::steady_clock::now();
    const int result = sensor.SetId(1, 9600);
    const long long tookMs = MsBetween(start, std::chrono::steady_clock::now());
    EXPECT_EQ(result, kzplatform::ErrorTimedOut);
    EXPECT_GE(tookMs, 2000 + 2 * 15);
    EXPECT_LT(tookMs, 2000 + 2 * 15 + 1000);
    EXPECT_EQ(device.RequestHex(), "") << "nothing left the port";
}

// A protocol-6 live read over the serial transport, against the station's serial side.
TEST(SensorSerial, LiveReadOverThePort)
{
    KzStationConfig config;
    config.tcp = false;
    config.serial = true;
    config.state.modbusAddress = 4;
    config.state.live = KzStationState::DefaultLive({2, 5});
    KzStation station(config);
    station.Start();
    ComLink link(station.SerialPath());
    KzSensor sensor;
    UseSerial(sensor, link, KzSensorTest::ReplySecondMs);  // a framed reply ends at its 0x5A
    sensor.m_serialProperty->baudrate = 57600;
    sensor.m_baseProperty->barcode = KzSensorTest::Wide(config.state.barcode);

    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    ASSERT_EQ(sensor.ReadSensorData(types, values, &address), KzResult::Ok);
    EXPECT_EQ(address, 4);
    EXPECT_EQ(types, (std::vector<uint16_t>{2, 5}));
    EXPECT_EQ(values, KzSensorTest::LiveValues(station.State()));

    const std::vector<KzStationRequest> log = station.Requests();
    ASSERT_EQ(log.size(), 2u);  // the controller query, then the command
    EXPECT_EQ(log[1].transport, KzStationTransport::Serial);
    EXPECT_EQ(log[1].dstAddr, sensor.m_serialProperty->screenno);  // addressed to the screen

    // A second operation opens the port again (the first closed it).
    EXPECT_EQ(sensor.SetSensorProtocol(256), KzResult::Ok);
    EXPECT_EQ(station.State().sensorProtocol, 256);
}

}  // namespace
