// The display-controller command set through the facade over TCP against the simulated
// station on 127.0.0.1: the request bytes of every command family against
// tests/vectors/display_vectors.py (KzDisplayVectors.h), the read-backs and their bounds,
// the arguments refused before anything is sent, DES against published FIPS 46 / NBS vectors,
// and the properties of the table scrambler.

#include "Kz6Command.h"
#include "Kz6Func.h"
#include "KzDes.h"
#include "KzDisplayVectors.h"
#include "KzHex.h"
#include "KzProtocolTables.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzStationDisplay.h"
#include "KzStationFault.h"
#include "KzTableScramble.h"
#include "KzTcpPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Operation = std::function<int(Kz6Func&)>;

namespace {

// These are group numbers named by their decimal value: 0xA2 is group 162, 0xA4 is 164 and 0xB0 is
// 176.
constexpr uint8_t G162 = 0xA2;
constexpr uint8_t G164 = 0xA4;
constexpr uint8_t G176 = 0xB0;

// One facade operation on a fresh TCP connection, as the sensor model runs it.
class DisplayCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own station, started before any connection is made. station is the
        // pointer the helpers use; DisplayRequests points it at a shared station instead.
        own = std::make_unique<KzStation>();
        own->Start();
        station = own.get();
    }

    int Run(const Operation& operation)
    {
        KzTcpPeer peer;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns int.
        // If the connection fails, the operation still runs and reports its own result.
        EXPECT_EQ(peer.Connect("127.0.0.1", station->TcpPort(), 3), KzResult::Ok);
        Kz6Func func(&peer);
        // Both timeouts are set to 1, so a request the station never answers ends the test quickly
        // instead of waiting out a longer default.
        func.commandTimeout = 1;
        func.queryTimeout = 1;
        // The peer lives only for this one operation. Every Run therefore opens and closes its own
        // connection, as the sensor model does.
        return operation(func);
    }

    // The protocol-6 requests of the log (the controller queries left out).
    std::vector<KzStationRequest> Commands() const
    {
        std::vector<KzStationRequest> out;
        // The log is copied at the moment of the call, so later Runs do not change a list already
        // taken.
        for (const KzStationRequest& r : station->Requests())
            if (r.protocol == 6)
                out.push_back(r);
        return out;
    }

    void SetReply(uint8_t group, uint8_t code, Bytes bytes)
    {
        // The lambda captures bytes by reference. That is sound only because ModifyState runs it
        // before SetReply returns. The canned reply replaces any earlier one for the same group
        // and code.
        station->ModifyState([&](KzStationState& s) { s.display.replies[{group, code}] = bytes; });
    }

    // own owns the station when SetUp made one. It stays empty in DisplayRequests, whose SetUp
    // borrows the shared station.
    std::unique_ptr<KzStation> own;
    KzStation* station = nullptr;
};

// ---- Request bytes of every write -----------------------------------------------------------

const std::vector<THRESHOLD6> TwoThresholds{
    {"PM25", 0, {{1, 2, 3, 4, 5, 6, 7, 8}}}, {"NO", 3, {{11, 12, 13, 14, 15, 16, 17, 18}}}};

std::vector<uint8_t> Range(uint8_t first, size_t count)
{
    // Values wrap past 255 because of the cast. Range(100, 60) gives 100 to 159, and Range(1, 11)
    // gives 1 to 11.
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<uint8_t>(first + i));
    return out;
}

std::wstring Text70()
{
    // Gives 70 letters cycling a to z: two full alphabets, then a to r.
    std::wstring text;
    for (int i = 0; i < 70; ++i)
        text.push_back(static_cast<wchar_t>(L'a' + i % 26));
    return text;
}

int NetConfig(Kz6Func& f, int domainFlag)
{
    // The arguments are fixed so that the three SetNetConfig rows differ only in domainFlag (1, 0
    // and 257). "ABCDEFGH" fills the eight-character field exactly; the refused
    // "net_text8_of_nine" row shows that nine is too many.
    return f.SetNetConfig(3, L"192.168.1.20", L"255.255.255.0", L"192.168.1.1", 502, 2,
                          L"10.0.0.9", 9000, L"ABCDEFGH", 0x1234, L"twelve-bytes", L"text A",
                          0xDEADBEEF, domainFlag, L"station.example", L"text B", L"not an ip");
}

// The operations of the rows of KzDisplayVectors::Requests, by name.
const std::map<std::string, Operation>& Operations()
{
    // The map is built once, on the first call. Each key must equal the name of a row in
    // KzDisplayVectors::Requests, and EveryOperationHasItsVector checks that every key is used.
    static const std::map<std::string, Operation> operations{
        {"SetTimePeriods_one", [](Kz6Func& f) { return f.SetTimePeriods({{L"08:30:00", L"17:45:00"}}); }},
        {"SetTimePeriods_empty", [](Kz6Func& f) { return f.SetTimePeriods({}); }},
        {"SetTimePeriods_two",
         [](Kz6Func& f) {
             return f.SetTimePeriods({{L"00:00:59", L"06:15:00"}, {L"23:59:00", L"23:59:59"}});
         }},
        {"SetTimedValues_mode0", [](Kz6Func& f) { return f.SetTimedValues(0, {{L"not read", 80}}); }},
        {"SetTimedValues_mode1",
         [](Kz6Func& f) { return f.SetTimedValues(1, {{L"06:00:00", 30}, {L"18:30:15", 200}}); }},
        {"ControllerRead23_selector",
         [](Kz6Func& f) {
             uint32_t value = 0;
             // Only the request bytes of this read are compared with the row. The value it
             // receives is not checked here.
             return f.ControllerRead23Value(2, &value);
         }},
        {"SetBaudRate_115200", [](Kz6Func& f) { return f.SetBaudRate(115200); }},
        {"SetBaudRate_19200", [](Kz6Func& f) { return f.SetBaudRate(19200); }},
        {"SetBaudRate_9600", [](Kz6Func& f) { return f.SetBaudRate(9600); }},
        {"SetSerialConfig_115200", [](Kz6Func& f) { return f.SetSerialConfig(115200); }},
        {"SetSerialConfig_100", [](Kz6Func& f) { return f.SetSerialConfig(100); }},
        {"SetSerialConfig_1200", [](Kz6Func& f) { return f.SetSerialConfig(1200); }},
        {"WriteServerAddress",
         [](Kz6Func& f) {
             return f.WriteServerAddress(1, 0x11223344, 0x55667788, 2, L"iot.example.org",
                                         L"192.168.1.10", 8080, 0x99AA);
         }},
        {"WriteServerAddress_long_domain",
         [](Kz6Func& f) {
             // A 200-character domain, used to check how an over-long domain is laid out in the
             // request.
             return f.WriteServerAddress(0, 0, 0, 1, std::wstring(200, L'd'), L"nowhere", 80, 0);
         }},
        {"ControllerCommand96",
         [](Kz6Func& f) { return f.ControllerCommand96(7, 0x01020304, 0xA0B0C0D0, 0xBEEF); }},
        {"SetThresholds_two", [](Kz6Func& f) { return f.SetThresholds(5, 3, 17, TwoThresholds); }},
        {"SetThresholds_mapped_255",
         [](Kz6Func& f) { return f.SetThresholds(0, 255, 48, {{"TEMPERATURE", 7, {}}}); }},
        {"ControllerCommand1", [](Kz6Func& f) { return f.ControllerCommand1(); }},
        {"ControllerCommand5_on", [](Kz6Func& f) { return f.ControllerCommand5(true); }},
        {"ControllerCommand5_off", [](Kz6Func& f) { return f.ControllerCommand5(false); }},
        // A longer table: only entries 0-47 go out.
        {"ControllerCommand7", [](Kz6Func& f) { return f.ControllerCommand7(9, Range(100, 60)); }},
        {"ControllerCommand13", [](Kz6Func& f) { return f.ControllerCommand13(true, false); }},
        {"ControllerCommand14",
         [](Kz6Func& f) { return f.ControllerCommand14(false, true, L"AB", 0x7F, 0x12345678); }},
        {"ControllerCommand14_long_name",
         [](Kz6Func& f) { return f.ControllerCommand14(true, true, L"ABCDEFG", 1, 1); }},
        {"ControllerCommand18", [](Kz6Func& f) { return f.ControllerCommand18(0xABCD); }},
        {"ControllerCommand20",
         [](Kz6Func& f) {
             const Bytes data = Range(1, 11);
             return f.ControllerCommand20(data.data());
         }},
        {"ControllerCommand27", [](Kz6Func& f) { return f.ControllerCommand27(513); }},
        {"ControllerCommand28_long", [](Kz6Func& f) { return f.ControllerCommand28(Text70()); }},
        {"ControllerCommand30_sixteen",
         [](Kz6Func& f) { return f.ControllerCommand30(L"0123456789ABCDEF"); }},
        {"ControllerCommand30_twenty",
         [](Kz6Func& f) { return f.ControllerCommand30(L"ABCDEFGHIJKLMNOPQRST"); }},
        {"ControllerCommand30_short", [](Kz6Func& f) { return f.ControllerCommand30(L"abc"); }},
        {"ControllerWrite33",
         [](Kz6Func& f) {
             // The data includes a zero byte, so the bytes sent must follow the count of 3 rather
             // than stop at a terminator.
             const Bytes data{0xA5, 0x5A, 0x00};
             return f.ControllerWrite33(data.data(), 3);
         }},
        {"ControllerCommand37",
         [](Kz6Func& f) { return f.ControllerCommand37({{1, 2}, {3, 4}}); }},
        {"ControllerCommand41", [](Kz6Func& f) { return f.ControllerCommand41(true); }},
        {"RequestScreenCapture",
         [](Kz6Func& f) { return f.ScreenCapture(1, 0, 0, 64, 32, 0); }},
        {"ControllerCommand62", [](Kz6Func& f) { return f.ControllerCommand62(0x62); }},
        {"ControllerCommand89", [](Kz6Func& f) { return f.ControllerCommand89(0x89); }},
        {"ControllerCommand93", [](Kz6Func& f) { return f.ControllerCommand93(); }},
        {"ControllerExchange86",
         [](Kz6Func& f) {
             const Bytes data{8, 6};
             // The reply buffer and the length of 16 pass the caller's capacity in, as the
             // pass-through reads do.
             Bytes reply(16, 0);
             uint16_t length = 16;
             return f.ControllerExchange86(data.data(), 2, reply.data(), &length);
         }},
        {"SetMacAddress_mixed_case", [](Kz6Func& f) { return f.SetMacAddress(L"00-1a-2B-3c-4D-5e"); }},
        {"SetMacAddress_double_dash",
         [](Kz6Func& f) { return f.SetMacAddress(L"AA--BB-CC-DD-EE-FF"); }},
        {"SetMacAddress_leading_dash", [](Kz6Func& f) { return f.SetMacAddress(L"-AA-BB-CC-DD-EE"); }},
        // 1FF keeps its low 8 bits, ZZ reads as 0, then a 0x prefix, white space, a sign and
        // groups after the sixth.
        {"SetMacAddress_strtol_rules",
         [](Kz6Func& f) { return f.SetMacAddress(L"1FF-ZZ-0x1- 2-+3g--4-77"); }},
        {"SetNetConfig_domain", [](Kz6Func& f) { return NetConfig(f, 1); }},
        {"SetNetConfig_no_domain", [](Kz6Func& f) { return NetConfig(f, 0); }},
        {"SetNetConfig_flag_257", [](Kz6Func& f) { return NetConfig(f, 257); }},
        {"ActivateFile", [](Kz6Func& f) { return f.ActivateFile(L"SENSOR"); }},
        {"ScreenSetup0", [](Kz6Func& f) { return f.ScreenSetup0(); }},
        {"ScreenSetup1", [](Kz6Func& f) { return f.ScreenSetup1(); }},
        {"ScreenSetup2_gray2",
         [](Kz6Func& f) { return f.ScreenSetup2(0x0102, 0x0304, 5, 6, 7, 8, 9, 10, 0x0B0C, 2); }},
        {"ScreenSetup2_gray9",
         [](Kz6Func& f) { return f.ScreenSetup2(1, 2, 3, 4, 5, 6, 7, 8, 9, 9); }},
        {"ScreenSetup3", [](Kz6Func& f) { return f.ScreenSetup3(0x33); }},
        {"ScreenSetup4", [](Kz6Func& f) { return f.ScreenSetup4(0x44); }},
        {"ScreenSetup5_white", [](Kz6Func& f) { return f.ScreenSetup5(31, 63, 31); }},
        {"ScreenSetup5_blue_255", [](Kz6Func& f) { return f.ScreenSetup5(0, 0, 255); }},
        {"ScreenSetup6", [](Kz6Func& f) { return f.ScreenSetup6(0x1234); }},
        {"ScreenSetup7", [](Kz6Func& f) { return f.ScreenSetup7(0x5678); }},
        {"ScreenSetup8", [](Kz6Func& f) { return f.ScreenSetup8(0x9ABC); }},
        {"ScreenSetup9", [](Kz6Func& f) { return f.ScreenSetup9(0xDEF0); }},
        {"ScreenSetup10", [](Kz6Func& f) { return f.ScreenSetup10(1, 2, 3); }},
        {"ScreenSetup11", [](Kz6Func& f) { return f.ScreenSetup11(320, 2, 3, 240, 9); }},
        {"ScreenSetup16_count2",
         [](Kz6Func& f) { return f.ScreenSetup16(10, 20, 1, 2, 2, {100, 200, 300, 400}); }},
        {"ScreenSetup16_count0", [](Kz6Func& f) { return f.ScreenSetup16(10, 20, 1, 2, 0, {100}); }},
        {"ScreenSetup18", [](Kz6Func& f) { return f.ScreenSetup18(); }},
        {"ScreenSetupStep2",
         [](Kz6Func& f) { return f.ScreenSetupStep2(1, 2, 3, 4, 5, 6, 7, 8, 9, 4); }},
        {"ScreenSetupStep3", [](Kz6Func& f) { return f.ScreenSetupStep3(7); }},
        {"ScreenSetupStep4", [](Kz6Func& f) { return f.ScreenSetupStep4(7); }},
        {"ScreenSetupStep10", [](Kz6Func& f) { return f.ScreenSetupStep10(1, 2, 3); }},
        {"ScreenSetupStep6", [](Kz6Func& f) { return f.ScreenSetupStep6(6); }},
        {"ScreenSetupStep7", [](Kz6Func& f) { return f.ScreenSetupStep7(7); }},
    };
    // A reference to the function-local static is returned, so the map is shared by all rows and
    // by the table check.
    return operations;
}

}  // namespace

namespace KzDisplayVectors {
// These PrintTo overloads sit in KzDisplayVectors so gtest finds them by argument-dependent lookup
// for its case types.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const DesCase& c, std::ostream* os) { *os << c.name; }
}  // namespace KzDisplayVectors

// The rows only write, so they share one station (its log cleared before each row).
class DisplayRequests : public DisplayCommands,
                        public testing::WithParamInterface<KzDisplayVectors::RequestCase> {
protected:
    static void SetUpTestSuite()
    {
        // One station serves the whole suite. It is started once and deleted in TearDownTestSuite.
        shared = new KzStation();
        shared->Start();
    }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override
    {
        // This replaces the base SetUp entirely, so no station of the test's own is made. Clearing
        // the log makes Commands() see only this row's requests.
        station = shared;
        station->ClearRequests();
    }

    static KzStation* shared;
};

// The static member needs this single out-of-class definition.
KzStation* DisplayRequests::shared = nullptr;

TEST_P(DisplayRequests, SendsTheRecordOfItsLayout)
{
    const KzDisplayVectors::RequestCase& c = GetParam();
    const auto operation = Operations().find(c.name);
    // A row whose name has no operation fails here with its name. An operation without a row is
    // caught by EveryOperationHasItsVector.
    ASSERT_NE(operation, Operations().end()) << "no operation for " << c.name;
    ASSERT_EQ(Run(operation->second), KzResult::Ok);
    const std::vector<KzStationRequest> sent = Commands();
    // The screen capture's file reads follow its request; every other method sends only its
    // own commands.
    if (std::string(c.name) == "RequestScreenCapture") {
        // Only this row may send more than its listed requests, because the capture file reads
        // come after. Its first c.count requests still have to match.
        ASSERT_GE(sent.size(), static_cast<size_t>(c.count));
    } else {
        ASSERT_EQ(sent.size(), static_cast<size_t>(c.count));
    }
    // Requests are compared in order: group, code and data hex of each. A reordered command
    // sequence fails even when every record is right.
    for (int i = 0; i < c.count; ++i) {
        const KzStationRequest& r = sent[static_cast<size_t>(i)];
        EXPECT_EQ(r.group, c.requests[i].group) << i;
        EXPECT_EQ(r.code, c.requests[i].code) << i;
        EXPECT_EQ(KzHex::ToHex(r.data), c.requests[i].hex) << i;
        // problem holds what the station found wrong with a request. It must be empty for every
        // request compared.
        EXPECT_TRUE(r.problem.empty()) << r.problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Facade, DisplayRequests, testing::ValuesIn(KzDisplayVectors::Requests),
    [](const testing::TestParamInfo<KzDisplayVectors::RequestCase>& p) {
        return std::string(p.param.name);
    });

TEST(DisplayRequestTable, EveryOperationHasItsVector)
{
    size_t matched = 0;
    // Each row adds 1 when its name is a key of the map. With unique row names, a total equal to
    // the map's size means every operation has its row.
    for (const auto& c : KzDisplayVectors::Requests)
        matched += Operations().count(c.name);
    EXPECT_EQ(matched, Operations().size());
}

// ---- Clock -----------------------------------------------------------------------------------

TEST(DateTime, SundayThe31stOfDecember2023)
{
    kzplatform::CalendarTime t;
    t.year = 2023;
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 58;
    t.weekday = 0;  // Sunday
    // The eight-byte record is compared as a whole with the generated vector. Only byte 7, the
    // weekday, is checked separately below.
    const auto data = Kz6Command::DateTimeData(t);
    EXPECT_EQ(KzHex::ToHex(data.data(), data.size()), KzDisplayVectors::DateTimeSunday20231231);
    t.weekday = 1;  // Monday goes out as 1
    EXPECT_EQ(Kz6Command::DateTimeData(t)[7], 1);
}

TEST_F(DisplayCommands, SetDateTimeSendsTheLocalTimeNow)
{
    kzplatform::CalendarTime before;
    ASSERT_TRUE(kzplatform::LocalTimeNow(before));
    // The clock is read before and after the call. The record sent must equal one of the two
    // readings, which holds as long as the call spans at most one change of the second.
    ASSERT_EQ(Run([](Kz6Func& f) { return f.SetDateTime(); }), KzResult::Ok);
    kzplatform::CalendarTime after;
    ASSERT_TRUE(kzplatform::LocalTimeNow(after));
    // at() throws if the station recorded no write to (162, 2), so a missing write fails the test
    // as well.
    const auto sent = KzHex::ToHex(station->State().display.written.at({G162, 2}));
    const auto early = Kz6Command::DateTimeData(before);
    const auto late = Kz6Command::DateTimeData(after);
    EXPECT_TRUE(sent == KzHex::ToHex(early.data(), early.size()) ||
                sent == KzHex::ToHex(late.data(), late.size()))
        << sent;
}

TEST_F(DisplayCommands, ClockReadsDecodeBcd)
{
    std::wstring digits;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead22(digits); }), KzResult::Ok);
    // The eight digits come from the station's default BCD reply, two digits per byte.
    EXPECT_EQ(digits, L"20191231");

    uint8_t values[3] = {};
    // length carries the buffer's capacity in and the number of values read out. Each BCD byte
    // becomes one value, so 0x12 becomes 12.
    uint16_t length = sizeof values;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead23Bcd(1, values, &length); }),
              KzResult::Ok);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(values[0], 12);
    EXPECT_EQ(values[1], 34);
    EXPECT_EQ(values[2], 56);

    // A buffer too small for the reply: nothing copied, the length as it was.
    uint8_t small[2] = {0xEE, 0xEE};
    length = sizeof small;
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead23Bcd(1, small, &length); }),
              KzResult::ReplyTooLarge);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(small[0], 0xEE);

    uint32_t value = 0;
    // Selector 2 reads four bytes, assembled with byte 0 as the lowest.
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead23Value(2, &value); }), KzResult::Ok);
    EXPECT_EQ(value, 0x12345678u);  // byte 0 lowest
    // Reply shorter than the 4 bytes read: 5101, the value unchanged.
    station->ModifyState([](KzStationState& s) { s.display.read23[3] = {0x01, 0x02}; });
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead23Value(3, &value); }),
              KzResult::RecordTooShort);
    EXPECT_EQ(value, 0x12345678u);
}

// ---- Settings records ------------------------------------------------------------------------

TEST_F(DisplayCommands, SerialConfigRoundTrip)
{
    ASSERT_EQ(Run([](Kz6Func& f) { return f.SetSerialConfig(460800); }), KzResult::Ok);
    int rate = 0;
    // The read is made on a new connection, so the rate comes from what the station stored, not
    // from any state in the facade.
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ReadSerialConfig(&rate); }), KzResult::Ok);
    EXPECT_EQ(rate, 460800);
    // A code above 9 reads as 115200.
    SetReply(G162, 95, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 12});
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ReadSerialConfig(&rate); }), KzResult::Ok);
    EXPECT_EQ(rate, 115200);
    // More than the 16-byte buffer: 5102; too short for byte 8: 5101; rate unchanged.
    SetReply(G162, 95, Bytes(17, 0));
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ReadSerialConfig(&rate); }), KzResult::ReplyTooLarge);
    SetReply(G162, 95, Bytes(8, 0));
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ReadSerialConfig(&rate); }), KzResult::RecordTooShort);
    // The rate still holds the 115200 of the last successful read, so neither failing read wrote
    // to it.
    EXPECT_EQ(rate, 115200);
}

TEST_F(DisplayCommands, ServerAddressRoundTrip)
{
    ASSERT_EQ(Run([](Kz6Func& f) {
                  return f.WriteServerAddress(1, 0x11223344, 0x55667788, 2, L"iot.example.org",
                                              L"192.168.1.10", 8080, 0x99AA);
              }),
              KzResult::Ok);
    // The output arguments start at zero so that every value checked below has to come from the
    // reply.
    uint32_t mode = 0, kind = 0, status = 0;
    uint8_t value1[4] = {}, value2[4] = {}, value3[2] = {};
    std::wstring domain, ip;
    uint16_t port = 0;
    const auto read = [&](Kz6Func& f) {
        return f.ReadServerAddress(&mode, value1, value2, &kind, domain, ip, &port, value3,
                                   &status);
    };
    ASSERT_EQ(Run(read), KzResult::Ok);
    EXPECT_EQ(mode, 1u);
    // The value written as 0x11223344 comes back as the bytes 44 33 22 11, so it travels least
    // significant byte first. value2 and value3 are checked the same way.
    EXPECT_EQ(KzHex::ToHex(value1, 4), "44332211");
    EXPECT_EQ(KzHex::ToHex(value2, 4), "88776655");
    EXPECT_EQ(KzHex::ToHex(value3, 2), "AA99");
    EXPECT_EQ(kind, 2u);
    EXPECT_EQ(domain, L"iot.example.org");
    EXPECT_EQ(ip, L"192.168.1.10");
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(status, 1u);

    // Address kind 0: the port reads 123. Kind 1: the domain port.
    Bytes record = station->State().display.replies.at({G162, 92});
    // Byte 12 of the record is the address kind that selects which port is reported.
    record[12] = 0;
    SetReply(G162, 92, record);
    ASSERT_EQ(Run(read), KzResult::Ok);
    EXPECT_EQ(port, 123);
    record[12] = 1;
    // Bytes 141 and 142 hold the domain port, low byte first: 0x50, 0x00 gives 80.
    record[141] = 0x50;
    record[142] = 0x00;
    SetReply(G162, 92, record);
    ASSERT_EQ(Run(read), KzResult::Ok);
    EXPECT_EQ(port, 80);

    // A reply without the status byte: 5101, nothing written.
    record.pop_back();
    SetReply(G162, 92, record);
    // 77 marks the variable, so the check below shows that a short reply writes none of the
    // outputs.
    mode = 77;
    EXPECT_EQ(Run(read), KzResult::RecordTooShort);
    EXPECT_EQ(mode, 77u);
}

TEST_F(DisplayCommands, HeadRecordRoundTrip)
{
    ASSERT_EQ(Run([](Kz6Func& f) { return f.ControllerCommand96(7, 0x01020304, 0xA0B0C0D0, 0xBEEF); }),
              KzResult::Ok);
    uint32_t mode = 0, byte12 = 0;
    uint8_t value1[4] = {}, value2[4] = {}, value3[2] = {};
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.ControllerRead97(&mode, value1, value2, value3, &byte12);
              }),
              KzResult::Ok);
    EXPECT_EQ(mode, 7u);
    // As with the server address, 0x01020304 reads back as the bytes 04 03 02 01.
    EXPECT_EQ(KzHex::ToHex(value1, 4), "04030201");
    EXPECT_EQ(KzHex::ToHex(value2, 4), "D0C0B0A0");
    EXPECT_EQ(KzHex::ToHex(value3, 2), "EFBE");
    EXPECT_EQ(byte12, 0x5Au);
}

TEST_F(DisplayCommands, ControllerInfoAndInformationRecord)
{
    KZ6_SEARCHDEVICE info;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ReadControllerInfo(&info); }), KzResult::Ok);
    // The barcode and controller type are the simulated station's defaults.
    EXPECT_EQ(std::string(info.barcode.begin(), info.barcode.end()), "KZSIM00000000001");
    EXPECT_EQ(info.controllerType, 0x5262);
    // A record that the reply does not hold whole is reported (5101), the fields that arrived
    // filled.
    station->ModifyState([](KzStationState& s) { s.search.extensionBytesSent = 10; });
    KZ6_SEARCHDEVICE partial;
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ReadControllerInfo(&partial); }),
              KzResult::RecordTooShort);
    // The controller type lies inside the part that did arrive, so it is filled even though the
    // call reports the record as too short.
    EXPECT_EQ(partial.controllerType, 0x5262);

    uint32_t number1 = 0, b74 = 0, b75 = 0, b76 = 0;
    std::wstring f2, f22, f37, f52, f63, f77;
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.ControllerRead55(&number1, f2, f22, f37, f52, f63, &b74, &b75, &b76,
                                            f77);
              }),
              KzResult::Ok);
    // All expected values are the station's default information record. b74 to b76 are single
    // bytes that hold their own offsets.
    EXPECT_EQ(number1, 3u);
    EXPECT_EQ(f2, L"KZ display station");
    EXPECT_EQ(f22, L"HW-2.1");
    EXPECT_EQ(f37, L"SW-3.4.5");
    EXPECT_EQ(f52, L"2024-01-01");
    EXPECT_EQ(f63, L"LINE-A");
    EXPECT_EQ(b74, 74u);
    EXPECT_EQ(b75, 75u);
    EXPECT_EQ(b76, 76u);
    EXPECT_EQ(f77, L"12345678");  // a field full to its width: no terminator needed
}

// ---- Simple controller reads ------------------------------------------------------------------

TEST_F(DisplayCommands, SimpleReads)
{
    std::wstring text;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead10(text); }), KzResult::Ok);
    EXPECT_EQ(text, L"KZ-DISPLAY");
    // More than 16 bytes: the first 16.
    SetReply(G162, 10, Bytes(20, 'x'));
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead10(text); }), KzResult::Ok);
    EXPECT_EQ(text, std::wstring(16, L'x'));
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead11(text); }), KzResult::Ok);
    EXPECT_EQ(text, L"display controller");

    uint32_t value = 7;
    SetReply(G162, 25, Bytes{0x34, 0x12, 0x00, 0x01});  // byte 3 = 1: no value
    // Because byte 3 is 1, the call still succeeds but leaves value at the 7 it held.
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead25(&value); }), KzResult::Ok);
    EXPECT_EQ(value, 7u);
    SetReply(G162, 25, Bytes{0x34, 0x12, 0x00, 0x00});
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead25(&value); }), KzResult::Ok);
    // With byte 3 at 0, bytes 0 and 1 are read low first: 34 12 gives 0x1234.
    EXPECT_EQ(value, 0x1234u);

    // The pairs written with (162,37) come back with (162,38), appended.
    ASSERT_EQ(Run([](Kz6Func& f) { return f.ControllerCommand37({{1, 2}, {3, 4}}); }), KzResult::Ok);
    // The list starts with {9, 9} to show that the read appends after existing entries rather than
    // replacing them.
    std::vector<std::pair<uint8_t, uint8_t>> pairs{{9, 9}};
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead38(&pairs); }), KzResult::Ok);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1], std::make_pair(uint8_t{1}, uint8_t{2}));
    EXPECT_EQ(pairs[2], std::make_pair(uint8_t{3}, uint8_t{4}));
    // A count that reaches past the reply: 5101, the list unchanged.
    SetReply(G162, 38, Bytes{0, 0, 5, 1, 2});
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead38(&pairs); }), KzResult::RecordTooShort);
    EXPECT_EQ(pairs.size(), 3u);

    // Group 0xA1 (161) is the file command group used below with a command built directly.
    SetReply(0xA1, 85, Bytes{0x55, 0x66});
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  // A Kz6Command is built on the facade's peer. It must be prepared with
                  // PrepareCommand before FileRead85 is sent, and a failed preparation is returned
                  // as the result.
                  Kz6Command command(f.peer, 1);
                  const int prepared = f.PrepareCommand(command);
                  return prepared != KzResult::Ok ? prepared : command.FileRead85(&value);
              }),
              KzResult::Ok);
    // Only the first reply byte, 0x55, lands in the value. The second byte, 0x66, does not.
    EXPECT_EQ(value, 0x55u);
}

struct PassThroughCase {
    const char* name;
    // capacity is passed in through length. replyBytes is the size of the station's canned reply,
    // and expected is the result the read must return.
    uint16_t capacity;
    size_t replyBytes;
    int expected;
};

void PrintTo(const PassThroughCase& c, std::ostream* os) { *os << c.name; }

class PassThroughReads : public DisplayCommands,
                         public testing::WithParamInterface<PassThroughCase> {};

// Capacity in, bytes copied out; a reply larger than the capacity copies nothing.
TEST_P(PassThroughReads, BoundedByTheCallersCapacity)
{
    const PassThroughCase& c = GetParam();
    Bytes replyData;
    for (size_t i = 0; i < c.replyBytes; ++i)
        replyData.push_back(static_cast<uint8_t>(0x30 + i));
    SetReply(G162, 39, replyData);
    // Four guard bytes of 0xEE past the capacity reveal any write beyond what the caller allowed.
    Bytes buffer(c.capacity + 4u, 0xEE);
    uint16_t length = c.capacity;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead39(buffer.data(), &length); }),
              c.expected);
    if (c.expected == KzResult::Ok) {
        EXPECT_EQ(length, c.replyBytes);
        EXPECT_EQ(KzHex::ToHex(buffer.data(), length), KzHex::ToHex(replyData));
    } else {
        // On refusal the length keeps the caller's capacity rather than the reply size.
        EXPECT_EQ(length, c.capacity);
    }
    // Nothing past what arrived (nor past the capacity) is touched.
    const size_t untouched = c.expected == KzResult::Ok ? c.replyBytes : 0;
    for (size_t i = untouched; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xEE) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Facade, PassThroughReads,
    testing::Values(PassThroughCase{"fits", 16, 5, KzResult::Ok},
                    PassThroughCase{"exactly", 5, 5, KzResult::Ok},
                    PassThroughCase{"one_too_many", 4, 5, KzResult::ReplyTooLarge},
                    PassThroughCase{"no_capacity", 0, 1, KzResult::ReplyTooLarge},
                    PassThroughCase{"acknowledgement_only", 8, 0, KzResult::Ok}),
    [](const testing::TestParamInfo<PassThroughCase>& p) { return std::string(p.param.name); });

// ---- Screen capture ----------------------------------------------------------------------------

TEST_F(DisplayCommands, ScreenCaptureReadsTheCaptureFile)
{
    uint32_t width = 0;
    std::vector<uint8_t> picture;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ScreenCapture(1, 0, 0, 64, 32, 0, &width, &picture); }),
              KzResult::Ok);
    EXPECT_EQ(width, 128u);  // 100 rounded up to a multiple of 32
    // The picture is read from the capture file "E000". Its first and last bytes identify the
    // station's 256-byte test pattern.
    ASSERT_EQ(picture.size(), 256u);
    EXPECT_EQ(picture.front(), 0);
    EXPECT_EQ(picture.back(), 255);
    const auto sent = Commands();
    ASSERT_GE(sent.size(), 3u);
    // sent[0] is the capture request itself. sent[1] is the first read of the capture file in
    // group 161, code 4, whose data is the file name.
    EXPECT_EQ(sent[1].group, 0xA1);
    EXPECT_EQ(sent[1].code, 4);
    EXPECT_EQ(KzHex::ToHex(sent[1].data), "45303030");  // "E000"

    // A width that is already a multiple of 32 is reported unchanged.
    station->ModifyState([](KzStationState& s) { s.display.captureWidth = 128; });
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ScreenCapture(1, 0, 0, 64, 32, 0, &width, &picture); }),
              KzResult::Ok);
    EXPECT_EQ(width, 128u);
}

TEST_F(DisplayCommands, ScreenCaptureStopsAtARefusedRequest)
{
    station->AddFault(KzStationFault::Refuse(9).On(G162, 45));
    // The station's refusal code 9 is returned as the result.
    EXPECT_EQ(Run([](Kz6Func& f) { return f.ScreenCapture(1, 0, 0, 64, 32, 0); }), 9);
    EXPECT_EQ(Commands().size(), 1u);  // "E000" is not read
}

TEST_F(DisplayCommands, ScreenCaptureRefusesAFileShorterThanItsFrame)
{
    // The capture request's handling is replaced so that it stores a 31-byte "E000" file and
    // acknowledges. The file is too short for the capture frame, and width must keep its 5.
    station->SetHandler(G162, 45, [](KzStationContext& context) {
        context.state.files["E000"] = Bytes(31, 0);
        return KzStationAnswer::Acknowledge();
    });
    uint32_t width = 5;
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ScreenCapture(1, 0, 0, 64, 32, 0, &width); }),
              KzResult::RecordTooShort);
    EXPECT_EQ(width, 5u);
}

// ---- Wired network -----------------------------------------------------------------------------

TEST_F(DisplayCommands, NetConfigRoundTrip)
{
    ASSERT_EQ(Run([](Kz6Func& f) { return NetConfig(f, 0); }), KzResult::Ok);
    // The MAC is written in mixed case and read back in upper case below.
    ASSERT_EQ(Run([](Kz6Func& f) { return f.SetMacAddress(L"00-1a-2B-3c-4D-5e"); }), KzResult::Ok);
    std::wstring ip, mask, gateway, mac;
    uint16_t port = 0;
    const auto read = [&](Kz6Func& f) { return f.GetNetConfig(&ip, &mask, &gateway, &port, &mac); };
    ASSERT_EQ(Run(read), KzResult::Ok);
    EXPECT_EQ(ip, L"192.168.1.20");
    EXPECT_EQ(mask, L"255.255.255.0");
    EXPECT_EQ(gateway, L"192.168.1.1");
    EXPECT_EQ(port, 502);
    EXPECT_EQ(mac, L"00-1A-2B-3C-4D-5E");

    // Only 20 bytes: the addresses from the reply, port 0 and a zero MAC.
    Bytes reply = station->State().display.replies.at({G164, 2});
    // Twenty bytes still hold the three addresses, so the read succeeds, with the port and MAC
    // absent and read as zero.
    reply.resize(20);
    SetReply(G164, 2, reply);
    ASSERT_EQ(Run(read), KzResult::Ok);
    EXPECT_EQ(gateway, L"192.168.1.1");
    EXPECT_EQ(port, 0);
    EXPECT_EQ(mac, L"00-00-00-00-00-00");
    // Fewer than the three addresses: 5101, the texts unchanged.
    reply.resize(19);
    SetReply(G164, 2, reply);
    EXPECT_EQ(Run(read), KzResult::RecordTooShort);
    EXPECT_EQ(gateway, L"192.168.1.1");
}

// ---- Screen set-up read-backs ------------------------------------------------------------------

TEST_F(DisplayCommands, ScreenSetupReadBacks)
{
    // This writes the five values that the (176, 12) read-back below must return unchanged.
    ASSERT_EQ(Run([](Kz6Func& f) { return f.ScreenSetup11(320, 2, 3, 240, 9); }), KzResult::Ok);
    uint32_t v[5] = {};
    const auto read12 = [&](Kz6Func& f) { return f.ScreenSetup12(&v[0], &v[1], &v[2], &v[3], &v[4]); };
    ASSERT_EQ(Run(read12), KzResult::Ok);
    EXPECT_EQ(v[0], 320u);
    EXPECT_EQ(v[1], 2u);
    EXPECT_EQ(v[2], 3u);
    EXPECT_EQ(v[3], 240u);
    EXPECT_EQ(v[4], 9u);
    // Version word 0: e reads as 1 whatever byte 14 holds.
    Bytes record = station->State().display.replies.at({G176, 12});
    // Bytes 12 and 13 form the version word. Zeroing them makes the fifth value read as 1 instead
    // of the written 9.
    record[12] = 0;
    record[13] = 0;
    SetReply(G176, 12, record);
    ASSERT_EQ(Run(read12), KzResult::Ok);
    EXPECT_EQ(v[4], 1u);
    // A refusal: the five values are 0.
    station->AddFault(KzStationFault::Refuse(4).On(G176, 12).Times(1));
    // The refusal code 4 is returned, and all five outputs are cleared even though they held
    // earlier values.
    EXPECT_EQ(Run(read12), 4);
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[4], 0u);

    ASSERT_EQ(Run([](Kz6Func& f) { return f.ScreenSetup16(10, 20, 1, 2, 2, {100, 200, 300, 400}); }),
              KzResult::Ok);
    uint16_t a = 0, b = 0;
    uint32_t c = 0, d = 0;
    int count = 0;
    // The -1 already in the list stays first, because the read appends the entries after it.
    std::vector<int> values{-1};
    const auto read17 = [&](Kz6Func& f) { return f.ScreenSetup17(&a, &b, &c, &d, &count, &values); };
    ASSERT_EQ(Run(read17), KzResult::Ok);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(c, 1u);
    EXPECT_EQ(d, 2u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values, (std::vector<int>{-1, 100, 200, 300}));
    // A count that announces more entries than arrived: 5101, nothing written.
    record = station->State().display.replies.at({G176, 17});
    // Byte 12 of the (176, 17) record is the count, raised to 9 beyond the entries present.
    record[12] = 9;
    SetReply(G176, 17, record);
    EXPECT_EQ(Run(read17), KzResult::RecordTooShort);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values.size(), 4u);
}

TEST_F(DisplayCommands, TwoStepStopsAtTheFirstRefusal)
{
    station->AddFault(KzStationFault::Refuse(11).On(G176, 6));
    // The refusal of the first step, (176, 6), is returned. The second step is never sent, so the
    // log holds a single request.
    EXPECT_EQ(Run([](Kz6Func& f) { return f.ScreenSetupStep6(6); }), 11);
    const auto sent = Commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 6);
}

// ---- Arguments refused before anything is sent ---------------------------------------------------

struct RefusedCase {
    const char* name;
    // operation must return KzResult::LocalFailure and send no request.
    Operation operation;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedArguments : public DisplayCommands, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedArguments, GiveMinusOneAndSendNothing)
{
    EXPECT_EQ(Run(GetParam().operation), KzResult::LocalFailure);
    // An empty log shows the arguments were checked before any request went out.
    EXPECT_TRUE(Commands().empty());
}

std::vector<std::pair<std::wstring, std::wstring>> Periods(size_t n)
{
    // n copies of the same valid period, so only the count can make a row fail.
    return std::vector<std::pair<std::wstring, std::wstring>>(n, {L"01:00:00", L"02:00:00"});
}

INSTANTIATE_TEST_SUITE_P(
    Facade, RefusedArguments,
    testing::Values(
        RefusedCase{"fifteen_periods", [](Kz6Func& f) { return f.SetTimePeriods(Periods(15)); }},
        RefusedCase{"period_hours_above_99",
                    [](Kz6Func& f) { return f.SetTimePeriods({{L"100:00:00", L"01:00:00"}}); }},
        RefusedCase{"negative_time",
                    [](Kz6Func& f) { return f.SetTimedValues(1, {{L"-01:00:00", 1}}); }},
        RefusedCase{"mode0_without_value", [](Kz6Func& f) { return f.SetTimedValues(0, {}); }},
        RefusedCase{"seven_timed_values",
                    [](Kz6Func& f) {
                        return f.SetTimedValues(
                            2, std::vector<std::pair<std::wstring, int>>(7, {L"01:00:00", 1}));
                    }},
        RefusedCase{"table_of_47", [](Kz6Func& f) { return f.ControllerCommand7(0, Range(0, 47)); }},
        RefusedCase{"29_pairs",
                    [](Kz6Func& f) {
                        return f.ControllerCommand37(
                            std::vector<std::pair<uint8_t, uint8_t>>(29, {1, 1}));
                    }},
        RefusedCase{"32_thresholds",
                    [](Kz6Func& f) {
                        return f.SetThresholds(0, 0, 0, std::vector<THRESHOLD6>(32));
                    }},
        RefusedCase{"mac_of_five_groups",
                    [](Kz6Func& f) { return f.SetMacAddress(L"AA-BB-CC-DD-EE"); }},
        RefusedCase{"net_text8_of_nine",
                    [](Kz6Func& f) {
                        return f.SetNetConfig(0, L"1.2.3.4", L"1.2.3.4", L"1.2.3.4", 0, 0,
                                              L"1.2.3.4", 0, L"123456789", 0, L"", L"", 0, 0,
                                              L"", L"", L"1.2.3.4");
                    }},
        RefusedCase{"net_domain_of_129",
                    [](Kz6Func& f) {
                        return f.SetNetConfig(0, L"1.2.3.4", L"1.2.3.4", L"1.2.3.4", 0, 0,
                                              L"1.2.3.4", 0, L"", 0, L"", L"", 0, 1,
                                              std::wstring(129, L'x'), L"", L"1.2.3.4");
                    }},
        RefusedCase{"file_name_of_two", [](Kz6Func& f) { return f.ActivateFile(L"F0"); }},
        RefusedCase{"list_of_31_entries",
                    [](Kz6Func& f) {
                        return f.ScreenSetup16(0, 0, 0, 0, 30, std::vector<int>(31, 1));
                    }},
        RefusedCase{"list_shorter_than_count",
                    [](Kz6Func& f) { return f.ScreenSetup16(0, 0, 0, 0, 3, {1, 2}); }}),
    [](const testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

TEST_F(DisplayCommands, UnreadableTimeTextThrowsBeforeSending)
{
    // Unparseable time text throws instead of returning LocalFailure. The throw passes out of Run,
    // whose peer is destroyed during unwinding, and the log stays empty.
    EXPECT_THROW(Run([](Kz6Func& f) { return f.SetTimePeriods({{L"half past eight", L"09:00:00"}}); }),
                 std::exception);
    EXPECT_THROW(Run([](Kz6Func& f) { return f.SetTimedValues(1, {{L"abc", 1}}); }),
                 std::exception);
    EXPECT_TRUE(Commands().empty());
}

// ---- DES -------------------------------------------------------------------------------------------

std::string BitsOfHex(const std::string& hex)
{
    std::string bits;
    // Each hex byte becomes eight '0' and '1' characters, most significant bit first, the form in
    // which DesEncrypt returns its cipher.
    for (const uint8_t byte : KzHex::FromHex(hex))
        for (int bit = 7; bit >= 0; --bit)
            bits.push_back(((byte >> bit) & 1) != 0 ? '1' : '0');
    return bits;
}

class DesVectors : public testing::TestWithParam<KzDisplayVectors::DesCase> {};

TEST_P(DesVectors, EncryptsAsFips46AndDecryptsBack)
{
    const KzDisplayVectors::DesCase& c = GetParam();
    const Bytes text = KzHex::FromHex(c.textHex);
    const std::string plain(text.begin(), text.end());
    // Encryption takes the key as hex, while DesDecrypt below takes it as a 64-character bit
    // string, keyBits.
    const std::string cipher = DesEncrypt(plain, c.key);
    EXPECT_EQ(cipher, BitsOfHex(c.cipherHex));
    // Decryption gives the text back, followed by the zero bytes of the padding.
    std::string padded = plain;
    // The text is rounded up to whole 8-byte blocks with zero bytes: 9 bytes become 16, while 8
    // and 0 stay as they are.
    padded.resize((plain.size() + 7) / 8 * 8, '\0');
    const std::string decrypted = DesDecrypt(cipher, c.keyBits);
    EXPECT_EQ(KzHex::ToHex(Bytes(decrypted.begin(), decrypted.end())),
              KzHex::ToHex(Bytes(padded.begin(), padded.end())));
}

INSTANTIATE_TEST_SUITE_P(
    Published, DesVectors, testing::ValuesIn(KzDisplayVectors::Des),
    [](const testing::TestParamInfo<KzDisplayVectors::DesCase>& p) {
        return std::string(p.param.name);
    });

TEST(Des, EdgesAndRefusals)
{
    EXPECT_EQ(DesEncrypt("", "0123456789ABCDEF"), "");
    // Nine bytes need two 64-bit blocks, so the cipher is 128 bit characters.
    EXPECT_EQ(DesEncrypt("123456789", "0123456789ABCDEF").size(), 128u);
    EXPECT_EQ(HexToBits("A"), "1010");
    EXPECT_EQ(HexToBits("a"), "1010");
    // Every hex digit gives four bits, upper or lower case alike.
    EXPECT_EQ(HexToBits("f09"), "111100001001");
    EXPECT_EQ(BitsToHex("101011"), "A");  // the last two bits are dropped
    EXPECT_EQ(BitsToHex(HexToBits("0123456789ABCDEF")), "0123456789ABCDEF");
    EXPECT_EQ(BitsToChars(CharsToBits("Kz6 DES!")), "Kz6 DES!");
    // The result has the shorter length. The first three bits, 110 XOR 101, give 011.
    EXPECT_EQ(XorBits("1100", "101"), "011");
    // Each 28-bit half rotates left separately: the 1 at the end of each half moves one place
    // left, and no bit crosses from one half into the other.
    EXPECT_EQ(RotateKeyHalves(std::string(27, '0') + "1" + std::string(27, '0') + "1", 1),
              std::string(26, '0') + "10" + std::string(26, '0') + "10");
    // Keys and cipher texts of the wrong form give the empty result.
    EXPECT_EQ(DesEncrypt("12345678", "0123456789ABCDE"), "");
    // A 15-digit key and a key with the non-hex G are both refused with an empty result.
    EXPECT_EQ(DesEncrypt("12345678", "0123456789ABCDEG"), "");
    const std::string key(64, '0');
    // The cipher must be whole 64-bit blocks of '0' and '1', and the key exactly 64 bits. 63 bits,
    // the character '2' or a 63-bit key each give an empty result.
    EXPECT_EQ(DesDecrypt(std::string(63, '1'), key), "");
    EXPECT_EQ(DesDecrypt(std::string(63, '1') + "2", key), "");
    EXPECT_EQ(DesDecrypt(std::string(64, '1'), std::string(63, '0')), "");
}

// ---- Table scrambler ----------------------------------------------------------------------------

struct ScrambleCase {
    // offset selects the start in the 256-entry table. length is the number of bytes scrambled in
    // place.
    int offset;
    uint32_t length;
};

void PrintTo(const ScrambleCase& c, std::ostream* os) { *os << c.offset << "_" << c.length; }

class TableScrambler : public testing::TestWithParam<ScrambleCase> {};

TEST_P(TableScrambler, SecondScrambleRestoresAndBlocksShareTheWindow)
{
    const ScrambleCase& c = GetParam();
    Bytes data(c.length);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    const Bytes original = data;
    ASSERT_TRUE(TableScramble(c.offset, data.data(), c.length));
    if (c.length > 0) {
        // Skipped for length 0, where there is nothing to change.
        EXPECT_NE(KzHex::ToHex(data), KzHex::ToHex(original));
    }
    // Scrambling twice with the same offset must restore the data, so the mask is applied by XOR
    // and cancels out.
    ASSERT_TRUE(TableScramble(c.offset, data.data(), c.length));
    EXPECT_EQ(KzHex::ToHex(data), KzHex::ToHex(original));

    // Zeros show the mask: every block repeats the first one's window.
    Bytes zeros(c.length, 0);
    ASSERT_TRUE(TableScramble(c.offset, zeros.data(), c.length));
    // A scrambled zero buffer holds the mask itself. Byte i must equal byte i % 128, so the mask
    // repeats every 128 bytes whatever the length.
    for (size_t i = 128; i < zeros.size(); ++i)
        ASSERT_EQ(zeros[i], zeros[i % 128]) << i;
}

INSTANTIATE_TEST_SUITE_P(Offsets, TableScrambler,
                         testing::Values(ScrambleCase{0, 300}, ScrambleCase{127, 128},
                                         ScrambleCase{128, 1000}, ScrambleCase{255, 129},
                                         ScrambleCase{64, 0}, ScrambleCase{200, 5}),
                         [](const testing::TestParamInfo<ScrambleCase>& p) {
                             return "offset" + std::to_string(p.param.offset) + "_length" +
                                    std::to_string(p.param.length);
                         });

TEST(TableScrambler, RefusesOffsetsOutsideTheTable)
{
    Bytes data{1, 2, 3};
    // Offsets outside 0-255 are refused and leave the data as it was.
    EXPECT_FALSE(TableScramble(256, data.data(), 3));
    EXPECT_FALSE(TableScramble(-1, data.data(), 3));
    EXPECT_EQ(KzHex::ToHex(data), "010203");
    // A null buffer is refused when bytes are asked for, but accepted with length 0.
    EXPECT_FALSE(TableScramble(0, nullptr, 3));
    EXPECT_TRUE(TableScramble(0, nullptr, 0));
}

TEST(TableScrambler, ConstantsAreNotZeroAndHaveNoShorterPeriod)
{
    const auto& table = KzProtocolTables::ScrambleTable;
    // For every shift p, the low bytes are compared with themselves shifted by p. A match over the
    // whole table would mean a shorter repeat, and each p must fail to match somewhere.
    for (size_t p = 1; p < table.size(); ++p) {
        bool periodic = true;
        for (size_t i = p; i < table.size() && periodic; ++i)
            periodic = (table[i] & 0xFF) == (table[i - p] & 0xFF);
        EXPECT_FALSE(periodic) << p;
    }
    EXPECT_NE(KzProtocolTables::ScrambleXorLow, 0);
    EXPECT_NE(KzProtocolTables::ScrambleXorHigh, 0);
    // The two ranges of offsets mask with different bytes: offset 128 and 127 share no window
    // position 0 entry, but offsets 0 and 128 do not differ by the table alone.
    Bytes low(1, 0), high(1, 0);
    // Scrambling one zero byte leaves the mask byte for window position 0. XOR with ScrambleXorLow
    // must give table entry 0, and XOR with ScrambleXorHigh at offset 128 must give entry 128.
    TableScramble(0, low.data(), 1);
    TableScramble(0 + 128, high.data(), 1);
    EXPECT_EQ(static_cast<uint8_t>(low[0] ^ KzProtocolTables::ScrambleXorLow),
              static_cast<uint8_t>(table[0] & 0xFF));
    EXPECT_EQ(static_cast<uint8_t>(high[0] ^ KzProtocolTables::ScrambleXorHigh),
              static_cast<uint8_t>(table[128] & 0xFF));
}
