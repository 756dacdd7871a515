// The sensor object against the simulated station over TCP on 127.0.0.1: the transport choice,
// the shape of an operation (no transport, exceptions, transports released), the password
// operations, the live-data and history reads, the sensor-parameter settings and the ownership
// of the property records.

#include "KzSensor.h"
#include "KzSensorTestSupport.h"

#include "KzBroadcastPeer.h"
#include "KzHex.h"
#include "KzPlatformError.h"
#include "KzProtocolTables.h"
#include "KzResult.h"
#include "KzSocket.h"
#include "KzStation.h"
#include "KzStationFault.h"
#include "KzTcpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using KzSensorTest::LiveTypes;
using KzSensorTest::LiveValues;
using KzSensorTest::PointAtStation;

namespace {

constexpr uint8_t GroupController = 0xA2;
constexpr uint8_t GroupSensor = 0xA7;

// A station on 127.0.0.1 and a sensor pointed at it.
class SensorTest : public testing::Test {
protected:
    void SetUp() override { StartStation(KzStationConfig()); }

    void StartStation(KzStationConfig config)
    {
        station = std::make_unique<KzStation>(std::move(config));
        station->Start();
        sensor = std::make_unique<KzSensor>();
        PointAtStation(*sensor, *station);
    }

    // The last protocol-6 request the station logged.
    KzStationRequest LastCommand() const
    {
        const std::vector<KzStationRequest> log = station->Requests();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->protocol == 6)
                return *it;
        ADD_FAILURE() << "no protocol-6 request";
        return KzStationRequest();
    }

    std::unique_ptr<KzStation> station;
    std::unique_ptr<KzSensor> sensor;
};

// ---- Construction and records ----------------------------------------------------------

TEST(SensorObject, DefaultsOfANewSensor)
{
    KzSensor sensor;
    EXPECT_TRUE(sensor.m_password.empty());
    EXPECT_FALSE(sensor.m_longPassword);
    EXPECT_EQ(sensor.m_apProperty->apip, L"192.168.100.1");
    EXPECT_EQ(sensor.m_wifiProperty->ip, L"192.168.100.1");
    EXPECT_EQ(sensor.m_netProperty->ip, L"192.168.1.100");
    EXPECT_EQ(sensor.m_netProperty->gateway, L"192.168.1.1");
    EXPECT_EQ(sensor.m_netProperty->subnetmask, L"255.255.255.0");
    EXPECT_EQ(sensor.m_serialProperty->serialport, L"");
    EXPECT_EQ(sensor.m_serialProperty->baudrate, 57600);
    EXPECT_EQ(sensor.m_baseProperty->sendmode, 2);
    EXPECT_EQ(sensor.m_modbusAddress, 1);
    EXPECT_EQ(sensor.m_modbusBaudrate, 4800);
    EXPECT_EQ(sensor.m_progress.load(), 0.0f);
    EXPECT_EQ(sensor.m_speed.load(), 0.0f);
}

// A replaced access-point record is deleted when it is replaced and the replacement when the
// sensor is destroyed, each once (AddressSanitizer reports a double delete or a leak).
TEST_F(SensorTest, ReplacedAccessPointRecordIsOwnedOnce)
{
    auto* found = new KzAPProperty(L"127.0.0.1");
    sensor->m_apProperty->apip = L"127.0.0.9";
    sensor->ReplaceApProperty(found);
    EXPECT_EQ(sensor->m_apProperty, found);
    sensor->ReplaceApProperty(found);  // the record it already holds: nothing happens
    sensor->ReplaceApProperty(nullptr);
    EXPECT_EQ(sensor->m_apProperty, found);

    // The replacement is the one the next operation connects to.
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::Ok);
    sensor.reset();
}

TEST(SensorObject, PasswordIsStoredWithoutDeviceContact)
{
    KzSensor sensor;
    sensor.SetPassword(L"pässwörd", true);
    EXPECT_EQ(sensor.GetPassword(), L"pässwörd");
    EXPECT_TRUE(sensor.m_longPassword);
    sensor.SetPassword(L"", false);
    EXPECT_EQ(sensor.GetPassword(), L"");
    EXPECT_FALSE(sensor.m_longPassword);
}

// ---- CreatePeer ------------------------------------------------------------------------

struct PeerCase {
    const char* name;
    int sendmode;
    int networkadapter;
    int expectedType;  // 0: no transport
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class CreatePeerTable : public SensorTest, public testing::WithParamInterface<PeerCase> {};

// Every address record points elsewhere (127.0.0.2, where nothing listens on the station's
// port) except the one the adapter selects, so a connection proves the choice.
TEST_P(CreatePeerTable, ChoosesTheTransportAndTarget)
{
    const PeerCase& c = GetParam();
    const int stationPort = station->TcpPort();
    sensor->m_baseProperty->sendmode = c.sendmode;
    sensor->m_baseProperty->networkadapter = c.networkadapter;
    sensor->m_netProperty->ip = L"127.0.0.2";
    sensor->m_wifiProperty->ip = L"127.0.0.2";
    sensor->m_apProperty->apip = L"127.0.0.2";
    sensor->m_netProperty->customip = L"127.0.0.2";
    sensor->m_netProperty->customport = stationPort;
    switch (c.networkadapter) {
    case 0: sensor->m_netProperty->ip = L"127.0.0.1"; break;
    case 1: sensor->m_wifiProperty->ip = L"127.0.0.1"; break;
    case 2: sensor->m_apProperty->apip = L"127.0.0.1"; break;
    default:
        // The custom address with its own port; the base port leads nowhere.
        sensor->m_netProperty->customip = L"127.0.0.1";
        sensor->m_baseProperty->port = 1;
        break;
    }

    std::unique_ptr<KzPeer> peer(sensor->CreatePeer());
    if (c.expectedType == 0) {
        EXPECT_EQ(peer, nullptr);
        return;
    }
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->GetPeerType(), c.expectedType);
    if (c.expectedType == KzPeer::Tcp) {
        EXPECT_EQ(static_cast<KzTcpPeer*>(peer.get())->m_remoteIp, "127.0.0.1");
    }
    if (c.expectedType == KzPeer::Broadcast) {
        // Made, not opened: nothing is sent here.
        auto* broadcast = static_cast<KzBroadcastPeer*>(peer.get());
        EXPECT_EQ(broadcast->m_remotePort, 5007);
        EXPECT_EQ(broadcast->m_localPort, 9999);
        EXPECT_TRUE(broadcast->m_vecSocket.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sensor, CreatePeerTable,
    testing::Values(PeerCase{"tcp_wired", 0, 0, KzPeer::Tcp},
                    PeerCase{"tcp_wifi", 0, 1, KzPeer::Tcp},
                    PeerCase{"tcp_access_point", 0, 2, KzPeer::Tcp},
                    PeerCase{"tcp_custom", 0, 7, KzPeer::Tcp},
                    PeerCase{"tcp_custom_negative_adapter", 0, -1, KzPeer::Tcp},
                    PeerCase{"none", 1, 2, 0},
                    PeerCase{"broadcast", 2, 2, KzPeer::Broadcast},
                    PeerCase{"out_of_range_4", 4, 2, 0},
                    PeerCase{"out_of_range_negative", -1, 2, 0}),
    [](const testing::TestParamInfo<PeerCase>& p) { return std::string(p.param.name); });

TEST_F(SensorTest, RefusedConnectionGivesNoTransport)
{
    sensor->m_baseProperty->port = 1;  // nothing listens there
    EXPECT_EQ(sensor->CreatePeer(), nullptr);
    std::vector<uint16_t> types{9};
    std::vector<int> values{9};
    int address = 42;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::NoTransport);
    EXPECT_EQ(types, std::vector<uint16_t>{9});  // untouched without a transport
    EXPECT_EQ(values, std::vector<int>{9});
    EXPECT_EQ(address, 42);
}

struct PortNameCase {
    const wchar_t* configured;
    const wchar_t* opened;  // null: the rule throws
};

void PrintTo(const PortNameCase& c, std::ostream* os)
{
    const std::wstring name(c.configured);
    *os << std::string(name.begin(), name.end());
}

class SerialPortName : public testing::TestWithParam<PortNameCase> {};

// The port name CreatePeer opens for sendmode 3 (the open itself needs a real port; the pty
// tests open one through this rule).
TEST_P(SerialPortName, FollowsTheComRule)
{
    const PortNameCase& c = GetParam();
    if (c.opened == nullptr) {
        EXPECT_THROW(KzSensor::SerialOpenName(c.configured), std::invalid_argument);
        return;
    }
    EXPECT_EQ(KzSensor::SerialOpenName(c.configured), std::wstring(c.opened));
}

INSTANTIATE_TEST_SUITE_P(Sensor, SerialPortName,
                         testing::Values(PortNameCase{L"COM3", L"COM3"},
                                         PortNameCase{L"COM9", L"COM9"},
                                         PortNameCase{L"COM12", L"\\\\.\\COM12"},
                                         PortNameCase{L"\\\\.\\COM12", L"\\\\.\\COM12"},
                                         PortNameCase{L"/tmp/kz/COM12", L"/tmp/kz/COM12"},
                                         PortNameCase{L"USB0", L""},
                                         PortNameCase{L"com3", L""},
                                         PortNameCase{L"COM", nullptr},
                                         PortNameCase{L"COMx", nullptr}));

// Without a transport every operation returns 8027 and nothing reaches the station.
TEST_F(SensorTest, EveryOperationWithoutTransportGives8027)
{
    for (const int sendmode : {1, 4, -1}) {
        sensor->m_baseProperty->sendmode = sendmode;
        std::vector<uint16_t> types;
        std::vector<int> values;
        std::vector<std::vector<int>> records;
        int address = 1;
        uint16_t word = 0;
        EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::NoTransport);
        EXPECT_EQ(sensor->ReadSensorHIData(types, records, &word), KzResult::NoTransport);
        EXPECT_EQ(sensor->CheckPassword(L"", false), KzResult::NoTransport);
        EXPECT_EQ(sensor->ChangePassword(L"", L"123456", L"123456"), KzResult::NoTransport);
        EXPECT_EQ(sensor->DeletePassword(L"123456"), KzResult::NoTransport);
        EXPECT_EQ(sensor->SetSensorPara(1, 9600), KzResult::NoTransport);
        EXPECT_EQ(sensor->SetSensorProtocol(1), KzResult::NoTransport);
        EXPECT_EQ(sensor->SetSensorTiming(1, 5), KzResult::NoTransport);
        EXPECT_EQ(sensor->SetId(1, 9600), KzResult::NoTransport);
        EXPECT_EQ(sensor->IMediate(), KzResult::NoTransport);
    }
    sensor->m_baseProperty->sendmode = 3;
    sensor->m_serialProperty->serialport = L"USB0";
    EXPECT_EQ(sensor->SetSensorPara(1, 9600), KzResult::NoTransport);
    EXPECT_EQ(station->ConnectionCount(), 0u);
}

// "COM" alone: the number conversion throws inside CreatePeer; the operation turns it into -1
// and the serial transport made before it is released (LeakSanitizer).
TEST_F(SensorTest, ComWithoutNumberGivesMinusOne)
{
    sensor->m_baseProperty->sendmode = 3;
    sensor->m_serialProperty->serialport = L"COM";
    EXPECT_THROW(delete sensor->CreatePeer(), std::invalid_argument);
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::LocalFailure);
    EXPECT_EQ(sensor->SetId(1, 9600), KzResult::LocalFailure);
    EXPECT_EQ(sensor->ChangePassword(L"", L"123456", L"123456"), KzResult::LocalFailure);
}

// A text that cannot be converted (a lone surrogate), in the key or in the address record,
// ends the operation with -1 before anything is sent; the object keeps its values.
TEST_F(SensorTest, ConversionFailureGivesMinusOne)
{
    const std::wstring bad(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(sensor->DeletePassword(bad), KzResult::LocalFailure);
    sensor->m_apProperty->apip = bad;
    std::vector<uint16_t> types{1};
    std::vector<int> values{1};
    int address = 5;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::LocalFailure);
    EXPECT_EQ(address, 5);
}

// ---- Passwords -------------------------------------------------------------------------

// Set a password on a station that has none, read with it, change it, delete it: the
// station's password follows, and the next read goes out without a key.
TEST_F(SensorTest, PasswordSetChangedAndDeleted)
{
    ASSERT_EQ(sensor->ChangePassword(L"", L"123456", L"123456"), KzResult::Ok);
    EXPECT_EQ(station->State().password, "123456");
    EXPECT_EQ(sensor->GetPassword(), L"123456");
    EXPECT_FALSE(sensor->m_longPassword);
    KzStationRequest change = LastCommand();
    EXPECT_EQ(change.group, GroupController);
    EXPECT_EQ(change.code, 16);
    EXPECT_EQ(change.encryptMode, 150);  // the old (empty) password keys nothing

    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    ASSERT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::Ok);
    EXPECT_EQ(LastCommand().encryptMode, 2);
    EXPECT_TRUE(LastCommand().keyAccepted);

    ASSERT_EQ(sensor->ChangePassword(L"123456", L"abcdef", L"abcdef"), KzResult::Ok);
    EXPECT_EQ(station->State().password, "abcdef");
    EXPECT_EQ(sensor->GetPassword(), L"abcdef");

    ASSERT_EQ(sensor->DeletePassword(L"abcdef"), KzResult::Ok);
    EXPECT_EQ(station->State().password, "");
    EXPECT_EQ(sensor->GetPassword(), L"");
    EXPECT_FALSE(sensor->m_longPassword);

    ASSERT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::Ok);
    EXPECT_EQ(LastCommand().encryptMode, 150);
}

TEST_F(SensorTest, MismatchedConfirmationOpensNoTransport)
{
    EXPECT_EQ(sensor->ChangePassword(L"", L"123456", L"123457"), KzResult::LocalFailure);
    EXPECT_EQ(station->ConnectionCount(), 0u);
    EXPECT_EQ(station->RequestCount(), 0u);
    EXPECT_EQ(sensor->GetPassword(), L"");
}

// The device keeps the first 6 bytes of a longer new password, and the short key mode proves
// only the first 6 key bytes: the program keyed with the whole text is still accepted.
TEST_F(SensorTest, NewPasswordLongerThanItsFieldKeepsWorking)
{
    ASSERT_EQ(sensor->ChangePassword(L"", L"1234567", L"1234567"), KzResult::Ok);
    EXPECT_EQ(LastCommand().code, 16);
    EXPECT_EQ(sensor->GetPassword(), L"1234567");

    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::Ok);
    EXPECT_EQ(LastCommand().encryptMode, 2);

    // An empty new password is sent too.
    EXPECT_EQ(sensor->ChangePassword(L"1234567", L"", L""), KzResult::Ok);
}

// A stored key longer than the 32-byte protocol key: -1 before any transport is made.
TEST_F(SensorTest, KeyLongerThan32BytesIsRefusedUnsent)
{
    sensor->SetPassword(std::wstring(33, L'k'), false);
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::LocalFailure);
    EXPECT_EQ(sensor->SetSensorPara(1, 9600), KzResult::LocalFailure);
    EXPECT_EQ(sensor->CheckPassword(std::wstring(17, L'ä'), false), KzResult::LocalFailure);
    EXPECT_EQ(station->ConnectionCount(), 0u);
    sensor->SetPassword(std::wstring(32, L'k'), false);  // exactly the key: sent (and refused)
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::DevicePasswordNotSet);
}

// A new password that would not fit the 32-byte protocol key (as UTF-8), or that cannot be
// converted, is refused before any transport is made: device and sensor keep the old one.
TEST_F(SensorTest, NewPasswordLongerThanTheKeyIsRefusedUnsent)
{
    station->ModifyState([](KzStationState& s) { s.password = "123456"; });
    sensor->SetPassword(L"123456", false);
    for (const std::wstring& refused :
         {std::wstring(33, L'n'), std::wstring(17, L'\u00e4'),  // 33 and 34 bytes
          std::wstring(1, static_cast<wchar_t>(0xD800))}) {
        EXPECT_EQ(sensor->ChangePassword(L"123456", refused, refused), KzResult::LocalFailure);
    }
    EXPECT_EQ(station->ConnectionCount(), 0u);
    EXPECT_EQ(station->RequestCount(), 0u);
    EXPECT_EQ(sensor->GetPassword(), L"123456");
    EXPECT_EQ(station->State().password, "123456");

    // Exactly the key's 32 bytes: sent, and kept by the sensor.
    const std::wstring longest(16, L'\u00e4');
    EXPECT_EQ(sensor->ChangePassword(L"123456", longest, longest), KzResult::Ok);
    EXPECT_EQ(sensor->GetPassword(), longest);
}

TEST_F(SensorTest, ChangeWithWrongOldPasswordKeepsTheStoredOne)
{
    station->ModifyState([](KzStationState& s) { s.password = "123456"; });
    sensor->SetPassword(L"123456", false);
    EXPECT_EQ(sensor->ChangePassword(L"654321", L"abcdef", L"abcdef"),
              KzResult::DevicePasswordRejected);
    EXPECT_EQ(sensor->GetPassword(), L"123456");
    EXPECT_EQ(station->State().password, "123456");
}

// DeletePassword keys its command with the password being removed, not the stored one.
TEST_F(SensorTest, DeleteKeysWithTheGivenPassword)
{
    station->ModifyState([](KzStationState& s) { s.password = "123456"; });
    sensor->SetPassword(L"", true);
    ASSERT_EQ(sensor->DeletePassword(L"123456"), KzResult::Ok);
    const KzStationRequest request = LastCommand();
    EXPECT_EQ(request.code, 17);
    EXPECT_EQ(request.encryptMode, 2);  // the given password, short key mode
    EXPECT_TRUE(request.keyAccepted);
    EXPECT_EQ(station->State().password, "");
}

TEST_F(SensorTest, CheckPasswordStoresNothing)
{
    station->ModifyState([](KzStationState& s) { s.password = "123456"; });
    EXPECT_EQ(sensor->CheckPassword(L"123456", false), KzResult::Ok);
    EXPECT_EQ(LastCommand().group, GroupController);
    EXPECT_EQ(LastCommand().code, 0);
    EXPECT_EQ(sensor->CheckPassword(L"000000", false), KzResult::DevicePasswordRejected);
    EXPECT_EQ(sensor->GetPassword(), L"");
}

struct RefusalCase {
    const char* name;
    const char* stationPassword;
    const wchar_t* sensorPassword;
    int expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PasswordRefusal : public SensorTest, public testing::WithParamInterface<RefusalCase> {};

// The key check of the station answers a live read with its status; the vectors end empty
// and the address target keeps the caller's value.
TEST_P(PasswordRefusal, LiveReadGetsTheStatus)
{
    const RefusalCase& c = GetParam();
    station->ModifyState([&](KzStationState& s) { s.password = c.stationPassword; });
    sensor->SetPassword(c.sensorPassword, false);
    std::vector<uint16_t> types{1, 2};
    std::vector<int> values{1, 2, 3};
    int address = 77;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), c.expected)
        << KzResult::ResultText(c.expected);
    if (c.expected != KzResult::Ok) {
        EXPECT_TRUE(types.empty());
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(address, 77);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sensor, PasswordRefusal,
    testing::Values(RefusalCase{"unkeyed_to_protected", "123456", L"", 20},
                    RefusalCase{"wrong_key", "123456", L"654321", 23},
                    RefusalCase{"keyed_to_unprotected", "", L"123456", 22},
                    RefusalCase{"right_key", "123456", L"123456", 0}),
    [](const testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

TEST_F(SensorTest, LongPasswordFlagSelectsTheDigestKey)
{
    station->ModifyState([](KzStationState& s) {
        s.password = "a-long-communication-password";
        s.requireDigest = true;
    });
    sensor->SetPassword(L"a-long-communication-password", true);
    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    ASSERT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::Ok);
    EXPECT_EQ(LastCommand().encryptMode, 3);
    sensor->SetPassword(L"a-long-communication-password", false);
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::DevicePasswordRejected);
}

// ---- Live data -------------------------------------------------------------------------

TEST_F(SensorTest, LiveDataOfAllSixTypes)
{
    station->ModifyState([](KzStationState& s) {
        s.modbusAddress = 7;
        s.live = KzStationState::DefaultLive({1, 2, 3, 4, 5, 6});
        s.live[4].values = {-125, 456};  // a negative temperature
    });
    const KzStationState state = station->State();
    std::vector<uint16_t> types{99};
    std::vector<int> values{99};
    int address = 1;
    ASSERT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::Ok);
    EXPECT_EQ(address, 7);
    EXPECT_EQ(types, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(values.size(), 9u + 1 + 1 + 1 + 2 + 4);
    EXPECT_EQ(values, LiveValues(state));
    EXPECT_EQ(values[12], -125);
    const KzStationRequest request = LastCommand();
    EXPECT_EQ(request.group, GroupSensor);
    EXPECT_EQ(request.code, 2);
}

struct LiveCase {
    const char* name;
    std::vector<KzStationLiveType> live;  // what the station sends
    int expected;
    std::vector<uint16_t> types;
    std::vector<int> values;
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

class LiveLayout : public SensorTest, public testing::WithParamInterface<LiveCase> {};

TEST_P(LiveLayout, SplitsTheReply)
{
    const LiveCase& c = GetParam();
    station->ModifyState([&](KzStationState& s) {
        s.modbusAddress = 3;
        s.live = c.live;
    });
    std::vector<uint16_t> types{42};
    std::vector<int> values{42};
    int address = 1;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), c.expected);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(address, c.expected == KzResult::Ok ? 3 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sensor, LiveLayout,
    testing::Values(
        LiveCase{"dust_and_climate",
                 {{1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {5, {253, 456}}},
                 0,
                 {1, 5},
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 253, 456}},
        LiveCase{"no_types", {}, 0, {}, {}},
        LiveCase{"unknown_code_has_no_values", {{7, {}}, {2, {653}}}, 0, {7, 2}, {653}},
        // Shorter than its own counts: refused, nothing kept.
        LiveCase{"values_missing", {{1, {1, 2, 3}}}, KzResult::RecordTooShort, {}, {}},
        LiveCase{"ends_after_codes", {{2, {}}, {3, {}}}, KzResult::RecordTooShort, {}, {}}),
    [](const testing::TestParamInfo<LiveCase>& p) { return std::string(p.param.name); });

// A reply that ends inside its type list, and one without any data at all.
TEST_F(SensorTest, LiveReplyCutInsideItsHeaderIs5101)
{
    for (const std::vector<uint8_t>& data :
         {std::vector<uint8_t>{3, 2, 1}, std::vector<uint8_t>{3}, std::vector<uint8_t>{}}) {
        station->SetHandler(GroupSensor, 2, [data](KzStationContext&) {
            return KzStationAnswer::Reply(data);
        });
        std::vector<uint16_t> types{1};
        std::vector<int> values{1};
        int address = 9;
        EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::RecordTooShort)
            << KzHex::ToHex(data);
        EXPECT_TRUE(types.empty());
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(address, 9);
    }
}

// A protocol failure is passed on unchanged, and the next read works again.
TEST_F(SensorTest, ProtocolFailureThenRecovery)
{
    station->AddFault(KzStationFault::WrongCrc().On(GroupSensor, 2).Times(1));
    std::vector<uint16_t> types{1};
    std::vector<int> values{1};
    int address = 1;
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::BadCrc);
    EXPECT_TRUE(types.empty());
    EXPECT_EQ(sensor->ReadSensorData(types, values, &address), KzResult::Ok);
    EXPECT_EQ(types, LiveTypes(station->State()));
}

// ---- History ---------------------------------------------------------------------------

std::vector<uint8_t> HistoryFile(uint16_t word, const std::vector<uint16_t>& types,
                                 uint16_t records, const std::vector<int32_t>& values)
{
    std::vector<uint8_t> file{'H', 'I', 'S', 'T', 0, 1, 2, 3};
    file.push_back(static_cast<uint8_t>(word & 0xFF));
    file.push_back(static_cast<uint8_t>(word >> 8));
    file.push_back(static_cast<uint8_t>(types.size()));
    for (const uint16_t type : types) {
        file.push_back(static_cast<uint8_t>(type & 0xFF));
        file.push_back(static_cast<uint8_t>(type >> 8));
    }
    file.push_back(static_cast<uint8_t>(records & 0xFF));
    file.push_back(static_cast<uint8_t>(records >> 8));
    for (const int32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<uint8_t>((static_cast<uint32_t>(value) >> shift) & 0xFF));
    return file;
}

struct HistoryCase {
    const char* name;
    std::vector<uint16_t> types;
    uint16_t records;
    std::vector<int32_t> values;
    int expected;
    std::vector<std::vector<int>> split;
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

class HistoryLayout : public SensorTest, public testing::WithParamInterface<HistoryCase> {};

TEST_P(HistoryLayout, SplitsTheFileIntoRecords)
{
    const HistoryCase& c = GetParam();
    const std::vector<uint8_t> file = HistoryFile(0xBEEF, c.types, c.records, c.values);
    station->ModifyState([&](KzStationState& s) { s.files["SENS"] = file; });
    std::vector<uint16_t> types{42};
    std::vector<std::vector<int>> records{{42}};
    uint16_t word = 7;
    EXPECT_EQ(sensor->ReadSensorHIData(types, records, &word), c.expected);
    if (c.expected == KzResult::Ok) {
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(word, 0xBEEF);
    } else {
        EXPECT_TRUE(types.empty());
        EXPECT_EQ(word, 7);
    }
    EXPECT_EQ(records, c.split);
}

INSTANTIATE_TEST_SUITE_P(
    Sensor, HistoryLayout,
    testing::Values(
        HistoryCase{"noise_and_climate", {2, 5}, 2, {650, 253, 456, 660, -12, 470}, 0,
                    {{650, 253, 456}, {660, -12, 470}}},
        HistoryCase{"no_records", {1, 2}, 0, {}, 0, {}},
        HistoryCase{"unknown_type_only", {9}, 3, {}, 0, {{}, {}, {}}},
        HistoryCase{"last_record_cut", {2, 5}, 2, {650, 253, 456, 660, -12},
                    KzResult::RecordTooShort, {}},
        HistoryCase{"record_count_beyond_file", {6}, 65535, {1, 2, 3, 4},
                    KzResult::RecordTooShort, {}}),
    [](const testing::TestParamInfo<HistoryCase>& p) { return std::string(p.param.name); });

TEST_F(SensorTest, HistoryCutInsideItsHeaderIs5101)
{
    std::vector<uint8_t> file = HistoryFile(1, {2, 5}, 0, {});
    file.resize(12);  // inside the type list
    station->ModifyState([&](KzStationState& s) { s.files["SENS"] = file; });
    std::vector<uint16_t> types;
    std::vector<std::vector<int>> records;
    uint16_t word = 3;
    EXPECT_EQ(sensor->ReadSensorHIData(types, records, &word), KzResult::RecordTooShort);
    EXPECT_TRUE(types.empty());
    EXPECT_EQ(word, 3);
}

// ---- Sensor parameters -----------------------------------------------------------------

struct SettingCase {
    const char* name;
    int (*run)(KzSensor&);
    uint8_t code;
    const char* data;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class SensorSetting : public SensorTest, public testing::WithParamInterface<SettingCase> {};

TEST_P(SensorSetting, SendsItsBytes)
{
    const SettingCase& c = GetParam();
    ASSERT_EQ(c.run(*sensor), KzResult::Ok);
    const KzStationRequest request = LastCommand();
    EXPECT_EQ(request.group, GroupSensor);
    EXPECT_EQ(request.code, c.code);
    EXPECT_EQ(KzHex::ToHex(request.data), c.data);
    EXPECT_EQ(sensor->m_modbusAddress, 1);  // nothing stored in the object
    EXPECT_EQ(sensor->m_modbusBaudrate, 4800);
}

INSTANTIATE_TEST_SUITE_P(
    Sensor, SensorSetting,
    testing::Values(
        SettingCase{"para_300_9600", [](KzSensor& s) { return s.SetSensorPara(300, 9600); }, 1,
                    "2C80250000"},
        SettingCase{"protocol_256", [](KzSensor& s) { return s.SetSensorProtocol(256); }, 6,
                    "0001"},
        SettingCase{"protocol_1", [](KzSensor& s) { return s.SetSensorProtocol(1); }, 6, "0100"},
        SettingCase{"timing_5_70000", [](KzSensor& s) { return s.SetSensorTiming(5, 70000); }, 3,
                    "017011"},
        SettingCase{"timing_off", [](KzSensor& s) { return s.SetSensorTiming(0, 2); }, 3,
                    "000200"}),
    [](const testing::TestParamInfo<SettingCase>& p) { return std::string(p.param.name); });

TEST_F(SensorTest, SettingRefusedByTheStation)
{
    station->AddFault(KzStationFault::Refuse(5).On(GroupSensor, 1).Times(1));
    EXPECT_EQ(sensor->SetSensorPara(9, 9600), 5);
    EXPECT_EQ(station->State().modbusAddress, 1);
    EXPECT_EQ(sensor->SetSensorPara(9, 9600), KzResult::Ok);
    EXPECT_EQ(station->State().modbusAddress, 9);
}

// The Modbus-RTU operations need the serial transport's idle-terminated read: over TCP they
// have no transport to use and send nothing.
TEST_F(SensorTest, ModbusOperationsNeedTheSerialTransport)
{
    EXPECT_EQ(sensor->SetId(1, 9600), KzResult::NoTransport);
    EXPECT_EQ(sensor->SetSensorType(std::vector<uint16_t>(128, 1)), KzResult::LocalFailure);
    EXPECT_EQ(station->RequestCount(), 0u);
}

// ---- The waits of an operation -------------------------------------------------------------

// What stays silent: the connection (a listener whose queue is full answers no attempt), the
// station's controller query (protocol 3), or its answer to the command itself (protocol 6).
enum class Silent { Connect, Query, Command };

struct WaitCase {
    const char* name;
    Silent silent;
    int secondMs;                    // 0: the sensor's own (a real second)
    bool givenTimeouts;              // the facade's waits given (1 s each), else the sensor's
    int expectedMs;                  // the wait the operation must run out
    int result;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

constexpr int ReceiveTimeout = KzResult::TcpReceiveTimeout;

class OperationWaits : public testing::TestWithParam<WaitCase> {};

// A live read whose connection, controller query or command gets no answer fails after that
// one wait: the connection after 3 s (the program's second); the query and the command after
// the time-outs the sensor is given (1 s each, shorter than the protocol's), or, when none are
// given, after the protocol's 3 and 5 s (in seconds of 400 ms here). The lower bound is strict;
// the upper one leaves a second for a busy machine, where a wait three times too long, or the
// protocol's time-out in place of a given one, takes at least 2 s longer.
TEST_P(OperationWaits, SilenceEndsTheOperationAfterItsOneWait)
{
    const WaitCase& c = GetParam();
    KzStation station{KzStationConfig()};
    station.Start();
    KzSensor sensor;
    PointAtStation(sensor, station);
    sensor.m_testTiming = KzSensor::TestTiming();
    if (c.secondMs != 0)
        sensor.m_testTiming.secondMs = c.secondMs;
    if (c.givenTimeouts) {
        sensor.m_testTiming.commandTimeout = 1;
        sensor.m_testTiming.queryTimeout = 1;
    }

    std::vector<kzplatform::Socket> queued;
    kzplatform::Socket listener;
    if (c.silent == Silent::Connect) {
        // A listener that never accepts, with its queue full: a further attempt gets no answer.
        listener = std::move(kzplatform::Socket::Tcp().value);
        ASSERT_EQ(listener.Bind("127.0.0.1", 0), 0);
        ASSERT_EQ(listener.Listen(0), 0);
        const uint16_t port = listener.LocalEndpoint().value.port;
        bool full = false;
        for (int i = 0; i < 8 && !full; ++i) {
            kzplatform::Socket client = std::move(kzplatform::Socket::Tcp().value);
            full = client.Connect("127.0.0.1", port, 200) == kzplatform::ErrorTimedOut;
            queued.push_back(std::move(client));
        }
        ASSERT_TRUE(full) << "the listen queue never filled";
        sensor.m_baseProperty->port = port;
    } else if (c.silent == Silent::Query) {
        station.AddFault(KzStationFault::Silence().OnProtocol3());
    } else {
        station.AddFault(KzStationFault::Silence());
    }

    std::vector<uint16_t> types;
    std::vector<int> values;
    int address = 1;
    const auto start = std::chrono::steady_clock::now();
    const int result = sensor.ReadSensorData(types, values, &address);
    const long long tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
    EXPECT_EQ(result, c.result);
    EXPECT_GE(tookMs, c.expectedMs);
    EXPECT_LT(tookMs, c.expectedMs + 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Sensor, OperationWaits,
    testing::Values(
        WaitCase{"connect_3_seconds", Silent::Connect, 0, false, 3000, KzResult::NoTransport},
        WaitCase{"query_given_1_second", Silent::Query, 1000, true, 1000, ReceiveTimeout},
        WaitCase{"command_given_1_second", Silent::Command, 1000, true, 1000, ReceiveTimeout},
        WaitCase{"query_protocols_3_seconds", Silent::Query, 400, false, 1200, ReceiveTimeout},
        WaitCase{"command_protocols_5_seconds", Silent::Command, 400, false, 2000, ReceiveTimeout}),
    [](const testing::TestParamInfo<WaitCase>& p) { return std::string(p.param.name); });

}  // namespace
