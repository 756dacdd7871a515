// The serial port on a pseudo-terminal: the test holds the master side and plays the device,
// the code under test opens the slave path. Raw mode must pass every byte unchanged both ways,
// the port is exclusive, and the line settings found at open come back at close.

#include <gtest/gtest.h>

#include "KzClock.h"
#include "KzHex.h"
#include "KzPlatformError.h"
#include "KzSerialPort.h"
#include "KzTestClock.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace kzplatform;
using kztest::MsSince;

namespace {

constexpr int kSlackMs = kztest::TimeoutSlackMs;

// A pseudo-terminal pair; the slave keeps the system's default (cooked) settings until the
// port under test changes them.
class Pty : public testing::Test {
protected:
    void SetUp() override
    {
        char name[128] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0) << errno;
        m_path = name;
        ASSERT_EQ(tcgetattr(m_slave, &m_original), 0);
    }
    void TearDown() override
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
    }

    // The device side: everything the port sent within the time, up to count bytes.
    std::vector<unsigned char> DeviceReads(size_t count, int timeoutMs = 1000)
    {
        std::vector<unsigned char> bytes;
        const Deadline deadline = Deadline::AfterMs(timeoutMs);
        while (bytes.size() < count && !deadline.Expired()) {
            pollfd entry = {m_master, POLLIN, 0};
            if (poll(&entry, 1, deadline.RemainingMs()) <= 0)
                break;
            unsigned char chunk[256];
            const ssize_t n = read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }

    void DeviceWrites(const std::vector<unsigned char>& bytes)
    {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // The port side: reads until count bytes or the time is up.
    static std::vector<unsigned char> PortReads(SerialPort& port, size_t count, int timeoutMs = 1000)
    {
        std::vector<unsigned char> bytes;
        const Deadline deadline = Deadline::AfterMs(timeoutMs);
        while (bytes.size() < count && !deadline.Expired()) {
            unsigned char chunk[256];
            const Result<size_t> got = port.Read(chunk, sizeof chunk, deadline.RemainingMs());
            EXPECT_TRUE(got.Ok()) << got.error;
            if (!got.Ok())
                break;
            bytes.insert(bytes.end(), chunk, chunk + got.value);
        }
        return bytes;
    }

    // Waits until the slave's input queue holds count bytes (the pty moves them asynchronously).
    void WaitQueued(int count)
    {
        const Deadline deadline = Deadline::AfterMs(5000);
        int queued = 0;
        while (!deadline.Expired() && ioctl(m_slave, FIONREAD, &queued) == 0 && queued < count)
            SleepMs(1);
        ASSERT_GE(queued, count);
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    termios m_original = {};
};

struct BytesCase {
    const char* label;
    std::vector<unsigned char> bytes;
};
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.label; }

class PtyRawBytes : public Pty, public testing::WithParamInterface<BytesCase> {};

}  // namespace

TEST_P(PtyRawBytes, PassUnchangedBothWaysWithoutEcho)
{
    const std::vector<unsigned char>& bytes = GetParam().bytes;
    SerialPort port;
    ASSERT_EQ(port.Open(m_path), 0);
    ASSERT_EQ(port.SetBaud(9600), 0);

    DeviceWrites(bytes);
    EXPECT_EQ(KzHex::ToHex(PortReads(port, bytes.size())), KzHex::ToHex(bytes));

    const Result<size_t> written = port.Write(bytes.data(), bytes.size(), 1000);
    ASSERT_TRUE(written.Ok()) << written.error;
    EXPECT_EQ(written.value, bytes.size());
    EXPECT_EQ(port.Drain(), 0);
    // An echo of the device's bytes or an added CR would show up here as extra bytes: the
    // device reads until the bytes sent are in, then whatever else comes within a while.
    std::vector<unsigned char> seen = DeviceReads(bytes.size(), 5000);
    const std::vector<unsigned char> more = DeviceReads(8, 100);
    seen.insert(seen.end(), more.begin(), more.end());
    EXPECT_EQ(KzHex::ToHex(seen), KzHex::ToHex(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, PtyRawBytes,
    testing::Values(
        BytesCase{"line_ends", {0x0A, 0x0D, 0x0D, 0x0A, 0x41, 0x0A}},
        BytesCase{"xon_xoff", {0x11, 0x13, 0x13, 0x42, 0x11}},
        BytesCase{"zero_and_ff", {0x00, 0xFF, 0xFF, 0x00, 0x80}},
        BytesCase{"control_characters", {0x03, 0x04, 0x08, 0x15, 0x16, 0x17, 0x1A, 0x1C, 0x7F}},
        BytesCase{"frame", {0xA5, 0x06, 0x00, 0x10, 0x5A}}));

TEST_F(Pty, OpenSetsRaw8N1AndCloseRestoresTheFoundSettings)
{
    {
        SerialPort port;
        ASSERT_EQ(port.Open(m_path), 0);
        EXPECT_EQ(port.Path(), m_path);
        termios now = {};
        ASSERT_EQ(tcgetattr(m_slave, &now), 0);  // one termios shared by every opener
        EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(now.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(now.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(now.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
        EXPECT_EQ(now.c_oflag & OPOST, 0u);
        EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(now.c_cc[VMIN], 0);
        EXPECT_EQ(now.c_cc[VTIME], 0);
    }
    termios after = {};
    ASSERT_EQ(tcgetattr(m_slave, &after), 0);
    EXPECT_EQ(after.c_iflag, m_original.c_iflag);
    EXPECT_EQ(after.c_oflag, m_original.c_oflag);
    EXPECT_EQ(after.c_cflag, m_original.c_cflag);
    EXPECT_EQ(after.c_lflag, m_original.c_lflag);
}

TEST_F(Pty, SecondOpenOfAHeldPortIsRefusedUntilItIsClosed)
{
    SerialPort first;
    ASSERT_EQ(first.Open(m_path), 0);
    SerialPort second;
    const int refused = second.Open(m_path);
    EXPECT_EQ(refused, MapErrno(EBUSY));
    EXPECT_FALSE(second.IsOpen());

    SerialPort moved = std::move(first);  // the hold moves with the object
    EXPECT_FALSE(first.IsOpen());
    EXPECT_NE(second.Open(m_path), 0);

    moved.Close();
    EXPECT_EQ(second.Open(m_path), 0);
}

struct BaudCase {
    int baud;
    speed_t speed;  // 0: refused
};
void PrintTo(const BaudCase& c, std::ostream* os) { *os << c.baud; }

class PtyBaud : public Pty, public testing::WithParamInterface<BaudCase> {};

TEST_P(PtyBaud, StandardRatesOnlyOthersLeaveTheSpeed)
{
    SerialPort port;
    ASSERT_EQ(port.Open(m_path), 0);
    ASSERT_EQ(port.SetBaud(4800), 0);
    const BaudCase& c = GetParam();
    termios now = {};
    if (c.speed == 0) {
        EXPECT_EQ(port.SetBaud(c.baud), ErrorInvalidArgument);
        ASSERT_EQ(tcgetattr(m_slave, &now), 0);
        EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B4800));
        EXPECT_EQ(port.Baud().value, 4800);
    } else {
        EXPECT_EQ(port.SetBaud(c.baud), 0);
        ASSERT_EQ(tcgetattr(m_slave, &now), 0);
        EXPECT_EQ(cfgetospeed(&now), c.speed);
        EXPECT_EQ(cfgetispeed(&now), c.speed);
        const Result<int> baud = port.Baud();
        EXPECT_EQ(baud.error, 0);
        EXPECT_EQ(baud.value, c.baud);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PtyBaud,
                         testing::Values(BaudCase{1200, B1200}, BaudCase{9600, B9600},
                                         BaudCase{115200, B115200}, BaudCase{921600, B921600},
                                         BaudCase{50, B50}, BaudCase{500000, B500000},
                                         BaudCase{0, 0}, BaudCase{-9600, 0}, BaudCase{14400, 0},
                                         BaudCase{28800, 0}, BaudCase{56000, 0},
                                         BaudCase{128000, 0}, BaudCase{256000, 0},
                                         BaudCase{1000000, 0}));

// A time-out of a second: one three times too long ends a whole slack past the upper bound, one
// a third as long before the lower bound.
constexpr int kTimeoutMs = 1000;

TEST_F(Pty, ReadWaitsItsTimeoutWhenNothingArrives)
{
    SerialPort port;
    ASSERT_EQ(port.Open(m_path), 0);
    unsigned char buffer[16];
    const auto start = SteadyClock::now();
    const Result<size_t> got = port.Read(buffer, sizeof buffer, kTimeoutMs);
    const long long elapsed = MsSince(start);
    EXPECT_TRUE(got.Ok());
    EXPECT_EQ(got.value, 0u);
    EXPECT_GE(elapsed, kTimeoutMs);
    EXPECT_LT(elapsed, kTimeoutMs + kSlackMs);
}

// A pseudo-terminal whose far end never reads holds only so much: here (Linux 6.18) 4,095 bytes
// in the far end's input buffer and the rest in the line's own buffers, 13,824 to 15,360 bytes
// in all for one large write (20,480 when written 256 bytes at a time). A write of 64 KiB takes
// what fits, then fails when its time-out ends; the bytes it reports are exactly those the far
// end finds.
TEST_F(Pty, WriteThatFindsTheLineFullFailsAtItsTimeout)
{
    SerialPort port;
    ASSERT_EQ(port.Open(m_path), 0);
    const std::vector<unsigned char> bytes(64 * 1024, 0x33);
    long long elapsed = 0;
    std::future<Result<size_t>> call = std::async(std::launch::async, [&] {
        const auto start = SteadyClock::now();
        const Result<size_t> written = port.Write(bytes.data(), bytes.size(), kTimeoutMs);
        elapsed = MsSince(start);
        return written;
    });
    // A write that no bound ends is reported, then released: the far end reads until it ends.
    constexpr auto kStuck = std::chrono::seconds(10);
    std::vector<unsigned char> seen;
    if (call.wait_for(kStuck) != std::future_status::ready) {
        ADD_FAILURE() << "the write had not ended after " << kStuck.count() << " s";
        while (call.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            const std::vector<unsigned char> more = DeviceReads(bytes.size(), 100);
            seen.insert(seen.end(), more.begin(), more.end());
        }
    }
    const Result<size_t> written = call.get();
    EXPECT_EQ(written.error, ErrorTimedOut);
    EXPECT_GT(written.value, 0u);
    EXPECT_LT(written.value, bytes.size());
    EXPECT_GE(elapsed, kTimeoutMs);
    EXPECT_LT(elapsed, kTimeoutMs + kSlackMs);

    // Every byte reported arrives; then a while to show any byte more.
    const std::vector<unsigned char> rest = DeviceReads(written.value - seen.size(), 5000);
    const std::vector<unsigned char> more = DeviceReads(1, 100);
    seen.insert(seen.end(), rest.begin(), rest.end());
    seen.insert(seen.end(), more.begin(), more.end());
    EXPECT_EQ(seen.size(), written.value);
}

TEST_F(Pty, ReadTakesNoMoreThanTheCapacity)
{
    SerialPort port;
    ASSERT_EQ(port.Open(m_path), 0);
    DeviceWrites({1, 2, 3, 4, 5, 6});
    WaitQueued(6);
    unsigned char buffer[4] = {};
    const Result<size_t> got = port.Read(buffer, 4, 500);
    ASSERT_TRUE(got.Ok());
    EXPECT_EQ(got.value, 4u);
    EXPECT_EQ(KzHex::ToHex(PortReads(port, 2)), "0506");
}

TEST_F(Pty, PurgeDropsBytesNotYetRead)
{
    SerialPort port;
    ASSERT_EQ(port.Open(m_path), 0);
    DeviceWrites({0xA5, 0x01, 0x5A});
    WaitQueued(3);
    ASSERT_EQ(port.Purge(), 0);
    unsigned char buffer[8];
    const Result<size_t> got = port.Read(buffer, sizeof buffer, 50);
    EXPECT_TRUE(got.Ok());
    EXPECT_EQ(got.value, 0u);
}

TEST_F(Pty, DeviceHangingUpEndsTheReadAtOnceWithAnError)
{
    SerialPort port;
    ASSERT_EQ(port.Open(m_path), 0);
    close(m_master);
    m_master = -1;
    unsigned char buffer[8];
    // A read that waited for its time-out in spite of the hang-up would last ten seconds.
    const auto start = SteadyClock::now();
    const Result<size_t> got = port.Read(buffer, sizeof buffer, 10000);
    EXPECT_FALSE(got.Ok());
    EXPECT_GE(got.error, 10000);
    EXPECT_LT(MsSince(start), 3000);
}

TEST_F(Pty, OpenFailuresLeaveThePortClosed)
{
    SerialPort port;
    EXPECT_EQ(port.Open("/dev/kz-no-such-port"), MapErrno(ENOENT));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Open("/dev/null"), MapErrno(ENOTTY));  // not a terminal
    EXPECT_FALSE(port.IsOpen());
    unsigned char byte = 0;
    EXPECT_EQ(port.Write(&byte, 1, 10).error, ErrorBadDescriptor);
    EXPECT_EQ(port.Read(&byte, 1, 10).error, ErrorBadDescriptor);
    EXPECT_EQ(port.SetBaud(9600), ErrorBadDescriptor);
    EXPECT_EQ(port.Baud().error, ErrorBadDescriptor);
    EXPECT_EQ(port.Purge(), ErrorBadDescriptor);
    port.Close();  // harmless
}

struct NameCase {
    const char* name;
    const char* path;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class SerialPortName : public testing::TestWithParam<NameCase> {};

TEST_P(SerialPortName, MapsWindowsComNamesOnly)
{
    EXPECT_EQ(SerialPort::DevicePath(GetParam().name), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SerialPortName,
    testing::Values(NameCase{"COM1", "/dev/ttyS0"}, NameCase{"COM10", "/dev/ttyS9"},
                    NameCase{"com3", "/dev/ttyS2"}, NameCase{"\\\\.\\COM12", "/dev/ttyS11"},
                    NameCase{"\\\\.\\com2", "/dev/ttyS1"}, NameCase{"COM0", "COM0"},
                    NameCase{"COM", "COM"}, NameCase{"COM1a", "COM1a"}, NameCase{"COM-1", "COM-1"},
                    NameCase{"COM99999999", "COM99999999"}, NameCase{"/dev/ttyUSB0", "/dev/ttyUSB0"},
                    NameCase{"/dev/pts/3", "/dev/pts/3"}, NameCase{"\\\\.\\foo", "\\\\.\\foo"},
                    NameCase{"XCOM1", "XCOM1"}, NameCase{"", ""}));
