// The Wi-Fi module's AT command set against the simulated station's module over UDP, inside
// the private namespace of scripts/netns-run.sh (v0 = 10.77.0.1/24): the setup sequences and
// the queries over the UDP transport (whose wait for a frame end each AT answer runs out, so
// its second is shortened), the firmware upgrade over the broadcast transport (whose
// Communicate returns at the first answer), and the broadcast parameter query answered by
// several modules. Every case skips outside such a namespace.
//
// Each AT exchange waits 3 transport seconds, and the module's answer must come within them:
// an answer that comes later is taken for none. So the seconds are long enough for the
// station's thread to answer on a busy machine, yet short where every exchange waits them out.

#include "Kz6Func.h"
#include "KzBroadcastPeer.h"
#include "KzHex.h"
#include "KzNetns.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzTestClock.h"
#include "KzUdpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using KzHex::ToHex;

namespace {

constexpr uint16_t ModulePort = 48899;  // inside the private namespace only
constexpr uint16_t LocalPort = 48898;
// The UDP transport waits out each AT exchange: 3 "seconds" of 150 ms.
constexpr int UdpSecondMs = 150;
// The broadcast transport ends an exchange at the first answer: only an unanswered packet
// waits out its 3 "seconds" of 300 ms.
constexpr int BroadcastSecondMs = 300;
// The parameter query collects the modules' answers for a window of this length.
constexpr int SearchWindowMs = 1000;

class ModuleNetns : public testing::Test {
protected:
    void SetUp() override
    {
        KZ_REQUIRE_PRIVATE_NETNS();
        address = kztest::NetnsEnv("KZ_NETNS_ADDR", "10.77.0.1");
    }

    KzStation& AddStation(const std::function<void(KzStationState&)>& setUp = nullptr)
    {
        KzStationConfig config;
        config.tcp = false;
        config.udpPorts = {ModulePort};
        if (setUp)
            setUp(config.state);
        stations.push_back(std::make_unique<KzStation>(config));
        stations.back()->Start();
        return *stations.back();
    }

    // A facade on the UDP transport from v0's address.
    int OverUdp(const std::function<int(Kz6Func&)>& method)
    {
        KzUdpPeer peer(ModulePort, address.c_str(), 0);
        peer.SetSecondMsForTests(UdpSecondMs);
        Kz6Func func(&peer);
        func.atPauseMs = 0;
        return method(func);
    }

    // A facade on the broadcast transport: each AT exchange ends at the first answer.
    int OverBroadcast(const std::function<int(Kz6Func&)>& method)
    {
        KzBroadcastPeer peer(ModulePort, LocalPort);
        peer.SetSecondMsForTests(BroadcastSecondMs);
        Kz6Func func(&peer);
        func.atPauseMs = 0;
        return method(func);
    }

    std::string address;
    std::vector<std::unique_ptr<KzStation>> stations;
};

TEST_F(ModuleNetns, AccessPointSetupIsReadBackByTheParameterQuery)
{
    KzStation& station = AddStation([](KzStationState& s) { s.wifiModule.settings.mode = 1; });
    ASSERT_EQ(OverUdp([](Kz6Func& f) {
                  return f.WifiApSetup(L"Hall", L"hall-pass", 3, 11, L"10.10.100.1");
              }),
              KzResult::Ok);
    const KzStationWifiModuleState module = station.State().wifiModule;
    EXPECT_EQ(module.received,
              (std::vector<std::string>{"AT+AP=Hall,3,hall-pass,11", "AT+AP_IP=10.10.100.1",
                                        "AT+CHECKPAR", "AT+WMODE=3", "AT+RST"}));
    EXPECT_EQ(module.settings.mode, 3) << "a station module now also runs the access point";
    EXPECT_EQ(module.restarts, 1);

    int mode = 0, security = 0, channel = 0, port = 0, staPort = 0;
    std::wstring ssid, password, ip, staSsid, staPassword, staAddress;
    ASSERT_EQ(OverUdp([&](Kz6Func& f) {
                  return f.WifiCheckPar(&mode, &ssid, &password, &security, &channel, &ip, &port,
                                        &staSsid, &staPassword, &staAddress, &staPort);
              }),
              KzResult::Ok);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(ssid, L"Hall");
    EXPECT_EQ(password, L"hall-pass");
    EXPECT_EQ(security, 3);
    EXPECT_EQ(channel, 11);
    EXPECT_EQ(ip, L"10.10.100.1");
    EXPECT_EQ(port, 8899);
    EXPECT_EQ(staSsid, L"office");
    EXPECT_EQ(staAddress, L"dhcp");
}

TEST_F(ModuleNetns, StationSetupWithFixedAddressThenRestoreAndVersion)
{
    KzStation& station = AddStation();
    ASSERT_EQ(OverUdp([](Kz6Func& f) {
                  return f.WifiStationSetup(L"plant", L"", 1, L"192.168.1.50", L"255.255.255.0",
                                            L"192.168.1.1");
              }),
              KzResult::Ok);
    KzStationWifiModuleState module = station.State().wifiModule;
    EXPECT_EQ(module.received[0], "AT+STA=plant,");
    EXPECT_EQ(module.received[1], "AT+DHCP=192.168.1.50,192.168.1.1,255.255.255.0");
    EXPECT_EQ(module.settings.staIp, "192.168.1.50");
    EXPECT_EQ(module.settings.staGateway, "192.168.1.1");
    EXPECT_EQ(module.settings.staMask, "255.255.255.0");
    EXPECT_EQ(module.settings.mode, 3) << "an access-point module now also joins the network";

    EXPECT_EQ(OverUdp([](Kz6Func& f) { return f.WifiSetSocket(6001); }), KzResult::Ok);
    EXPECT_EQ(station.State().wifiModule.settings.socketPort, 6001);
    EXPECT_EQ(OverUdp([](Kz6Func& f) { return f.WifiRestore(); }), KzResult::Ok);
    module = station.State().wifiModule;
    EXPECT_EQ(module.settings.mode, 2);
    EXPECT_EQ(module.settings.socketPort, 8899);
    EXPECT_TRUE(module.settings.dhcp);

    std::wstring version, date, model;
    ASSERT_EQ(OverUdp([&](Kz6Func& f) { return f.WifiCheckVer(&version, &date, &model); }),
              KzResult::Ok);
    EXPECT_EQ(version, L"V1.2");
    EXPECT_EQ(date, L"2020-01-02 10:11:12");
    EXPECT_EQ(model, L"M10");
}

TEST_F(ModuleNetns, AnswersWithLineEndOrNoneFail)
{
    KzStation& station = AddStation([](KzStationState& s) { s.wifiModule.lineEnd = "\r\n"; });
    EXPECT_EQ(OverUdp([](Kz6Func& f) { return f.WifiReset(); }), KzResult::LocalFailure);
    EXPECT_EQ(station.State().wifiModule.restarts, 1) << "the module did restart";

    station.ModifyState([](KzStationState& s) {
        s.wifiModule.lineEnd.clear();
        s.wifiModule.answers = false;
    });
    std::wstring kept = L"kept";
    EXPECT_EQ(OverUdp([&](Kz6Func& f) { return f.WifiCheckVer(&kept, &kept, &kept); }),
              KzResult::LocalFailure);
    EXPECT_EQ(kept, L"kept");

    station.ModifyState([](KzStationState& s) { s.wifiModule.answers = true; });
    EXPECT_EQ(OverUdp([](Kz6Func& f) { return f.WifiReset(); }), KzResult::Ok);
}

Bytes Image(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 11 + 3) & 0xFF);
    return bytes;
}

TEST_F(ModuleNetns, UpgradeInstallsTheImage)
{
    KzStation& station = AddStation();
    const Bytes image = Image(2500);
    ASSERT_EQ(OverBroadcast([&](Kz6Func& f) {
                  return f.WifiUpgrade(reinterpret_cast<const char*>(image.data()), 2500, 1024);
              }),
              KzResult::Ok);
    const KzStationWifiModuleState module = station.State().wifiModule;
    EXPECT_EQ(ToHex(module.firmware), ToHex(image));
    EXPECT_EQ(module.received,
              (std::vector<std::string>{"AT+UPGRADE=2500", "<data 0 1024>", "<data 1024 1024>",
                                        "<data 2048 452>", "AT+ENUPGRADE"}));
}

TEST_F(ModuleNetns, UpgradeEndsWhenAPacketGoesUnanswered)
{
    KzStation& station =
        AddStation([](KzStationState& s) { s.wifiModule.silentAfterPackets = 1; });
    const Bytes image = Image(2500);
    EXPECT_EQ(OverBroadcast([&](Kz6Func& f) {
                  return f.WifiUpgrade(reinterpret_cast<const char*>(image.data()), 2500, 1024);
              }),
              KzResult::LocalFailure);
    const KzStationWifiModuleState module = station.State().wifiModule;
    EXPECT_TRUE(module.firmware.empty());
    EXPECT_EQ(module.upgradePackets, 2) << "no packet after the unanswered one";
    EXPECT_EQ(module.received.back(), "<data 0 1024>") << "no AT+ENUPGRADE";
}

// ---- The broadcast parameter query ----

class ModuleSearch : public ModuleNetns {
protected:
    int Search(std::vector<KZ6_WIFIMODULE>& modules)
    {
        KzBroadcastPeer peer(ModulePort, LocalPort);
        EXPECT_EQ(peer.Open(), KzResult::Ok);
        Kz6Func func(&peer);
        const int result = func.SearchWifiModules(&peer, &modules, SearchWindowMs);
        peer.Close();
        return result;
    }
};

TEST_F(ModuleSearch, EveryModuleOfTwoFieldsOrMoreGivesARecord)
{
    AddStation([](KzStationState& s) { s.wifiModule.parameterAnswer = "2"; });
    AddStation([](KzStationState& s) {
        s.wifiModule.settings.mode = 3;
        s.wifiModule.settings.apSsid = "Hall";
    });
    std::vector<KZ6_WIFIMODULE> modules(3);  // emptied first
    ASSERT_EQ(Search(modules), KzResult::Ok);
    ASSERT_EQ(modules.size(), 1u) << "the answer of the single field 2 is passed over";
    const KZ6_WIFIMODULE& m = modules[0];
    EXPECT_EQ(m.mode, 3);
    EXPECT_EQ(m.apText1, L"Hall");
    EXPECT_EQ(m.apText2, L"12345678");
    EXPECT_EQ(m.apNumber1, 4);
    EXPECT_EQ(m.apNumber2, 6);
    EXPECT_EQ(m.apText3, L"10.10.100.254");
    EXPECT_EQ(m.apNumber3, 8899);
    EXPECT_EQ(m.staText1, L"office");
    EXPECT_EQ(m.staNumber, 8899);
    EXPECT_EQ(m.address, std::wstring(address.begin(), address.end()));
}

TEST_F(ModuleSearch, ShortAndForeignAnswers)
{
    AddStation([](KzStationState& s) { s.wifiModule.parameterAnswer = "2,Hall"; });
    AddStation([](KzStationState& s) { s.wifiModule.parameterAnswer = "7,x"; });
    AddStation([](KzStationState& s) { s.wifiModule.parameterAnswer = "not,a,module"; });
    std::vector<KZ6_WIFIMODULE> modules;
    ASSERT_EQ(Search(modules), KzResult::Ok);
    ASSERT_EQ(modules.size(), 2u) << "an answer that does not parse is passed over";
    for (const KZ6_WIFIMODULE& m : modules) {
        EXPECT_TRUE(m.apText1.empty());
        EXPECT_EQ(m.apNumber1, 0);
        if (m.mode == 2) {
            EXPECT_EQ(m.address, std::wstring(address.begin(), address.end()));
        } else {
            EXPECT_TRUE(m.address.empty()) << "mode " << m.mode << " gets no address";
        }
    }
}

// The query collects for its whole window: at least the window from before the call, and less
// than one slack more. A window three times as long (3000 ms) or a third as long (333 ms) falls
// outside.
TEST_F(ModuleSearch, NoModuleGivesAnEmptyList)
{
    std::vector<KZ6_WIFIMODULE> modules(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Search(modules), KzResult::Ok);
    const long long elapsed = kztest::MsSince(start);
    EXPECT_TRUE(modules.empty());
    EXPECT_GE(elapsed, SearchWindowMs);
    EXPECT_LT(elapsed, SearchWindowMs + kztest::TimeoutSlackMs);
}

}  // namespace
