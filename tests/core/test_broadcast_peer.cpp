// The broadcast transport inside the private namespace of scripts/netns-run.sh, with two
// adapters (v0 = 10.77.0.1/24 and a second network v1 = 10.78.0.1/24 made here) and small
// UDP responders or the simulated station as the stations. Every case skips outside such a
// namespace; nothing here is ever sent on the machine's own interfaces.

#include <gtest/gtest.h>

#include "KzAdapters.h"
#include "KzBroadcastPeer.h"
#include "KzClock.h"
#include "KzHex.h"
#include "KzLog.h"
#include "KzNetns.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzStationVectorConfig.h"
#include "KzStationVectors.h"
#include "KzTestClock.h"
#include "KzUdpResponder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using kztest::Bytes;
using kztest::MsSince;
using kztest::UdpAnswer;
using kztest::UdpResponder;
namespace V = KzStationVectors;

namespace {

constexpr uint16_t kDevicePort = 5009;  // fixed ports are fine inside the private namespace
constexpr uint16_t kLocalPort = 9999;
// A window in which answers must arrive. The responders answer within 160 ms of a request; a
// window of a second leaves a busy machine's late threads most of it, where only the arrival
// matters and not its moment.
constexpr int kWindowMs = 1000;
// How much later than its window or time-out a collection may end on a busy machine. The faults
// the upper bounds catch end later than that on an idle machine too: an extension taken when
// none was asked for (a second or more), a window that does not end, and a window, extension,
// time-out, pass wait or the transport's own second three times too long (each of them, the
// pass waits taken together, lasts 400 ms or more in the cases that bound it, so tripling it
// adds 800 ms or more).
constexpr long long kSlackMs = 500;

const Bytes kRequest = KzHex::FromHex("A5A5FE01A2035A");

Bytes H(const char* hex) { return KzHex::FromHex(hex); }

using Strings = std::vector<std::string>;

class BroadcastPeerTest : public testing::Test {
protected:
    void SetUp() override
    {
        KZ_REQUIRE_PRIVATE_NETNS();
        ASSERT_TRUE(kztest::EnsureSecondNetwork()) << "cannot add the second network";
        m_first = kztest::NetnsEnv("KZ_NETNS_ADDR", "10.77.0.1");
        m_firstInterface = kztest::NetnsEnv("KZ_NETNS_IF", "v0");
        m_firstBroadcast = kztest::NetnsEnv("KZ_NETNS_BROADCAST", "10.77.0.255");
    }

    // Collect/CollectLogged/Communicate with a buffer of capacity bytes; the bytes in m_reply.
    int Run(const std::function<int(const char*, int, char*, unsigned int*)>& call,
            unsigned int capacity = 4096)
    {
        m_reply.assign(capacity + 8, 0xEE);
        unsigned int replyLen = capacity;
        const int result =
            call(reinterpret_cast<const char*>(kRequest.data()), static_cast<int>(kRequest.size()),
                 reinterpret_cast<char*>(m_reply.data()), &replyLen);
        m_tail = Bytes(m_reply.begin() + capacity, m_reply.end());
        m_reply.resize(std::min(replyLen, capacity));
        return result;
    }

    std::string m_first;
    std::string m_firstInterface;
    std::string m_firstBroadcast;
    Bytes m_reply;
    Bytes m_tail;  // the bytes past the capacity: must stay untouched
};

// ---- Choice of local addresses ----

struct ChoiceCase {
    const char* name;
    const char* remoteIp;
    const char* localIp;  // null: the constructor without a local address
    const char* expectedRemote;
    Strings expected;  // chosen addresses ("first" stands for v0's, "second" for v1's)
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class BroadcastChoice : public BroadcastPeerTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(BroadcastChoice, OpenChoosesTheAddressesAndOpensOneSocketEach)
{
    const ChoiceCase& c = GetParam();
    std::unique_ptr<KzBroadcastPeer> made =
        c.localIp != nullptr
            ? std::make_unique<KzBroadcastPeer>(c.remoteIp, kDevicePort, c.localIp, kLocalPort)
            : std::make_unique<KzBroadcastPeer>(c.remoteIp, kDevicePort, kLocalPort);
    KzBroadcastPeer& peer = *made;
    EXPECT_EQ(peer.m_remoteIp, c.expectedRemote);
    ASSERT_EQ(peer.Open(), KzResult::Ok);

    Strings expected;
    std::map<std::string, std::string> expectedAdapters;
    for (const std::string& which : c.expected) {
        const bool first = which == "first";
        expected.push_back(first ? m_first : kztest::SecondAddress);
        expectedAdapters[expected.back()] = first ? m_firstInterface : kztest::SecondInterface;
    }
    EXPECT_EQ(peer.m_vecLocalIp, expected);
    EXPECT_EQ(peer.m_mapIpAdapter, expectedAdapters);
    EXPECT_EQ(peer.m_vecSocket.size(), expected.size());
    EXPECT_EQ(peer.Close(), 0);
    EXPECT_TRUE(peer.m_vecSocket.empty());
    EXPECT_EQ(peer.m_vecLocalIp, expected);  // the choice is kept
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BroadcastChoice,
    testing::Values(
        ChoiceCase{"limited_broadcast_takes_all",
                   "255.255.255.255",
                   nullptr,
                   "255.255.255.255",
                   {"first", "second"}},
        ChoiceCase{
            "each_network_takes_all", "0.0.0.255", nullptr, "0.0.0.255", {"first", "second"}},
        ChoiceCase{
            "remote_network_picks_its_adapter", "10.78.0.255", nullptr, "10.78.0.255", {"second"}},
        ChoiceCase{"remote_on_no_local_network_takes_all",
                   "172.16.0.255",
                   nullptr,
                   "172.16.0.255",
                   {"first", "second"}},
        ChoiceCase{
            "wanted_local_address", "255.255.255.255", "10.78.0.1", "255.255.255.255", {"second"}},
        ChoiceCase{"unknown_local_address_falls_back_to_the_remote_rule",
                   "10.77.0.255",
                   "10.99.0.1",
                   "10.77.0.255",
                   {"first"}},
        ChoiceCase{"invalid_remote_becomes_the_limited_broadcast",
                   "300.1.2.3",
                   nullptr,
                   "255.255.255.255",
                   {"first", "second"}},
        ChoiceCase{
            "zero_remote_is_refused", "0.0.0.0", "0.0.0.0", "255.255.255.255", {"first", "second"}},
        ChoiceCase{"text_that_is_no_utf8_is_no_address",
                   "\xFF\xFE",
                   nullptr,
                   "255.255.255.255",
                   {"first", "second"}}),
    [](const testing::TestParamInfo<ChoiceCase>& row) { return std::string(row.param.name); });

TEST_F(BroadcastPeerTest, LocalAdaptersAreTheNamespaceLinksWithoutLoopback)
{
    KzBroadcastPeer peer(kDevicePort, kLocalPort);
    Strings addresses;
    std::map<std::string, std::string> descriptions;
    ASSERT_EQ(peer.GetLocalAdapters(&addresses, &descriptions), KzResult::Ok);
    EXPECT_EQ(addresses, Strings({m_first, kztest::SecondAddress}));
    EXPECT_EQ(descriptions[m_first], m_firstInterface);
    EXPECT_EQ(descriptions[kztest::SecondAddress], kztest::SecondInterface);

    // No adapter here is described as a controller or an Ethernet adapter.
    Strings controllers;
    EXPECT_EQ(peer.GetControllerAdapters(&controllers, nullptr), KzResult::Ok);
    EXPECT_TRUE(controllers.empty());

    std::string ip, mask;
    ASSERT_TRUE(peer.SuggestAdapterIp(m_firstInterface, &ip, &mask));
    EXPECT_EQ(mask, "255.255.255.0");
    EXPECT_EQ(ip.rfind("10.77.0.", 0), 0u) << ip;
    EXPECT_NE(ip, "10.77.0.1");
    EXPECT_NE(ip, "10.77.0.255");
    EXPECT_FALSE(peer.SuggestAdapterIp("no such adapter", &ip, &mask));
}

TEST(BroadcastPeer, ConstructorsLogTheirSettings)
{
    std::vector<std::string> logs;
    KzScopedLogSink sink([&](const std::string& text) { logs.push_back(text); });
    KzBroadcastPeer plain(kDevicePort, kLocalPort);
    KzBroadcastPeer remote("10.77.0.255", kDevicePort, kLocalPort);
    KzBroadcastPeer both("0.0.0.255", kDevicePort, "10.77.0.1", kLocalPort);
    EXPECT_EQ(logs,
              Strings({"Broadcast: remote ip: 10.77.0.255; remote port: 5009; local port: 9999",
                       "Broadcast: remote ip: 0.0.0.255; remote port: 5009; local ip: "
                       "10.77.0.1; local port: 9999"}));
    EXPECT_EQ(plain.GetPeerType(), KzPeer::Broadcast);
}

// A socket that cannot be tied to its adapter's interface falls back to the adapter's address,
// where broadcast answers do not arrive: that is logged. Provoked by renaming a third link
// (made here, removed at the end) between the choice of addresses and the opening of sockets.
TEST_F(BroadcastPeerTest, SocketThatCannotBeTiedToItsInterfaceIsLogged)
{
    struct Link {
        Link()
        {
            made = std::system("ip link add v2 type veth peer name v2p && ip link set v2p up && "
                               "ip addr add 10.79.0.1/24 brd + dev v2 && ip link set v2 up") == 0;
            // Listed as an adapter once it runs (both ends up).
            const kzplatform::Deadline deadline = kzplatform::Deadline::AfterMs(3000);
            while (made && !Listed()) {
                made = !deadline.Expired();
                kzplatform::SleepMs(20);
            }
        }
        static bool Listed()
        {
            const auto adapters = kzplatform::ListAdapters();
            return adapters.Ok() && std::any_of(adapters.value.begin(), adapters.value.end(),
                                                [](const kzplatform::Adapter& a) {
                                                    return a.name == "v2";
                                                });
        }
        ~Link() { (void)std::system("ip link del v2 2>/dev/null; ip link del v2x 2>/dev/null"); }
        bool made = false;
    } link;
    ASSERT_TRUE(link.made);

    KzBroadcastPeer peer("255.255.255.255", kDevicePort, "10.79.0.1", kLocalPort);
    ASSERT_EQ(peer.SelectLocalIps(), KzResult::Ok);
    ASSERT_EQ(peer.m_vecLocalIp, Strings({"10.79.0.1"}));
    ASSERT_EQ(std::system("ip link set v2 down && ip link set v2 name v2x && ip link set v2x up"),
              0);

    Strings logs;
    {
        KzScopedLogSink sink([&](const std::string& text) { logs.push_back(text); });
        EXPECT_EQ(peer.OpenSockets(), KzResult::Ok);
    }
    EXPECT_EQ(peer.m_vecSocket.size(), 1u);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("Broadcast: bind to interface v2 failed! Error no: ", 0), 0u) << logs[0];
    EXPECT_NE(logs[0].find("; bound to 10.79.0.1 instead"), std::string::npos) << logs[0];
    peer.Close();
}

// ---- Sending ----

TEST_F(BroadcastPeerTest, EachNetworkGetsItsOwnBroadcastFromItsOwnAdapter)
{
    // Each responder hears only broadcasts to its network's address.
    UdpResponder onFirst(m_firstBroadcast, kDevicePort, {});
    UdpResponder onSecond(kztest::SecondBroadcast, kDevicePort, {});
    ASSERT_TRUE(onFirst.Bound() && onSecond.Bound());

    KzBroadcastPeer peer("0.0.0.255", kDevicePort, kLocalPort);
    EXPECT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                  return peer.Collect(q, n, r, l, 150, false);
              }),
              KzResult::NoBroadcastReply);
    ASSERT_TRUE(onFirst.WaitForRequests(1, 1s));
    ASSERT_TRUE(onSecond.WaitForRequests(1, 1s));
    const auto first = onFirst.Requests();
    const auto second = onSecond.Requests();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].sender.address, m_first);
    EXPECT_EQ(first[0].sender.port, kLocalPort);
    EXPECT_EQ(KzHex::ToHex(first[0].bytes), KzHex::ToHex(kRequest));
    EXPECT_EQ(second[0].sender.address, kztest::SecondAddress);
    EXPECT_EQ(second[0].sender.port, kLocalPort);
    EXPECT_TRUE(peer.m_vecSocket.empty());  // Collect closes its sockets
}

// ---- Collecting ----

TEST_F(BroadcastPeerTest, CollectKeepsEveryAnswerInArrivalOrderWithItsSender)
{
    UdpResponder station("", kDevicePort,
                         {UdpAnswer{0, H("A501025A"), m_first, ""},
                          UdpAnswer{40, H("A503045A"), kztest::SecondAddress, ""},
                          UdpAnswer{80, Bytes(), "", ""},           // empty: not recorded
                          UdpAnswer{120, Bytes(20, 0x11), "", ""},  // longer than the room left
                          UdpAnswer{160, H("A5055A"), "", m_firstBroadcast}});  // by broadcast
    KzBroadcastPeer peer(m_firstBroadcast.c_str(), kDevicePort, kLocalPort);    // v0 alone
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run([&](const char* q, int n, char* r,
                      unsigned int* l) { return peer.Collect(q, n, r, l, kWindowMs, false); },
                  12),
              KzResult::Ok);
    EXPECT_GE(MsSince(start), kWindowMs);
    EXPECT_LT(MsSince(start), kWindowMs + kSlackMs);

    EXPECT_EQ(KzHex::ToHex(m_reply), "A501025AA503045AA5055A");
    EXPECT_EQ(KzHex::ToHex(m_tail), std::string(16, 'E'));
    EXPECT_EQ(peer.m_vecRecvLen, std::vector<int>({4, 4, 3}));
    EXPECT_EQ(peer.m_vecRecvIp, Strings({m_first, kztest::SecondAddress, m_first}));
    EXPECT_EQ(peer.m_vecRecvLocalIp, Strings(3, m_first));
    EXPECT_EQ(peer.m_vecRecvAdapter, Strings(3, m_firstInterface));
}

TEST_F(BroadcastPeerTest, AnswersFromEveryAdapterAreRecordedWithTheAdapterThatGotThem)
{
    // The responder answers each of the two requests (one per adapter) to its sender.
    UdpResponder station("", kDevicePort, {UdpAnswer{0, H("A5015A"), "", ""}});
    KzBroadcastPeer peer(kDevicePort, kLocalPort);
    ASSERT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                  return peer.Collect(q, n, r, l, kWindowMs, false);
              }),
              KzResult::Ok);
    ASSERT_EQ(peer.m_vecRecvLen, std::vector<int>({3, 3}));
    EXPECT_EQ(KzHex::ToHex(m_reply), "A5015AA5015A");
    Strings locals = peer.m_vecRecvLocalIp;
    std::sort(locals.begin(), locals.end());
    EXPECT_EQ(locals, Strings({m_first, kztest::SecondAddress}));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(peer.m_vecRecvIp[i], peer.m_vecRecvLocalIp[i]);  // answered on its network
        EXPECT_EQ(peer.m_vecRecvAdapter[i], peer.m_mapIpAdapter[peer.m_vecRecvLocalIp[i]]);
    }
}

TEST_F(BroadcastPeerTest, DatagramLongerThanAFrameIsNotKept)
{
    UdpResponder station(
        "", kDevicePort,
        {UdpAnswer{0, Bytes(40000, 0x5A), "", ""}, UdpAnswer{30, H("A5015A"), "", ""}});
    KzBroadcastPeer peer(m_firstBroadcast.c_str(), kDevicePort, kLocalPort);
    ASSERT_EQ(Run([&](const char* q, int n, char* r,
                      unsigned int* l) { return peer.Collect(q, n, r, l, kWindowMs, false); },
                  65536),
              KzResult::Ok);
    EXPECT_EQ(peer.m_vecRecvLen, std::vector<int>({3}));
    EXPECT_EQ(KzHex::ToHex(m_reply), "A5015A");
}

struct WindowCase {
    const char* name;
    bool logged;  // CollectLogged on the sockets of Open, else Collect
    bool extend;
    int extensionMs;  // with SetSecondMsForTests(2500): 1000 -> 2500, 600 -> 1500
    size_t expectedCount;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class BroadcastWindow : public BroadcastPeerTest, public testing::WithParamInterface<WindowCase> {};

// The first answer comes 40 ms into the 400 ms window, the second 800 ms after the request:
// after the window, but long before the extension that starts at the first answer ends. The
// second answer leaves the responder 800 ms after the request arrived, and the request leaves
// before the window starts, so the second answer falls into the window only if the window
// starts more than 400 ms after the request left. A late first answer only moves the
// extension's end later, so the lower bound holds however late it comes.
TEST_P(BroadcastWindow, ExtendsAfterTheFirstAnswerOnlyWhenAsked)
{
    constexpr int kShortWindowMs = 400;
    constexpr int kFirstMs = 40;
    const WindowCase& c = GetParam();
    UdpResponder station("", kDevicePort,
                         {UdpAnswer{kFirstMs, H("A5015A"), "", ""},
                          UdpAnswer{800, H("A5025A"), "", ""}});
    KzBroadcastPeer peer(m_firstBroadcast.c_str(), kDevicePort, kLocalPort);
    peer.SetSecondMsForTests(2500);
    std::vector<std::string> logs;
    std::mutex logMutex;
    KzScopedLogSink sink([&](const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex);
        logs.push_back(text);
    });
    if (c.logged) {
        ASSERT_EQ(peer.Open(), KzResult::Ok);
    }

    const auto start = std::chrono::steady_clock::now();
    const int result = Run([&](const char* q, int n, char* r, unsigned int* l) {
        return c.logged ? peer.CollectLogged(q, n, r, l, kShortWindowMs, c.extend)
                        : peer.Collect(q, n, r, l, kShortWindowMs, c.extend);
    });
    const long long elapsed = MsSince(start);
    EXPECT_EQ(result, KzResult::Ok);
    EXPECT_EQ(peer.m_vecRecvLen.size(), c.expectedCount);
    if (c.extend) {
        EXPECT_GE(elapsed, kFirstMs + c.extensionMs);
        EXPECT_LT(elapsed, kFirstMs + c.extensionMs + kSlackMs);
    } else {
        EXPECT_GE(elapsed, kShortWindowMs);
        EXPECT_LT(elapsed, kShortWindowMs + kSlackMs);
    }
    if (c.logged) {
        EXPECT_EQ(peer.m_vecSocket.size(), 1u);  // CollectLogged leaves them open
        std::lock_guard<std::mutex> lock(logMutex);
        ASSERT_EQ(logs.size(), c.expectedCount);
        EXPECT_EQ(logs[0], "Recv len: 3; Remote IP : " + m_first + "; Local : " + m_firstInterface +
                               ":" + m_first);
        peer.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, BroadcastWindow,
    testing::Values(WindowCase{"collect_without_extension", false, false, 0, 1},
                    WindowCase{"collect_extended", false, true, 2500, 2},
                    WindowCase{"logged_without_extension", true, false, 0, 1},
                    WindowCase{"logged_extended", true, true, 1500, 2}),
    [](const testing::TestParamInfo<WindowCase>& row) { return std::string(row.param.name); });

TEST_F(BroadcastPeerTest, SilenceGives8026FromCollectAndNothingFromCollectLogged)
{
    KzBroadcastPeer peer(kDevicePort, kLocalPort);
    peer.m_vecRecvLen = {99};  // stale entries are cleared
    EXPECT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                  return peer.Collect(q, n, r, l, 100, true);
              }),
              KzResult::NoBroadcastReply);
    EXPECT_TRUE(m_reply.empty());
    EXPECT_TRUE(peer.m_vecRecvLen.empty());

    ASSERT_EQ(peer.Open(), KzResult::Ok);
    peer.m_vecRecvIp = {"stale"};
    EXPECT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                  return peer.CollectLogged(q, n, r, l, 100, true);
              }),
              KzResult::Ok);
    EXPECT_TRUE(m_reply.empty());
    EXPECT_TRUE(peer.m_vecRecvIp.empty());
    EXPECT_EQ(peer.Close(), 0);
}

// Each pass sends once and takes what arrived within one short wait (20 ms): the responder's
// answers land in whichever pass is waiting then. Twenty passes give a busy machine's late
// responder up to 400 ms to bring one in.
TEST_F(BroadcastPeerTest, CollectPassesSendsOncePerPassOnTheOpenSockets)
{
    constexpr int kPasses = 20;
    UdpResponder station("", kDevicePort, {UdpAnswer{0, H("A5015A"), "", ""}});
    KzBroadcastPeer peer(m_firstBroadcast.c_str(), kDevicePort, kLocalPort);
    ASSERT_EQ(peer.Open(), KzResult::Ok);
    ASSERT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                  return peer.CollectPasses(q, n, r, l, kPasses);
              }),
              KzResult::Ok);
    ASSERT_TRUE(station.WaitForRequests(kPasses, 5s));
    EXPECT_EQ(station.Requests().size(), static_cast<size_t>(kPasses));
    ASSERT_FALSE(peer.m_vecRecvLen.empty());
    EXPECT_LE(peer.m_vecRecvLen.size(), static_cast<size_t>(kPasses));
    EXPECT_EQ(m_reply.size(), 3 * peer.m_vecRecvLen.size());
    EXPECT_EQ(peer.m_vecSocket.size(), 1u);
    peer.Close();
}

// With nobody answering, every pass waits its whole 20 ms: 50 passes last a second. A pass wait
// three times too long makes them last 3 s, one a third as long 333 ms.
TEST_F(BroadcastPeerTest, CollectPassesWaitsTwentyMillisecondsAPassWhenNobodyAnswers)
{
    constexpr int kPasses = 50;
    constexpr long long kPassesMs = kPasses * 20LL;
    KzBroadcastPeer peer(m_firstBroadcast.c_str(), kDevicePort, kLocalPort);
    ASSERT_EQ(peer.Open(), KzResult::Ok);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                  return peer.CollectPasses(q, n, r, l, kPasses);
              }),
              KzResult::Ok);
    const long long elapsed = MsSince(start);
    EXPECT_TRUE(m_reply.empty());
    EXPECT_TRUE(peer.m_vecRecvLen.empty());
    EXPECT_GE(elapsed, kPassesMs);
    EXPECT_LT(elapsed, kPassesMs + kSlackMs);
    peer.Close();
}

TEST_F(BroadcastPeerTest, WithoutChosenAddressesOpenSocketsRefuses)
{
    KzBroadcastPeer peer(kDevicePort, kLocalPort);
    EXPECT_EQ(peer.OpenSockets(), KzResult::NoLocalAddress);
}

// ---- Communicate ----

TEST_F(BroadcastPeerTest, CommunicateReturnsTheFirstDatagramWhole)
{
    UdpResponder station("", kDevicePort,
                         {UdpAnswer{20, H("A501025A0000"), "", m_firstBroadcast},  // by broadcast
                          UdpAnswer{60, H("A5035A"), "", ""}},
                         1);
    KzBroadcastPeer peer(kDevicePort, kLocalPort);
    ASSERT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                  return peer.Communicate(q, n, r, l, 2);
              }),
              KzResult::Ok);
    EXPECT_EQ(KzHex::ToHex(m_reply), "A501025A0000");  // no search for 0x5A
    EXPECT_TRUE(peer.m_vecRecvLen.empty());            // the reply lists are not touched
    EXPECT_TRUE(peer.m_vecSocket.empty());
}

TEST_F(BroadcastPeerTest, CommunicateUsesTheWantedLocalAddressAlone)
{
    UdpResponder station("", kDevicePort, {UdpAnswer{0, H("A5015A"), "", ""}});
    KzBroadcastPeer peer("255.255.255.255", kDevicePort, kztest::SecondAddress, kLocalPort);
    ASSERT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                  return peer.Communicate(q, n, r, l, 2);
              }),
              KzResult::Ok);
    EXPECT_EQ(KzHex::ToHex(m_reply), "A5015A");
    ASSERT_TRUE(station.WaitForRequests(1, 1s));
    std::this_thread::sleep_for(50ms);
    const auto requests = station.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sender.address, kztest::SecondAddress);
    EXPECT_EQ(requests[0].sender.port, kLocalPort);
}

// Each case lasts 1,000 ms: timeout 2 with a second made 500 ms, and timeout 1 with the
// transport's own second (SetSecondMsForTests not called), so a time-out or an own second
// three times too long, or a third as long, falls outside.
TEST_F(BroadcastPeerTest, CommunicateWithoutAnswerGives8026AfterTheTimeout)
{
    struct Case {
        const char* name;
        int secondMs;  // 0: the transport's own second
        int timeout;
    };
    for (const Case& c : {Case{"second_of_500_ms", 500, 2}, Case{"own_second", 0, 1}}) {
        SCOPED_TRACE(c.name);
        KzBroadcastPeer peer(kDevicePort, kLocalPort);
        if (c.secondMs > 0)
            peer.SetSecondMsForTests(c.secondMs);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run([&](const char* q, int n, char* r, unsigned int* l) {
                      return peer.Communicate(q, n, r, l, c.timeout);
                  }),
                  KzResult::NoBroadcastReply);
        const long long elapsed = MsSince(start);
        EXPECT_GE(elapsed, 1000);
        EXPECT_LT(elapsed, 1000 + kSlackMs);
    }
}

// ---- The simulated station ----

TEST_F(BroadcastPeerTest, StationAnswersTheControllerQueryByBroadcast)
{
    KzStation station(kzstationtest::VectorStationConfigUdp(kDevicePort));
    station.Start();

    const Bytes query = KzHex::FromHex(V::QueryRequest);
    KzBroadcastPeer peer(m_firstBroadcast.c_str(), kDevicePort, kLocalPort);
    std::vector<char> reply(65536);
    unsigned int replyLen = static_cast<unsigned int>(reply.size());
    ASSERT_EQ(peer.Collect(reinterpret_cast<const char*>(query.data()),
                           static_cast<int>(query.size()), reply.data(), &replyLen, kWindowMs,
                           false),
              KzResult::Ok);
    ASSERT_EQ(peer.m_vecRecvLen.size(), 1u);
    EXPECT_EQ(KzHex::ToHex(reinterpret_cast<const uint8_t*>(reply.data()), replyLen),
              V::QueryReplyKind7);
    EXPECT_EQ(peer.m_vecRecvIp[0], m_first);

    // And as a KzPeer, through the base interface.
    KzPeer& asPeer = peer;
    EXPECT_EQ(asPeer.GetPeerType(), KzPeer::Broadcast);
    replyLen = static_cast<unsigned int>(reply.size());
    ASSERT_EQ(asPeer.CommunicateOnce(reinterpret_cast<const char*>(query.data()),
                                     static_cast<int>(query.size()), reply.data(), &replyLen, 2),
              KzResult::Ok);
    EXPECT_EQ(KzHex::ToHex(reinterpret_cast<const uint8_t*>(reply.data()), replyLen),
              V::QueryReplyKind7);
}

}  // namespace
