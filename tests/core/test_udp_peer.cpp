// The UDP transport inside the private namespace of scripts/netns-run.sh (v0 = 10.77.0.1/24):
// it sends to 255.255.255.255 from v0's address and takes the answers of a small UDP
// responder or of the simulated station. Every case skips outside such a namespace.

#include <gtest/gtest.h>

#include "KzHex.h"
#include "KzNetns.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzStationVectorConfig.h"
#include "KzStationVectors.h"
#include "KzTestClock.h"
#include "KzUdpPeer.h"
#include "KzUdpResponder.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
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

constexpr uint16_t kDevicePort = 5009;
constexpr uint16_t kLocalPort = 9999;
// How much later than its time-out an exchange may end on a busy machine. The time-outs these
// bounds check last a second, so one three times too long ends a second past the bound.
constexpr long long kSlackMs = 1000;

const Bytes kRequest = KzHex::FromHex("A5A5FE01A2035A");

Bytes H(const char* hex) { return KzHex::FromHex(hex); }

class UdpPeerTest : public testing::Test {
protected:
    void SetUp() override
    {
        KZ_REQUIRE_PRIVATE_NETNS();
        m_address = kztest::NetnsEnv("KZ_NETNS_ADDR", "10.77.0.1");
        m_broadcast = kztest::NetnsEnv("KZ_NETNS_BROADCAST", "10.77.0.255");
    }

    // One exchange with a buffer of capacity bytes; the reply in m_reply.
    int Exchange(KzUdpPeer& peer, bool once, unsigned int capacity, int timeout)
    {
        std::vector<char> buffer(capacity + 8, '\x77');
        unsigned int replyLen = capacity;
        const auto request = reinterpret_cast<const char*>(kRequest.data());
        const int requestLen = static_cast<int>(kRequest.size());
        const int result =
            once ? peer.CommunicateOnce(request, requestLen, buffer.data(), &replyLen, timeout)
                 : peer.Communicate(request, requestLen, buffer.data(), &replyLen, timeout);
        EXPECT_EQ(KzHex::ToHex(reinterpret_cast<const uint8_t*>(buffer.data()) + capacity, 8),
                  std::string(16, '7'));  // nothing past the capacity
        m_reply.assign(buffer.begin(), buffer.begin() + (result == KzResult::Ok ? replyLen : 0));
        return result;
    }

    std::string m_address;
    std::string m_broadcast;
    Bytes m_reply;
};

struct UdpCase {
    const char* name;
    std::vector<UdpAnswer> answers;  // "B" in to: by broadcast to the namespace network
    bool once;
    unsigned int capacity;
    std::string expectedHex;
};

void PrintTo(const UdpCase& c, std::ostream* os) { *os << c.name; }

class UdpReplies : public UdpPeerTest, public testing::WithParamInterface<UdpCase> {};

TEST_P(UdpReplies, GivesTheReply)
{
    const UdpCase& c = GetParam();
    std::vector<UdpAnswer> answers = c.answers;
    for (UdpAnswer& answer : answers) {
        if (answer.to == "B")
            answer.to = m_broadcast;
    }
    UdpResponder station("", kDevicePort, answers);
    KzUdpPeer peer(kDevicePort, m_address.c_str(), kLocalPort);
    ASSERT_EQ(Exchange(peer, c.once, c.capacity, 2), KzResult::Ok);
    EXPECT_EQ(KzHex::ToHex(m_reply), c.expectedHex);

    const auto requests = station.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(KzHex::ToHex(requests[0].bytes), KzHex::ToHex(kRequest));
    EXPECT_EQ(requests[0].sender.address, m_address);
    EXPECT_EQ(requests[0].sender.port, kLocalPort);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, UdpReplies,
    testing::Values(
        UdpCase{"two_datagrams_returned_whole",
                {UdpAnswer{0, H("A50102"), "", ""}, UdpAnswer{40, H("03045A"), "", ""}},
                false,
                64,
                "A5010203045A"},
        UdpCase{"once_returns_the_first_datagram",
                {UdpAnswer{0, H("A50102"), "", ""}, UdpAnswer{40, H("03045A"), "", ""}},
                true,
                64,
                "A50102"},
        UdpCase{
            "ends_after_the_last_5A", {UdpAnswer{0, H("A5015A00"), "", ""}}, false, 64, "A5015A"},
        UdpCase{"once_keeps_the_datagram_whole",
                {UdpAnswer{0, H("A5015A00"), "", ""}},
                true,
                64,
                "A5015A00"},
        UdpCase{
            "broadcast_answer_arrives", {UdpAnswer{0, H("A5015A"), "", "B"}}, false, 64, "A5015A"},
        UdpCase{"empty_datagram_is_passed_over",
                {UdpAnswer{0, Bytes(), "", ""}, UdpAnswer{40, H("A5015A"), "", ""}},
                true,
                64,
                "A5015A"},
        UdpCase{"datagram_cut_by_the_room_left_is_dropped",
                {UdpAnswer{0, H("A501"), "", ""}, UdpAnswer{40, Bytes(20, 0x11), "", ""},
                 UdpAnswer{80, H("025A"), "", ""}},
                false,
                8,
                "A501025A"},
        UdpCase{"once_drops_a_datagram_longer_than_the_buffer",
                {UdpAnswer{0, Bytes(20, 0x11), "", ""}, UdpAnswer{40, H("A5015A"), "", ""}},
                true,
                8,
                "A5015A"},
        UdpCase{"datagram_longer_than_a_frame_is_dropped",
                {UdpAnswer{0, Bytes(40000, 0x5A), "", ""}, UdpAnswer{40, H("A5015A"), "", ""}},
                false,
                65536,
                "A5015A"}),
    [](const testing::TestParamInfo<UdpCase>& row) { return std::string(row.param.name); });

// With no answer, both kinds of exchange end one time-out after the send: a second in each row,
// timeout 1 at the transport's own second of 1,000 ms (the scale of every real exchange) and
// timeout 2 at a test second of 500 ms. A time-out three times too long, or an own second three
// times too long, ends a second past the bound; a third as long ends before the time-out.
TEST_F(UdpPeerTest, SilenceGives3304AfterTheTimeout)
{
    struct Row {
        int secondMs;  // 0: the transport's own second
        int timeout;
    };
    for (const Row row : {Row{0, 1}, Row{500, 2}}) {
        KzUdpPeer peer(kDevicePort, m_address.c_str(), kLocalPort);
        if (row.secondMs > 0)
            peer.SetSecondMsForTests(row.secondMs);
        for (const bool once : {false, true}) {
            SCOPED_TRACE(testing::Message() << "second " << row.secondMs << " ms, once " << once);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(Exchange(peer, once, 64, row.timeout), KzResult::UdpReceiveTimeout);
            const long long elapsed = MsSince(start);
            EXPECT_GE(elapsed, 1000);
            EXPECT_LT(elapsed, 1000 + kSlackMs);
        }
    }
}

// Every exchange closes its socket and then pauses 10 ms. Each of ten exchanges with a station
// that answers at once lasts at least that; the shortest must end within twice the pause. A
// busy machine lengthens some exchanges, but not all ten, while a pause three times too long
// makes every exchange last at least 30 ms.
TEST_F(UdpPeerTest, EveryExchangeEndsWithTheClosingPause)
{
    UdpResponder station("", kDevicePort, {UdpAnswer{0, H("A5015A"), "", ""}});
    KzUdpPeer peer(kDevicePort, m_address.c_str(), kLocalPort);
    long long shortestUs = std::numeric_limits<long long>::max();
    for (int round = 0; round < 10; ++round) {
        const bool once = round % 2 == 1;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Exchange(peer, once, 64, 2), KzResult::Ok) << round;
        const long long us = kztest::UsSince(start);
        EXPECT_GE(us, 10000) << "round " << round;
        shortestUs = std::min(shortestUs, us);
    }
    EXPECT_LT(shortestUs, 20000);
}

TEST_F(UdpPeerTest, AnswerWithout5AIsNotComplete)
{
    UdpResponder station("", kDevicePort, {UdpAnswer{0, H("A50102"), "", ""}});
    KzUdpPeer peer(kDevicePort, m_address.c_str(), kLocalPort);
    peer.SetSecondMsForTests(150);
    EXPECT_EQ(Exchange(peer, false, 64, 2), KzResult::UdpReceiveTimeout);
}

TEST_F(UdpPeerTest, TwoExchangesInARowEachMakeTheirOwnSocket)
{
    UdpResponder station("", kDevicePort, {UdpAnswer{0, H("A5015A"), "", ""}});
    KzUdpPeer peer(kDevicePort, m_address.c_str(), kLocalPort);
    ASSERT_EQ(Exchange(peer, false, 64, 2), KzResult::Ok);
    ASSERT_EQ(Exchange(peer, false, 64, 2), KzResult::Ok);
    EXPECT_EQ(KzHex::ToHex(m_reply), "A5015A");
    EXPECT_EQ(station.Requests().size(), 2u);
    EXPECT_EQ(peer.GetPeerType(), KzPeer::Udp);
}

TEST_F(UdpPeerTest, SendFailureGivesTheCodeOrTheErrorNumber)
{
    // No adapter has this address: the socket stays unbound and the limited broadcast has no
    // way out of the namespace.
    KzUdpPeer peer(kDevicePort, "10.99.0.1", kLocalPort);
    EXPECT_EQ(Exchange(peer, false, 64, 1), KzResult::UdpSend);
    const int error = Exchange(peer, true, 64, 1);
    EXPECT_GE(error, 10000) << "a mapped error number, never a raw errno";
    EXPECT_NE(error, KzResult::UdpReceiveTimeout);
}

TEST_F(UdpPeerTest, StationAnswersTheControllerQuery)
{
    KzStation station(kzstationtest::VectorStationConfigUdp(kDevicePort));
    station.Start();

    const Bytes query = KzHex::FromHex(V::QueryRequest);
    KzUdpPeer udp(kDevicePort, m_address.c_str(), kLocalPort);
    KzPeer& peer = udp;
    std::vector<char> reply(4096);
    unsigned int replyLen = static_cast<unsigned int>(reply.size());
    ASSERT_EQ(peer.Communicate(reinterpret_cast<const char*>(query.data()),
                               static_cast<int>(query.size()), reply.data(), &replyLen, 2),
              KzResult::Ok);
    EXPECT_EQ(KzHex::ToHex(reinterpret_cast<const uint8_t*>(reply.data()), replyLen),
              V::QueryReplyKind7);
    ASSERT_TRUE(station.WaitForRequests(1, 1s));
    EXPECT_EQ(station.Requests()[0].peerAddress, m_address);
}

}  // namespace
