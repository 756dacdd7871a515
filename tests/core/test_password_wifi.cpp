// The password commands, the controller status record and the Wi-Fi settings record through
// the facade over TCP against the simulated station on 127.0.0.1. The station's request log
// shows the bytes that went out; the password masks are checked by their property (masking
// twice gives the password back), not by their values.

#include "Kz6Func.h"
#include "KzHex.h"
#include "KzProtocolTables.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzStationCommands.h"
#include "KzStationFault.h"
#include "KzTcpPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using KzProtocolTables::PasswordMask32;
using KzProtocolTables::PasswordMask6;

namespace {

// 0xA2 is group 162, and 0xF3 is the group the Wi-Fi read refusal below targets.
constexpr uint8_t GroupController = 0xA2;
constexpr uint8_t GroupWifi = 0xF3;

template <size_t N>
Bytes Masked(const std::string& password, const std::array<uint8_t, N>& mask, size_t count)
{
    // XORs each of the first count bytes with the mask. Past the end of the password it XORs 0, so
    // the mask byte goes out unchanged; longer passwords are cut at count. For "abc" with count
    // 32, bytes 3-31 are mask[3..31]. count must not exceed N, since mask[i] is not
    // bounds-checked.
    Bytes out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<uint8_t>((i < password.size() ? password[i] : 0) ^ mask[i]));
    return out;
}

template <size_t N>
bool HasShorterPeriod(const std::array<uint8_t, N>& table)
{
    // Tests every period p shorter than the table: the table repeats with period p when each byte
    // equals the one p places earlier. For example, {1,2,1,2} repeats with period 2. A table of
    // one repeated value, zeros included, has period 1.
    for (size_t p = 1; p < N; ++p) {
        bool periodic = true;
        for (size_t i = p; i < N && periodic; ++i)
            periodic = table[i] == table[i - p];
        if (periodic)
            return true;
    }
    return false;
}

TEST(PasswordMasks, NotZeroAndNoShorterPeriod)
{
    // All-zero masks have period 1, so this check also covers the "not zero" part of the name.
    EXPECT_FALSE(HasShorterPeriod(PasswordMask6));
    EXPECT_FALSE(HasShorterPeriod(PasswordMask32));
}

// One facade operation on a fresh TCP connection, as the sensor model runs it.
class FacadeCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh station per test, so the request log, its state and the faults start empty.
        station = std::make_unique<KzStation>();
        station->Start();
    }

    // Each call opens its own TCP connection. A failed Connect is recorded but the operation still
    // runs, and the operation's result is returned unchanged.
    int Run(const std::function<int(Kz6Func&)>& operation, const std::wstring& key = L"")
    {
        KzTcpPeer peer;
        EXPECT_EQ(peer.Connect("127.0.0.1", station->TcpPort(), 3), KzResult::Ok);
        Kz6Func func(&peer);
        // Sets the connection key. The default empty string means no password is sent, which
        // CheckPassword reports as required.
        func.password = key;
        func.commandTimeout = 1;
        func.queryTimeout = 1;
        return operation(func);
    }

    // Must be called only after at least one request has been logged.
    KzStationRequest Last() const { return station->Requests().back(); }

    std::unique_ptr<KzStation> station;
};

// ---- Password commands -----------------------------------------------------------------

TEST_F(FacadeCommands, DeleteSendsSixMaskedBytes)
{
    // The station's password is set and the same key is passed to Run, so the delete is accepted.
    station->ModifyState([](KzStationState& s) { s.password = "123456"; });
    ASSERT_EQ(Run([](Kz6Func& f) { return f.DeletePassword(L"123456"); }, L"123456"),
              KzResult::Ok);
    const KzStationRequest request = Last();
    EXPECT_EQ(request.group, GroupController);
    EXPECT_EQ(request.code, 17);
    // Six bytes: "123456" XORed with PasswordMask6.
    EXPECT_EQ(KzHex::ToHex(request.data), KzHex::ToHex(Masked("123456", PasswordMask6, 6)));
    // Masking again gives the password back.
    EXPECT_EQ(KzHex::ToHex(Masked(std::string(request.data.begin(), request.data.end()),
                                  PasswordMask6, 6)),
              KzHex::ToHex(Bytes{'1', '2', '3', '4', '5', '6'}));
    // An accepted delete clears the station's stored password.
    EXPECT_EQ(station->State().password, "");
}

struct ChangeCase {
    const char* name;
    const wchar_t* oldPassword;
    const wchar_t* newPassword;
    // The byte strings the facade must produce from the wide-string arguments: cut at 6 bytes and
    // UTF-8 encoded.
    std::string oldSent;  // the bytes each field carries before masking
    std::string newSent;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangePassword : public FacadeCommands, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangePassword, SendsTwelveMaskedBytes)
{
    const ChangeCase& c = GetParam();
    // The result is not checked; only the bytes that went out are compared.
    Run([&](Kz6Func& f) { return f.ChangePassword(c.oldPassword, c.newPassword); });
    const KzStationRequest request = Last();
    EXPECT_EQ(request.code, 16);
    // 12 bytes: the masked 6-byte old field, then the masked 6-byte new field.
    Bytes expected = Masked(c.oldSent, PasswordMask6, 6);
    const Bytes newField = Masked(c.newSent, PasswordMask6, 6);
    expected.insert(expected.end(), newField.begin(), newField.end());
    EXPECT_EQ(KzHex::ToHex(request.data), KzHex::ToHex(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Facade, ChangePassword,
    testing::Values(ChangeCase{"set_first", L"", L"123456", "", "123456"},
                    // An empty new password: the field carries the mask itself.
                    ChangeCase{"empty_new", L"", L"", "", ""},
                    // Only the first 6 bytes go out.
                    ChangeCase{"ten_characters", L"", L"abcdefghij", "", "abcdef"},
                    ChangeCase{"utf8_bytes", L"", L"pä", "", "p\xC3\xA4"}),
    [](const testing::TestParamInfo<ChangeCase>& p) { return std::string(p.param.name); });

TEST_F(FacadeCommands, LongPasswordCommands)
{
    station->ModifyState([](KzStationState& s) { s.password = "abc"; });
    ASSERT_EQ(Run([](Kz6Func& f) { return f.DeleteLongPassword(L"abc"); }, L"abc"), KzResult::Ok);
    // Delete-long carries a length byte (3) and a 32-byte masked field, 33 bytes in all.
    Bytes expected{3};
    const Bytes field = Masked("abc", PasswordMask32, 32);
    expected.insert(expected.end(), field.begin(), field.end());
    const KzStationRequest removed = Last();
    EXPECT_EQ(removed.code, 66);
    EXPECT_EQ(KzHex::ToHex(removed.data), KzHex::ToHex(expected));
    // Past the password the mask bytes go out unchanged.
    ASSERT_EQ(removed.data.size(), 33u);
    // data[0] is the length byte, so data[1+i] holds field byte i. data[4] is therefore field byte
    // 3, which is PasswordMask32[3], the first byte past "abc".
    EXPECT_EQ(KzHex::ToHex(Bytes(removed.data.begin() + 4, removed.data.end())),
              KzHex::ToHex(Bytes(PasswordMask32.begin() + 3, PasswordMask32.end())));
    EXPECT_EQ(station->State().password, "");

    // 40 bytes: the length byte keeps 40, the field the first 32 bytes.
    const std::string forty(40, 'x');
    Run([&](Kz6Func& f) { return f.ChangeLongPassword(L"", std::wstring(40, L'x')); });
    EXPECT_EQ(Last().code, 65);
    // Change-long carries the old length byte 0, its 32-byte field, the new length byte 40, and
    // the new field cut to 32 bytes: 66 bytes in all.
    Bytes changed{0};
    const Bytes oldField = Masked("", PasswordMask32, 32);
    changed.insert(changed.end(), oldField.begin(), oldField.end());
    changed.push_back(40);
    const Bytes newField = Masked(forty, PasswordMask32, 32);
    changed.insert(changed.end(), newField.begin(), newField.end());
    EXPECT_EQ(KzHex::ToHex(Last().data), KzHex::ToHex(changed));
    // The station keeps only the 32 bytes that were sent.
    EXPECT_EQ(station->State().password, std::string(32, 'x'));
}

TEST_F(FacadeCommands, CheckPasswordAnswersWithTheKeyVerdict)
{
    station->ModifyState([](KzStationState& s) { s.password = "123456"; });
    std::array<uint8_t, 1024> reply{};
    uint16_t length = 0;
    // With the right key the reply is the station's status record, so length is that record's
    // length.
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.CheckPassword(reply.data(), 1024, &length); },
                  L"123456"),
              KzResult::Ok);
    EXPECT_EQ(length, KzStationCommands::StatusRecordLength);
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.CheckPassword(reply.data(), 1024, &length); },
                  L"654321"),
              KzResult::DevicePasswordRejected);
    // No key at all is reported differently from a wrong one.
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.CheckPassword(reply.data(), 1024, &length); }),
              KzResult::DevicePasswordRequired);
}

// ---- Controller status record -----------------------------------------------------------

// A (162,0) reply of the given length: byte i is i & 0xFF, except the two extended-type
// positions, which carry recognisable values.
Bytes StatusReply(size_t length)
{
    // Byte i holds i & 0xFF, so each expected field can be traced to its offset. For example,
    // value11 0x0C0B is bytes 11-12 read low byte first, and controllerType 0x0100 is bytes 0-1.
    Bytes data(length);
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(i & 0xFF);
    // Low byte first, 0x62 0x51 reads as extendedType 0x5162. The length must exceed 48 to hold
    // index 48.
    if (length > 48) {
        data[47] = 0x62;
        data[48] = 0x51;
    }
    if (length > 308) {
        data[307] = 0x62;
        data[308] = 0x52;
    }
    return data;
}

struct StatusCase {
    size_t length;
    int expected;
    uint16_t extendedType;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.length << " bytes"; }

class StatusRecord : public FacadeCommands, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusRecord, ParsesTheReply)
{
    const StatusCase& c = GetParam();
    const Bytes reply = StatusReply(c.length);
    // Protocol 6 gets the record under test; the controller query keeps the station's own.
    station->SetHandler(GroupController, 0, [reply](KzStationContext& context) {
        if (context.request.protocol != 6)
            return KzStationAnswer::Reply(KzStationCommands::StatusRecord(context.state));
        return KzStationAnswer::Reply(reply);
    });
    KZ6_CONTROLLERSTATUS status;
    // 0xAAAA is a sentinel, so a failed read can be seen to leave the record untouched.
    status.controllerType = 0xAAAA;
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ReadControllerStatus(&status); }), c.expected);
    if (c.expected != KzResult::Ok) {
        EXPECT_EQ(status.controllerType, 0xAAAA);  // left as it was
        return;
    }
    EXPECT_EQ(status.controllerType, 0x0100);
    EXPECT_EQ(status.extendedType, c.extendedType);
    EXPECT_EQ(status.value11, 0x0C0B);
    EXPECT_EQ(status.value13, 0x0D);
    EXPECT_EQ(status.value14, 0x0F0E);
    EXPECT_EQ(status.value16, 0x1110);
    EXPECT_EQ(status.value18, 0x12);
    // text2 is bytes 2-9, and text31 is bytes 31-46, which ends just before the extended type at
    // 47.
    EXPECT_EQ(KzHex::ToHex(status.text2.data(), status.text2.size()), "0203040506070809");
    EXPECT_EQ(KzHex::ToHex(status.text31.data(), status.text31.size()),
              "1F202122232425262728292A2B2C2D2E");
}

INSTANTIATE_TEST_SUITE_P(Facade, StatusRecord,
                         testing::Values(StatusCase{49, KzResult::Ok, 0x5162},
                                         StatusCase{260, KzResult::Ok, 0x5162},
                                         StatusCase{309, KzResult::Ok, 0x5262},
                                         // Over 260 bytes but ending before 307-308.
                                         StatusCase{261, KzResult::RecordTooShort, 0},
                                         StatusCase{48, KzResult::RecordTooShort, 0},
                                         StatusCase{0, KzResult::RecordTooShort, 0}));

TEST_F(FacadeCommands, StatusRecordOfTheStation)
{
    station->ModifyState([](KzStationState& s) {
        s.controllerType = 0x5062;
        s.extendedType = 0x5262;
    });
    KZ6_CONTROLLERSTATUS status;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ReadControllerStatus(&status); }), KzResult::Ok);
    EXPECT_EQ(status.controllerType, 0x5062);
    EXPECT_EQ(status.extendedType, 0x5262);
    // text2 here is the station's own eight-byte version text.
    EXPECT_EQ(std::string(status.text2.begin(), status.text2.end()), "V1.00.01");
}

// ---- Wi-Fi settings record --------------------------------------------------------------

TEST_F(FacadeCommands, FullWidthTextsHaveNoTerminatorAndReadBackWhole)
{
    // 32 and 63 characters fill the name and password fields exactly, leaving no room for a
    // terminator.
    const std::wstring name(32, L'n');
    const std::wstring password(63, L'p');
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.WifiWriteDevice(name, password, 7, L"10.0.0.2", L"255.0.0.0",
                                           L"10.0.0.1", 5005);
              }),
              KzResult::Ok);
    const Bytes data = Last().data;
    // The record layout checked here and below: mode at 0, name at 1-32, security at 33, password
    // at 34-96, channel at 97, address at 98-101, port at 102-103, static flag at 104, mask at
    // 105-108, gateway at 109-112, duration at 113-116.
    ASSERT_EQ(data.size(), 117u);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[32], 'n');
    EXPECT_EQ(data[33], 0);  // security of a station record
    EXPECT_EQ(data[96], 'p');
    EXPECT_EQ(data[104], 1);  // static-address argument 7 stores 1

    std::wstring ssid;
    std::wstring readPassword;
    int mode = -1;
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadWifiConfig(&mode, &ssid, &readPassword, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
              }),
              KzResult::Ok);
    // Mode 1 marks a station record; the access-point record below writes 0.
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ssid, name);
    EXPECT_EQ(readPassword, password);
}

TEST_F(FacadeCommands, AccessPointRecordBytes)
{
    ASSERT_EQ(Run([](Kz6Func& f) {
                  return f.APWriteDevice(L"KZ", L"", 0x105, 0x20B, L"192.168.100.1", 5005, 70000);
              }),
              KzResult::Ok);
    const Bytes data = Last().data;
    ASSERT_EQ(data.size(), 117u);
    // Mode 0, then "KZ" as the ASCII bytes 4B 5A.
    EXPECT_EQ(KzHex::ToHex(data.data(), 3), "004B5A");
    // Only the low byte of security 0x105 is stored, and likewise 0x0B for channel 0x20B.
    EXPECT_EQ(data[33], 0x05);
    EXPECT_EQ(KzHex::ToHex(data.data() + 34, 63), std::string(126, '0'));  // empty password
    EXPECT_EQ(data[97], 0x0B);
    EXPECT_EQ(KzHex::ToHex(data.data() + 98, 6), "C0A864018D13");
    // Static flag, mask and gateway zero; the opening duration 70,000 little-endian.
    EXPECT_EQ(KzHex::ToHex(data.data() + 104, 13), std::string(18, '0') + "70110100");
}

TEST_F(FacadeCommands, TextsLongerThanTheirFieldsAreRefusedUnsent)
{
    EXPECT_EQ(Run([](Kz6Func& f) {
                  return f.APWriteDevice(std::wstring(33, L'n'), L"", 0, 1, L"1.2.3.4", 5005, 0);
              }),
              KzResult::LocalFailure);
    EXPECT_EQ(Run([](Kz6Func& f) {
                  return f.WifiWriteDevice(L"n", std::wstring(64, L'p'), 0, L"1.2.3.4",
                                           L"255.0.0.0", L"1.2.3.1", 5005);
              }),
              KzResult::LocalFailure);
    // A request count of 0 shows both over-long texts were refused before anything was sent.
    EXPECT_EQ(station->RequestCount(), 0u);
}

// A reply of 10 data bytes: the mode, the first nine name bytes, everything else zero.
TEST_F(FacadeCommands, ShortRecordReadsAsZeros)
{
    station->ModifyState([](KzStationState& s) {
        s.wifiConfig = Bytes{0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    });
    int mode = -1, security = -1, channel = -1, port = -1, staticIp = -1;
    uint32_t duration = 99;
    std::wstring ssid, password, ip, mask, gateway;
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadWifiConfig(&mode, &ssid, &password, &security, &channel, &ip,
                                          &port, &staticIp, &mask, &gateway, &duration);
              }),
              KzResult::Ok);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(ssid, L"abcdefghi");
    EXPECT_EQ(password, L"");
    EXPECT_EQ(security, 0);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(staticIp, 0);
    EXPECT_EQ(duration, 0u);
    EXPECT_EQ(ip, L"0.0.0.0");
    EXPECT_EQ(mask, L"0.0.0.0");
    EXPECT_EQ(gateway, L"0.0.0.0");
}

// A record cut inside a field: the bytes that came count, the ones that did not read as zero.
struct CutCase {
    size_t length;  // data bytes the station sends of the full record
    const wchar_t* ip;
    int port;
    int staticIp;
    const wchar_t* gateway;
    uint32_t duration;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.length << " bytes"; }

class CutRecord : public FacadeCommands, public testing::WithParamInterface<CutCase> {};

TEST_P(CutRecord, KeepsTheBytesThatArrived)
{
    // Address 10.1.2.3, port 0x138D, static 1, mask 255.255.255.0, gateway 10.0.0.1,
    // duration 0x12345678.
    Bytes record(117, 0);
    // Mode 1, with the tail from offset 98 filling the address, port, static flag, mask, gateway
    // and duration: 19 bytes, ending at 117.
    record[0] = 1;
    const Bytes tail =
        KzHex::FromHex("0A010203" "8D13" "01" "FFFFFF00" "0A000001" "78563412");
    std::copy(tail.begin(), tail.end(), record.begin() + 98);
    const CutCase& c = GetParam();
    station->ModifyState([&](KzStationState& s) {
        // Sends only the first c.length bytes of the full record.
        s.wifiConfig = Bytes(record.begin(), record.begin() + static_cast<long>(c.length));
    });
    int port = -1, staticIp = -1;
    uint32_t duration = 99;
    std::wstring ip, gateway;
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadWifiConfig(nullptr, nullptr, nullptr, nullptr, nullptr, &ip, &port,
                                          &staticIp, nullptr, &gateway, &duration);
              }),
              KzResult::Ok);
    EXPECT_EQ(ip, c.ip);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(staticIp, c.staticIp);
    EXPECT_EQ(gateway, c.gateway);
    EXPECT_EQ(duration, c.duration);
}

INSTANTIATE_TEST_SUITE_P(
    Facade, CutRecord,
    testing::Values(CutCase{100, L"10.1.0.0", 0, 0, L"0.0.0.0", 0},
                    CutCase{102, L"10.1.2.3", 0, 0, L"0.0.0.0", 0},
                    CutCase{103, L"10.1.2.3", 0x8D, 0, L"0.0.0.0", 0},  // the port's low byte
                    CutCase{104, L"10.1.2.3", 0x138D, 0, L"0.0.0.0", 0},
                    CutCase{111, L"10.1.2.3", 0x138D, 1, L"10.0.0.0", 0},
                    CutCase{114, L"10.1.2.3", 0x138D, 1, L"10.0.0.1", 0x78},
                    CutCase{115, L"10.1.2.3", 0x138D, 1, L"10.0.0.1", 0x5678},
                    CutCase{116, L"10.1.2.3", 0x138D, 1, L"10.0.0.1", 0x345678},
                    CutCase{117, L"10.1.2.3", 0x138D, 1, L"10.0.0.1", 0x12345678}),
    [](const testing::TestParamInfo<CutCase>& p) {
        return "bytes_" + std::to_string(p.param.length);
    });

TEST_F(FacadeCommands, RefusedReadLeavesTheOutValues)
{
    // The station refuses the read (group 0xF3, code 5) with result 7, and the facade returns that
    // 7 unchanged.
    station->AddFault(KzStationFault::Refuse(7).On(GroupWifi, 5));
    int mode = -1;
    std::wstring ssid = L"kept";
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadWifiConfig(&mode, &ssid, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
              }),
              7);
    // A refused read must write none of the outputs.
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(ssid, L"kept");
}

TEST_F(FacadeCommands, CommandsThreeAndFourCarryNoData)
{
    EXPECT_EQ(Run([](Kz6Func& f) { return f.WifiCommand3(); }), KzResult::Ok);
    EXPECT_EQ(Last().code, 3);
    EXPECT_TRUE(Last().data.empty());
    EXPECT_EQ(Run([](Kz6Func& f) { return f.WifiCommand4(); }), KzResult::Ok);
    EXPECT_EQ(Last().code, 4);
    // Each command was counted exactly once by the station.
    EXPECT_EQ(station->State().wifiCommand3Count, 1);
    EXPECT_EQ(station->State().wifiCommand4Count, 1);
}

}  // namespace
