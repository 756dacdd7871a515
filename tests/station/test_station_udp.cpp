// The simulated station over UDP, inside the private network namespace of
// scripts/netns-run.sh (v0 = 10.77.0.1/24): two stations share port 5009, both answer a
// broadcast search to the sender's address and port, and only the addressed one answers a
// protocol-6 command that carries a barcode.

#include "KzHex.h"
#include "KzNetns.h"
#include "KzStation.h"
#include "KzStationTestPeer.h"
#include "KzStationVectorConfig.h"
#include "KzStationVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using kzstationtest::Bytes;
namespace V = KzStationVectors;

namespace {

// Both stations listen here through udpPorts, the searcher broadcasts to it, and the logged
// localPort must equal it.
constexpr uint16_t DevicePort = 5009;
// The searcher binds this port so the logged peerPort can be checked against a known value.
constexpr uint16_t LocalPort = 9999;
// This barcode must differ from V::StationBarcode, or the sorted barcode list in the search test
// would hold a duplicate.
constexpr const char* OtherBarcode = "KZSIM00000000043";

// Starts from the vector configuration and overrides only the port, barcode and name; the address
// fields come from the search vectors, which lets the first station's reply match V::SearchReply
// byte for byte.
KzStationConfig StationConfig(const std::string& barcode, const std::string& name)
{
    KzStationConfig config = kzstationtest::VectorStationConfig();
    config.udpPorts = {DevicePort};
    KzStationState& state = config.state;
    state.barcode = barcode;
    state.name = name;
    state.ipAddress = V::SearchIp;
    state.subnetMask = V::SearchMask;
    state.gateway = V::SearchGateway;
    state.reportedPort = V::SearchPort;
    return config;
}

// The searching side: a UDP socket on the namespace's address and local port 9999.
class Searcher {
public:
    Searcher()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // SO_BROADCAST must be set before the sendto to the broadcast address in Broadcast.
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local = Address(kztest::NetnsEnv("KZ_NETNS_ADDR", "10.77.0.1"), LocalPort);
        // ADD_FAILURE does not stop the test, so a failed bind is reported and the later steps
        // still run.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ADD_FAILURE() << "cannot bind the searching socket";
        }
    }
    ~Searcher() { ::close(m_fd); }

    void Broadcast(const Bytes& request)
    {
        sockaddr_in to = Address(kztest::NetnsEnv("KZ_NETNS_BROADCAST", "10.77.0.255"), DevicePort);
        ASSERT_EQ(::sendto(m_fd, request.data(), request.size(), 0,
                           reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(request.size()));
    }

    // Datagrams that arrive until count came or the time passed.
    std::vector<Bytes> Collect(size_t count, std::chrono::milliseconds window)
    {
        std::vector<Bytes> datagrams;
        // The deadline is fixed once, and each poll waits only for the time left: with a 3000 ms
        // window and a first reply after 1200 ms, the next poll waits about 1800 ms.
        const auto deadline = std::chrono::steady_clock::now() + window;
        while (datagrams.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{m_fd, POLLIN, 0};
            // The loop ends when the time is spent, when poll times out or when poll fails;
            // checking left first keeps poll from ever being given zero or a negative wait.
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                break;
            // 65536 bytes is more than any UDP datagram can hold, so recv never cuts one short;
            // the buffer is then shrunk to the received length.
            Bytes datagram(65536);
            const ssize_t n = ::recv(m_fd, datagram.data(), datagram.size(), 0);
            if (n > 0) {
                datagram.resize(static_cast<size_t>(n));
                datagrams.push_back(datagram);
            }
        }
        return datagrams;
    }

private:
    static sockaddr_in Address(const std::string& ipv4, uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr);
        return address;
    }

    int m_fd = -1;
};

std::string BarcodeOfSearchReply(const Bytes& frame)
{
    // The barcode is read from the 16 bytes at offset 51 of the reply data; shorter data gives an
    // empty string, which then fails the barcode comparison.
    const auto reply = kzstationtest::ReadReply6(frame, false, 150);
    if (reply.data.size() < 51 + 16)
        return {};
    return std::string(reply.data.begin() + 51, reply.data.begin() + 51 + 16);
}

class StationUdp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp before either station starts, so no socket is opened outside
        // the namespace.
        KZ_REQUIRE_PRIVATE_NETNS();
        first.Start();
        second.Start();
    }

    KzStation first{StationConfig(V::StationBarcode, V::StationName)};
    KzStation second{StationConfig(OtherBarcode, "Station B")};
};

TEST_F(StationUdp, BothStationsAnswerTheSearch)
{
    Searcher searcher;
    searcher.Broadcast(KzHex::FromHex(V::SearchRequest));
    // Collect returns as soon as two replies arrive; 3000 ms is only the upper bound.
    const auto replies = searcher.Collect(2, 3000ms);
    ASSERT_EQ(replies.size(), 2u);

    std::vector<std::string> barcodes;
    for (const Bytes& reply : replies) {
        barcodes.push_back(BarcodeOfSearchReply(reply));
        // Only the first station's reply can match the full vector; the second has another barcode
        // and name.
        if (barcodes.back() == V::StationBarcode) {
            EXPECT_EQ(KzHex::ToHex(reply), V::SearchReply);
        }
    }
    // The two stations may answer in either order.
    std::sort(barcodes.begin(), barcodes.end());
    EXPECT_EQ(barcodes, (std::vector<std::string>{V::StationBarcode, OtherBarcode}));

    ASSERT_TRUE(first.WaitForRequests(1, 3000ms));
    // Index 0 is read only after WaitForRequests has confirmed at least one entry.
    const KzStationRequest logged = first.Requests()[0];
    EXPECT_EQ(logged.transport, KzStationTransport::Udp);
    EXPECT_EQ(logged.protocol, 3);
    EXPECT_EQ(logged.group, 0xA4);
    EXPECT_EQ(logged.code, 3);
    EXPECT_EQ(logged.peerAddress, kztest::NetnsEnv("KZ_NETNS_ADDR", "10.77.0.1"));
    EXPECT_EQ(logged.peerPort, LocalPort);
    EXPECT_EQ(logged.localPort, DevicePort);
}

TEST_F(StationUdp, OnlyTheAddressedStationAnswersACommand)
{
    Searcher searcher;
    kzstationtest::Request6 request;
    request.barcode = OtherBarcode;
    searcher.Broadcast(kzstationtest::BuildRequest(request));
    // The addressed station's answer, then the other station's silence, watched once both
    // logged the request.
    const auto replies = searcher.Collect(1, 3000ms);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(first.WaitForRequests(1, 3000ms));
    ASSERT_TRUE(second.WaitForRequests(1, 3000ms));
    // Both stations have logged the command by now; an empty 300 ms window means the first station
    // answered nothing.
    EXPECT_TRUE(searcher.Collect(1, 300ms).empty()) << "one answer only";
    const auto reply = kzstationtest::ReadReply6(replies[0], true, 150);
    EXPECT_TRUE(reply.xorOk && reply.crcOk);
    EXPECT_EQ(std::string(reply.header.begin() + 10, reply.header.begin() + 26), OtherBarcode);
    EXPECT_EQ(reply.code, 0x82);

    // The station that was not addressed logs why it stayed silent.
    EXPECT_EQ(first.Requests()[0].problem, "addressed to another barcode");
    EXPECT_EQ(first.Requests()[0].answer, KzStationAnswer::Kind::Nothing);
}

}  // namespace
