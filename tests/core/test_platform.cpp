// The platform layer over loopback TCP: bounded connects and waits, sends that raise no
// signal, the adapter selection rules on a made-up interface list, clock helpers, start-up.
// Nothing here uses UDP or broadcasts (those cases are in test_platform_net.cpp).

#include <gtest/gtest.h>

#include "KzAdapters.h"
#include "KzClock.h"
#include "KzHex.h"
#include "KzPlatformError.h"
#include "KzProcess.h"
#include "KzSocket.h"
#include "KzTestClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>

using namespace kzplatform;
using std::chrono::milliseconds;
using kztest::MsSince;

namespace {

constexpr int kSlackMs = kztest::TimeoutSlackMs;

Socket MakeTcp()
{
    Result<Socket> made = Socket::Tcp();
    EXPECT_TRUE(made.Ok()) << made.error;
    return std::move(made.value);
}

// A listening TCP socket on 127.0.0.1 with a port of the system's choice.
struct Listener {
    Socket socket = MakeTcp();
    uint16_t port = 0;

    explicit Listener(int receiveBuffer = 0)
    {
        if (receiveBuffer > 0) {
            EXPECT_EQ(socket.SetReceiveBufferSize(receiveBuffer), 0);
        }
        EXPECT_EQ(socket.Bind("127.0.0.1", 0), 0);
        EXPECT_EQ(socket.Listen(4), 0);
        port = socket.LocalEndpoint().value.port;
    }
};

// A connected pair over loopback.
struct TcpPair {
    Listener listener;
    Socket client = MakeTcp();
    Socket server;

    explicit TcpPair(int receiveBuffer = 0) : listener(receiveBuffer)
    {
        EXPECT_EQ(client.Connect("127.0.0.1", listener.port, 2000), 0);
        Result<Socket> accepted = listener.socket.Accept(2000);
        EXPECT_TRUE(accepted.Ok()) << accepted.error;
        server = std::move(accepted.value);
    }
};

}  // namespace

// ---- TCP connect ------------------------------------------------------------------------

TEST(PlatformTcp, RefusedConnectIsReportedAtOnceNotAfterTheTimeout)
{
    // A bound socket that does not listen keeps its port taken and refuses connections.
    Socket closedPort = MakeTcp();
    ASSERT_EQ(closedPort.Bind("127.0.0.1", 0), 0);
    const uint16_t port = closedPort.LocalEndpoint().value.port;
    ASSERT_NE(port, 0);

    Socket client = MakeTcp();
    const auto start = SteadyClock::now();
    EXPECT_EQ(client.Connect("127.0.0.1", port, 5000), ErrorRefused);
    EXPECT_LT(MsSince(start), 1000);
}

TEST(PlatformTcp, ConnectedPairCarriesBytesBothWaysAndReportsTheEnd)
{
    TcpPair pair;
    const Result<Endpoint> local = pair.client.LocalEndpoint();
    ASSERT_TRUE(local.Ok());
    EXPECT_EQ(local.value.address, "127.0.0.1");
    EXPECT_NE(local.value.port, 0);

    const std::vector<unsigned char> request = {0xA5, 0x00, 0x5A, 0xFF};
    const Result<size_t> sent = pair.client.SendAll(request.data(), request.size(), 1000);
    ASSERT_TRUE(sent.Ok());
    EXPECT_EQ(sent.value, request.size());

    const Result<bool> readable = pair.server.WaitReadable(1000);
    ASSERT_TRUE(readable.Ok());
    ASSERT_TRUE(readable.value);
    std::vector<unsigned char> buffer(16);
    const Result<size_t> received = pair.server.Receive(buffer.data(), buffer.size());
    ASSERT_TRUE(received.Ok());
    buffer.resize(received.value);
    EXPECT_EQ(KzHex::ToHex(buffer), KzHex::ToHex(request));

    // Nothing more to take: no wait, and the "would block" number rather than 0 (the end).
    EXPECT_EQ(pair.server.Receive(buffer.data(), 1).error, ErrorWouldBlock);

    ASSERT_EQ(pair.server.Shutdown(), 0);
    const Result<bool> ended = pair.client.WaitReadable(1000);
    ASSERT_TRUE(ended.Ok());
    EXPECT_TRUE(ended.value);
    const Result<size_t> end = pair.client.Receive(buffer.data(), 1);
    EXPECT_TRUE(end.Ok());
    EXPECT_EQ(end.value, 0u);
}

TEST(PlatformTcp, SendToAClosedConnectionFailsWithoutSigpipe)
{
    // SIGPIPE is left at its default here: only MSG_NOSIGNAL keeps the process alive.
    TcpPair pair;
    pair.server.Close();
    const std::vector<unsigned char> chunk(1024, 0x55);
    int error = 0;
    const auto start = SteadyClock::now();
    while (error == 0 && MsSince(start) < 2000) {
        const Result<size_t> sent = pair.client.SendAll(chunk.data(), chunk.size(), 200);
        error = sent.error;
    }
    EXPECT_GE(error, 10000);
}

// ---- Waits ------------------------------------------------------------------------------

// Each bounded wait of the layer, given nothing to wait for, ends when its time-out of a
// second has passed, and not before. One three times too long ends a second past the bound;
// one a third as long ends before the time-out.
enum class WaitKind { Readable, Writable, SendAll, AnyReadable, Accept };

struct TimedWaitCase {
    const char* name;
    WaitKind kind;
};
void PrintTo(const TimedWaitCase& c, std::ostream* os) { *os << c.name; }

class PlatformTimedWait : public testing::TestWithParam<TimedWaitCase> {};

// Sends until the socket takes nothing more and stays full: the peer reads nothing.
void FillSendBuffer(Socket& socket)
{
    const std::vector<unsigned char> chunk(65536, 0x33);
    for (int round = 0; round < 100; ++round) {
        while (socket.Send(chunk.data(), chunk.size()).Ok()) {
        }
        if (!socket.WaitWritable(20).value)
            return;
    }
    ADD_FAILURE() << "the send buffer never stayed full";
}

TEST_P(PlatformTimedWait, EndsAtItsTimeout)
{
    constexpr int kTimeoutMs = 1000;
    TcpPair pair(4096);  // the accepted end takes little and reads nothing
    Listener idle;       // nobody connects to it
    std::vector<unsigned char> data;
    std::vector<Socket> sockets;
    if (GetParam().kind == WaitKind::SendAll)
        data.assign(32u << 20, 0);  // far more than the two ends hold
    if (GetParam().kind == WaitKind::Writable)
        FillSendBuffer(pair.client);
    if (GetParam().kind == WaitKind::AnyReadable) {
        sockets.push_back(std::move(pair.client));
        sockets.push_back(Socket());  // a closed entry is never ready
    }

    bool timedOut = false;
    const auto start = SteadyClock::now();
    switch (GetParam().kind) {
    case WaitKind::Readable: {
        const Result<bool> readable = pair.client.WaitReadable(kTimeoutMs);
        timedOut = readable.Ok() && !readable.value;
        break;
    }
    case WaitKind::Writable: {
        const Result<bool> writable = pair.client.WaitWritable(kTimeoutMs);
        timedOut = writable.Ok() && !writable.value;
        break;
    }
    case WaitKind::SendAll: {
        const Result<size_t> sent = pair.client.SendAll(data.data(), data.size(), kTimeoutMs);
        timedOut = sent.error == ErrorTimedOut && sent.value < data.size();
        break;
    }
    case WaitKind::AnyReadable: {
        const Result<std::vector<bool>> ready = Socket::WaitAnyReadable(sockets, kTimeoutMs);
        timedOut = ready.Ok() && ready.value == std::vector<bool>({false, false});
        break;
    }
    case WaitKind::Accept:
        timedOut = idle.socket.Accept(kTimeoutMs).error == ErrorTimedOut;
        break;
    }
    const long long elapsed = MsSince(start);
    EXPECT_TRUE(timedOut);
    EXPECT_GE(elapsed, kTimeoutMs);
    EXPECT_LT(elapsed, kTimeoutMs + kSlackMs);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlatformTimedWait,
    testing::Values(TimedWaitCase{"readable", WaitKind::Readable},
                    TimedWaitCase{"writable_while_full", WaitKind::Writable},
                    TimedWaitCase{"send_all_to_a_peer_that_reads_nothing", WaitKind::SendAll},
                    TimedWaitCase{"any_readable", WaitKind::AnyReadable},
                    TimedWaitCase{"accept_without_caller", WaitKind::Accept}),
    [](const testing::TestParamInfo<TimedWaitCase>& row) { return std::string(row.param.name); });

TEST(PlatformWait, WritableWaitOnAnUnconnectedSocketFails)
{
    Socket socket = MakeTcp();
    const Result<bool> writable = socket.WaitWritable(1000);
    EXPECT_FALSE(writable.Ok());
    EXPECT_GE(writable.error, 10000);
}

namespace {
std::atomic<int> g_signals{0};
void CountSignal(int) { g_signals.fetch_add(1); }
}  // namespace

TEST(PlatformWait, InterruptingSignalNeitherEndsNorLengthensTheWait)
{
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = CountSignal;  // no SA_RESTART: poll() returns EINTR
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    g_signals = 0;

    // A wait of 1000 ms interrupted at about 250 and 600 ms. Started afresh after the second
    // signal it would end at 1600 ms or later; ended right, a busy machine leaves it 500 ms
    // to return.
    Listener listener;  // nobody connects: never readable
    const pthread_t waiter = pthread_self();
    std::thread interrupter([waiter] {
        std::this_thread::sleep_for(milliseconds(250));
        pthread_kill(waiter, SIGUSR1);
        std::this_thread::sleep_for(milliseconds(350));
        pthread_kill(waiter, SIGUSR1);
    });
    const auto start = SteadyClock::now();
    const Result<bool> readable = listener.socket.WaitReadable(1000);
    const long long elapsed = MsSince(start);
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(g_signals.load(), 2);
    ASSERT_TRUE(readable.Ok()) << readable.error;
    EXPECT_FALSE(readable.value);
    EXPECT_GE(elapsed, 1000);  // not ended by a signal
    EXPECT_LT(elapsed, 1500);  // not started afresh after one
}

// ---- Argument and state errors ----------------------------------------------------------

struct AddressCase {
    const char* text;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class PlatformBadAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(PlatformBadAddress, IsRefusedBeforeAnySystemCall)
{
    Socket socket = MakeTcp();
    EXPECT_EQ(socket.Connect(GetParam().text, 1, 100), ErrorInvalidArgument);
    if (*GetParam().text != '\0') {  // "" binds to any address
        EXPECT_EQ(socket.Bind(GetParam().text, 0), ErrorInvalidArgument);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PlatformBadAddress,
                         testing::Values(AddressCase{""}, AddressCase{"1.2.3"},
                                         AddressCase{"256.1.1.1"}, AddressCase{"localhost"},
                                         AddressCase{"1.2.3.4 "}, AddressCase{"::1"}));

TEST(PlatformSocket, ClosedSocketReportsBadDescriptorEverywhere)
{
    Socket socket;
    unsigned char byte = 0;
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(socket.Bind("", 0), ErrorBadDescriptor);
    EXPECT_EQ(socket.Connect("127.0.0.1", 1, 10), ErrorBadDescriptor);
    EXPECT_EQ(socket.WaitReadable(10).error, ErrorBadDescriptor);
    EXPECT_EQ(socket.WaitWritable(10).error, ErrorBadDescriptor);
    EXPECT_EQ(socket.Send(&byte, 1).error, ErrorBadDescriptor);
    EXPECT_EQ(socket.Receive(&byte, 1).error, ErrorBadDescriptor);
    EXPECT_EQ(socket.LocalEndpoint().error, ErrorBadDescriptor);
    EXPECT_EQ(socket.Shutdown(), ErrorBadDescriptor);
    socket.Close();  // harmless
}

TEST(PlatformSocket, MovingHandsTheDescriptorOver)
{
    Socket first = MakeTcp();
    ASSERT_EQ(first.Bind("127.0.0.1", 0), 0);
    const uint16_t port = first.LocalEndpoint().value.port;
    Socket second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(second.LocalEndpoint().value.port, port);
    Socket third = MakeTcp();
    third = std::move(second);  // closes third's own descriptor, takes second's
    EXPECT_EQ(third.LocalEndpoint().value.port, port);
}

// ---- Adapter selection on a made-up list ------------------------------------------------

namespace {

struct IfEntry {
    const char* name;
    unsigned flags;
    int family;
    const char* address;
    const char* mask;
    const char* broadcast;  // or the peer address of a point-to-point link
};

struct AdapterCase {
    const char* label;
    IfEntry entry;
    bool kept;
    const char* broadcast;  // expected when kept
};
void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.label; }

constexpr unsigned kUp = IFF_UP | IFF_RUNNING;

// Owns the storage of a one-entry getifaddrs-style list.
struct FakeIfList {
    ifaddrs node = {};
    sockaddr_in address = {}, mask = {}, broadcast = {};
    sockaddr_in6 address6 = {};
    std::string name;

    explicit FakeIfList(const IfEntry& e) : name(e.name)
    {
        node.ifa_name = name.data();
        node.ifa_flags = e.flags;
        auto fill = [](sockaddr_in& sa, const char* text) {
            sa.sin_family = AF_INET;
            inet_pton(AF_INET, text, &sa.sin_addr);
            return reinterpret_cast<sockaddr*>(&sa);
        };
        if (e.family == AF_INET6) {
            address6.sin6_family = AF_INET6;
            node.ifa_addr = reinterpret_cast<sockaddr*>(&address6);
        } else if (e.address != nullptr) {
            node.ifa_addr = fill(address, e.address);
        }
        if (e.mask != nullptr)
            node.ifa_netmask = fill(mask, e.mask);
        if (e.broadcast != nullptr)
            node.ifa_broadaddr = fill(broadcast, e.broadcast);
    }
};

}  // namespace

class PlatformAdapterRules : public testing::TestWithParam<AdapterCase> {};

TEST_P(PlatformAdapterRules, KeepsOnlyRunningIpv4NonLoopback)
{
    const AdapterCase& c = GetParam();
    FakeIfList list(c.entry);
    const std::vector<Adapter> adapters = AdaptersFromList(&list.node);
    ASSERT_EQ(adapters.size(), c.kept ? 1u : 0u);
    if (!c.kept)
        return;
    const Adapter& a = adapters[0];
    EXPECT_EQ(a.name, c.entry.name);
    EXPECT_EQ(a.description, c.entry.name);
    EXPECT_EQ(a.address, c.entry.address);
    EXPECT_EQ(a.mask, c.entry.mask);
    EXPECT_EQ(a.broadcast, c.broadcast);
    in_addr value = {};
    inet_pton(AF_INET, c.broadcast, &value);
    EXPECT_EQ(a.broadcastValue, ntohl(value.s_addr));
    inet_pton(AF_INET, c.entry.address, &value);
    EXPECT_EQ(a.addressValue, ntohl(value.s_addr));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PlatformAdapterRules,
    testing::Values(
        AdapterCase{"ethernet", {"eth0", kUp | IFF_BROADCAST, AF_INET, "192.168.1.20",
                                 "255.255.255.0", "192.168.1.255"}, true, "192.168.1.255"},
        AdapterCase{"down", {"eth1", IFF_RUNNING | IFF_BROADCAST, AF_INET, "10.0.0.5",
                             "255.0.0.0", "10.255.255.255"}, false, nullptr},
        AdapterCase{"up_without_carrier", {"eth2", IFF_UP | IFF_BROADCAST, AF_INET, "10.0.0.5",
                                           "255.0.0.0", "10.255.255.255"}, false, nullptr},
        AdapterCase{"loopback", {"lo", kUp | IFF_LOOPBACK, AF_INET, "127.0.0.1", "255.0.0.0",
                                 nullptr}, false, nullptr},
        AdapterCase{"ipv6_only", {"eth3", kUp | IFF_BROADCAST, AF_INET6, nullptr, nullptr,
                                  nullptr}, false, nullptr},
        AdapterCase{"no_address", {"eth4", kUp | IFF_BROADCAST, AF_INET, nullptr, nullptr,
                                   nullptr}, false, nullptr},
        // ifa_broadaddr holds the peer here, which is no broadcast address.
        AdapterCase{"point_to_point", {"ppp0", kUp | IFF_POINTOPOINT, AF_INET, "10.64.1.7",
                                       "255.255.255.0", "10.64.1.1"}, true, "10.64.1.255"}));

TEST(PlatformAdapters, EmptyListGivesNoAdapters)
{
    EXPECT_TRUE(AdaptersFromList(nullptr).empty());
}

// ---- Clock and start-up -----------------------------------------------------------------

struct ElapsedCase {
    long long microseconds;
    const char* text;
};
void PrintTo(const ElapsedCase& c, std::ostream* os) { *os << c.microseconds << "us"; }

class PlatformElapsedText : public testing::TestWithParam<ElapsedCase> {};

TEST_P(PlatformElapsedText, HoursMinutesSecondsMicroseconds)
{
    EXPECT_EQ(ElapsedText(std::chrono::microseconds(GetParam().microseconds)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, PlatformElapsedText,
    testing::Values(ElapsedCase{0, "00:00:00.000000"}, ElapsedCase{412, "00:00:00.000412"},
                    ElapsedCase{5000000, "00:00:05.000000"},
                    ElapsedCase{3723000004LL, "01:02:03.000004"},
                    ElapsedCase{360000000000LL, "100:00:00.000000"},
                    ElapsedCase{-5, "00:00:00.000000"}));

TEST(PlatformClock, DeadlineCountsDownAndExpires)
{
    const Deadline past = Deadline::AfterMs(-20);
    EXPECT_TRUE(past.Expired());
    EXPECT_EQ(past.RemainingMs(), 0);

    const Deadline later = Deadline::AfterMs(10000);
    EXPECT_FALSE(later.Expired());
    EXPECT_GT(later.RemainingMs(), 9000);
    EXPECT_LE(later.RemainingMs(), 10000);

    const Deadline far(std::chrono::hours(24 * 365));
    EXPECT_EQ(far.RemainingMs(), 2147483647);  // clamped to what a poll() time-out holds
    const Deadline never = Deadline::AfterMs(std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(never.Expired());
    EXPECT_EQ(never.RemainingMs(), 2147483647);
}

// The whole milliseconds left are rounded up, so a wait for them never ends before the
// deadline: never fewer than the time left once the call returned, rounded up, and never more
// than the time left before it, rounded up. Rounded down, the count falls one below the first
// bound for each of these fractions of a millisecond (unless the call itself took longer than
// the fraction); rounded to the nearest, for those under a half.
TEST(PlatformClock, RemainingTimeIsRoundedUpToWholeMilliseconds)
{
    using std::chrono::ceil;
    for (const int fractionUs : {100, 300, 500, 700, 900}) {
        const Deadline deadline(std::chrono::microseconds(10000 + fractionUs));
        const auto before = SteadyClock::now();
        const int remaining = deadline.RemainingMs();
        const auto after = SteadyClock::now();
        EXPECT_GE(remaining, ceil<milliseconds>(deadline.When() - after).count()) << fractionUs;
        EXPECT_LE(remaining, ceil<milliseconds>(deadline.When() - before).count()) << fractionUs;
    }
}

// Each of ten sleeps of 20 ms lasts at least that; the shortest must end within twice that. A
// busy machine lengthens some sleeps, but not all ten, while a sleep three times too long
// makes every one last at least 60 ms.
TEST(PlatformClock, SleepLastsItsTime)
{
    long long shortestUs = std::numeric_limits<long long>::max();
    for (int round = 0; round < 10; ++round) {
        const auto start = SteadyNow();
        SleepMs(20);
        const long long us = kztest::UsSince(start);
        EXPECT_GE(us, 20000) << "round " << round;
        shortestUs = std::min(shortestUs, us);
    }
    EXPECT_LT(shortestUs, 40000);
}

TEST(PlatformProcess, StartUpIgnoresSigpipe)
{
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &previous), 0);
    EXPECT_EQ(StartUp(), 0);
    struct sigaction now = {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGPIPE, &previous, nullptr);
}
