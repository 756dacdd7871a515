// The platform layer on a network of its own: run through scripts/netns-run.sh, which makes a
// private namespace with loopback and v0 (10.77.0.1/24, broadcast 10.77.0.255). Every case
// skips outside such a namespace; nothing here is ever sent on the machine's own interfaces.

#include <gtest/gtest.h>

#include "KzAdapters.h"
#include "KzClock.h"
#include "KzHex.h"
#include "KzNetns.h"
#include "KzPlatformError.h"
#include "KzSocket.h"
#include "KzTestClock.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace kzplatform;
using kztest::MsSince;

namespace {

constexpr int kSlackMs = kztest::TimeoutSlackMs;

class PrivateNet : public testing::Test {
protected:
    void SetUp() override
    {
        KZ_REQUIRE_PRIVATE_NETNS();
        m_interface = kztest::NetnsEnv("KZ_NETNS_IF", "v0");
        m_address = kztest::NetnsEnv("KZ_NETNS_ADDR", "10.77.0.1");
        m_broadcast = kztest::NetnsEnv("KZ_NETNS_BROADCAST", "10.77.0.255");
    }

    static Socket Udp()
    {
        Result<Socket> made = Socket::Udp();
        EXPECT_TRUE(made.Ok()) << made.error;
        return std::move(made.value);
    }

    // A UDP socket bound to 0.0.0.0 and a port of the system's choice.
    static Socket Receiver(uint16_t& port)
    {
        Socket socket = Udp();
        EXPECT_EQ(socket.Bind("", 0), 0);
        port = socket.LocalEndpoint().value.port;
        EXPECT_NE(port, 0);
        return socket;
    }

    std::string m_interface;
    std::string m_address;
    std::string m_broadcast;
};

}  // namespace

TEST_F(PrivateNet, AdapterListHoldsTheNamespaceLinkWithItsBroadcastAndNoLoopback)
{
    const Result<std::vector<Adapter>> adapters = ListAdapters();
    ASSERT_TRUE(adapters.Ok()) << adapters.error;
    std::vector<std::string> names;
    for (const Adapter& a : adapters.value)
        names.push_back(a.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "lo"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "v0p"), 0);  // up, but no IPv4 address

    const auto v0 = std::find_if(adapters.value.begin(), adapters.value.end(),
                                 [&](const Adapter& a) { return a.name == m_interface; });
    ASSERT_NE(v0, adapters.value.end());
    EXPECT_EQ(v0->description, m_interface);
    EXPECT_EQ(v0->address, m_address);
    EXPECT_EQ(v0->mask, "255.255.255.0");
    EXPECT_EQ(v0->broadcast, m_broadcast);
    EXPECT_EQ(v0->addressValue, 0x0A4D0001u);
    EXPECT_EQ(v0->maskValue, 0xFFFFFF00u);
    EXPECT_EQ(v0->broadcastValue, 0x0A4D00FFu);
}

// One socket per adapter, bound to any address and to the adapter's device, sends the
// broadcast; a socket bound to 0.0.0.0 on the port hears it (so do the replies of stations).
class PrivateNetBroadcast : public PrivateNet, public testing::WithParamInterface<const char*> {};

TEST_P(PrivateNetBroadcast, ReachesASocketBoundToAnyAddress)
{
    uint16_t port = 0;
    Socket receiver = Receiver(port);

    Socket sender = Udp();
    ASSERT_EQ(sender.SetBroadcast(true), 0);
    ASSERT_EQ(sender.SetReuseAddress(true), 0);
    ASSERT_EQ(sender.BindToDevice(m_interface), 0);
    ASSERT_EQ(sender.Bind("", 0), 0);
    const uint16_t senderPort = sender.LocalEndpoint().value.port;

    const std::string destination = std::string(GetParam()) == "namespace" ? m_broadcast : GetParam();
    const std::vector<unsigned char> request = {0xA5, 0x03, 0x00, 0xA2, 0x5A};
    const Result<size_t> sent = sender.SendTo(request.data(), request.size(), destination, port);
    ASSERT_TRUE(sent.Ok()) << sent.error;
    EXPECT_EQ(sent.value, request.size());

    const Result<bool> readable = receiver.WaitReadable(2000);
    ASSERT_TRUE(readable.Ok()) << readable.error;
    ASSERT_TRUE(readable.value);
    unsigned char buffer[64] = {};
    const Result<Datagram> got = receiver.ReceiveFrom(buffer, sizeof buffer);
    ASSERT_TRUE(got.Ok()) << got.error;
    EXPECT_FALSE(got.value.truncated);
    EXPECT_EQ(KzHex::ToHex(buffer, got.value.length), KzHex::ToHex(request));
    EXPECT_EQ(got.value.sender.address, m_address);
    EXPECT_EQ(got.value.sender.port, senderPort);
}

INSTANTIATE_TEST_SUITE_P(Destinations, PrivateNetBroadcast,
                         testing::Values("namespace", "255.255.255.255"));

TEST_F(PrivateNet, BroadcastWithoutTheOptionIsRefused)
{
    Socket sender = Udp();
    ASSERT_EQ(sender.BindToDevice(m_interface), 0);
    const unsigned char byte = 0;
    EXPECT_EQ(sender.SendTo(&byte, 1, m_broadcast, 9).error, MapErrno(EACCES));
}

TEST_F(PrivateNet, DatagramCutByTheBufferIsReportedAndConsumedWhole)
{
    uint16_t port = 0;
    Socket receiver = Receiver(port);
    Socket sender = Udp();

    std::vector<unsigned char> longOne(100);
    for (size_t i = 0; i < longOne.size(); ++i)
        longOne[i] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> shortOne = {0xA5, 0x5A};
    ASSERT_TRUE(sender.SendTo(longOne.data(), longOne.size(), m_address, port).Ok());
    ASSERT_TRUE(sender.SendTo(shortOne.data(), shortOne.size(), m_address, port).Ok());
    ASSERT_TRUE(sender.SendTo(nullptr, 0, m_address, port).Ok());

    unsigned char buffer[10] = {};
    ASSERT_TRUE(receiver.WaitReadable(1000).value);
    const Result<Datagram> cut = receiver.ReceiveFrom(buffer, sizeof buffer);
    EXPECT_EQ(cut.error, ErrorMessageSize);
    EXPECT_TRUE(cut.value.truncated);
    EXPECT_EQ(cut.value.length, sizeof buffer);
    EXPECT_EQ(KzHex::ToHex(buffer, cut.value.length), KzHex::ToHex(longOne.data(), sizeof buffer));
    EXPECT_EQ(cut.value.sender.address, m_address);

    // The rest of the long datagram is gone: the next one starts clean.
    ASSERT_TRUE(receiver.WaitReadable(1000).value);
    const Result<Datagram> next = receiver.ReceiveFrom(buffer, sizeof buffer);
    ASSERT_TRUE(next.Ok()) << next.error;
    EXPECT_EQ(KzHex::ToHex(buffer, next.value.length), KzHex::ToHex(shortOne));

    ASSERT_TRUE(receiver.WaitReadable(1000).value);
    const Result<Datagram> empty = receiver.ReceiveFrom(buffer, sizeof buffer);
    EXPECT_TRUE(empty.Ok());
    EXPECT_EQ(empty.value.length, 0u);
    EXPECT_FALSE(empty.value.truncated);

    EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer).error, ErrorWouldBlock);
}

TEST_F(PrivateNet, WaitAnyReadableFlagsTheSocketsThatHaveData)
{
    uint16_t firstPort = 0, secondPort = 0;
    std::vector<Socket> sockets;
    sockets.push_back(Receiver(firstPort));
    sockets.push_back(Socket());  // a closed entry is never ready
    sockets.push_back(Receiver(secondPort));

    const auto start = SteadyClock::now();
    const Result<std::vector<bool>> none = Socket::WaitAnyReadable(sockets, 100);
    ASSERT_TRUE(none.Ok());
    EXPECT_EQ(none.value, std::vector<bool>({false, false, false}));
    EXPECT_GE(MsSince(start), 100);

    Socket sender = Udp();
    const unsigned char byte = 0x5A;
    ASSERT_TRUE(sender.SendTo(&byte, 1, m_address, secondPort).Ok());
    const Result<std::vector<bool>> some = Socket::WaitAnyReadable(sockets, 1000);
    ASSERT_TRUE(some.Ok());
    EXPECT_EQ(some.value, std::vector<bool>({false, false, true}));
}

TEST_F(PrivateNet, AddressReuseLetsTwoSocketsBindOnePort)
{
    Socket first = Udp();
    ASSERT_EQ(first.SetReuseAddress(true), 0);
    ASSERT_EQ(first.Bind("", 0), 0);
    const uint16_t port = first.LocalEndpoint().value.port;
    Socket second = Udp();
    EXPECT_EQ(second.Bind("", port), MapErrno(EADDRINUSE));
    Socket third = Udp();
    ASSERT_EQ(third.SetReuseAddress(true), 0);
    EXPECT_EQ(third.Bind("", port), 0);
}

TEST_F(PrivateNet, DeviceBindingChecksTheInterfaceName)
{
    Socket socket = Udp();
    EXPECT_EQ(socket.BindToDevice("kz-no-such0"), MapErrno(ENODEV));
    EXPECT_EQ(socket.BindToDevice(m_interface + "-far-too-long-a-name"), ErrorInvalidArgument);
    EXPECT_EQ(socket.SetReceiveBufferSize(65536), 0);
}

TEST_F(PrivateNet, ConnectToAnAbsentHostEndsAtItsTimeout)
{
    // 10.77.0.2 is on v0's network but nobody answers there: the attempt hangs in address
    // resolution for about 3 s (three unanswered requests a second apart), longer than the
    // time-out of a second. A time-out three times too long ends a second past the bound, at
    // about the moment the system gives up on the address.
    Result<Socket> made = Socket::Tcp();
    ASSERT_TRUE(made.Ok());
    const auto start = SteadyClock::now();
    EXPECT_EQ(made.value.Connect("10.77.0.2", 5007, 1000), ErrorTimedOut);
    const long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 1000 + kSlackMs);
}
