// The controller search, the controller query by broadcast and a facade on the broadcast
// transport, against simulated stations on UDP port 5009 inside the private network namespace
// of scripts/netns-run.sh (v0 = 10.77.0.1/24). Several stations share the port (address
// reuse), so all of them hear one broadcast; a delayed answer fixes their arrival order.
//
// The delay and the windows are wide against what a busy machine does to a station's thread:
// the first answer comes 400 ms before the delayed one, and the delayed one 600 ms before the
// window closes.

#include "Kz3Query.h"
#include "Kz6Func.h"
#include "KzBroadcastPeer.h"
#include "KzNetns.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzTestClock.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using kztest::MsSince;

namespace {

constexpr uint16_t DevicePort = 5009;
constexpr uint16_t LocalPort = 9999;
constexpr uint32_t WindowMs = 1000;
constexpr auto SecondAnswerDelay = 400ms;

std::string Text(const std::array<char, 16>& field)
{
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

std::string Text(const std::array<char, 64>& field)
{
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

std::string Dotted(const std::array<uint8_t, 4>& address)
{
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
           std::to_string(address[2]) + "." + std::to_string(address[3]);
}

KzStationConfig StationConfig(const std::string& barcode, const std::string& ip)
{
    KzStationConfig config;
    config.tcp = false;
    config.udpPorts = {DevicePort};
    KzStationState& state = config.state;
    state.barcode = barcode;
    state.ipAddress = ip;
    state.subnetMask = "255.255.255.0";
    state.gateway = "10.77.0.254";
    state.reportedPort = 5005;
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

    // One search pass as the search thread runs it: open, search, close.
    int SearchOnce(std::vector<KZ6_SEARCHDEVICE>& list)
    {
        KzBroadcastPeer peer(DevicePort, LocalPort);
        EXPECT_EQ(peer.Open(), KzResult::Ok);
        Kz6Func func(&peer);
        const int result = func.SearchWifiController(&peer, &list, WindowMs);
        peer.Close();
        return result;
    }

    std::vector<std::unique_ptr<KzStation>> stations;
};

}  // namespace

TEST_F(Search, TwoStationsGiveTwoRecordsInArrivalOrder)
{
    KzStationConfig first = StationConfig("KZSIM00000000001", "10.77.0.21");
    first.state.controllerType = 0x5062;
    first.state.deviceParam1 = 11;
    first.state.deviceParam2 = 12;
    first.state.name = std::string("Station A");
    first.state.search.blockSelector = 5;
    first.state.search.extensionLength = 144;

    KzStationConfig second = StationConfig("KZSIM00000000002", "10.77.0.22");
    second.state.controllerType = 0x5262;
    second.state.deviceParam1 = 21;
    second.state.deviceParam2 = 22;
    second.state.name = std::string("Station B");
    second.state.search.blockSelector = 7;
    second.state.search.secondBlock = true;
    second.state.search.extensionLength = 68;

    AddStation(first);
    AddStation(second).AddFault(KzStationFault::Delay(SecondAnswerDelay).OnProtocol3());

    std::vector<KZ6_SEARCHDEVICE> list(1);  // an entry the caller already had
    list[0].port = 1234;
    ASSERT_EQ(SearchOnce(list), KzResult::Ok);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].port, 1234) << "entries before the pass stay first";

    const KZ6_SEARCHDEVICE& a = list[1];
    EXPECT_EQ(Dotted(a.ipAddress), "10.77.0.21");
    EXPECT_EQ(Dotted(a.subnetMask), "255.255.255.0");
    EXPECT_EQ(Dotted(a.gateway), "10.77.0.254");
    EXPECT_EQ(a.port, 5005);
    EXPECT_EQ(a.blockSelector, 5);
    EXPECT_EQ(Text(a.barcode), "KZSIM00000000001");
    EXPECT_EQ(a.controllerType, 0x5062);
    EXPECT_EQ(a.deviceParam1, 11);
    EXPECT_EQ(a.deviceParam2, 12);
    EXPECT_EQ(a.extensionLength, 144);
    EXPECT_EQ(Text(a.name), "Station A");
    // The station fills the extension after the name with each byte's own offset.
    EXPECT_EQ(a.extWord64, 0x4140);
    EXPECT_EQ(a.extWord66, 0x4342);
    EXPECT_EQ(a.extLong68, 0x47464544u);
    EXPECT_EQ(a.extWord142, 0x8F8E);

    const KZ6_SEARCHDEVICE& b = list[2];
    EXPECT_EQ(Dotted(b.ipAddress), "10.77.0.22");
    EXPECT_EQ(b.blockSelector, 7);
    EXPECT_EQ(b.blockFlag, 1);
    EXPECT_EQ(Text(b.barcode), "KZSIM00000000002") << "barcode after three text blocks";
    EXPECT_EQ(b.controllerType, 0x5262);
    EXPECT_EQ(b.deviceParam1, 21);
    EXPECT_EQ(b.deviceParam2, 22);
    EXPECT_EQ(Text(b.name), "Station B");
    EXPECT_EQ(b.extWord64, 0x4140);
    EXPECT_EQ(b.extWord66, 0x4342);
    EXPECT_EQ(b.extLong68, 0xFFFFFFFFu) << "E = 68 does not reach the 32-bit field";
}

TEST_F(Search, ShortExtensionsKeepTheirDefaults)
{
    KzStationConfig config = StationConfig("KZSIM00000000003", "10.77.0.23");
    config.state.search.blockSelector = 3;
    config.state.search.secondBlock = false;
    config.state.search.extensionLength = 63;
    AddStation(config);
    KzStationConfig cut = StationConfig("KZSIM00000000004", "10.77.0.24");
    cut.state.search.extensionLength = 144;
    cut.state.search.extensionBytesSent = 80;  // E reaches past the data: record kept anyway
    AddStation(cut).AddFault(KzStationFault::Delay(SecondAnswerDelay).OnProtocol3());

    std::vector<KZ6_SEARCHDEVICE> list;
    ASSERT_EQ(SearchOnce(list), KzResult::Ok);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Text(list[0].barcode), "KZSIM00000000003") << "selector 3, flag 0: barcode at 312";
    EXPECT_EQ(list[0].extensionLength, 63);
    EXPECT_EQ(Text(list[0].name), "") << "E = 63 reads no name";
    EXPECT_EQ(list[0].extWord64, 0xFFFF);
    EXPECT_EQ(list[0].extLong68, 0xFFFFFFFFu);

    EXPECT_EQ(Text(list[1].barcode), "KZSIM00000000004");
    EXPECT_EQ(list[1].extLong68, 0x47464544u) << "inside the 80 bytes sent";
    EXPECT_EQ(list[1].extLong88, 0u) << "past the data: default";
}

// The pass collects for its whole window: at least the window from before the call, and less
// than one slack more. A window three times as long (3000 ms) or a third as long (333 ms) falls
// outside.
TEST_F(Search, NobodyAnswering)
{
    std::vector<KZ6_SEARCHDEVICE> list(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SearchOnce(list), KzResult::Ok);
    const long long elapsed = MsSince(start);
    EXPECT_EQ(list.size(), 2u) << "nothing appended";
    EXPECT_GE(elapsed, WindowMs);
    EXPECT_LT(elapsed, WindowMs + kztest::TimeoutSlackMs);
}

// The query on the broadcast transport collects for its window and takes the first answer
// that parses: here the second, since the first comes from a controller of an unknown kind.
TEST_F(Search, QueryTakesTheFirstAnswerThatParses)
{
    KzStationConfig unknown = StationConfig("KZSIM00000000005", "10.77.0.25");
    unknown.state.protocolKind = 6;
    AddStation(unknown);
    KzStationConfig known = StationConfig("KZSIM00000000006", "10.77.0.26");
    known.state.controllerByte = 0x44;
    known.state.controllerWord = 0x5566;
    known.state.controllerFlag = 1;
    AddStation(known).AddFault(KzStationFault::Delay(SecondAnswerDelay).OnProtocol3());

    KzBroadcastPeer peer(DevicePort, LocalPort);
    Kz3Query query(&peer);
    query.timeout = 1;  // a 1000 ms window
    uint8_t kind = 0, controllerByte = 0, controllerFlag = 0;
    uint16_t controllerWord = 0;
    ASSERT_EQ(query.Query(&kind, &controllerByte, &controllerWord, &controllerFlag), KzResult::Ok);
    EXPECT_EQ(peer.m_vecRecvLen.size(), 2u);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(controllerByte, 0x44);
    EXPECT_EQ(controllerWord, 0x5566);
    EXPECT_EQ(controllerFlag, 1);
}

// Nobody answers: the query collects for its whole window, a second for its time-out of one
// second, and gives 8026. It lasts at least the window from before the call and less than one
// slack more, so a window three times as long (3000 ms) or a third as long (333 ms) falls
// outside.
TEST_F(Search, QueryWithoutAnswerIsNoBroadcastReply)
{
    KzBroadcastPeer peer(DevicePort, LocalPort);
    Kz3Query query(&peer);
    query.timeout = 1;
    uint8_t kind = 0;
    uint16_t word = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(query.Query(&kind, &kind, &word, &kind), KzResult::NoBroadcastReply);
    const long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 1000);
    EXPECT_LT(elapsed, 1000 + kztest::TimeoutSlackMs);
}

// A facade on the broadcast transport addresses its command by the barcode: only that
// station answers.
TEST_F(Search, FacadeOnBroadcastCarriesTheBarcode)
{
    KzStation& wanted = AddStation(StationConfig("KZSIM00000000007", "10.77.0.27"));
    KzStation& other = AddStation(StationConfig("KZSIM00000000008", "10.77.0.28"));

    KzBroadcastPeer peer(DevicePort, LocalPort);
    Kz6Func func(&peer);
    func.barcode = L"KZSIM00000000007";
    func.queryTimeout = 1;
    func.commandTimeout = 2;
    ASSERT_EQ(func.SetSensorPara(9, 38400), KzResult::Ok);
    EXPECT_EQ(wanted.State().modbusAddress, 9);
    EXPECT_EQ(other.State().modbusAddress, 1);

    ASSERT_TRUE(wanted.WaitForRequests(2, 5s));
    const KzStationRequest command = wanted.Requests()[1];
    EXPECT_EQ(command.protocol, 6);
    EXPECT_TRUE(command.hasBarcode);
    EXPECT_EQ(command.flags & 0x02, 0x02);
    EXPECT_EQ(command.barcode, "KZSIM00000000007");
    ASSERT_TRUE(other.WaitForRequests(2, 5s));
    EXPECT_EQ(other.Requests()[1].problem, "addressed to another barcode");
}
