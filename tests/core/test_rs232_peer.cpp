// The serial transport over a pseudo-terminal pair: the test holds the master side and plays
// the station, the transport opens the slave path. Time-outs run with one second made 500 ms
// (one case keeps the transport's own second of 1,000 ms).
//
// The times are chosen for a busy machine: the station's pieces are due at fixed times from the
// request on (a late piece delays only itself), every lower bound is strict (nothing happens
// early), and each upper bound lies a slack of 500 ms past the expected end. The faults the
// upper bounds catch end later than that on an idle machine too: a read that waits out its
// time-out instead of ending at once, one that no bound ends, and a time-out, write wait,
// per-byte allowance or line time three times too long (each of them lasts 500 ms or more in
// at least one case, so tripling it adds a second or more there).

#include <gtest/gtest.h>

#include "KzHex.h"
#include "KzPlatformError.h"
#include "KzResult.h"
#include "KzRs232Peer.h"
#include "KzTestClock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using kztest::MsSince;

namespace {

constexpr int kSecondMs = 500;  // one second of the transport's time-outs in these tests
constexpr long long kSlackMs = 500;

Bytes H(const char* hex) { return KzHex::FromHex(hex); }

// The request carries the bytes a line in cooked mode would change or swallow.
const Bytes kRequest = H("A50A0D11137F035A");

class SerialLine : public testing::Test {
protected:
    void SetUp() override
    {
        char name[128] = {};
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0) << errno;
        m_path = name;
        m_widePath.assign(m_path.begin(), m_path.end());
    }
    void TearDown() override
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);  // kept open meanwhile, so the master never sees a hang-up
    }

    // The station: what arrives at the master until count bytes came or the time passed.
    Bytes ReadMaster(size_t count, int timeoutMs)
    {
        Bytes bytes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd entry{m_master, POLLIN, 0};
            if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                break;
            uint8_t buffer[256];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }
    void WriteMaster(const Bytes& bytes)
    {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Plays the station on its own thread: reads the request, then writes piece k (from 0)
    // 40 ms x (k + 1) after the request arrived.
    std::thread Station(std::vector<Bytes> pieces, Bytes* request)
    {
        return std::thread([this, pieces = std::move(pieces), request] {
            *request = ReadMaster(kRequest.size(), 2000);
            auto due = std::chrono::steady_clock::now();
            for (const Bytes& piece : pieces) {
                due += 40ms;
                std::this_thread::sleep_until(due);
                WriteMaster(piece);
            }
        });
    }

    // Waits until the line holds count unread bytes on the transport's side: bytes written to
    // the master reach the slave's queue a moment later.
    bool WaitQueued(int count)
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        int queued = 0;
        while (ioctl(m_slave, FIONREAD, &queued) == 0 && queued < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return queued >= count;
    }

    // secondMs 0 leaves the transport's own second (1000 ms).
    void OpenPeer(KzRs232Peer& peer, int secondMs = kSecondMs)
    {
        ASSERT_TRUE(peer.Open(m_widePath.c_str()));
        ASSERT_TRUE(peer.SetBaud(4800));
        ASSERT_TRUE(peer.SetTimeouts(2));
        if (secondMs > 0)
            peer.SetSecondMsForTests(secondMs);
    }

    // One exchange (Communicate or ReadUntilIdle) with a buffer of capacity bytes; the
    // reply in m_reply, the time it took in m_elapsedMs.
    int Exchange(KzRs232Peer& peer, bool idle, unsigned int capacity)
    {
        std::vector<char> buffer(capacity + 8, '\x77');
        m_replyLen = capacity;
        const auto request = reinterpret_cast<const char*>(kRequest.data());
        const int requestLen = static_cast<int>(kRequest.size());
        const auto start = std::chrono::steady_clock::now();
        const int result =
            idle ? peer.ReadUntilIdle(request, requestLen, buffer.data(), &m_replyLen, 1)
                 : peer.Communicate(request, requestLen, buffer.data(), &m_replyLen, 1);
        m_elapsedMs = MsSince(start);
        EXPECT_EQ(KzHex::ToHex(reinterpret_cast<const uint8_t*>(buffer.data()) + capacity, 8),
                  std::string(16, '7'));  // nothing past the capacity
        m_reply.assign(
            buffer.begin(),
            buffer.begin() + (result == KzResult::Ok ? std::min(m_replyLen, capacity) : 0));
        return result;
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::wstring m_widePath;
    Bytes m_reply;
    unsigned int m_replyLen = 0;
    long long m_elapsedMs = 0;
};

struct SerialCase {
    const char* name;
    bool idle;     // ReadUntilIdle instead of Communicate
    uint8_t mode;  // 1 synchronous, 0 overlapped
    std::vector<Bytes> pieces;
    unsigned int capacity;
    int expected;
    std::string expectedHex;
    long long minMs;  // the exchange takes at least this long ...
    long long maxMs;  // ... and less than this
    int secondMs = kSecondMs;  // 0: the transport's own second, SetSecondMsForTests not called
};

void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }

class SerialExchange : public SerialLine, public testing::WithParamInterface<SerialCase> {};

TEST_P(SerialExchange, GivesTheReplyOrTheCode)
{
    const SerialCase& c = GetParam();
    KzRs232Peer peer(KzRs232Peer::DefaultReadChunk, c.mode);
    OpenPeer(peer, c.secondMs);
    Bytes request;
    std::thread station = Station(c.pieces, &request);
    const int result = Exchange(peer, c.idle, c.capacity);
    station.join();

    EXPECT_EQ(result, c.expected) << KzResult::ResultText(result);
    EXPECT_EQ(KzHex::ToHex(m_reply), c.expectedHex);
    if (c.idle && result == -1) {
        EXPECT_EQ(m_replyLen, 0u);
    }
    EXPECT_EQ(KzHex::ToHex(request), KzHex::ToHex(kRequest));  // the request crossed unchanged
    EXPECT_GE(m_elapsedMs, c.minMs);
    EXPECT_LT(m_elapsedMs, c.maxMs);
}

constexpr long long kPiece = 40;  // the station's pause before each piece
// The buffer of the reads until silence that end at a silence. A frame of 1,024 bytes takes
// 2,134 ms at 4,800 baud, so the whole read's bound (500 + 2,134 ms) lies far past a silence
// three times too long (1,500 ms): such a silence shows in the time instead of being cut off
// by the bound.
constexpr unsigned int kIdleCapacity = 1024;

INSTANTIATE_TEST_SUITE_P(
    Replies, SerialExchange,
    testing::Values(
        SerialCase{"control_bytes_cross_unchanged",
                   false,
                   1,
                   {H("A5110A0D13115A")},
                   64,
                   KzResult::Ok,
                   "A5110A0D13115A",
                   0,
                   kSecondMs},
        SerialCase{"three_reads_end_at_the_5A",
                   false,
                   1,
                   {H("A501"), H("0A0D"), H("11135A0000")},
                   64,
                   KzResult::Ok,
                   "A5010A0D11135A",
                   3 * kPiece,
                   kSecondMs},
        SerialCase{"two_frames_in_one_read_end_at_the_first",
                   false,
                   1,
                   {H("A5015AA5025A")},
                   64,
                   KzResult::Ok,
                   "A5015A",
                   0,
                   kSecondMs},
        SerialCase{"overlapped_mode_reads_the_same",
                   false,
                   0,
                   {H("A501"), H("025A")},
                   64,
                   KzResult::Ok,
                   "A501025A",
                   2 * kPiece,
                   kSecondMs},
        SerialCase{"reply_fills_the_buffer_exactly",
                   false,
                   1,
                   {H("A501025A")},
                   4,
                   KzResult::Ok,
                   "A501025A",
                   0,
                   kSecondMs},
        SerialCase{"silence_times_out",
                   false,
                   1,
                   {},
                   64,
                   KzResult::SerialTimeout,
                   "",
                   kSecondMs,
                   kSecondMs + kSlackMs},
        // Without the seam one second of the time-outs is 1,000 ms: a second three times as
        // long ends at 3,000 ms, one a third as long at 333 ms.
        SerialCase{"silence_times_out_at_the_transports_own_second",
                   false,
                   1,
                   {},
                   64,
                   KzResult::SerialTimeout,
                   "",
                   1000,
                   1000 + kSlackMs,
                   0},
        SerialCase{"no_5A_within_the_time_out",
                   false,
                   1,
                   {H("A50102")},
                   64,
                   KzResult::SerialTimeout,
                   "",
                   kSecondMs,
                   kSecondMs + kSlackMs},
        SerialCase{"buffer_full_without_5A_ends_at_once",
                   false,
                   1,
                   {H("A501020304050607")},
                   4,
                   KzResult::SerialTimeout,
                   "",
                   0,
                   kSecondMs},
        SerialCase{"idle_ends_one_time_out_after_the_last_byte",
                   true,
                   1,
                   {H("010300000002"), H("C40B")},
                   kIdleCapacity,
                   KzResult::Ok,
                   "010300000002C40B",
                   2 * kPiece + kSecondMs,
                   2 * kPiece + kSecondMs + kSlackMs},
        SerialCase{"idle_passes_every_byte_and_5A_does_not_end_it",
                   true,
                   0,
                   {H("5A0A0D1113")},
                   kIdleCapacity,
                   KzResult::Ok,
                   "5A0A0D1113",
                   kPiece + kSecondMs,
                   kPiece + kSecondMs + kSlackMs},
        SerialCase{"idle_with_no_answer",
                   true,
                   1,
                   {},
                   kIdleCapacity,
                   -1,
                   "",
                   kSecondMs,
                   kSecondMs + kSlackMs},
        SerialCase{"idle_with_a_full_buffer_ends_at_once",
                   true,
                   1,
                   {H("0103000000020304")},
                   4,
                   KzResult::Ok,
                   "01030000",
                   0,
                   kSecondMs}),
    [](const testing::TestParamInfo<SerialCase>& row) { return std::string(row.param.name); });

// ---- The bound of the whole read ----
//
// A framed exchange lasts at most its time-out. The read until the line falls silent waits
// at most the time-out for each byte, and lasts at most the time-out plus the time a frame of
// the reply buffer's capacity needs on the line (10 bits per byte at the port's baud rate; a
// pseudo-terminal does not pace its bytes, but it keeps the rate).

// The milliseconds bytes need at baud, rounded up.
long long LineMs(unsigned int bytes, int baud) { return (bytes * 10000LL + baud - 1) / baud; }

struct BoundCase {
    const char* name;
    bool idle;  // ReadUntilIdle instead of Communicate
    int baud;
    unsigned int capacity;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class SerialBound : public SerialLine, public testing::WithParamInterface<BoundCase> {};

// A station that answers one byte every 20 ms and never stops (and never sends 0x5A) holds
// neither exchange past the bound.
TEST_P(SerialBound, EndlessTrickleEndsAtTheBound)
{
    const BoundCase& c = GetParam();
    KzRs232Peer peer;
    OpenPeer(peer);
    ASSERT_TRUE(peer.SetBaud(static_cast<uint32_t>(c.baud)));
    std::atomic<bool> stop{false};
    Bytes request;
    std::thread station([&] {
        request = ReadMaster(kRequest.size(), 2000);
        while (!stop) {
            std::this_thread::sleep_for(20ms);
            const uint8_t byte = 0x01;
            if (write(m_master, &byte, 1) != 1)
                break;
        }
    });
    const int result = Exchange(peer, c.idle, c.capacity);
    stop = true;
    station.join();

    const long long bound = c.idle ? kSecondMs + LineMs(c.capacity, c.baud) : kSecondMs;
    // Without the bound the read would go on until the buffer is full, one byte every 20 ms
    // at the soonest: 280 ms or more past the bound and its slack, however idle the machine.
    ASSERT_LT(bound + kSlackMs, 20LL * c.capacity) << "the buffer would fill before the bound";
    EXPECT_GE(m_elapsedMs, bound);
    EXPECT_LT(m_elapsedMs, bound + kSlackMs);
    if (c.idle) {
        // What came until then is the answer.
        EXPECT_EQ(result, KzResult::Ok);
        EXPECT_GT(m_replyLen, 0u);
        EXPECT_EQ(KzHex::ToHex(m_reply), KzHex::ToHex(Bytes(m_reply.size(), 0x01)));
    } else {
        EXPECT_EQ(result, KzResult::SerialTimeout) << KzResult::ResultText(result);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SerialBound,
                         testing::Values(BoundCase{"communicate_4800", false, 4800, 64},
                                         BoundCase{"communicate_1200", false, 1200, 64},
                                         BoundCase{"communicate_115200", false, 115200, 4096},
                                         BoundCase{"idle_4800", true, 4800, 128},
                                         BoundCase{"idle_1200", true, 1200, 128}),
                         [](const testing::TestParamInfo<BoundCase>& row) {
                             return std::string(row.param.name);
                         });

// ---- The write's bound ----
//
// A stuck adapter takes no byte, and the write must give up: the port's time-out (SetTimeouts,
// else the exchange's time-out) plus 2 ms a byte in synchronous mode or 100 ms a byte in
// overlapped mode. The line here has its output suspended (TCOOFF on the test's side), so the
// pseudo-terminal takes no byte at all; neither the transport's purge nor its line settings
// start it again.
//
// A far end that merely never reads makes no stuck line for the transport. Here (Linux 6.18)
// such a pseudo-terminal holds 4,095 bytes in the far end's input buffer and 9 to 16 KiB more
// in its own (13,824 to 15,360 bytes in all for one large write), but the purge before each
// write empties its own: 11,776 to 13,312 bytes fit again. Only a larger request would find the
// line full, and 2 ms a byte allow it 27 s or more. (The platform's write, which purges
// nothing, is tested on such a full line in test_platform_serial.)

// How long a write that cannot finish waits, as the transport documents it.
constexpr long long kSynchronousMsPerByte = 2;
constexpr long long kOverlappedMsPerByte = 100;
// A call still running this long after it began is stuck for good: the test reports it and
// starts the line again, so a write that no bound ends fails the test instead of hanging it.
constexpr long long kStuckMs = 10000;

struct WriteCase {
    const char* name;
    bool idle;          // ReadUntilIdle instead of Communicate
    uint8_t mode;       // 1 synchronous, 0 overlapped
    int writeSeconds;   // SetTimeouts; -1: not called, the exchange's time-out applies
    int requestLen;
    int expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class SerialWrite : public SerialLine, public testing::WithParamInterface<WriteCase> {};

// Each part of the exchange (the port's time-out, the per-byte allowance, the read after a failed
// write) lasts 500 ms or more in the cases below, but for the 16 ms allowance of the case about
// the default wait. So any part three times too long puts the exchange a whole slack or more past
// its upper bound in one case at least, and a third as long ends it before its lower bound.
TEST_P(SerialWrite, StuckLineFailsTheWriteAfterItsWait)
{
    const WriteCase& c = GetParam();
    constexpr int kTimeout = 1;  // the exchange's time-out, in transport seconds
    KzRs232Peer peer(KzRs232Peer::DefaultReadChunk, c.mode);
    ASSERT_TRUE(peer.Open(m_widePath.c_str()));
    ASSERT_TRUE(peer.SetBaud(4800));
    if (c.writeSeconds >= 0) {
        ASSERT_TRUE(peer.SetTimeouts(static_cast<uint32_t>(c.writeSeconds)));
    }
    peer.SetSecondMsForTests(kSecondMs);
    ASSERT_EQ(tcflow(m_slave, TCOOFF), 0) << errno;

    const long long perByte =
        c.mode == KzRs232Peer::Synchronous ? kSynchronousMsPerByte : kOverlappedMsPerByte;
    const long long writeMs =
        (c.writeSeconds >= 0 ? c.writeSeconds : kTimeout) * kSecondMs + perByte * c.requestLen;
    // A framed exchange in synchronous mode then waits for a reply that does not come.
    const bool readsAfter = !c.idle && c.mode == KzRs232Peer::Synchronous;
    const long long expectedMs = writeMs + (readsAfter ? kTimeout * kSecondMs : 0);

    const std::vector<char> request(static_cast<size_t>(c.requestLen), '\x5A');
    std::vector<char> reply(64);
    unsigned int replyLen = static_cast<unsigned int>(reply.size());
    long long elapsedMs = 0;
    std::future<int> call = std::async(std::launch::async, [&] {
        const auto start = std::chrono::steady_clock::now();
        const int result =
            c.idle ? peer.ReadUntilIdle(request.data(), c.requestLen, reply.data(), &replyLen,
                                        kTimeout)
                   : peer.Communicate(request.data(), c.requestLen, reply.data(), &replyLen,
                                      kTimeout);
        elapsedMs = MsSince(start);
        return result;
    });
    if (call.wait_for(std::chrono::milliseconds(kStuckMs)) != std::future_status::ready) {
        ADD_FAILURE() << "the exchange had not ended after " << kStuckMs << " ms (expected "
                      << expectedMs << " ms)";
        tcflow(m_slave, TCOON);  // the request leaves, and the call can end
    }
    const int result = call.get();

    EXPECT_EQ(result, c.expected) << KzResult::ResultText(result);
    EXPECT_GE(elapsedMs, expectedMs);
    EXPECT_LT(elapsedMs, expectedMs + kSlackMs);
}

INSTANTIATE_TEST_SUITE_P(
    Stuck, SerialWrite,
    testing::Values(
        // 500 ms + 500 x 2 ms for the write, then the read's 500 ms: 2,000 ms.
        WriteCase{"synchronous_write_then_the_read", false, 1, 1, 500, KzResult::SerialTimeout},
        // 500 ms + 10 x 100 ms, and the write's error at once: 1,500 ms.
        WriteCase{"overlapped_write_gives_its_error", false, 0, 1, 10, kzplatform::ErrorTimedOut},
        // Without SetTimeouts the write waits the exchange's time-out: 516 + 500 ms.
        WriteCase{"synchronous_write_waits_the_exchange_time_out", false, 1, -1, 8,
                  KzResult::SerialTimeout},
        // Until silence, a failed write ends the exchange in either mode: 500 + 250 x 2 ms.
        WriteCase{"idle_write_gives_its_error", true, 1, 1, 250, kzplatform::ErrorTimedOut}),
    [](const testing::TestParamInfo<WriteCase>& row) { return std::string(row.param.name); });

// A slow line does not stretch a framed exchange. The reply keeps the pace of its 1,200-baud
// line (5 bytes every 40 ms, where 5 bytes take 42 ms on the line) but would be complete only
// after the time-out (100 bytes, the last due at 800 ms, against 500 ms): it ends with 8024 at
// the time-out. A limit pushed on by the line time of the bytes received, as TCP's is, would
// keep pace with it and read it whole.
TEST_F(SerialLine, ReplyStillArrivingAtTheTimeoutEndsTheExchange)
{
    KzRs232Peer peer;
    OpenPeer(peer);
    ASSERT_TRUE(peer.SetBaud(1200));
    Bytes frame(100, 0x11);
    frame.front() = 0xA5;
    frame.back() = 0x5A;
    std::vector<Bytes> pieces;
    for (size_t at = 0; at < frame.size(); at += 5)
        pieces.emplace_back(frame.begin() + static_cast<std::ptrdiff_t>(at),
                            frame.begin() + static_cast<std::ptrdiff_t>(at + 5));
    ASSERT_GT(LineMs(5, 1200), kPiece);
    ASSERT_GT(kPiece * static_cast<long long>(pieces.size()), kSecondMs);
    Bytes request;
    std::thread station = Station(pieces, &request);
    const int result = Exchange(peer, false, 128);
    station.join();
    EXPECT_EQ(result, KzResult::SerialTimeout) << KzResult::ResultText(result);
    EXPECT_GE(m_elapsedMs, kSecondMs);
    EXPECT_LT(m_elapsedMs, kSecondMs + kSlackMs);
}

TEST_F(SerialLine, BytesLeftFromEarlierAreDroppedBeforeEachExchange)
{
    KzRs232Peer peer;
    OpenPeer(peer);
    WriteMaster(H("EEEE"));  // stale bytes before the first exchange
    ASSERT_TRUE(WaitQueued(2));

    Bytes request;
    std::thread first = Station({H("A5015AEEEE")}, &request);  // bytes after the 0x5A
    ASSERT_EQ(Exchange(peer, false, 64), KzResult::Ok);
    first.join();
    EXPECT_EQ(KzHex::ToHex(m_reply), "A5015A");
    // The bytes after the 0x5A came in the same write: the reply's read took them, or they
    // wait on the line for the next exchange to drop.

    std::thread second = Station({H("A5025A")}, &request);
    ASSERT_EQ(Exchange(peer, false, 64), KzResult::Ok);
    second.join();
    EXPECT_EQ(KzHex::ToHex(m_reply), "A5025A");
}

TEST_F(SerialLine, PortHeldByAnotherOpenIsRefused)
{
    KzRs232Peer holder;
    ASSERT_TRUE(holder.Open(m_widePath.c_str()));
    KzRs232Peer other;
    EXPECT_FALSE(other.Open(m_widePath.c_str()));
    EXPECT_EQ(other.m_portName, m_widePath);
    holder.Close();
    EXPECT_TRUE(other.Open(m_widePath.c_str()));
}

TEST_F(SerialLine, ClosedPortFailsEveryStep)
{
    KzRs232Peer peer;
    EXPECT_EQ(peer.GetPeerType(), KzPeer::Serial);
    EXPECT_FALSE(peer.Open(L"/nonexistent/tty"));
    EXPECT_EQ(peer.m_portName, L"/nonexistent/tty");
    EXPECT_FALSE(peer.SetBaud(4800));
    EXPECT_FALSE(peer.SetTimeouts(2));
    EXPECT_EQ(Exchange(peer, false, 64), KzResult::SerialTimeout);
    EXPECT_LT(m_elapsedMs, 100);
    EXPECT_GE(Exchange(peer, true, 64), 10000) << "the write's error number, mapped";

    ASSERT_TRUE(peer.Open(m_widePath.c_str()));
    EXPECT_FALSE(peer.SetBaud(12345));  // not a standard rate
    EXPECT_TRUE(peer.SetBaud(9600));
}

}  // namespace
