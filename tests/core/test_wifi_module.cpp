// The Wi-Fi module: its AT command set against a scripted transport that answers as a module
// would (the texts sent, how answers are judged and parsed, the firmware packets, the setup
// sequences and where they stop), and its firmware information and firmware file "W001"
// through the facade over TCP against the simulated station. The AT commands against the
// station's module over UDP run in test_wifi_module_netns.cpp.

#include "Kz6Command.h"
#include "Kz6Func.h"
#include "KzDeviceFileVectors.h"
#include "KzFacadeStationTest.h"
#include "KzHex.h"
#include "KzPeer.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzTestClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using KzHex::ToHex;

namespace {

// A transport that plays the module: it records every request and answers from a script. As
// the TCP transport does with an AT answer (which has no frame end), it leaves the answer in
// the buffer and reports a time-out.
class ScriptedModule : public KzPeer {
public:
    // Records each request and the wait it was given, then answers with the next scripted text, or
    // with the fallback once the script runs out. It never changes *replyLen and writes no
    // terminator. It always returns TcpReceiveTimeout, so a command that succeeds here must judge
    // the answer by the buffer's contents, not by this result.
    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int timeout) override
    {
        // Kept with its given length, so binary firmware packets with zero bytes in their heads
        // are recorded whole.
        requests.emplace_back(request, static_cast<size_t>(requestLen));
        timeouts.push_back(timeout);
        // With script {"OK"} and an empty fallback, the first exchange gets "OK" and every later
        // one gets "", which the silence cases below rely on.
        std::string answer = fallback;
        if (!script.empty()) {
            answer = script.front();
            script.pop_front();
        }
        // The copy is clipped to the caller's capacity; a longer answer is cut, not overrun.
        const size_t n = std::min<size_t>(answer.size(), *replyLen);
        std::memcpy(reply, answer.data(), n);
        return KzResult::TcpReceiveTimeout;
    }
    int GetPeerType() override { return Tcp; }

    // Consumed front first, one entry per Communicate call, whatever the request was.
    std::deque<std::string> script;  // answers in order; then fallback
    std::string fallback;            // "" is no answer
    // Each request in send order, with AT texts and firmware packets mixed, as the sequence cases
    // compare them.
    std::vector<std::string> requests;
    // The wait passed with each request, index for index with requests.
    std::vector<int> timeouts;
};

// Name generator for every instantiation here: gtest takes the case's own name field, so each name
// must be unique and made only of letters, digits and underscores.
struct CaseNameFn {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const
    {
        return param.param.name;
    }
};
constexpr CaseNameFn CaseName{};

class AtTest : public testing::Test {
protected:
    // Clears the pause on each use, so a test that calls Command() repeatedly never waits between
    // exchanges; the pause itself is covered by AtPauses.
    Kz6Command& Command()
    {
        command.atPauseMs = 0;
        return command;
    }
    ScriptedModule module;
    // The command talks only through module, so everything it sends lands in module.requests.
    Kz6Command command{&module, 5};
};

// ---- The texts that go out ----

struct TextCase {
    const char* name;
    std::function<int(Kz6Command&)> call;
    std::string text;
};

// Prints only the name, because the case holds a std::function that gtest could otherwise show
// only as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class AtTexts : public AtTest, public testing::WithParamInterface<TextCase> {};

TEST_P(AtTexts, GoOutAsTheyAreWithoutLineEnd)
{
    // Fallback OK lets every case succeed, so the only thing checked is the text that goes out.
    module.fallback = "OK";
    const TextCase& c = GetParam();
    EXPECT_EQ(c.call(Command()), KzResult::Ok);
    ASSERT_EQ(module.requests.size(), 1u);
    EXPECT_EQ(module.requests[0], c.text);
    // Every AT exchange hands the transport a wait of 3, whatever number the command was built
    // with.
    EXPECT_EQ(module.timeouts[0], 3);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AtTexts,
    testing::Values(
        TextCase{"ap", [](Kz6Command& c) { return c.AtSetAp(L"Hall", 4, L"pw123456", 11); },
                 "AT+AP=Hall,4,pw123456,11"},
        TextCase{"ap_empty_password_sends_the_default",
                 [](Kz6Command& c) { return c.AtSetAp(L"Hall", 0, L"", 6); },
                 "AT+AP=Hall,0,12345678,6"},
        TextCase{"ap_ip", [](Kz6Command& c) { return c.AtSetApIp(L"10.10.100.254"); },
                 "AT+AP_IP=10.10.100.254"},
        TextCase{"socket", [](Kz6Command& c) { return c.AtSetSocket(5005); },
                 "AT+SOCKET=TCPS,0.0.0.0,0,5005"},
        TextCase{"station", [](Kz6Command& c) { return c.AtSetSta(L"office", L"secret"); },
                 "AT+STA=office,secret"},
        TextCase{"station_empty_password_trailing_comma",
                 [](Kz6Command& c) { return c.AtSetSta(L"office", L""); }, "AT+STA=office,"},
        TextCase{"station_utf8_name", [](Kz6Command& c) { return c.AtSetSta(L"caf\u00e9", L"x"); },
                 "AT+STA=caf\xC3\xA9,x"},
        TextCase{"dhcp_static_address_gateway_mask",
                 [](Kz6Command& c) {
                     // The arguments come as address, mask, gateway, but the text carries address,
                     // gateway, mask.
                     return c.AtSetDhcp(1, L"192.168.1.50", L"255.255.255.0", L"192.168.1.1");
                 },
                 "AT+DHCP=192.168.1.50,192.168.1.1,255.255.255.0"},
        TextCase{"dhcp_dynamic_whatever_else",
                 [](Kz6Command& c) { return c.AtSetDhcp(0, L"1.2.3.4", L"5.6.7.8", L"9.9.9.9"); },
                 "AT+DHCP=dhcp"},
        TextCase{"mode", [](Kz6Command& c) { return c.AtSetMode(3); }, "AT+WMODE=3"},
        TextCase{"uart_negative", [](Kz6Command& c) { return c.AtSetUart(-9600); },
                 "AT+UART=-9600"},
        TextCase{"restore", [](Kz6Command& c) { return c.AtRestore(); }, "AT+RESTORE"},
        TextCase{"reset", [](Kz6Command& c) { return c.AtReset(); }, "AT+RST"},
        TextCase{"upgrade", [](Kz6Command& c) { return c.AtUpgrade(2500); }, "AT+UPGRADE=2500"},
        TextCase{"enable_upgrade", [](Kz6Command& c) { return c.AtEnUpgrade(); },
                 "AT+ENUPGRADE"}),
    CaseName);

TEST_F(AtTest, DefaultAccessPointPasswordIsAnEightDigitSetting)
{
    // Read through the static accessor, then compared below with the member a fresh command starts
    // with.
    const std::wstring password = Kz6Command::DefaultApPassword();
    ASSERT_EQ(password.size(), 8u);
    for (const wchar_t c : password)
        EXPECT_TRUE(c >= L'0' && c <= L'9');
    // A new command's defaultApPassword starts equal to the static default; AtFacade below shows
    // that a changed value is what goes out.
    EXPECT_EQ(Command().defaultApPassword, password);
}

TEST_F(AtTest, TextLongerThanTheBufferIsRefusedUnsent)
{
    module.fallback = "OK";
    // "AT+STA=" is 7 bytes and the empty password adds a comma, so 1016 name characters make 1024
    // bytes, one past the limit. The call is refused before anything is sent.
    EXPECT_EQ(Command().AtSetSta(std::wstring(1016, L'n'), L""), KzResult::LocalFailure);
    EXPECT_TRUE(module.requests.empty());
    // 1,023 bytes exactly still go out.
    EXPECT_EQ(Command().AtSetSta(std::wstring(1023 - 8, L'n'), L""), KzResult::Ok);
    ASSERT_EQ(module.requests.size(), 1u);
    EXPECT_EQ(module.requests[0].size(), 1023u);
}

TEST_F(AtTest, WithoutTransportNothingIsSent)
{
    // No transport: every call fails locally and the outputs stay as they were.
    Kz6Command alone(nullptr, 5);
    alone.atPauseMs = 0;
    EXPECT_EQ(alone.AtReset(), KzResult::LocalFailure);
    std::wstring text = L"kept";
    // The same string is passed as all three outputs, so finding it still "kept" shows that none
    // of them was written.
    EXPECT_EQ(alone.AtCheckVer(&text, &text, &text), KzResult::LocalFailure);
    EXPECT_EQ(text, L"kept");
}

// ---- The pause after every exchange ----

struct PauseCase {
    const char* name;
    // Builds its own command or facade on the module it is given, so the pause under test is not
    // cleared by AtTest.
    std::function<int(KzPeer&)> run;  // on a module that answers OK at once
    // For example, two settings at the default 500 ms give 1000.
    long long pausedMs;               // the pauses of its exchanges together
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class AtPauses : public testing::TestWithParam<PauseCase> {};

// Every exchange and every firmware packet is followed by the pause. The module answers at once,
// so the call lasts the pauses together: at least that from before the call, and less than one
// slack more. A pause three times as long or a third as long falls outside, and so does a
// facade that does not hand its pause to the command (which then pauses its own 500 ms).
TEST_P(AtPauses, FollowEveryExchange)
{
    const PauseCase& c = GetParam();
    ScriptedModule module;
    module.fallback = "OK";
    // Steady clock, so a change of wall time during the run cannot shift the bounds.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.run(module), KzResult::Ok);
    const long long elapsed = kztest::MsSince(start);
    EXPECT_GE(elapsed, c.pausedMs);
    // The upper bound is what rules out a pause three times as long: for the upgrade case that
    // would be 6000 ms against a limit of 2000 plus the slack.
    EXPECT_LT(elapsed, c.pausedMs + kztest::TimeoutSlackMs);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, AtPauses,
    testing::Values(
        PauseCase{"command_500_ms_after_each_of_two_settings",
                  [](KzPeer& module) {
                      // atPauseMs is left as built, so the command's own 500 ms applies.
                      Kz6Command command(&module, 5);
                      const int restored = command.AtRestore();
                      // The reset is sent only when the restore succeeded; a failed restore's
                      // result is returned as is.
                      return restored != KzResult::Ok ? restored : command.AtReset();
                  },
                  2 * 500},
        // The announcement, two packets of five bytes, the enable.
        PauseCase{"facade_500_ms_after_each_step_of_an_upgrade",
                  [](KzPeer& module) { return Kz6Func(&module).WifiUpgrade("ABCDEFGHIJ", 10, 5); },
                  4 * 500},
        PauseCase{"facade_pause_of_100_ms_handed_to_the_command",
                  [](KzPeer& module) {
                      Kz6Func func(&module);
                      // Set on the facade only; the 4 × 100 bound holds only if the facade passes
                      // this value to the command it uses.
                      func.atPauseMs = 100;
                      return func.WifiUpgrade("ABCDEFGHIJ", 10, 5);
                  },
                  4 * 100}),
    CaseName);

// ---- How a setting's answer is judged ----

struct JudgeCase {
    const char* name;
    std::string answer;
    int expected;
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

class AtJudge : public AtTest, public testing::WithParamInterface<JudgeCase> {};

// Only the exact text "OK" gives 0. Anything else, including "OK" with a line end, lower case or
// trailing letters, gives -1.
TEST_P(AtJudge, OnlyOkExactlySucceeds)
{
    module.fallback = GetParam().answer;
    EXPECT_EQ(Command().AtSetMode(1), GetParam().expected);
}

// "OK\0X" counts as success: the answer is read only up to its first zero byte, while "OK\r\n"
// fails because nothing is trimmed.
INSTANTIATE_TEST_SUITE_P(Answers, AtJudge,
                         testing::Values(JudgeCase{"ok", "OK", 0},
                                         JudgeCase{"ok_with_line_end", "OK\r\n", -1},
                                         JudgeCase{"no_answer", "", -1},
                                         JudgeCase{"error", "ERROR", -1},
                                         JudgeCase{"lower_case", "ok", -1},
                                         JudgeCase{"ok_then_more", "OKAY", -1},
                                         JudgeCase{"ok_after_zero_byte", std::string("OK\0X", 4),
                                                   0}),
                         CaseName);

// ---- The parameter query ----

struct Parameters {
    // -7 and "-" mark fields the query did not write, so a case can tell a field left alone from
    // one set to 0 or "".
    int mode = -7;
    std::wstring apText1 = L"-", apText2 = L"-", apText3 = L"-";
    int apNumber1 = -7, apNumber2 = -7, apNumber3 = -7;
    std::wstring staText1 = L"-", staText2 = L"-", staText3 = L"-";
    int staNumber = -7;

    bool operator==(const Parameters& o) const
    {
        return mode == o.mode && apText1 == o.apText1 && apText2 == o.apText2 &&
               apText3 == o.apText3 && apNumber1 == o.apNumber1 && apNumber2 == o.apNumber2 &&
               apNumber3 == o.apNumber3 && staText1 == o.staText1 && staText2 == o.staText2 &&
               staText3 == o.staText3 && staNumber == o.staNumber;
    }
};

// gtest uses this to show mismatches. Fields are printed in the order they appear in the answer,
// with the two AP numbers before the third AP text.
std::ostream& operator<<(std::ostream& os, const Parameters& p)
{
    // Narrows each wide character by truncation; non-ASCII text is garbled only in failure
    // messages.
    const auto n = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    return os << p.mode << " ap[" << n(p.apText1) << "|" << n(p.apText2) << "|" << p.apNumber1
              << "|" << p.apNumber2 << "|" << n(p.apText3) << "|" << p.apNumber3 << "] sta["
              << n(p.staText1) << "|" << n(p.staText2) << "|" << n(p.staText3) << "|"
              << p.staNumber << "]";
}

int CheckPar(Kz6Command& c, Parameters& p)
{
    // The outputs go in the query's own parameter order, which is also the order of the answer's
    // fields.
    return c.AtCheckPar(&p.mode, &p.apText1, &p.apText2, &p.apNumber1, &p.apNumber2, &p.apText3,
                        &p.apNumber3, &p.staText1, &p.staText2, &p.staText3, &p.staNumber);
}

// Expected result for a mode with the AP group filled and the station group left at the markers.
Parameters Ap(int mode, const wchar_t* t1, const wchar_t* t2, int n1, int n2, const wchar_t* t3,
              int n3)
{
    Parameters p;
    p.mode = mode;
    p.apText1 = t1;
    p.apText2 = t2;
    p.apNumber1 = n1;
    p.apNumber2 = n2;
    p.apText3 = t3;
    p.apNumber3 = n3;
    return p;
}

// Takes p by value and returns a copy with the station group set, so builders can be nested, as in
// the mode 3 case.
Parameters WithStation(Parameters p, const wchar_t* t1, const wchar_t* t2, const wchar_t* t3,
                       int n)
{
    p.staText1 = t1;
    p.staText2 = t2;
    p.staText3 = t3;
    p.staNumber = n;
    return p;
}

// Expected result when the answer's field count does not fit the mode: only the mode is written.
Parameters ModeOnly(int mode)
{
    Parameters p;
    p.mode = mode;
    return p;
}

struct ParCase {
    const char* name;
    std::string answer;
    int result;
    Parameters expected;
};

void PrintTo(const ParCase& c, std::ostream* os) { *os << c.name; }

class AtParameters : public AtTest, public testing::WithParamInterface<ParCase> {};

TEST_P(AtParameters, FillOnlyTheGroupsOfTheMode)
{
    const ParCase& c = GetParam();
    module.fallback = c.answer;
    Parameters p;
    // p starts at the markers, so any field the case does not expect to change must still hold
    // them.
    EXPECT_EQ(CheckPar(Command(), p), c.result);
    EXPECT_EQ(p, c.expected);
    ASSERT_EQ(module.requests.size(), 1u);
    EXPECT_EQ(module.requests[0], "AT+CHECKPAR");
}

// Fields are split at commas or spaces, and ", " yields an empty text between them. Mode 2 needs
// seven fields, mode 1 five and mode 3 eleven; any other count, or any other mode, writes the mode
// alone. A leading "+" is accepted on numbers, and an empty answer gives -1 with even the mode
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Answers, AtParameters,
    testing::Values(
        ParCase{"access_point_seven_fields", "2,KZ-WiFi,12345678,4,6,10.10.100.254,8899", 0,
                Ap(2, L"KZ-WiFi", L"12345678", 4, 6, L"10.10.100.254", 8899)},
        ParCase{"access_point_comma_space_empty_field", "2,KZ, 4,6,ip,-1", 0,
                Ap(2, L"KZ", L"", 4, 6, L"ip", -1)},
        ParCase{"access_point_six_fields_mode_only", "2,KZ,pw,4,6,ip", 0, ModeOnly(2)},
        ParCase{"station_five_fields", "1 office secret dhcp 8899", 0,
                WithStation(ModeOnly(1), L"office", L"secret", L"dhcp", 8899)},
        ParCase{"both_eleven_fields", "3,ap,apw,4,6,1.2.3.4,80,sta,spw,dhcp,+81", 0,
                WithStation(Ap(3, L"ap", L"apw", 4, 6, L"1.2.3.4", 80), L"sta", L"spw", L"dhcp",
                            81)},
        ParCase{"both_eight_fields_mode_only", "3,ap,apw,4,6,1.2.3.4,80,sta", 0, ModeOnly(3)},
        ParCase{"other_mode_nothing_more", "9,a,b,1,2,c,3", 0, ModeOnly(9)},
        ParCase{"utf8_text", "1,caf\xC3\xA9,pw,addr,1", 0,
                WithStation(ModeOnly(1), L"caf\u00e9", L"pw", L"addr", 1)},
        ParCase{"empty_answer_untouched", "", -1, Parameters{}}),
    CaseName);

TEST_F(AtTest, ParameterNumberThatIsNoNumberThrowsAfterTheFieldsBeforeIt)
{
    // The fourth field, the first AP number, is not a number, so the three fields before it are
    // written and then the parse throws.
    module.fallback = "2,KZ,pw,x4,6,ip,1";
    Parameters p;
    EXPECT_THROW(CheckPar(Command(), p), std::bad_cast);
    EXPECT_EQ(p.mode, 2);
    EXPECT_EQ(p.apText1, L"KZ");
    EXPECT_EQ(p.apText2, L"pw");
    EXPECT_EQ(p.apNumber1, -7) << "the failing field and those after it are untouched";
    EXPECT_EQ(p.apText3, L"-");

    // One past the largest signed 32-bit value also throws, rather than wrapping or clamping.
    module.fallback = "2147483648";  // past the signed 32-bit range
    EXPECT_THROW(CheckPar(Command(), p), std::bad_cast);
}

// ---- The version query ----

TEST_F(AtTest, VersionTakesFieldsZeroTwoAndThreeThenOne)
{
    // Three answers for three queries: four fields, three fields, then none.
    module.script = {"V1.2,M10,2020-01-02,10:11:12", "V1.3 M11 2021", ""};
    std::wstring a = L"a", b = L"b", c = L"c";
    // a takes field 0, b takes fields 2 and 3 joined by a space, and c takes field 1.
    EXPECT_EQ(Command().AtCheckVer(&a, &b, &c), KzResult::Ok);
    EXPECT_EQ(a, L"V1.2");
    EXPECT_EQ(b, L"2020-01-02 10:11:12");
    EXPECT_EQ(c, L"M10");
    // Three fields: nothing taken, still 0; no answer: -1.
    EXPECT_EQ(Command().AtCheckVer(&a, &b, &c), KzResult::Ok);
    EXPECT_EQ(Command().AtCheckVer(&a, &b, &c), KzResult::LocalFailure);
    EXPECT_EQ(a, L"V1.2");
    EXPECT_EQ(b, L"2020-01-02 10:11:12");
    EXPECT_EQ(c, L"M10");
    EXPECT_EQ(module.requests, std::vector<std::string>(3, "AT+CHECKVER"));
}

// ---- The firmware packets ----

Bytes Image(size_t size)
{
    // (i*13+7)&0xFF: 13 is odd, so the bytes run through all 256 values before repeating. For
    // example, i=0 gives 7 and i=1 gives 20, so a misplaced or duplicated chunk shows up in the
    // rebuilt image.
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 13 + 7) & 0xFF);
    return bytes;
}

class AtUpgradePackets : public AtTest,
                         public testing::WithParamInterface<KzDeviceFileVectors::UpgradeRow> {};

// Each packet is an 11-byte head followed by its chunk. The heads, joined in hex, must match the
// vector row, and the chunk bodies, joined, must equal the image.
TEST_P(AtUpgradePackets, CarryFlagLengthOffsetAndTheChunk)
{
    const auto& row = GetParam();
    module.fallback = "OK";
    const Bytes image = Image(static_cast<size_t>(row.size));
    EXPECT_EQ(Command().AtUpgradeData(reinterpret_cast<const char*>(image.data()), row.size,
                                      row.chunk),
              KzResult::Ok);
    // The row fixes how many packets the size and chunk make; each packet is its own exchange.
    ASSERT_EQ(module.requests.size(), static_cast<size_t>(row.packets));
    std::string heads;
    Bytes rebuilt;
    for (const std::string& packet : module.requests) {
        // A packet shorter than its head would break the slicing below, so this check stops the
        // test first.
        ASSERT_GE(packet.size(), 11u);
        heads += ToHex(reinterpret_cast<const uint8_t*>(packet.data()), 11);
        rebuilt.insert(rebuilt.end(), packet.begin() + 11, packet.end());
    }
    EXPECT_EQ(heads, row.heads);
    EXPECT_EQ(ToHex(rebuilt), ToHex(image));
}

INSTANTIATE_TEST_SUITE_P(Images, AtUpgradePackets,
                         testing::ValuesIn(KzDeviceFileVectors::Upgrade), CaseName);

TEST_F(AtTest, UpgradePacketWithoutOkEndsTheTransfer)
{
    // 2500 bytes in chunks of 1024 make three packets. The first gets "OK" and the second gets
    // silence, which ends the transfer, so the third never goes.
    module.script = {"OK"};  // then silence
    const Bytes image = Image(2500);
    EXPECT_EQ(Command().AtUpgradeData(reinterpret_cast<const char*>(image.data()), 2500, 1024),
              KzResult::LocalFailure);
    EXPECT_EQ(module.requests.size(), 2u) << "the packet after the unanswered one is not sent";
}

TEST_F(AtTest, UpgradeArgumentsOutOfRangeSendNothing)
{
    module.fallback = "OK";
    const Bytes image = Image(16);
    const char* data = reinterpret_cast<const char*>(image.data());
    // A chunk of 0 and a chunk of 65526 are both refused.
    EXPECT_EQ(Command().AtUpgradeData(data, 16, 0), KzResult::LocalFailure);
    EXPECT_EQ(Command().AtUpgradeData(data, 16, 65526), KzResult::LocalFailure);
    EXPECT_EQ(Command().AtUpgradeData(data, -1, 8), KzResult::LocalFailure);
    EXPECT_EQ(Command().AtUpgradeData(nullptr, 16, 8), KzResult::LocalFailure);
    // A size of 0 returns success without sending any packet, so requests is still empty below.
    EXPECT_EQ(Command().AtUpgradeData(data, 0, 8), KzResult::Ok) << "an empty image is sent";
    EXPECT_TRUE(module.requests.empty());
    // 65525 is the largest chunk accepted: with its 11-byte head a full packet would be 65536
    // bytes. Here the 16 bytes go as one packet.
    EXPECT_EQ(Command().AtUpgradeData(data, 16, 65525), KzResult::Ok);
    EXPECT_EQ(module.requests.size(), 1u);
}

// ---- The facade's sequences ----

struct SequenceCase {
    const char* name;
    // Answers in order; once they run out the module falls silent, since no fallback is set.
    std::deque<std::string> answers;
    std::function<int(Kz6Func&)> call;
    int result;
    std::vector<std::string> sent;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class AtSequences : public testing::TestWithParam<SequenceCase> {};

TEST_P(AtSequences, SendTheirStepsAndStopAtTheFirstFailure)
{
    const SequenceCase& c = GetParam();
    ScriptedModule module;
    module.script = c.answers;
    Kz6Func func(&module);
    // Set on the facade and handed to its command, as AtPauses shows; without this each step would
    // wait 500 ms.
    func.atPauseMs = 0;
    EXPECT_EQ(c.call(func), c.result);
    EXPECT_EQ(module.requests, c.sent);
    // Firmware packets are also sent with the AT wait of 3, not a longer one.
    EXPECT_EQ(module.timeouts, std::vector<int>(c.sent.size(), 3))
        << "every step, firmware packets too, waits the three seconds of an AT exchange";
}

const auto StationSetup = [](Kz6Func& f) {
    // DHCP flag 0 makes the text "AT+DHCP=dhcp" whatever the three addresses are.
    return f.WifiStationSetup(L"office", L"secret", 0, L"", L"", L"");
};
// The empty password is replaced by the default 12345678 in the AP text.
const auto ApSetup = [](Kz6Func& f) { return f.WifiApSetup(L"Hall", L"", 4, 6, L"10.0.0.1"); };
// Well-formed query answers: mode 1 with its five fields and mode 2 with its seven, so the facade
// can read the current mode.
const std::string Mode1 = "1,office,secret,dhcp,8899";
const std::string Mode2 = "2,Hall,pw,4,6,10.0.0.1,8899";

// Each setup sends its settings, queries the parameters, then sets the mode. Station setup moves
// mode 2 to 3 and keeps 1; AP setup moves 1 to 3 and keeps 2. The reset's result becomes the
// call's result. An upgrade announces the size, sends the packets, then enables, and arguments the
// transfer cannot carry send nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Facade, AtSequences,
    testing::Values(
        SequenceCase{"station_setup_on_access_point_module_goes_to_both",
                     {"OK", "OK", Mode2, "OK", "OK"}, StationSetup, 0,
                     {"AT+STA=office,secret", "AT+DHCP=dhcp", "AT+CHECKPAR", "AT+WMODE=3",
                      "AT+RST"}},
        SequenceCase{"station_setup_on_station_module_stays",
                     {"OK", "OK", Mode1, "OK", "OK"}, StationSetup, 0,
                     {"AT+STA=office,secret", "AT+DHCP=dhcp", "AT+CHECKPAR", "AT+WMODE=1",
                      "AT+RST"}},
        SequenceCase{"station_setup_stops_at_refused_dhcp",
                     {"OK", "ERROR"}, StationSetup, -1,
                     {"AT+STA=office,secret", "AT+DHCP=dhcp"}},
        SequenceCase{"station_setup_stops_without_parameters",
                     {"OK", "OK", ""}, StationSetup, -1,
                     {"AT+STA=office,secret", "AT+DHCP=dhcp", "AT+CHECKPAR"}},
        SequenceCase{"station_setup_reset_result_is_the_result",
                     {"OK", "OK", Mode1, "OK", "OK\r\n"}, StationSetup, -1,
                     {"AT+STA=office,secret", "AT+DHCP=dhcp", "AT+CHECKPAR", "AT+WMODE=1",
                      "AT+RST"}},
        SequenceCase{"ap_setup_on_station_module_goes_to_both",
                     {"OK", "OK", Mode1, "OK", "OK"}, ApSetup, 0,
                     {"AT+AP=Hall,4,12345678,6", "AT+AP_IP=10.0.0.1", "AT+CHECKPAR",
                      "AT+WMODE=3", "AT+RST"}},
        SequenceCase{"ap_setup_on_access_point_module_stays",
                     {"OK", "OK", Mode2, "OK", "OK"}, ApSetup, 0,
                     {"AT+AP=Hall,4,12345678,6", "AT+AP_IP=10.0.0.1", "AT+CHECKPAR",
                      "AT+WMODE=2", "AT+RST"}},
        SequenceCase{"ap_setup_stops_at_refused_mode",
                     {"OK", "OK", Mode2, "ERROR"}, ApSetup, -1,
                     {"AT+AP=Hall,4,12345678,6", "AT+AP_IP=10.0.0.1", "AT+CHECKPAR",
                      "AT+WMODE=2"}},
        SequenceCase{"upgrade_announce_data_enable",
                     {"OK", "OK", "OK"},
                     [](Kz6Func& f) { return f.WifiUpgrade("ABCDE", 5, 5); }, 0,
                     {"AT+UPGRADE=5", std::string("\x01\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                                  "ABCDE",
                                                  16),
                      "AT+ENUPGRADE"}},
        SequenceCase{"upgrade_failed_chunk_sends_no_enable",
                     {"OK", "ERROR"},
                     [](Kz6Func& f) { return f.WifiUpgrade("ABCDE", 5, 5); }, -1,
                     {"AT+UPGRADE=5", std::string("\x01\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                                  "ABCDE",
                                                  16)}},
        SequenceCase{"upgrade_refused_announcement_sends_nothing_more",
                     {"ERROR"},
                     [](Kz6Func& f) { return f.WifiUpgrade("ABCDE", 5, 5); }, -1,
                     {"AT+UPGRADE=5"}},
        // Arguments the transfer cannot carry: refused before the announcement.
        SequenceCase{"upgrade_without_data_sends_nothing",
                     {"OK", "OK", "OK"},
                     [](Kz6Func& f) { return f.WifiUpgrade(nullptr, 5, 5); }, -1, {}},
        SequenceCase{"upgrade_of_negative_size_sends_nothing",
                     {"OK", "OK", "OK"},
                     [](Kz6Func& f) { return f.WifiUpgrade("ABCDE", -1, 5); }, -1, {}},
        SequenceCase{"upgrade_in_chunks_of_0_sends_nothing",
                     {"OK", "OK", "OK"},
                     [](Kz6Func& f) { return f.WifiUpgrade("ABCDE", 5, 0); }, -1, {}},
        SequenceCase{"upgrade_in_chunks_of_65526_sends_nothing",
                     {"OK", "OK", "OK"},
                     [](Kz6Func& f) { return f.WifiUpgrade("ABCDE", 5, 65526); }, -1, {}},
        SequenceCase{"upgrade_in_chunks_of_65525_is_sent",
                     {"OK", "OK", "OK"},
                     [](Kz6Func& f) { return f.WifiUpgrade("ABCDE", 5, 65525); }, 0,
                     {"AT+UPGRADE=5", std::string("\x01\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                                  "ABCDE",
                                                  16),
                      "AT+ENUPGRADE"}},
        SequenceCase{"socket_alone",
                     {"OK"}, [](Kz6Func& f) { return f.WifiSetSocket(5005); }, 0,
                     {"AT+SOCKET=TCPS,0.0.0.0,0,5005"}}),
    CaseName);

TEST(AtFacade, DefaultPasswordCanBeSetOnTheFacade)
{
    ScriptedModule module;
    // "ERROR" refuses the second step, so only the AP text's password is looked at.
    module.script = {"OK", "ERROR"};
    Kz6Func func(&module);
    func.atPauseMs = 0;
    // Set on the facade, this password replaces the default in the AP text.
    func.defaultApPassword = L"87654321";
    EXPECT_EQ(func.WifiApSetup(L"Hall", L"", 4, 6, L"10.0.0.1"), KzResult::LocalFailure);
    ASSERT_FALSE(module.requests.empty());
    EXPECT_EQ(module.requests[0], "AT+AP=Hall,4,87654321,6");
}

// ---- Module information and firmware over TCP against the station ----

struct Options {
    // How many milliseconds one transport second lasts; ModuleFirmware uses 500 to shorten the
    // waits.
    int secondMs = 1000;
    uint32_t commandTimeout = Kz6Func::DefaultCommandTimeout;
    // Copies only the command timeout onto the facade before a run.
    void Apply(Kz6Func& func) const { func.commandTimeout = commandTimeout; }
};

class ModuleFirmware : public KzFacadeStationTest<Options> {
protected:
    // Keeps, in logged order, the station's requests under protocol 6 with the given group, moving
    // each match out of the list that Requests() returns.
    std::vector<KzStationRequest> Commands(uint8_t group)
    {
        std::vector<KzStationRequest> out;
        for (KzStationRequest& request : Station().Requests())
            if (request.protocol == 6 && request.group == group)
                out.push_back(std::move(request));
        return out;
    }
};

TEST_F(ModuleFirmware, InformationGivesTheThreeTexts)
{
    // The code is padded with two zero bytes, and the expected L"WF" shows the padding is dropped.
    config.state.wifiModule.firmwareCode = std::string("WF\0\0", 4);
    config.state.wifiModule.firmwareVersion = "W1.00.02";
    config.state.wifiModule.modifyTime = "2024-02-01 08:00:00";
    std::wstring code, version, time;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ReadWifiModuleInfo(code, version, time); }),
              KzResult::Ok);
    EXPECT_EQ(code, L"WF");
    EXPECT_EQ(version, L"W1.00.02");
    EXPECT_EQ(time, L"2024-02-01 08:00:00");
    const auto log = Commands(0xF4);
    ASSERT_EQ(log.size(), 1u);
    // The information read is a single request with code 0 and no data.
    EXPECT_EQ(log[0].code, 0);
    EXPECT_TRUE(log[0].data.empty());
}

TEST_F(ModuleFirmware, InformationOfThirtyBytesIsTooShortAndChangesNothing)
{
    // A 30-byte reply is one short of the 31 bytes that succeed below.
    config.state.wifiModule.infoReplyBytes = 30;
    std::wstring code = L"c", version = L"v", time = L"t";
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ReadWifiModuleInfo(code, version, time); }),
              KzResult::RecordTooShort);
    EXPECT_EQ(code + version + time, L"cvt");
    // A refused read leaves them too; then a fresh read succeeds.
    Station().AddFault(KzStationFault::Refuse(31).On(0xF4, 0).Times(1));
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ReadWifiModuleInfo(code, version, time); }), 31);
    Station().ModifyState([](KzStationState& s) { s.wifiModule.infoReplyBytes = 31; });
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.ReadWifiModuleInfo(code, version, time); }),
              KzResult::Ok);
    // With 31 bytes the read succeeds and the code comes from the station's own state, since this
    // test sets none.
    EXPECT_EQ(code, L"WF01");
}

Bytes Firmware(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        auto b = static_cast<uint8_t>((i * 5 + 1) & 0xFF);
        // Keeps 0x5A and 0xA5 out of the image by replacing them with 0x33. For example, i=69
        // gives 346&0xFF = 0x5A.
        bytes[i] = b == 0x5A || b == 0xA5 ? 0x33 : b;
    }
    return bytes;
}

struct WriteCase {
    const char* name;
    std::wstring fileName;
    // When set, the station refuses the activation with this code.
    std::optional<uint16_t> refuseActivation;
    int expected;
    // Whether an activation under group 0xF4 is expected at all.
    bool activationSent;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ModuleFirmwareWrites : public ModuleFirmware,
                             public testing::WithParamInterface<WriteCase> {};

TEST_P(ModuleFirmwareWrites, GoUnderGroup245ThenActivateW001)
{
    const WriteCase& c = GetParam();
    config.state.wifiModule.refuseActivation = c.refuseActivation;
    // 2000 bytes in chunks of 768 make 768, 768 and 464, so three chunk records follow the begin
    // record.
    const Bytes image = Firmware(2000);
    std::atomic<float> percent{0};
    const int result = Run([&](Kz6Func& f) {
        f.percent = &percent;
        return f.WriteWifi6File(c.fileName, 9, image.data(), static_cast<uint32_t>(image.size()),
                                768);
    });
    // On failure the message shows the result's text as well as its number.
    EXPECT_EQ(result, c.expected) << KzResult::ResultText(result);
    const std::string name(c.fileName.begin(), c.fileName.end());
    const KzStationState state = Station().State();
    ASSERT_EQ(state.files.count(name), 1u);
    EXPECT_EQ(ToHex(state.files.at(name)), ToHex(image));
    // The last write the station recorded carries the file name and the 9 passed to the call.
    EXPECT_EQ(state.fileStore.written.back(), (std::pair<std::string, uint8_t>(name, 9)));
    // Progress ends at 100 even when the activation is refused, because the file itself was
    // written.
    EXPECT_FLOAT_EQ(percent.load(), 100.0f);

    const auto files = Commands(0xF5);
    ASSERT_EQ(files.size(), 4u) << "the begin record and three chunks";
    EXPECT_EQ(files[0].code, 11);
    EXPECT_EQ(files[1].code, 12);
    // Firmware for the module never uses the controller's file group 0xA1.
    EXPECT_TRUE(Commands(0xA1).empty()) << "nothing under the controller's file group";
    const auto activations = Commands(0xF4);
    EXPECT_EQ(activations.size(), c.activationSent ? 1u : 0u);
    if (c.activationSent) {
        // The activation's data is the file name's four bytes.
        EXPECT_EQ(ToHex(activations[0].data), ToHex(Bytes{'W', '0', '0', '1'}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ModuleFirmwareWrites,
    testing::Values(WriteCase{"w001_activated_gives_0", L"W001", std::nullopt, 0, true},
                    WriteCase{"w001_activation_refused_gives_8041", L"W001", uint16_t{40}, 8041,
                              true},
                    WriteCase{"other_name_no_activation", L"W002", std::nullopt, 0, false}),
    CaseName);

TEST_F(ModuleFirmware, W001BeginWaitsFiveSecondsOtherNamesTheCommandsTimeout)
{
    // One transport second is 500 ms and the command's time-out two seconds: a begin record
    // answered after 1750 ms is in time only under W001's five seconds (2500 ms), by a margin
    // of 750 ms either way that a busy machine does not use up. The chunk and the activation
    // have the command's 1000 ms, the controller query 1500 ms. The results tell apart a W001
    // begin time-out below 3.5 seconds (a third as long, or the command's own); a longer one
    // gives the same results, and RequestTimeouts (test_file_transfer) pins the five seconds.
    Options options;
    options.secondMs = 500;
    options.commandTimeout = 2;
    const Bytes image = Firmware(100);
    const auto write = [&](const std::wstring& name) {
        return Run(
            [&](Kz6Func& f) {
                return f.WriteWifi6File(name, 1, image.data(),
                                        static_cast<uint32_t>(image.size()), 768);
            },
            options);
    };
    Station().AddFault(KzStationFault::Delay(1750ms).On(0xF5, 11).Times(1));
    EXPECT_EQ(write(L"W001"), KzResult::Ok);
    // Added again because Times(1) was spent on the first write. W002's begin waits only the
    // command's 1000 ms, so the 1750 ms reply comes too late.
    Station().AddFault(KzStationFault::Delay(1750ms).On(0xF5, 11).Times(1));
    EXPECT_EQ(write(L"W002"), KzResult::TcpReceiveTimeout);
}

TEST_F(ModuleFirmware, RefusedChunkStopsTheWriteWithoutActivation)
{
    // Times(1) hits the first chunk only, so the station's refusal code 2 becomes the write's
    // result.
    Station().AddFault(KzStationFault::Refuse(2).On(0xF5, 12).Times(1));
    const Bytes image = Firmware(2000);
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  return f.WriteWifi6File(L"W001", 1, image.data(), 2000, 768);
              }),
              2);
    // The begin record and the refused chunk; no later chunk is sent.
    EXPECT_EQ(Commands(0xF5).size(), 2u);
    EXPECT_TRUE(Commands(0xF4).empty());
}

TEST_F(ModuleFirmware, UnusableArgumentsSendNothing)
{
    const Bytes image = Firmware(3);
    // Three bytes in chunks of 8 are refused locally before any request.
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.WriteWifi6File(L"W001", 1, image.data(), 3, 8); }),
              KzResult::LocalFailure);
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.WriteWifi6File(L"W001", 1, nullptr, 8, 8); }),
              KzResult::LocalFailure);
    // Counts all requests from both calls: neither reached the station.
    EXPECT_EQ(Station().RequestCount(), 0u);
}

}  // namespace
