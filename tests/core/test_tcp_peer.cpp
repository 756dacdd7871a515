// The TCP transport against real peers on 127.0.0.1: a tiny scripted server in the test
// (segments, gaps, close or silence) and the simulated station with its fault switches.

#include <gtest/gtest.h>

#include "KzClock.h"
#include "KzHex.h"
#include "KzLog.h"
#include "KzPlatformError.h"
#include "KzResult.h"
#include "KzSocket.h"
#include "KzStation.h"
#include "KzStationVectorConfig.h"
#include "KzStationVectors.h"
#include "KzTcpPeer.h"
#include "KzTestClock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using kztest::MsSince;
using kztest::UsSince;
namespace V = KzStationVectors;

namespace {

// How much later than its time-out a single wait may end on a busy machine. The waits these
// bounds check last a second (or more), so a wait three times too long ends at least a second
// past the bound, and one that ignores its time-out later still or never.
constexpr long long kSlackMs = 1000;

// The line time the exchange adds for the bytes it received: 10 bits a byte at 9,600 baud.
std::chrono::microseconds LineTime(size_t bytes)
{
    return std::chrono::microseconds(static_cast<long long>(bytes) * 10 * 1000000 / 9600);
}

std::string Hex(const Bytes& bytes) { return KzHex::ToHex(bytes); }
std::string Hex(const char* bytes, size_t size)
{
    return KzHex::ToHex(reinterpret_cast<const uint8_t*>(bytes), size);
}

// Collects the texts the core logs while it lives.
class LogCapture {
public:
    LogCapture()
        : m_sink([this](const std::string& text) {
              std::lock_guard<std::mutex> lock(m_mutex);
              m_texts.push_back(text);
          })
    {
    }
    std::vector<std::string> Texts() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    bool Contains(const std::string& text) const
    {
        const auto texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
    KzScopedLogSink m_sink;
};

// A listening socket on 127.0.0.1 and a port of the system's choice.
kzplatform::Socket Listener(int backlog, uint16_t& port)
{
    kzplatform::Socket socket = std::move(kzplatform::Socket::Tcp().value);
    EXPECT_EQ(socket.Bind("127.0.0.1", 0), 0);
    EXPECT_EQ(socket.Listen(backlog), 0);
    port = socket.LocalEndpoint().value.port;
    return socket;
}

// A station played by a script: take one connection, read the request (requestSize bytes),
// send segment k (from 0) gap x (k + 1) after the request arrived (none once the client has
// closed), then close or hold the connection until the client goes away. The times are fixed
// from the request on, so a segment that leaves late on a busy machine delays only itself, not
// the ones after it.
struct Script {
    std::vector<Bytes> segments;
    bool closeAfter = false;
    size_t requestSize = 0;
    std::chrono::milliseconds gap{40};  // each segment travels on its own
};

class ScriptedServer {
public:
    explicit ScriptedServer(Script script) : m_script(std::move(script))
    {
        m_listener = Listener(1, m_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedServer() { m_thread.join(); }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    uint16_t Port() const { return m_port; }
    // What arrived as the request (read it after the exchange).
    Bytes Request()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_request;
    }

private:
    void Run()
    {
        kzplatform::Result<kzplatform::Socket> accepted = m_listener.Accept(5000);
        if (!accepted.Ok())
            return;
        kzplatform::Socket& link = accepted.value;
        const kzplatform::Deadline readDeadline = kzplatform::Deadline::AfterMs(5000);
        Bytes request;
        std::vector<uint8_t> chunk(65536);
        while (request.size() < m_script.requestSize && !readDeadline.Expired()) {
            if (!link.WaitReadable(readDeadline.RemainingMs()).value)
                break;
            const auto got = link.Receive(chunk.data(), chunk.size());
            if (!got.Ok() || got.value == 0)
                break;
            request.insert(request.end(), chunk.begin(), chunk.begin() + got.value);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_request = request;
        }
        auto due = std::chrono::steady_clock::now();
        for (const Bytes& segment : m_script.segments) {
            due += m_script.gap;
            std::this_thread::sleep_until(due);
            if (ClientLeft(link, chunk))
                return;
            link.SendAll(segment.data(), segment.size(), 2000);
        }
        if (m_script.closeAfter)
            return;  // link closes here
        // Hold the connection, silent, until the client closes it.
        const kzplatform::Deadline holdDeadline = kzplatform::Deadline::AfterMs(10000);
        while (!holdDeadline.Expired()) {
            if (!link.WaitReadable(holdDeadline.RemainingMs()).value)
                break;
            const auto got = link.Receive(chunk.data(), chunk.size());
            if (!got.Ok() || got.value == 0)
                break;
        }
    }

    // True once the client has closed its end: the rest of the script is not sent.
    static bool ClientLeft(kzplatform::Socket& link, std::vector<uint8_t>& chunk)
    {
        if (!link.WaitReadable(0).value)
            return false;
        const auto got = link.Receive(chunk.data(), chunk.size());
        return !got.Ok() || got.value == 0;
    }

    Script m_script;
    kzplatform::Socket m_listener;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    Bytes m_request;
    std::thread m_thread;
};

const Bytes kRequest = KzHex::FromHex("A5A5FE0102035A");

// ---- Exchanges with a scripted server ----

struct ExchangeCase {
    const char* name;
    std::vector<Bytes> segments;
    bool closeAfter;
    unsigned int capacity;
    bool once;  // CommunicateOnce instead of Communicate
    int expected;
    std::string expectedHex;  // the reply when expected is 0
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

Bytes H(const char* hex) { return KzHex::FromHex(hex); }

// count bytes of value, then one last byte.
Bytes Filled(size_t count, uint8_t value, uint8_t last)
{
    Bytes bytes(count + 1, value);
    bytes.back() = last;
    return bytes;
}

class TcpExchange : public testing::TestWithParam<ExchangeCase> {};

TEST_P(TcpExchange, GivesTheReplyOrTheCode)
{
    const ExchangeCase& c = GetParam();
    ScriptedServer server(Script{c.segments, c.closeAfter, kRequest.size()});
    KzTcpPeer peer;
    ASSERT_EQ(peer.Connect("127.0.0.1", server.Port(), 3), KzResult::Ok);

    std::vector<char> reply(c.capacity + 16, '\x77');  // bytes past the capacity stay untouched
    unsigned int replyLen = c.capacity;
    const auto request = reinterpret_cast<const char*>(kRequest.data());
    const int requestLen = static_cast<int>(kRequest.size());
    const int result = c.once
                           ? peer.CommunicateOnce(request, requestLen, reply.data(), &replyLen, 3)
                           : peer.Communicate(request, requestLen, reply.data(), &replyLen, 3);
    EXPECT_EQ(result, c.expected) << KzResult::ResultText(result);
    if (c.expected == KzResult::Ok) {
        EXPECT_EQ(Hex(reply.data(), replyLen), c.expectedHex);
    }
    EXPECT_EQ(Hex(reply.data() + c.capacity, 16), std::string(32, '7'));
    peer.Close();
    EXPECT_EQ(Hex(server.Request()), Hex(kRequest));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TcpExchange,
    testing::Values(
        ExchangeCase{"one_frame", {H("A501025A")}, false, 64, false, KzResult::Ok, "A501025A"},
        ExchangeCase{"two_segments_returned_whole",
                     {H("A50102"), H("03045A")},
                     false,
                     64,
                     false,
                     KzResult::Ok,
                     "A5010203045A"},
        ExchangeCase{"once_is_the_same_exchange",
                     {H("A50102"), H("03045A")},
                     false,
                     64,
                     true,
                     KzResult::Ok,
                     "A5010203045A"},
        ExchangeCase{"ends_after_the_last_5A_of_the_segment",
                     {H("A5015A0000")},
                     false,
                     64,
                     false,
                     KzResult::Ok,
                     "A5015A"},
        ExchangeCase{"two_frames_in_one_segment",
                     {H("A5015AA5025A")},
                     false,
                     64,
                     false,
                     KzResult::Ok,
                     "A5015AA5025A"},
        ExchangeCase{"reply_fills_the_buffer_exactly",
                     {H("A50102"), H("5A")},
                     false,
                     4,
                     false,
                     KzResult::Ok,
                     "A501025A"},
        ExchangeCase{"buffer_full_without_5A",
                     {H("A50102030405060708")},
                     false,
                     4,
                     false,
                     KzResult::TcpReceive,
                     ""},
        ExchangeCase{"5A_past_the_capacity_is_not_read",
                     {H("A5010203"), H("5A")},
                     false,
                     4,
                     false,
                     KzResult::TcpReceive,
                     ""},
        ExchangeCase{"longer_than_32767_bytes_without_5A",
                     {Filled(40000, 0x00, 0x5A)},
                     false,
                     65536,
                     false,
                     KzResult::TcpReceive,
                     ""},
        ExchangeCase{
            "peer_closes_before_5A", {H("A50102")}, true, 64, false, KzResult::TcpReceive, ""},
        ExchangeCase{"peer_closes_without_answer", {}, true, 64, false, KzResult::TcpReceive, ""}),
    [](const testing::TestParamInfo<ExchangeCase>& row) { return std::string(row.param.name); });

// A wait that gets nothing ends one time-out (1 s here) after it began, whether nothing came
// at all or the station fell silent after part of a reply. The burst of 4,000 bytes without
// 0x5A pushes the exchange's end 4.2 s (its line time) past the time-out, so there it is each
// wait's own limit that ends the exchange: a wait three times too long would end it after 3 s.
struct SilenceCase {
    const char* name;
    std::vector<Bytes> segments;  // sent 40 ms after the request arrived
    long long lastDueMs;          // when the last of them is due
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

class TcpSilence : public testing::TestWithParam<SilenceCase> {};

TEST_P(TcpSilence, EndsOneTimeoutAfterTheLastByte)
{
    const SilenceCase& c = GetParam();
    ScriptedServer server(Script{c.segments, false, kRequest.size()});
    KzTcpPeer peer;
    ASSERT_EQ(peer.Connect("127.0.0.1", server.Port(), 3), KzResult::Ok);
    LogCapture logs;
    std::vector<char> reply(8192);
    unsigned int replyLen = static_cast<unsigned int>(reply.size());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(peer.Communicate(reinterpret_cast<const char*>(kRequest.data()),
                               static_cast<int>(kRequest.size()), reply.data(), &replyLen, 1),
              KzResult::TcpReceiveTimeout);
    const long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, c.lastDueMs + 1000);
    EXPECT_LT(elapsed, c.lastDueMs + 1000 + kSlackMs);
    const auto texts = logs.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind("TCP communicate to recv data time out! Wait time: 00:00:01.", 0),
              0u)
        << texts.back();
}

INSTANTIATE_TEST_SUITE_P(
    Waits, TcpSilence,
    testing::Values(SilenceCase{"nothing_arrives", {}, 0},
                    SilenceCase{"burst_without_5A_then_silence", {Bytes(4000, 0x11)}, 40}),
    [](const testing::TestParamInfo<SilenceCase>& row) { return std::string(row.param.name); });

// A reply of count pieces of 24 bytes, piece k holding the byte k + 1 (none is 0x5A or 0x77),
// opened by 0xA5 and closed by 0x5A.
Bytes PacedReply(int count, std::vector<Bytes>& pieces)
{
    constexpr size_t kPieceBytes = 24;
    Bytes whole;
    for (int piece = 0; piece < count; ++piece) {
        Bytes bytes(kPieceBytes, static_cast<uint8_t>(piece + 1));
        if (piece == 0)
            bytes.front() = 0xA5;
        if (piece == count - 1)
            bytes.back() = 0x5A;
        whole.insert(whole.end(), bytes.begin(), bytes.end());
        pieces.push_back(bytes);
    }
    return whole;
}

// A station behind a slow bridge whose reply keeps the pace of a 9,600-baud line (960 bytes a
// second: 24 bytes every 25 ms) is read whole, although the 1,920 bytes take 2 s, 3 1/3 times
// the 600 ms time-out. Each piece is due 25 ms after the one before, while the exchange's
// limit grows by the line time of every byte received (25 ms a piece): a piece may come 575 ms
// late before the reply is cut. An exchange held to one deadline of its time-out gives 3207
// after 600 ms, 30 % of the way through; one whose line time is a third of the right one gives
// 3207 at about 900 ms, where its limit (600 ms plus a third of the line time) overtakes the
// reply.
TEST(TcpPeer, ReplyKeepingThePaceOfASlowLineIsReadWhole)
{
    constexpr int kPieces = 80;
    std::vector<Bytes> pieces;
    const Bytes whole = PacedReply(kPieces, pieces);
    Script script{pieces, false, kRequest.size()};
    script.gap = 25ms;
    ScriptedServer server(script);
    KzTcpPeer peer;
    ASSERT_EQ(peer.Connect("127.0.0.1", server.Port(), 3), KzResult::Ok);
    peer.SetSecondMsForTests(200);  // timeout 3 lasts 600 ms

    std::vector<char> reply(4096);
    unsigned int replyLen = static_cast<unsigned int>(reply.size());
    const auto start = std::chrono::steady_clock::now();
    const int result = peer.Communicate(reinterpret_cast<const char*>(kRequest.data()),
                                        static_cast<int>(kRequest.size()), reply.data(),
                                        &replyLen, 3);
    const long long elapsed = MsSince(start);
    ASSERT_EQ(result, KzResult::Ok) << KzResult::ResultText(result) << " after " << elapsed
                                    << " ms";
    EXPECT_GE(elapsed, kPieces * 25) << "the last piece is due 2 s after the request";
    EXPECT_EQ(Hex(reply.data(), replyLen), Hex(whole));
}

// The same kind of reply at half that pace (24 bytes every 50 ms, 50 pieces over 2.5 s) outruns
// the line time, and the exchange cuts it: its limit, the 500 ms time-out plus the line time of
// the bytes received, grows by 25 ms for each piece due 50 ms after the one before, so it
// overtakes the reply at about twice the time-out (1 s) with 3207. The result alone tells these
// faults apart: a line time twice the right one grows the limit exactly as fast as the pieces
// come (ten times the right one, five times as fast), an exchange's end three times too long
// grows it by 75 ms a piece, and a time-out three times too long moves the cut to about 3 s,
// past the reply's end; each reads the reply whole. A piece that comes late only moves the cut
// earlier, since fewer bytes have arrived by then, so the lower bound is the rule itself: not
// before the time-out plus the line time of the bytes the exchange took (counted in the
// buffer). A line time a third of the right one cuts at about 600 ms, where that bound is about
// 775 ms.
TEST(TcpPeer, ReplyAtHalfTheLinePaceIsCutAtAboutTwiceTheTimeout)
{
    constexpr int kPieces = 50;
    constexpr int kTimeoutMs = 500;
    std::vector<Bytes> pieces;
    PacedReply(kPieces, pieces);
    Script script{pieces, false, kRequest.size()};
    script.gap = 50ms;
    ScriptedServer server(script);
    KzTcpPeer peer;
    ASSERT_EQ(peer.Connect("127.0.0.1", server.Port(), 3), KzResult::Ok);
    peer.SetSecondMsForTests(kTimeoutMs / 2);  // timeout 2 lasts 500 ms

    std::vector<char> reply(4096, '\x77');
    unsigned int replyLen = static_cast<unsigned int>(reply.size());
    const auto start = std::chrono::steady_clock::now();
    const int result = peer.Communicate(reinterpret_cast<const char*>(kRequest.data()),
                                        static_cast<int>(kRequest.size()), reply.data(),
                                        &replyLen, 2);
    const long long elapsedUs = UsSince(start);
    const auto taken = static_cast<size_t>(
        std::find(reply.begin(), reply.end(), '\x77') - reply.begin());
    EXPECT_EQ(result, KzResult::TcpReceiveTimeout)
        << KzResult::ResultText(result) << " after " << elapsedUs / 1000 << " ms, " << taken
        << " bytes taken";
    EXPECT_GE(elapsedUs, kTimeoutMs * 1000LL + LineTime(taken).count())
        << taken << " bytes taken";
}

TEST(TcpPeer, LogsTheStepsOfAnExchange)
{
    ScriptedServer server(Script{{H("A5015A")}, false, kRequest.size()});
    KzTcpPeer peer;
    ASSERT_EQ(peer.Connect("127.0.0.1", server.Port(), 3), KzResult::Ok);
    LogCapture logs;
    char reply[64];
    unsigned int replyLen = sizeof reply;
    ASSERT_EQ(peer.Communicate(reinterpret_cast<const char*>(kRequest.data()),
                               static_cast<int>(kRequest.size()), reply, &replyLen, 3),
              KzResult::Ok);
    auto texts = logs.Texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "TCP communicate to select");
    EXPECT_EQ(texts[1], "TCP communicate to send");
    EXPECT_EQ(texts[2], "TCP communicate to recv data");
    EXPECT_EQ(
        texts.back().rfind("TCP communicate to recv data successfully! Wait time: 00:00:00.", 0),
        0u)
        << texts.back();
}

TEST(TcpPeer, RefusedConnectFailsAtOnce)
{
    // A port that is bound but not listening refuses.
    kzplatform::Socket closedPort = std::move(kzplatform::Socket::Tcp().value);
    ASSERT_EQ(closedPort.Bind("127.0.0.1", 0), 0);
    const uint16_t port = closedPort.LocalEndpoint().value.port;

    LogCapture logs;
    KzTcpPeer peer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(peer.Connect("127.0.0.1", port, 3), KzResult::TcpConnect);
    EXPECT_LT(MsSince(start), 500);
    EXPECT_TRUE(logs.Contains("TCP connect to select to FD_ISSET failed!"));
    EXPECT_EQ(logs.Texts().front(), "TCP connect return: -1");

    // The unconnected socket stays until Close; Communicate on it fails its first wait.
    char reply[16];
    unsigned int replyLen = sizeof reply;
    EXPECT_EQ(peer.Communicate("\x5A", 1, reply, &replyLen, 1), KzResult::TcpSendWait);
    peer.Close();
    EXPECT_TRUE(logs.Contains("Close TCP peer successed!"));
}

TEST(TcpPeer, ConnectGivesUpAfterTheTimeout)
{
    // A listener that never accepts, with its queue full: further connection attempts get
    // no answer at all.
    uint16_t port = 0;
    kzplatform::Socket listener = Listener(0, port);
    std::vector<kzplatform::Socket> queued;
    bool full = false;
    for (int i = 0; i < 8 && !full; ++i) {
        kzplatform::Socket client = std::move(kzplatform::Socket::Tcp().value);
        const int connected = client.Connect("127.0.0.1", port, 200);
        full = connected == kzplatform::ErrorTimedOut;
        queued.push_back(std::move(client));
    }
    ASSERT_TRUE(full) << "the listen queue never filled";

    // The wait lasts the time-out of a second: one of 3 s (three times too long, or the send
    // wait's 3 s taken for it) ends a second past the bound.
    LogCapture logs;
    KzTcpPeer peer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(peer.Connect("127.0.0.1", port, 1), KzResult::TcpConnect);
    const long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 1000 + kSlackMs);
    EXPECT_TRUE(logs.Contains("TCP connect to select timeout failed!"));
}

// Connect pauses 5 ms once the connection stands, and Close 10 ms once the socket is closed.
// Each of ten rounds must last at least the pause; the shortest of them must end within twice
// the pause. A busy machine lengthens some rounds, but not all ten, while a pause three times
// too long makes every round last at least three times the pause.
TEST(TcpPeer, ConnectAndCloseEachPauseTheirShortTime)
{
    uint16_t port = 0;
    kzplatform::Socket listener = Listener(16, port);
    long long shortestConnectUs = std::numeric_limits<long long>::max();
    long long shortestCloseUs = std::numeric_limits<long long>::max();
    for (int round = 0; round < 10; ++round) {
        KzTcpPeer peer;
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(peer.Connect("127.0.0.1", port, 3), KzResult::Ok);
        const long long connectUs = UsSince(start);
        ASSERT_TRUE(listener.Accept(1000).Ok());
        start = std::chrono::steady_clock::now();
        peer.Close();
        const long long closeUs = UsSince(start);
        EXPECT_GE(connectUs, 5000) << "round " << round;
        EXPECT_GE(closeUs, 10000) << "round " << round;
        shortestConnectUs = std::min(shortestConnectUs, connectUs);
        shortestCloseUs = std::min(shortestCloseUs, closeUs);
    }
    EXPECT_LT(shortestConnectUs, 10000);
    EXPECT_LT(shortestCloseUs, 20000);
}

TEST(TcpPeer, BindToAnAddressThatIsNotLocalFails)
{
    uint16_t port = 0;
    kzplatform::Socket listener = Listener(1, port);
    KzTcpPeer peer;
    EXPECT_EQ(peer.Connect("192.0.2.1", "127.0.0.1", port, 1), KzResult::TcpBind);
    EXPECT_EQ(peer.Connect("not an address", "127.0.0.1", port, 1), KzResult::TcpBind);
    EXPECT_EQ(peer.Connect("127.0.0.1", "not an address", port, 1), KzResult::TcpConnect);
}

TEST(TcpPeer, CloseTwiceIsHarmlessAndGetLocalIpFollowsTheSocket)
{
    uint16_t port = 0;
    kzplatform::Socket listener = Listener(1, port);
    LogCapture logs;
    KzTcpPeer peer;
    EXPECT_EQ(peer.GetLocalIp(), "");
    ASSERT_EQ(peer.Connect("127.0.0.1", port, 3), KzResult::Ok);
    EXPECT_EQ(peer.GetLocalIp(), "127.0.0.1");
    EXPECT_EQ(peer.GetPeerType(), KzPeer::Tcp);

    peer.Close();
    EXPECT_EQ(peer.GetLocalIp(), "");
    peer.Close();
    const auto texts = logs.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Close TCP peer successed!");
    EXPECT_EQ(texts.back(), "Close TCP socket but invalid!");

    // Without a connection the first wait fails at once.
    char reply[16];
    unsigned int replyLen = sizeof reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(peer.Communicate("\x5A", 1, reply, &replyLen, 1), KzResult::TcpSendWait);
    EXPECT_LT(MsSince(start), 200);
}

TEST(TcpPeer, LargeRequestGoesOutWhole)
{
    Bytes request(4 * 1024 * 1024);
    for (size_t i = 0; i < request.size(); ++i)
        request[i] = static_cast<uint8_t>(i * 7 + i / 251);
    ScriptedServer server(Script{{H("A5015A")}, false, request.size()});
    KzTcpPeer peer;
    ASSERT_EQ(peer.Connect("127.0.0.1", server.Port(), 3), KzResult::Ok);
    char reply[16];
    unsigned int replyLen = sizeof reply;
    ASSERT_EQ(peer.Communicate(reinterpret_cast<const char*>(request.data()),
                               static_cast<int>(request.size()), reply, &replyLen, 3),
              KzResult::Ok);
    EXPECT_EQ(Hex(reply, replyLen), "A5015A");
    peer.Close();
    EXPECT_TRUE(server.Request() == request);
}

// The send wait bounds both waits for room: the send of a request that cannot leave whole
// (3205), and then the wait for the socket to take a request at all, which finds it still
// full (3204). Each lasts the send wait, 1.2 s here: three times that ends 1.4 s past the
// bound.
TEST(TcpPeer, RequestThatCannotLeaveWithinTheSendWaitFails)
{
    constexpr long long kSendWaitMs = 1200;
    // The listener never accepts: the connection stands, but nobody reads.
    uint16_t port = 0;
    kzplatform::Socket listener = Listener(1, port);
    KzTcpPeer peer;
    ASSERT_EQ(peer.Connect("127.0.0.1", port, 3), KzResult::Ok);
    peer.SetSecondMsForTests(kSendWaitMs / 3);  // the send wait is 3 seconds
    const Bytes request(16 * 1024 * 1024, 0xA5);
    char reply[16];
    unsigned int replyLen = sizeof reply;
    for (const int expected : {KzResult::TcpSend, KzResult::TcpSendWait}) {
        const auto start = std::chrono::steady_clock::now();
        const int result = peer.Communicate(reinterpret_cast<const char*>(request.data()),
                                            static_cast<int>(request.size()), reply, &replyLen, 1);
        const long long elapsed = MsSince(start);
        EXPECT_EQ(result, expected) << KzResult::ResultText(result);
        EXPECT_GE(elapsed, kSendWaitMs) << expected;
        EXPECT_LT(elapsed, kSendWaitMs + kSlackMs) << expected;
    }
}

TEST(TcpPeer, MissingBuffersAreRefusedBeforeSending)
{
    ScriptedServer server(Script{{}, true, 0});
    KzTcpPeer peer;
    ASSERT_EQ(peer.Connect("127.0.0.1", server.Port(), 3), KzResult::Ok);
    char reply[4];
    unsigned int replyLen = sizeof reply;
    EXPECT_EQ(peer.Communicate("\x5A", 1, nullptr, &replyLen, 1), KzResult::LocalFailure);
    EXPECT_EQ(peer.Communicate("\x5A", 1, reply, nullptr, 1), KzResult::LocalFailure);
    EXPECT_EQ(peer.Communicate(nullptr, 0, reply, &replyLen, 1), KzResult::TcpSend);
}

// ---- The simulated station ----

class TcpPeerStation : public testing::Test {
protected:
    void SetUp() override
    {
        m_station = std::make_unique<KzStation>(kzstationtest::VectorStationConfig());
        m_station->Start();
        ASSERT_EQ(m_peer.Connect("127.0.0.1", m_station->TcpPort(), 3), KzResult::Ok);
    }

    // Sends the read request; the result code, the reply in m_reply.
    int Read(KzTcpPeer& peer, int timeout = 3)
    {
        const Bytes request = KzHex::FromHex(V::ReadRequest);
        m_reply.assign(4096, 0);
        unsigned int replyLen = static_cast<unsigned int>(m_reply.size());
        const int result = peer.Communicate(
            reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()),
            reinterpret_cast<char*>(m_reply.data()), &replyLen, timeout);
        m_reply.resize(result == KzResult::Ok ? replyLen : 0);
        return result;
    }

    std::unique_ptr<KzStation> m_station;
    KzTcpPeer m_peer;
    Bytes m_reply;
};

TEST_F(TcpPeerStation, SplitReplyIsReturnedWholeAndTheNextOneToo)
{
    m_station->AddFault(KzStationFault::Split(50ms).Times(1));
    ASSERT_EQ(Read(m_peer), KzResult::Ok);
    EXPECT_EQ(Hex(m_reply), V::ReadReply);
    ASSERT_EQ(Read(m_peer), KzResult::Ok);
    EXPECT_EQ(Hex(m_reply), V::ReadReply);
}

TEST_F(TcpPeerStation, StationClosingGivesTheReceiveFailureThenAFreshConnectionWorks)
{
    m_station->AddFault(KzStationFault::Close().Times(1));
    EXPECT_EQ(Read(m_peer), KzResult::TcpReceive);

    KzTcpPeer fresh;
    ASSERT_EQ(fresh.Connect("127.0.0.1", m_station->TcpPort(), 3), KzResult::Ok);
    ASSERT_EQ(Read(fresh), KzResult::Ok);
    EXPECT_EQ(Hex(m_reply), V::ReadReply);
}

// The exchange ends at its time-out plus the 9,600-baud line time of what arrived: a station
// that sends its reply one byte every 30 ms (the 63 bytes due over 1.86 s) is cut off soon
// after the 500 ms time-out (about 520 ms), although no single wait lasts that long. An
// exchange that limits only each wait reads the whole reply instead and succeeds: the result
// is what tells that rule apart, so the time is checked only from below. A bound from above
// would add nothing: the limit grows by the line time of a byte (about 1 ms) every 30 ms, so a
// line time twice too large moves the cut only to about 540 ms and one ten times too large to
// about 770 ms, within the room a busy machine needs (the paced-reply tests above pin it).
TEST_F(TcpPeerStation, TricklingReplyEndsAtTheTimeout)
{
    m_station->AddFault(KzStationFault::Trickle(30ms).Times(1));
    m_peer.SetSecondMsForTests(100);  // timeout 5 lasts 500 ms
    LogCapture logs;
    const auto start = std::chrono::steady_clock::now();
    const int result = Read(m_peer, 5);
    const long long elapsed = MsSince(start);
    EXPECT_EQ(result, KzResult::TcpReceiveTimeout) << KzResult::ResultText(result) << " after "
                                                   << elapsed << " ms";
    EXPECT_GE(elapsed, 500);
    const auto texts = logs.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind("TCP communicate to recv data time out! Wait time: ", 0), 0u)
        << texts.back();

    // The rest of that reply is still on its way on the old connection; a fresh one works.
    KzTcpPeer fresh;
    ASSERT_EQ(fresh.Connect("127.0.0.1", m_station->TcpPort(), 3), KzResult::Ok);
    ASSERT_EQ(Read(fresh), KzResult::Ok);
    EXPECT_EQ(Hex(m_reply), V::ReadReply);
}

// A reply that arrives in many pieces but whole within the time-out is returned whole.
TEST_F(TcpPeerStation, TricklingReplyWithinTheTimeoutIsReturnedWhole)
{
    m_station->AddFault(KzStationFault::Trickle(4ms).Times(1));  // about 250 ms in all
    ASSERT_EQ(Read(m_peer, 3), KzResult::Ok);
    EXPECT_EQ(Hex(m_reply), V::ReadReply);
    ASSERT_EQ(Read(m_peer), KzResult::Ok);
    EXPECT_EQ(Hex(m_reply), V::ReadReply);
}

// One byte every 400 ms is far slower than any line: the exchange ends at the 500 ms time-out,
// the two bytes received by then (at 0 and 400 ms) adding only their line time (about 1 ms
// each), although no wait between bytes reaches the time-out. An exchange that limits only
// each wait reads all 63 bytes, over 25 s, and succeeds. The exchange must end before the
// third byte is due at 800 ms, so a limit that each received byte pushes on by 150 ms or more
// (a line time about 150 times too large), or an exchange's end of 800 ms or more, is caught
// here; a smaller push is not (the line time is pinned by the two paced-reply tests above).
TEST_F(TcpPeerStation, ByteEvery400MsEndsAtTheTimeout)
{
    m_station->AddFault(KzStationFault::Trickle(400ms).Times(1));
    m_peer.SetSecondMsForTests(100);  // timeout 5 lasts 500 ms
    const auto start = std::chrono::steady_clock::now();
    const int result = Read(m_peer, 5);
    const long long elapsed = MsSince(start);
    EXPECT_EQ(result, KzResult::TcpReceiveTimeout) << KzResult::ResultText(result) << " after "
                                                   << elapsed << " ms";
    EXPECT_GE(elapsed, 500);
    EXPECT_LT(elapsed, 800);
}

TEST_F(TcpPeerStation, ReplyCutBeforeItsClosingByteWaitsOutTheTimeout)
{
    m_station->AddFault(KzStationFault::TruncateFrame(1).Times(1));
    m_peer.SetSecondMsForTests(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Read(m_peer, 1), KzResult::TcpReceiveTimeout);
    EXPECT_GE(MsSince(start), 300);
}

}  // namespace
