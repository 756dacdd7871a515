// The sensor object's broadcast operations inside a private network namespace (run through
// scripts/netns-run.sh): the access-point and Wi-Fi settings record over the broadcast
// transports of their own (device ports 5009 and 13769, local ports 9999 and 14769), and the
// object's default broadcast transport (device port 5007, local port 9999).

#include "KzSensor.h"
#include "KzSensorTestSupport.h"

#include "KzHex.h"
#include "KzNetns.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzStationFault.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr uint16_t RecordPort = 5009;
constexpr uint16_t StationRecordPort = 13769;
constexpr uint16_t CommandPort = 5007;
constexpr uint8_t GroupWifi = 0xF3;

// The 117-byte record, field by field.
struct Record {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(117, 0);
    Record& Text(size_t offset, const std::string& text)
    {
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<long>(offset));
        return *this;
    }
    Record& Bytes(size_t offset, std::vector<uint8_t> raw)
    {
        std::copy(raw.begin(), raw.end(), bytes.begin() + static_cast<long>(offset));
        return *this;
    }
};

class SensorBroadcast : public testing::Test {
protected:
    void SetUp() override
    {
        KZ_REQUIRE_PRIVATE_NETNS();
        KzStationConfig config;
        config.tcp = false;
        config.udpPorts = {RecordPort, StationRecordPort, CommandPort};
        config.state.barcode = "KZSIM00000000077";
        station = std::make_unique<KzStation>(config);
        station->Start();
        sensor = std::make_unique<KzSensor>();
        KzSensorTest::ShortenWaits(*sensor);
        sensor->m_baseProperty->barcode = L"KZSIM00000000077";
        sensor->m_baseProperty->sendmode = 1;  // no transport for the other operations
    }

    KzStationRequest Command() const
    {
        EXPECT_TRUE(station->WaitForRequests(2, 5s));
        const std::vector<KzStationRequest> log = station->Requests();
        return log.size() >= 2 ? log.back() : KzStationRequest();
    }

    std::unique_ptr<KzStation> station;
    std::unique_ptr<KzSensor> sensor;
};

TEST_F(SensorBroadcast, AccessPointRecordIsWrittenByBroadcast)
{
    KzAPProperty& ap = *sensor->m_apProperty;
    ap.apssid = L"KZ-WIFI";
    ap.appassword = L"secret12";
    ap.apsecret = 0x105;
    ap.apchannel = 6;
    ap.apip = L"192.168.4.1";
    ap.apport = 6000;  // not sent: the record always carries 5005
    ap.duration = 30;
    ASSERT_EQ(sensor->APWriteDevice(), KzResult::Ok);

    const KzStationRequest request = Command();
    EXPECT_EQ(request.group, GroupWifi);
    EXPECT_EQ(request.code, 2);
    EXPECT_EQ(request.localPort, RecordPort);
    EXPECT_EQ(request.peerPort, 9999);
    EXPECT_TRUE(request.hasBarcode);
    EXPECT_EQ(request.barcode, "KZSIM00000000077");
    Record expected;
    expected.Bytes(0, {0x00})
        .Text(1, "KZ-WIFI")
        .Bytes(33, {0x05})
        .Text(34, "secret12")
        .Bytes(97, {0x06})
        .Bytes(98, {192, 168, 4, 1})
        .Bytes(102, {0x8D, 0x13})
        .Bytes(113, {30, 0, 0, 0});
    EXPECT_EQ(KzHex::ToHex(request.data), KzHex::ToHex(expected.bytes));
}

// The name and the password reach the station zero-terminated: 31 and 62 bytes of text at
// most; a longer one is refused before anything is sent.
TEST_F(SensorBroadcast, AccessPointTextsThatDoNotFitAreRefused)
{
    sensor->m_apProperty->apssid = std::wstring(32, L'n');
    EXPECT_EQ(sensor->APWriteDevice(), KzResult::LocalFailure);
    sensor->m_apProperty->apssid = L"KZ";
    sensor->m_apProperty->appassword = std::wstring(63, L'p');
    EXPECT_EQ(sensor->APWriteDevice(), KzResult::LocalFailure);
    EXPECT_EQ(station->RequestCount(), 0u);

    sensor->m_apProperty->apssid = std::wstring(31, L'n');
    sensor->m_apProperty->appassword = std::wstring(62, L'p');
    ASSERT_EQ(sensor->APWriteDevice(), KzResult::Ok);
    const std::vector<uint8_t> data = Command().data;
    ASSERT_EQ(data.size(), 117u);
    EXPECT_EQ(data[32], 0);  // the name's terminator
    EXPECT_EQ(data[96], 0);  // the password's terminator
}

TEST_F(SensorBroadcast, AccessPointRecordIsReadBack)
{
    Record record;
    record.Bytes(0, {1})
        .Text(1, "Station AP")
        .Bytes(33, {3})
        .Text(34, "pw")
        .Bytes(97, {6})
        .Bytes(98, {192, 168, 4, 1})
        .Bytes(102, {0x58, 0x1B})
        .Bytes(104, {1})
        .Bytes(105, {255, 255, 255, 0})
        .Bytes(113, {15, 0, 0, 0});
    station->ModifyState([&](KzStationState& s) { s.wifiConfig = record.bytes; });
    KzAPProperty& ap = *sensor->m_apProperty;
    ap.apport = 6000;
    ap.baudrate = 9600;
    ap.apenable = 0;
    ASSERT_EQ(sensor->APReadDevice(), KzResult::Ok);
    EXPECT_EQ(Command().localPort, RecordPort);
    EXPECT_EQ(ap.apip, L"192.168.4.1");
    EXPECT_EQ(ap.apssid, L"Station AP");
    EXPECT_EQ(ap.appassword, L"pw");
    EXPECT_EQ(ap.apsecret, 3);
    EXPECT_EQ(ap.apchannel, 6);
    EXPECT_EQ(ap.duration, 15);
    EXPECT_EQ(ap.apport, 6000);  // not taken from the record
    EXPECT_EQ(ap.baudrate, 9600);
    EXPECT_EQ(ap.apenable, 0);
}

TEST_F(SensorBroadcast, StationRecordIsWrittenToItsOwnPorts)
{
    KzWifiProperty& wifi = *sensor->m_wifiProperty;
    wifi.ssid = L"plant-net";
    wifi.password = L"hunter22";
    wifi.staticip = true;
    wifi.ip = L"10.1.2.3";
    wifi.subnetmask = L"255.255.0.0";
    wifi.gateway = L"not an address";
    ASSERT_EQ(sensor->WifiWriteDevice(), KzResult::Ok);

    const KzStationRequest request = Command();
    EXPECT_EQ(request.localPort, StationRecordPort);
    EXPECT_EQ(request.peerPort, 14769);
    Record expected;
    expected.Bytes(0, {1})
        .Text(1, "plant-net")
        .Text(34, "hunter22")
        .Bytes(98, {10, 1, 2, 3})
        .Bytes(102, {0x8D, 0x13})
        .Bytes(104, {1})
        .Bytes(105, {255, 255, 0, 0})
        .Bytes(109, {255, 255, 255, 255});  // a text that is no address
    EXPECT_EQ(KzHex::ToHex(request.data), KzHex::ToHex(expected.bytes));
}

TEST_F(SensorBroadcast, StationRecordIsReadBackWithoutItsFlag)
{
    Record record;
    record.Bytes(0, {1})
        .Text(1, "plant-net")
        .Text(34, "hunter22")
        .Bytes(98, {10, 1, 2, 3})
        .Bytes(104, {0})
        .Bytes(105, {255, 255, 0, 0})
        .Bytes(109, {10, 1, 0, 1});
    station->ModifyState([&](KzStationState& s) { s.wifiConfig = record.bytes; });
    KzWifiProperty& wifi = *sensor->m_wifiProperty;
    wifi.staticip = true;
    ASSERT_EQ(sensor->WifiReadDevice(), KzResult::Ok);
    EXPECT_EQ(Command().localPort, RecordPort);
    EXPECT_EQ(wifi.ssid, L"plant-net");
    EXPECT_EQ(wifi.password, L"hunter22");
    EXPECT_EQ(wifi.ip, L"10.1.2.3");
    EXPECT_EQ(wifi.subnetmask, L"255.255.0.0");
    EXPECT_EQ(wifi.gateway, L"10.1.0.1");
    EXPECT_TRUE(wifi.staticip);  // the flag read is not stored
}

// A read that nobody answers ends with 8026 and changes neither record, by the record reads'
// transports of their own and by the object's default transport alike. The controller query
// before the command collects answers for its window of one second (a real second, whatever the
// transport second), and the command then waits the one second it is given, a real second here:
// each read takes at least 2 s. A second of slack above that tells apart a transport second
// three times too long (4 s), and the lower bound one a third as long.
TEST_F(SensorBroadcast, UnansweredReadTakesTheQueryWindowAndTheCommandsSecond)
{
    station->AddFault(KzStationFault::Silence());
    const KzAPProperty apBefore = *sensor->m_apProperty;
    const KzWifiProperty wifiBefore = *sensor->m_wifiProperty;
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    const struct {
        const char* name;
        std::function<int()> read;
    } reads[] = {
        {"access point record", [&] { return sensor->APReadDevice(); }},
        {"Wi-Fi record", [&] { return sensor->WifiReadDevice(); }},
        {"live data by the default transport",
         [&] {
             sensor->m_baseProperty->sendmode = 2;
             return sensor->ReadSensorData(types, values, &address);
         }},
    };
    for (const auto& read : reads) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(read.read(), KzResult::NoBroadcastReply) << read.name;
        const long long tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
        EXPECT_GE(tookMs, 2000) << read.name;
        EXPECT_LT(tookMs, 2000 + 1000) << read.name;
    }
    EXPECT_EQ(*sensor->m_apProperty, apBefore);
    EXPECT_EQ(*sensor->m_wifiProperty, wifiBefore);
    EXPECT_TRUE(types.empty());
}

// A new sensor keeps the base record's sendmode 2: its operations go out by broadcast to
// device port 5007 from local port 9999.
TEST_F(SensorBroadcast, DefaultTransportIsTheBroadcast)
{
    KzSensor fresh;
    KzSensorTest::ShortenWaits(fresh);
    fresh.m_baseProperty->barcode = L"KZSIM00000000077";
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    ASSERT_EQ(fresh.ReadSensorData(types, values, &address), KzResult::Ok);
    EXPECT_EQ(types, KzSensorTest::LiveTypes(station->State()));
    const KzStationRequest request = Command();
    EXPECT_EQ(request.localPort, CommandPort);
    EXPECT_EQ(request.peerPort, 9999);
}

}  // namespace
