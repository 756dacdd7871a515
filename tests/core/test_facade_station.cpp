// The facade over the TCP transport against the simulated station on 127.0.0.1, the way the
// sensor model runs an operation: connect, one Kz6Func method (a protocol-3 controller query,
// then one protocol-6 command on the same connection), close. The station's request log shows
// what went out; its fault switches show what each misbehaviour gives, and after every fault a
// fresh operation succeeds.

#include "Kz6Func.h"
#include "KzFacadeStationTest.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzStationCommands.h"
#include "KzTcpPeer.h"
#include "KzTempFile.h"
#include "KzTestClock.h"
#include "KzTimeoutLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using kztest::MsSince;

namespace {

constexpr uint8_t GroupSensor = 0xA7;
constexpr uint8_t CodeRead = 2;

// What an operation is given besides the station.
struct Options {
    std::wstring password;
    bool useDigest = false;
    uint32_t commandTimeout = Kz6Func::DefaultCommandTimeout;
    int queryTimeout = Kz6Func::DefaultQueryTimeout;
    int secondMs = 1000;  // the TCP transport's second (tests shorten it)

    void Apply(Kz6Func& func) const
    {
        func.password = password;
        func.useDigest = useDigest;
        func.commandTimeout = commandTimeout;
        func.queryTimeout = queryTimeout;
    }
};

class FacadeStation : public KzFacadeStationTest<Options> {
protected:
    void SetUp() override
    {
        KzStationState& state = config.state;
        state.barcode = "KZSIM00000000042";
        state.controllerByte = 0x11;
        state.controllerWord = 0x2233;
        state.controllerFlag = 1;
        state.live = KzStationState::DefaultLive({1, 2, 5});
    }

    int ReadLive(Bytes* data = nullptr, const Options& options = Options(),
                 uint32_t capacity = 65536, uint16_t* lengthOut = nullptr)
    {
        Bytes buffer(capacity);
        uint16_t length = 0;
        const int result = Run(
            [&](Kz6Func& func) { return func.ReadSensorData(buffer.data(), capacity, &length); },
            options);
        if (data != nullptr)
            data->assign(buffer.begin(), buffer.begin() + length);
        if (lengthOut != nullptr)
            *lengthOut = length;
        return result;
    }

    // The requests logged since the last call (a wait that ends as soon as they are there).
    std::vector<KzStationRequest> TakeLog(size_t expected)
    {
        Station().WaitForRequests(expected, 5s);
        auto log = Station().Requests();
        Station().ClearRequests();
        return log;
    }
};

}  // namespace

TEST_F(FacadeStation, ReadsLiveDataAfterOneQuery)
{
    Bytes data;
    ASSERT_EQ(ReadLive(&data), KzResult::Ok);
    EXPECT_EQ(data, KzStationCommands::LiveData(Station().State()));

    const auto log = TakeLog(2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].protocol, 3);
    EXPECT_EQ(log[0].group, 0xA2);
    EXPECT_EQ(log[0].code, 0);
    const KzStationRequest& command = log[1];
    EXPECT_EQ(command.problem, "");
    EXPECT_EQ(command.protocol, 6);
    EXPECT_EQ(command.group, GroupSensor);
    EXPECT_EQ(command.code, CodeRead);
    EXPECT_TRUE(command.data.empty());
    EXPECT_EQ(command.dstAddr, 0xFFFE);
    EXPECT_EQ(command.encryptMode, 150);
    EXPECT_FALSE(command.hasBarcode);
    EXPECT_EQ(command.flagByte, 0);
    // The controller fields of the query's answer go into the command's header.
    EXPECT_EQ(command.controllerByte, 0x11);
    EXPECT_EQ(command.controllerWord, 0x2233);
    EXPECT_EQ(command.controllerFlag, 1);
    EXPECT_EQ(command.sequence % 2, 0);
    EXPECT_NE(command.sequence, 0);
    EXPECT_EQ(log[0].peerPort, command.peerPort) << "both on one connection";
}

TEST_F(FacadeStation, SetCommandsChangeTheStation)
{
    ASSERT_EQ(Run([](Kz6Func& f) { return f.SetSensorPara(7, 9600); }), KzResult::Ok);
    ASSERT_EQ(Run([](Kz6Func& f) { return f.SetSensorTiming(true, 0x12345); }), KzResult::Ok);
    ASSERT_EQ(Run([](Kz6Func& f) { return f.SetSensorProtocol(3); }), KzResult::Ok);
    const KzStationState state = Station().State();
    EXPECT_EQ(state.modbusAddress, 7);
    EXPECT_EQ(state.baudRate, 9600u);
    EXPECT_TRUE(state.timingEnabled);
    EXPECT_EQ(state.timingValue, 0x2345) << "only the low 16 bits are sent";
    EXPECT_EQ(state.sensorProtocol, 3);
    const auto log = TakeLog(6);
    ASSERT_EQ(log.size(), 6u);
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i].protocol, i % 2 == 0 ? 3 : 6) << "request " << i;
    EXPECT_EQ(log[1].data, (Bytes{0x07, 0x80, 0x25, 0x00, 0x00}));
}

// ---- Communication password ----

struct PasswordCase {
    const char* name;
    const char* stationPassword;
    bool requireDigest;
    const wchar_t* password;
    bool useDigest;
    int expected;
    uint8_t mode;  // mode the command went out with
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class FacadePassword : public FacadeStation, public testing::WithParamInterface<PasswordCase> {};

TEST_P(FacadePassword, KeyedRoundTrip)
{
    const PasswordCase& c = GetParam();
    config.state.password = c.stationPassword;
    config.state.requireDigest = c.requireDigest;
    Options options;
    options.password = c.password;
    options.useDigest = c.useDigest;
    Bytes data;
    EXPECT_EQ(ReadLive(&data, options), c.expected);
    if (c.expected == KzResult::Ok) {
        EXPECT_EQ(data, KzStationCommands::LiveData(Station().State()));
    } else {
        EXPECT_TRUE(data.empty());
    }
    const auto log = TakeLog(2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].encryptMode, c.mode);
    EXPECT_EQ(log[1].keyAccepted, c.expected == KzResult::Ok);
}

const PasswordCase PasswordCases[] = {
    {"short_key", "123456", false, L"123456", false, 0, 2},
    {"digest", "123456", false, L"123456", true, 0, 3},
    {"digest_required", "123456", true, L"123456", true, 0, 3},
    {"short_key_where_digest_required", "123456", true, L"123456", false, 23, 2},
    {"utf8_password_digest", "\xE5\xAF\x86\xE7\xA0\x81pw", false, L"\u5BC6\u7801pw", true, 0, 3},
    {"utf8_password_short_key", "\xE5\xAF\x86\xE7\xA0\x81pw", false, L"\u5BC6\u7801pw", false, 0, 2},
    {"password_of_32_bytes", "0123456789abcdefghijklmnopqrstuv", false,
     L"0123456789abcdefghijklmnopqrstuv", true, 0, 3},
    {"not_keyed", "123456", false, L"", false, 20, 150},
    {"keyed_without_station_password", "", false, L"123456", false, 22, 2},
    {"wrong_password", "123456", false, L"654321", false, 23, 2},
    {"wrong_password_digest", "123456", false, L"123457", true, 23, 3},
};

INSTANTIATE_TEST_SUITE_P(Modes, FacadePassword, testing::ValuesIn(PasswordCases),
                         [](const testing::TestParamInfo<PasswordCase>& row) {
                             return std::string(row.param.name);
                         });

// ---- The query decides whether the command goes out ----

TEST_F(FacadeStation, AFailedQueryStopsTheCommand)
{
    // Where the station answers, the query gets one real second for it. Where the station
    // stays silent or never ends its frame, the query waits out the protocol's three seconds,
    // of SilentSecondMs each: at least 1200 ms from before the call, and less than one slack
    // more. A query time-out three times as long (3600 ms) or a third as long (400 ms) falls
    // outside.
    constexpr int SilentSecondMs = 400;
    struct Case {
        const char* name;
        KzStationFault fault;
        int expected;
        bool silent;
    };
    const std::vector<Case> cases = {
        {"connection closed", KzStationFault::Close().OnProtocol3(), KzResult::TcpReceive, false},
        {"no answer", KzStationFault::Silence().OnProtocol3(), KzResult::TcpReceiveTimeout, true},
        {"frame without 0x5A", KzStationFault::TruncateFrame(1).OnProtocol3(),
         KzResult::TcpReceiveTimeout, true},
        {"empty body", KzStationFault::TruncateBody(200).OnProtocol3(), KzResult::LocalFailure,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        if (c.silent)
            options.secondMs = SilentSecondMs;
        else
            options.queryTimeout = 1;
        Station().AddFault(KzStationFault(c.fault).Times(1));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Run([](Kz6Func& f) { return f.SetSensorPara(9, 19200); }, options), c.expected);
        const long long elapsed = MsSince(start);
        if (c.silent) {
            EXPECT_GE(elapsed, 3 * SilentSecondMs);
            EXPECT_LT(elapsed, 3 * SilentSecondMs + kztest::TimeoutSlackMs);
        }
        const auto log = TakeLog(1);
        ASSERT_EQ(log.size(), 1u) << "only the query went out";
        EXPECT_EQ(log[0].protocol, 3);
        EXPECT_EQ(Station().State().modbusAddress, 1) << "the command was not carried out";
        EXPECT_EQ(ReadLive(), KzResult::Ok) << "a fresh operation succeeds";
        TakeLog(2);
    }
}

TEST_F(FacadeStation, AControllerOfAnUnknownKindGetsNoCommand)
{
    config.state.protocolKind = 6;
    EXPECT_EQ(ReadLive(), KzResult::LocalFailure);
    EXPECT_EQ(TakeLog(1).size(), 1u);
}

TEST_F(FacadeStation, AKindFiveControllerGetsFlagZero)
{
    config.state.protocolKind = 5;
    config.state.controllerByte = 0x31;
    config.state.controllerWord = 0x0405;
    ASSERT_EQ(ReadLive(), KzResult::Ok);
    const auto log = TakeLog(2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].controllerByte, 0x31);
    EXPECT_EQ(log[1].controllerWord, 0x0405);
    EXPECT_EQ(log[1].controllerFlag, 0);
}

// ---- The command's reply: each fault gives its code, then a fresh operation succeeds ----

struct FaultCase {
    const char* name;
    KzStationFault fault;
    int expected;
    uint32_t capacity;
    bool timesOut;  // the operation lasts its command time-out
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FacadeFault : public FacadeStation, public testing::WithParamInterface<FaultCase> {};

// The command waits one transport second (its time-out 1), a real one. Where the reply must
// arrive, the reply ends the wait. Where the case times out, the operation lasts at least that
// second from before the call and ends less than one slack after it. The query gets five such
// seconds and the protocol's time-out of the command is five, so a wait that took either in
// place of the command's own (5000 ms) falls far outside, as does a command time-out three
// times as long (3000 ms) or a third as long (333 ms).
constexpr int TimeoutMs = 1000;

TEST_P(FacadeFault, CodeThenAFreshOperationSucceeds)
{
    const FaultCase& c = GetParam();
    Station().AddFault(KzStationFault(c.fault).On(GroupSensor, CodeRead).Times(1));
    Options options;
    options.commandTimeout = 1;
    options.queryTimeout = 5;
    uint16_t length = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadLive(nullptr, options, c.capacity, &length), c.expected)
        << KzResult::ResultText(c.expected);
    const long long elapsed = MsSince(start);
    if (c.timesOut) {
        EXPECT_GE(elapsed, TimeoutMs);
        EXPECT_LT(elapsed, TimeoutMs + kztest::TimeoutSlackMs);
    }
    if (c.expected != KzResult::Ok) {
        EXPECT_EQ(length, 0) << "no reply length on failure";
    }
    const auto log = TakeLog(2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[1].faulted);

    Bytes data;
    EXPECT_EQ(ReadLive(&data), KzResult::Ok);
    EXPECT_EQ(data, KzStationCommands::LiveData(Station().State()));
}

const FaultCase FaultCases[] = {
    {"wrong_xor", KzStationFault::WrongXor(), KzResult::BadHeaderXor, 65536, false},
    {"wrong_crc", KzStationFault::WrongCrc(), KzResult::BadCrc, 65536, false},
    {"wrong_group", KzStationFault::WrongGroup(), KzResult::UnexpectedReply, 65536, false},
    {"body_cut_by_one", KzStationFault::TruncateBody(1), KzResult::BadFrame, 65536, false},
    {"body_shorter_than_header", KzStationFault::TruncateBody(60), KzResult::BadFrame, 65536,
     false},
    {"refusal_22", KzStationFault::Refuse(22), 22, 65536, false},
    {"refusal_20", KzStationFault::Refuse(20), 20, 65536, false},
    {"refusal_23", KzStationFault::Refuse(23), 23, 65536, false},
    {"acknowledge_only", KzStationFault::AcknowledgeOnly(), KzResult::Ok, 65536, false},
    {"split_segments", KzStationFault::Split(), KzResult::Ok, 65536, false},
    {"reply_larger_than_buffer", KzStationFault::Oversize(2000), KzResult::ReplyTooLarge, 1024,
     false},
    {"reply_larger_than_a_frame", KzStationFault::Oversize(40000), KzResult::TcpReceive, 65536,
     false},
    {"connection_closed", KzStationFault::Close(), KzResult::TcpReceive, 65536, false},
    {"no_answer", KzStationFault::Silence(), KzResult::TcpReceiveTimeout, 65536, true},
    {"frame_without_5a", KzStationFault::TruncateFrame(1), KzResult::TcpReceiveTimeout, 65536,
     true},
    // Late by a whole second after the time-out, far more than a busy machine delays the
    // station's answer; in time by 600 ms.
    {"late_answer", KzStationFault::Delay(2000ms), KzResult::TcpReceiveTimeout, 65536, true},
    {"answer_within_time", KzStationFault::Delay(400ms), KzResult::Ok, 65536, false},
};

INSTANTIATE_TEST_SUITE_P(Faults, FacadeFault, testing::ValuesIn(FaultCases),
                         [](const testing::TestParamInfo<FaultCase>& row) {
                             return std::string(row.param.name);
                         });

// A set command whose reply is discarded still reports the device's refusal.
TEST_F(FacadeStation, ASetCommandReportsTheRefusal)
{
    Station().AddFault(KzStationFault::Refuse(22).On(GroupSensor, 1).Times(1));
    EXPECT_EQ(Run([](Kz6Func& f) { return f.SetSensorPara(5, 4800); }), 22);
    EXPECT_EQ(Station().State().modbusAddress, 1) << "a refused command is not carried out";
    EXPECT_EQ(Run([](Kz6Func& f) { return f.SetSensorPara(5, 4800); }), KzResult::Ok);
    EXPECT_EQ(Station().State().modbusAddress, 5);
}

// ---- Every method hands the facade's time-outs to its requests ----

struct MethodCase {
    const char* name;
    std::function<int(Kz6Func&)> method;
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class FacadeTimeouts : public FacadeStation, public testing::WithParamInterface<MethodCase> {};

// With the facade's query time-out 1 and command time-out 2, every controller query of a method
// goes out under 1 and every protocol-6 request under 2: each method builds its command with the
// facade's time-out, not the protocol's five seconds or a number of its own. Whether the station
// accepts the request does not matter here. The requests that have time-outs of their own, and
// the methods built with the file-transfer timeout, are in test_file_transfer's RequestTimeouts.
TEST_P(FacadeTimeouts, QueryAndCommandsGetTheFacadesTimeouts)
{
    KzTcpPeer connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", Station().TcpPort(), 3), KzResult::Ok);
    KzTimeoutLog log(connection);
    Kz6Func func(&log);
    func.commandTimeout = 2;
    func.queryTimeout = 1;
    GetParam().method(func);
    ASSERT_GE(log.entries.size(), 2u) << "the query and at least one command went out";
    EXPECT_EQ(log.entries[0], "p3 162,0:1");
    for (const std::string& entry : log.entries) {
        const bool query = entry.rfind("p3 162,0:", 0) == 0;
        EXPECT_EQ(entry.substr(entry.find(':')), query ? ":1" : ":2") << entry;
    }
}

const MethodCase MethodCases[] = {
    {"set_sensor_para", [](Kz6Func& f) { return f.SetSensorPara(7, 9600); }},
    {"set_sensor_protocol", [](Kz6Func& f) { return f.SetSensorProtocol(3); }},
    {"set_sensor_timing", [](Kz6Func& f) { return f.SetSensorTiming(true, 5); }},
    {"read_sensor_data",
     [](Kz6Func& f) {
         Bytes reply(1024);
         uint16_t length = 0;
         return f.ReadSensorData(reply.data(), 1024, &length);
     }},
    {"check_password",
     [](Kz6Func& f) {
         Bytes reply(1024);
         uint16_t length = 0;
         return f.CheckPassword(reply.data(), 1024, &length);
     }},
    {"read_controller_status",
     [](Kz6Func& f) {
         KZ6_CONTROLLERSTATUS status;
         return f.ReadControllerStatus(&status);
     }},
    {"change_password", [](Kz6Func& f) { return f.ChangePassword(L"123456", L"654321"); }},
    {"delete_password", [](Kz6Func& f) { return f.DeletePassword(L"123456"); }},
    {"change_long_password",
     [](Kz6Func& f) { return f.ChangeLongPassword(L"123456", L"6543210987"); }},
    {"delete_long_password", [](Kz6Func& f) { return f.DeleteLongPassword(L"123456"); }},
    {"wifi_write_device",
     [](Kz6Func& f) { return f.WifiWriteDevice(L"office", L"secret", 0, L"", L"", L"", 8899); }},
    {"ap_write_device",
     [](Kz6Func& f) {
         return f.APWriteDevice(L"Hall", L"12345678", 4, 6, L"10.10.100.254", 8899, 0);
     }},
    {"read_wifi_config",
     [](Kz6Func& f) {
         return f.ReadWifiConfig(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
     }},
    {"wifi_command_3", [](Kz6Func& f) { return f.WifiCommand3(); }},
    {"wifi_command_4", [](Kz6Func& f) { return f.WifiCommand4(); }},
    {"check_firmware",
     [](Kz6Func& f) {
         std::wstring code, version, time;
         return f.CheckFirmware(code, version, time);
     }},
    {"read_config_file",
     [](Kz6Func& f) {
         Bytes buffer(15360);
         int length = 0;
         return f.ReadConfigFile(L"C000", buffer.data(), 15360, &length, false);
     }},
    // With the controller type set, each of the two writes reads the controller's status
    // first on its own command.
    {"write_controller_config",
     [](Kz6Func& f) {
         f.controllerType = KzStationState().controllerType;
         return f.WriteControllerConfig(L"x", 0, 9600, 0, 0, 1, 0, 0, 0, 0, 0, 0);
     }},
    {"write_scan_config",
     [](Kz6Func& f) {
         const std::string json = "{\"MPARA\":{\"Conf_Num\":1,\"M_Width\":8},"
                                  "\"SCAN_TABLEYQ\":[{\"ScanYQ_Pos\":9}]}";
         const kztest::TempFile source(Bytes(json.begin(), json.end()), "kz_scan_", ".json");
         f.controllerType = KzStationState().controllerType;
         return f.WriteScanConfig(source.Path(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 768);
     }},
    {"read_screen_config",
     [](Kz6Func& f) {
         std::wstring name;
         uint32_t v[20] = {};
         return f.ReadScreenConfig(name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                   &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15],
                                   &v[16], &v[17], &v[18], &v[19]);
     }},
    {"write_files",
     [](Kz6Func& f) {
         Bytes file(100, 0x11);
         file[0] = 3;
         std::copy_n("P001", 4, file.begin() + 1);
         return f.WriteFiles({{file.data(), static_cast<int32_t>(file.size())}});
     }},
    {"delete_program_files", [](Kz6Func& f) { return f.DeleteProgramFiles(7); }},
    {"read_wifi_module_info",
     [](Kz6Func& f) {
         std::wstring code, version, time;
         return f.ReadWifiModuleInfo(code, version, time);
     }},
    {"file_command_0", [](Kz6Func& f) { return f.FileCommand0(); }},
    {"controller_command_1", [](Kz6Func& f) { return f.ControllerCommand1(); }},
};

INSTANTIATE_TEST_SUITE_P(Methods, FacadeTimeouts, testing::ValuesIn(MethodCases),
                         [](const testing::TestParamInfo<MethodCase>& row) {
                             return std::string(row.param.name);
                         });
