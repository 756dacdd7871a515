// The configuration files "C000" and "S000", the program upload and the other file and
// controller commands through the facade over TCP against the simulated station on 127.0.0.1.
// Images and request bytes are compared with tests/vectors/device_file_vectors.py; the station
// keeps what was written byte for byte and logs every request, so each family round-trips.

#include "Kz6Command.h"
#include "Kz6Func.h"
#include "KzDeviceFileVectors.h"
#include "KzFacadeStationTest.h"
#include "KzHex.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzStationFiles.h"
#include "KzStationProgram.h"
#include "KzTcpPeer.h"
#include "KzTempFile.h"
#include "KzUtility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using KzHex::FromHex;
using KzHex::ToHex;
using kztest::TempFile;
namespace V = KzDeviceFileVectors;

namespace {

// Codes prints groups in decimal: 0xA1 is 161, 0xA2 is 162, 0xB0 is 176.
constexpr uint8_t GroupFile = 0xA1;
constexpr uint8_t GroupController = 0xA2;
constexpr uint8_t GroupScreen = 0xB0;
// The station's controller type, set in SetUp; a facade configured with the same value passes the
// type check (the type_matches case).
constexpr uint16_t StationType = 0x5262;

struct Options {
    // Station timing and facade settings for one Run; Apply copies only the four facade fields,
    // and secondMs is not applied there.
    int secondMs = 1000;
    // With 0xFFFE the ScreenFaults cases send no (162,0), while 0x1111, 0x5262 and 0x7777 each
    // send one first.
    uint16_t controllerType = 0xFFFE;
    uint32_t timeout = Kz6Func::DefaultCommandTimeout;
    std::atomic<int>* stopFlag = nullptr;
    std::atomic<float>* percent = nullptr;

    void Apply(Kz6Func& func) const
    {
        func.controllerType = controllerType;
        func.timeout = timeout;
        func.stopFlag = stopFlag;
        func.percent = percent;
    }
};

// Names parameterised cases by their name field, for any case type; as a constexpr object it goes
// straight into INSTANTIATE_TEST_SUITE_P, and Google Test accepts only letters, digits and
// underscores in such names.
struct CaseNameFn {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const
    {
        return param.param.name;
    }
};
constexpr CaseNameFn CaseName{};

Bytes Pattern(size_t size, uint8_t seed = 0)
{
    // Byte i is (i × 7 + seed) mod 256, so seed 0 gives 00 07 0E 15; different seeds give
    // different contents for files of the same size.
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) & 0xFF);
    return bytes;
}

// A program file: kind, name, a body, and a tail that ends it.
Bytes ProgramFile(uint8_t kind, const std::string& name, size_t size, uint8_t seed = 1)
{
    // Byte 0 becomes the kind and the next name.size() bytes the name; the rest keeps the pattern,
    // so size must be at least 1 plus the name's length. Files of the same kind, name and size but
    // different seeds differ only after the name.
    Bytes bytes = Pattern(size, seed);
    bytes[0] = kind;
    std::copy(name.begin(), name.end(), bytes.begin() + 1);
    return bytes;
}

Kz6Func::ProgramFiles Files(const std::vector<Bytes>& images)
{
    // One entry per image, from its data pointer and size, in the order given.
    Kz6Func::ProgramFiles files;
    for (const Bytes& image : images)
        files.emplace_back(image.data(), static_cast<int32_t>(image.size()));
    return files;
}

// The characters without a terminating zero.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class DeviceFiles : public KzFacadeStationTest<Options> {
protected:
    // Tests edit config.state before their first Run and use Station().ModifyState afterwards;
    // SetUp gives every test the controller type 0x5262.
    void SetUp() override { config.state.controllerType = StationType; }

    // The protocol-6 requests since the last call.
    std::vector<KzStationRequest> TakeCommands()
    {
        // Protocol-3 requests, the facade's controller queries, are left out; the log is cleared
        // so the next call sees only later requests.
        std::vector<KzStationRequest> commands;
        for (KzStationRequest& request : Station().Requests())
            if (request.protocol == 6)
                commands.push_back(std::move(request));
        Station().ClearRequests();
        return commands;
    }

    static std::vector<std::string> Codes(const std::vector<KzStationRequest>& log)
    {
        // Each request as "group,code" in decimal, for example "161,13".
        std::vector<std::string> codes;
        for (const KzStationRequest& r : log)
            codes.push_back(std::to_string(r.group) + "," + std::to_string(r.code));
        return codes;
    }

    static std::vector<KzStationRequest> Only(const std::vector<KzStationRequest>& log,
                                              uint8_t group, uint8_t code)
    {
        std::vector<KzStationRequest> out;
        for (const KzStationRequest& r : log)
            if (r.group == group && r.code == code)
                out.push_back(r);
        return out;
    }

    Bytes StoredFile(const std::string& name)
    {
        // Reads a copy of the station state; a missing file gives an empty vector, which tests
        // take as "not stored".
        const KzStationState state = Station().State();
        const auto it = state.files.find(name);
        return it != state.files.end() ? it->second : Bytes();
    }

    // A command prepared on a connection of its own, for the command methods without facade.
    int WithCommand(const std::function<int(Kz6Command&)>& method)
    {
        // The command gets the facade's peer and a time-out of 5; a failing PrepareCommand (query
        // or configuration) is returned without calling method.
        return Run([&](Kz6Func& f) {
            Kz6Command command(f.peer, 5);
            const int prepared = f.PrepareCommand(command);
            return prepared != KzResult::Ok ? prepared : method(command);
        });
    }
};

// ==== Configuration files ====

class ControllerConfig : public DeviceFiles, public testing::WithParamInterface<V::C000Row> {
protected:
    int Write(const V::C000Row& r, const Options& options = Options())
    {
        // r.text is UTF-8 and is widened with Utf82Unicode; the other row fields map to the
        // method's arguments in order.
        const std::string text = r.text;
        return Run(
            [&](Kz6Func& f) {
                return f.WriteControllerConfig(Utf82Unicode(text), r.value65, r.baudRate,
                                               r.value68, r.value70, r.grayCode, r.value73,
                                               r.value74, r.value87, r.rotation, r.flag75,
                                               r.value77);
            },
            options);
    }
};

TEST_P(ControllerConfig, ImageIsStoredAsC000OfKindOne)
{
    const V::C000Row& r = GetParam();
    ASSERT_EQ(Write(r), KzResult::Ok);
    EXPECT_EQ(ToHex(StoredFile("C000")), r.image);
    const KzStationState state = Station().State();
    // The last write the file store recorded is C000 with kind 1.
    EXPECT_EQ(state.fileStore.written.back(), (std::pair<std::string, uint8_t>("C000", 1)));
    const auto log = TakeCommands();
    ASSERT_EQ(Only(log, GroupFile, 12).size(), 1u) << "94 bytes are one chunk of 768";
    EXPECT_TRUE(Only(log, GroupController, 3).empty()) << "no activation";
}

INSTANTIATE_TEST_SUITE_P(Images, ControllerConfig, testing::ValuesIn(V::C000), CaseName);

class ScanWriter : public DeviceFiles {
protected:
    int Write(const V::S000Row& r, const std::wstring& path, uint32_t chunk = 16)
    {
        // Fixed, distinct values, so their place in the scan record can be read in the expected
        // hex below.
        const uint8_t c = 0x0C;
        const uint16_t d = 0x0D0D;
        const uint8_t e = 0x0E;
        return Run(
            [&](Kz6Func& f) {
                return f.WriteScanConfig(path, r.bytes1to4[0], r.bytes1to4[1], r.bytes1to4[2],
                                         r.bytes1to4[3], r.bytes5to7[0], r.bytes5to7[1],
                                         r.bytes5to7[2], r.colourOrder, r.trailerByte,
                                         r.trailerFlag, c, d, e, chunk);
            });
    }

    static TempFile Json(const std::string& text)
    {
        // A temporary file with the given prefix and suffix, holding text.
        return TempFile(Text(text), "kz_scan_", ".json");
    }
};

class ScanConfig : public ScanWriter, public testing::WithParamInterface<V::S000Row> {};

TEST_P(ScanConfig, ImageIsStoredAsS000ThenTheScanRecordFollows)
{
    const V::S000Row& r = GetParam();
    const TempFile source = Json(r.json);
    ASSERT_EQ(Write(r, source.Path()), KzResult::Ok);
    EXPECT_EQ(ToHex(StoredFile("S000")), r.image);
    const auto log = TakeCommands();
    const auto chunks = Only(log, GroupFile, 12);
    // Chunks are ceil(image bytes / 16); the hex string has two characters per byte, so a 100-byte
    // image needs (100 + 15) / 16 = 7 chunks.
    EXPECT_EQ(chunks.size(), (std::string(r.image).size() / 2 + 15) / 16) << "chunks of 16";
    ASSERT_FALSE(log.empty());
    // The scan record (176,11) is the last protocol-6 request, after the file is written.
    EXPECT_EQ(log.back().group, GroupScreen);
    EXPECT_EQ(log.back().code, 11);
    // 0, 0, c, d, the fixed words 7, 0, 0, 1, e.
    EXPECT_EQ(ToHex(log.back().data), "0000000C0D0D07000000000001000E");
}

INSTANTIATE_TEST_SUITE_P(Images, ScanConfig, testing::ValuesIn(V::S000), CaseName);

std::string ScanSource(size_t entries, size_t emptyEntries)
{
    // A minimal source: MPARA with Conf_Num 1, a scan table of entries objects numbered from 1,
    // and an EMPTY_TABLE only when emptyEntries is nonzero. ScanSource(2, 1) gives
    // {"MPARA":{"Conf_Num":1},"SCAN_TABLEYQ":[{"ScanYQ_Pos":1},{"ScanYQ_Pos":2}],"EMPTY_TABLE":[{"EMPTY_DATA":1}]}.
    std::string json = R"({"MPARA":{"Conf_Num":1},"SCAN_TABLEYQ":[)";
    for (size_t i = 0; i < entries; ++i)
        json += std::string(i > 0 ? "," : "") + R"({"ScanYQ_Pos":)" + std::to_string(i + 1) + "}";
    json += "]";
    if (emptyEntries > 0) {
        json += R"(,"EMPTY_TABLE":[)";
        for (size_t i = 0; i < emptyEntries; ++i)
            json += std::string(i > 0 ? "," : "") + R"({"EMPTY_DATA":1})";
        json += "]";
    }
    return json + "}";
}

struct SourceCase {
    const char* name;
    std::string json;  // empty: no file at all
    int expected;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class ScanSources : public ScanWriter, public testing::WithParamInterface<SourceCase> {};

TEST_P(ScanSources, ThatCannotBeUsedWriteNothing)
{
    const SourceCase& c = GetParam();
    const TempFile source = Json(c.json);
    // A temporary file is made even in the empty case but not used: an empty json points the write
    // at a path that does not exist.
    const std::wstring path = c.json.empty() ? L"/nonexistent/kz_scan.json" : source.Path();
    EXPECT_EQ(Write(V::S000[0], path, 16384), c.expected) << KzResult::ResultText(c.expected);
    const auto log = TakeCommands();
    if (c.expected == KzResult::Ok) {
        // A usable source gets at least as far as a (161,11) request.
        EXPECT_FALSE(Only(log, GroupFile, 11).empty());
    } else {
        // Comparing with an empty list prints whatever was sent if a refused source still reached
        // the station.
        EXPECT_EQ(Codes(log), std::vector<std::string>{}) << "nothing sent";
        EXPECT_TRUE(StoredFile("S000").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ScanSources,
    testing::Values(SourceCase{"no_file", "", 8020},
                    SourceCase{"not_json", "{\"MPARA\":", 8020},
                    SourceCase{"no_mpara", R"({"SCAN_TABLEYQ":[]})", 8020},
                    SourceCase{"no_scan_table", R"({"MPARA":{"Conf_Num":1}})", 8020},
                    SourceCase{"scan_table_of_6144", ScanSource(6144, 0), 0},
                    SourceCase{"scan_table_of_6145", ScanSource(6145, 0), 8023},
                    SourceCase{"empty_table_of_1024", ScanSource(1, 1024), 0},
                    SourceCase{"empty_table_of_1025", ScanSource(1, 1025), 8023}),
    CaseName);

// Writing both files, then reading them back with the scan record.
TEST_F(DeviceFiles, ScreenConfigReadsBackWhatWasWritten)
{
    const V::C000Row& c000 = V::C000[0];  // "Lobby", 115200, gray 3, 270 degrees, flag 1
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.WriteControllerConfig(L"Lobby", c000.value65, c000.baudRate,
                                                 c000.value68, c000.value70, c000.grayCode,
                                                 c000.value73, c000.value74, c000.value87,
                                                 c000.rotation, c000.flag75, c000.value77);
              }),
              KzResult::Ok);
    const V::S000Row& s000 = V::S000[0];  // RowsPerChn 32, Fold_Num 2, Conf_Num 5
    const TempFile source(Text(s000.json), "kz_scan_", ".json");
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.WriteScanConfig(source.Path(), 1, 2, 3, 4, 5, 6, 7, 3, 0, 1, 0x21,
                                           0x4321, 0x65, 768);
              }),
              KzResult::Ok);

    std::wstring name;
    // Twenty outputs start at 0xDEAD so any left unwritten would show.
    std::vector<uint32_t> v(20, 0xDEAD);
    const int result = Run([&](Kz6Func& f) {
        return f.ReadScreenConfig(name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                  &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15],
                                  &v[16], &v[17], &v[18], &v[19]);
    });
    ASSERT_EQ(result, KzResult::Ok);
    EXPECT_EQ(name, L"Lobby");
    // v[1] is the baud rate, v[4] the gray code and v[8] the rotation; v[13] is the code from rows
    // per fold (32 / 2 = 16 gives 5, as in ScanRatioFromRowsPerFold); v[17] to v[19] are the 0x21,
    // 0x4321 and 0x65 passed to WriteScanConfig.
    EXPECT_EQ(v, (std::vector<uint32_t>{0x1234, 115200, 0x0102, 0xBEEF, 3, 9, 10, 87, 270, 1, 77,
                                        7, 6, 5, 5, 0, 0, 0x21, 0x4321, 0x65}));
    // Configuration chunks are read with (161,13)/(161,14), never with (161,4)/(161,5).
    const auto log = TakeCommands();
    EXPECT_TRUE(Only(log, GroupFile, 4).empty());
    // Two (161,13) requests, one per file.
    EXPECT_EQ(Only(log, GroupFile, 13).size(), 2u);
}

struct ReadBackCase {
    const char* name;
    int baudRate;
    int grayCode;
    int rotation;
    uint8_t storedGray;   // 0: as written
    uint32_t rateBack;
    uint32_t grayBack;
    uint32_t rotationBack;
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class ScreenReadBack : public DeviceFiles, public testing::WithParamInterface<ReadBackCase> {};

TEST_P(ScreenReadBack, MapsCodesLevelsAndQuarterTurns)
{
    const ReadBackCase& c = GetParam();
    // A 15-byte zero reply to (176,12) lets the scan record read succeed; S000 is loaded directly
    // so only C000 is written.
    config.state.display.replies[{GroupScreen, 12}] = Bytes(15, 0);
    config.state.files["S000"] = FromHex(V::S000[0].image);
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.WriteControllerConfig(L"x", 0, c.baudRate, 0, 0, c.grayCode, 0, 0, 0,
                                                 c.rotation, 0, 0);
              }),
              KzResult::Ok);
    // Byte 72 of the stored C000 is overwritten after the write, to read back a value the write
    // itself would not store.
    if (c.storedGray != 0)
        Station().ModifyState([&](KzStationState& s) { s.files["C000"][72] = c.storedGray; });
    std::wstring name;
    // rate starts at 1 so an unwritten rate would fail the check.
    uint32_t rate = 1, gray = 0, rotation = 0, unused = 0;
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadScreenConfig(name, &unused, &rate, &unused, &unused, &gray,
                                            &unused, &unused, &unused, &rotation, &unused,
                                            &unused, &unused, &unused, &unused, &unused,
                                            &unused, &unused, &unused, &unused, &unused);
              }),
              KzResult::Ok);
    EXPECT_EQ(rate, c.rateBack);
    EXPECT_EQ(gray, c.grayBack);
    EXPECT_EQ(rotation, c.rotationBack);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScreenReadBack,
    testing::Values(ReadBackCase{"rate_38400_reads_57600", 38400, 3, 270, 0, 57600, 3, 270},
                    ReadBackCase{"rotation_100_reads_90", 9600, 1, 100, 0, 9600, 1, 90},
                    ReadBackCase{"stored_gray_15_reads_code_1", 460800, 4, 0, 15, 460800, 1, 0},
                    ReadBackCase{"gray_code_9_is_level_1", 230400, 9, 180, 0, 230400, 1, 180}),
    CaseName);

TEST_F(DeviceFiles, ScanRatioFromRowsPerFold)
{
    // C000 comes from the vector and (176,12) is answered, so only S000 varies below.
    config.state.display.replies[{GroupScreen, 12}] = Bytes(15, 0);
    config.state.files["C000"] = FromHex(V::C000[0].image);
    const auto ratio = [&](uint16_t rows, uint16_t fold) {
        // Rows per channel go into image bytes 16 and 17 and the fold number into bytes 18 and 19,
        // both little-endian.
        Station().ModifyState([&](KzStationState& s) {
            Bytes image = FromHex(V::S000[0].image);
            image[16] = static_cast<uint8_t>(rows & 0xFF);
            image[17] = static_cast<uint8_t>(rows >> 8);
            image[18] = static_cast<uint8_t>(fold & 0xFF);
            image[19] = static_cast<uint8_t>(fold >> 8);
            s.files["S000"] = image;
        });
        std::wstring name;
        // 99 stays when the quotient has no code.
        uint32_t code = 99, unused = 0;
        const int result = Run([&](Kz6Func& f) {
            return f.ReadScreenConfig(name, &unused, &unused, &unused, &unused, &unused, &unused,
                                      &unused, &unused, &unused, &unused, &unused, &unused,
                                      &unused, &code, &unused, &unused, &unused, &unused,
                                      &unused, &unused);
        });
        EXPECT_EQ(result, KzResult::Ok);
        return code;
    };
    // Rows divided by fold map to a code: 32 / 2 = 16 gives 5, 8 / 1 gives 4, 64 / 2 = 32 gives 6,
    // 1 / 1 gives 1, and 3 has no code.
    EXPECT_EQ(ratio(32, 2), 5u);
    EXPECT_EQ(ratio(8, 0), 4u) << "a fold number of 0 divides by 1";
    EXPECT_EQ(ratio(64, 2), 6u);
    EXPECT_EQ(ratio(1, 1), 1u);
    EXPECT_EQ(ratio(3, 1), 99u) << "a quotient outside the table leaves the value";
}

struct ScreenFault {
    const char* name;
    std::function<void(KzStationState&)> setUp;
    uint16_t controllerType;
    int expected;
    std::vector<std::string> sent;  // protocol-6 requests
};

void PrintTo(const ScreenFault& c, std::ostream* os) { *os << c.name; }

class ScreenFaults : public DeviceFiles, public testing::WithParamInterface<ScreenFault> {};

TEST_P(ScreenFaults, EndWithTheirCode)
{
    const ScreenFault& c = GetParam();
    config.state.files["C000"] = FromHex(V::C000[0].image);
    config.state.files["S000"] = FromHex(V::S000[0].image);
    config.state.display.replies[{GroupScreen, 12}] = Bytes(15, 0);
    // Applied to the starting state before the station runs.
    c.setUp(config.state);
    Options options;
    options.controllerType = c.controllerType;
    // Outputs are preset and all twenty numbers alias one variable; only the result and the
    // request sequence are checked.
    std::wstring name = L"kept";
    uint32_t v = 0xDEAD;
    EXPECT_EQ(Run(
                  [&](Kz6Func& f) {
                      return f.ReadScreenConfig(name, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v,
                                                &v, &v, &v, &v, &v, &v, &v, &v, &v, &v);
                  },
                  options),
              c.expected);
    // The exact protocol-6 requests show where each fault stopped the read.
    EXPECT_EQ(Codes(TakeCommands()), c.sent);
}

// For the cases that only vary the controller type.
const auto NoChange = [](KzStationState&) {};

// A missing C000 stops after its first (161,13) with 8050; a missing S000 stops after C000 and one
// more (161,13) with 8021; a mismatched type stops after (162,0) with 8005; an extended type equal
// to the facade's passes; an unanswered (176,12) ends with 1 after both files were read.
INSTANTIATE_TEST_SUITE_P(
    Faults, ScreenFaults,
    testing::Values(
        ScreenFault{"no_c000", [](KzStationState& s) { s.files.erase("C000"); }, 0xFFFE, 8050,
                    {"161,13"}},
        ScreenFault{"no_s000", [](KzStationState& s) { s.files.erase("S000"); }, 0xFFFE, 8021,
                    {"161,13", "161,14", "161,13"}},
        ScreenFault{"type_mismatch", NoChange, 0x1111, 8005, {"162,0"}},
        ScreenFault{"type_matches", NoChange, StationType, 0,
                    {"162,0", "161,13", "161,14", "161,13", "161,14", "176,12"}},
        ScreenFault{"extended_type_counts",
                    [](KzStationState& s) { s.extendedType = 0x7777; }, 0x7777, 0,
                    {"162,0", "161,13", "161,14", "161,13", "161,14", "176,12"}},
        ScreenFault{"no_scan_record_reply",
                    [](KzStationState& s) { s.display.replies.erase({GroupScreen, 12}); },
                    0xFFFE, 1, {"161,13", "161,14", "161,13", "161,14", "176,12"}}),
    CaseName);

TEST_F(DeviceFiles, ReadConfigFileByName)
{
    // 1200 bytes arrive in chunks of 500 (500, 500, 200), so three (161,14) reads.
    const Bytes image = Pattern(1200, 9);
    config.state.files["CUST"] = image;
    Bytes buffer(Kz6Command::ConfigFileMaxBytes);
    int length = -1;
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadConfigFile(L"CUST", buffer.data(),
                                          static_cast<uint32_t>(buffer.size()), &length, true);
              }),
              KzResult::Ok);
    ASSERT_EQ(length, 1200);
    EXPECT_EQ(ToHex(Bytes(buffer.begin(), buffer.begin() + length)), ToHex(image));
    const auto log = TakeCommands();
    EXPECT_EQ(Only(log, GroupFile, 14).size(), 3u) << "chunks of 500 bytes";

    // A file the controller does not hold reports no content.
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadConfigFile(L"NONE", buffer.data(), 1024, &length, true);
              }),
              KzResult::ConfigFileEmpty);
}

TEST_F(DeviceFiles, ReadConfigFileAnsweredForAnotherName)
{
    config.state.files["C001"] = Pattern(10);
    // Every (161,13) is answered with a record naming C001, whatever name was asked for.
    Station().SetHandler(GroupFile, 13, [](KzStationContext& context) {
        Bytes reply = Text("C001");
        reply.insert(reply.end(), {10, 0, 0, 0, 0, 2, 0, 0});
        (void)context;
        return KzStationAnswer::Reply(reply);
    });
    Bytes buffer(64);
    int length = -1;
    // With the name check on, the mismatch is refused and length keeps -1.
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadConfigFile(L"C000", buffer.data(), 64, &length, true);
              }),
              KzResult::WrongFile);
    EXPECT_EQ(length, -1);
    // Without the check the file the device named is read.
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadConfigFile(L"C000", buffer.data(), 64, &length, false);
              }),
              KzResult::Ok);
    // length is C001's 10 bytes.
    EXPECT_EQ(length, 10);
    EXPECT_EQ(ToHex(Bytes(buffer.begin(), buffer.begin() + 10)), ToHex(Pattern(10)));
}

TEST_F(DeviceFiles, ReadConfigFileLargerThanItsBoundIsRefused)
{
    // One byte over ConfigFileMaxBytes; MID0 at 2000 bytes is well inside that bound.
    config.state.files["BIG0"] = Pattern(Kz6Command::ConfigFileMaxBytes + 1);
    config.state.files["MID0"] = Pattern(2000);
    // Larger than the bound, so the bound and not the buffer refuses BIG0.
    Bytes buffer(Kz6Command::ConfigFileMaxBytes + 64, 0xEE);
    int length = -1;
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadConfigFile(L"BIG0", buffer.data(),
                                          static_cast<uint32_t>(buffer.size()), &length, true);
              }),
              KzResult::ReplyTooLarge);
    EXPECT_EQ(length, 15000) << "the chunks that fitted";
    // The caller's capacity bounds the read: nothing is stored past it.
    Bytes small(1100, 0xEE);
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadConfigFile(L"MID0", small.data(), 1000, &length, true);
              }),
              KzResult::ReplyTooLarge);
    // Reading stops at the caller's 1000 bytes; the 100 guard bytes after them stay 0xEE (200 hex
    // characters).
    EXPECT_EQ(length, 1000);
    EXPECT_EQ(ToHex(Bytes(small.begin() + 1000, small.end())), std::string(200, 'E'));
    // A chunk reply larger than the 1,024-byte buffer is refused too.
    Station().ModifyState([](KzStationState& s) { s.program.configChunkBytes = 1016; });
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  return f.ReadConfigFile(L"MID0", buffer.data(), 4096, &length, true);
              }),
              KzResult::ReplyTooLarge);
}

TEST_F(DeviceFiles, ConfigWritesCheckTheControllerType)
{
    Options options;
    // A type other than the station's 0x5262.
    options.controllerType = 0x1111;
    EXPECT_EQ(Run(
                  [](Kz6Func& f) {
                      return f.WriteControllerConfig(L"x", 0, 9600, 0, 0, 1, 0, 0, 0, 0, 0, 0);
                  },
                  options),
              KzResult::WrongControllerType);
    const TempFile source(Text(V::S000[0].json), "kz_scan_", ".json");
    EXPECT_EQ(Run(
                  [&](Kz6Func& f) {
                      return f.WriteScanConfig(source.Path(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                               0, 768);
                  },
                  options),
              KzResult::WrongControllerType);
    // Each write sends only its (162,0) type query, and C000 is not stored.
    EXPECT_EQ(Codes(TakeCommands()), (std::vector<std::string>{"162,0", "162,0"}));
    EXPECT_TRUE(StoredFile("C000").empty());
}

// ==== Program upload ====

class ProgramUpload : public DeviceFiles {
protected:
    int Send(const std::vector<Bytes>& images, bool deleteOthers = false,
             const Options& options = Options(), uint32_t chunk = 1024)
    {
        return Run([&](Kz6Func& f) { return f.SendProgram(Files(images), chunk, deleteOthers); },
                   options);
    }

    // Codes of the log with runs of the same code written once with "+".
    static std::vector<std::string> Steps(const std::vector<KzStationRequest>& log)
    {
        // Collapses runs: "161,3", "161,3", "161,3" becomes "161,3+", and a lone code stays as it
        // is.
        std::vector<std::string> steps;
        for (const std::string& code : Codes(log)) {
            if (!steps.empty() && (steps.back() == code || steps.back() == code + "+"))
                steps.back() = code + "+";
            else
                steps.push_back(code);
        }
        return steps;
    }

    // P001 is kind 3 and 3000 bytes; D001 is kind 5 and 10 bytes.
    const Bytes page = ProgramFile(3, "P001", 3000);
    const Bytes data = ProgramFile(5, "D001", 10);
};

TEST_F(ProgramUpload, NewFilesAreWrittenInsideTheBracket)
{
    std::atomic<float> percent{0};
    Options options;
    options.percent = &percent;
    ASSERT_EQ(Send({page, data}, false, options), KzResult::Ok);
    EXPECT_EQ(ToHex(StoredFile("P001")), ToHex(page));
    EXPECT_EQ(ToHex(StoredFile("D001")), ToHex(data));
    const KzStationState state = Station().State();
    EXPECT_EQ(state.program.begun, 1);
    EXPECT_EQ(state.program.ended, 1);
    EXPECT_FALSE(state.program.open);
    // Kinds come from byte 0 of each image.
    EXPECT_EQ(state.fileStore.written,
              (std::vector<std::pair<std::string, uint8_t>>{{"P001", 3}, {"D001", 5}}));
    EXPECT_FLOAT_EQ(percent.load(), 100.0f);
    // Begin, the list (one file: SENS), free space, two files, end.
    EXPECT_EQ(Steps(TakeCommands()),
              (std::vector<std::string>{"161,8", "161,6", "161,7", "161,18", "161,2", "161,3+",
                                        "161,2", "161,3", "161,9"}));
}

TEST_F(ProgramUpload, UnchangedFilesAreNotSentAgain)
{
    ASSERT_EQ(Send({page, data}), KzResult::Ok);
    TakeCommands();
    // Seed 2 changes the bytes after the name, not the name.
    const Bytes changed = ProgramFile(5, "D001", 10, 2);  // same name, another tail
    ASSERT_EQ(Send({page, changed}), KzResult::Ok);
    auto log = TakeCommands();
    // Only D001 is begun again; the first four bytes of the (161,2) data are its name.
    ASSERT_EQ(Only(log, GroupFile, 2).size(), 1u);
    EXPECT_EQ(ToHex(Only(log, GroupFile, 2)[0].data).substr(0, 8), ToHex(Text("D001")));
    EXPECT_EQ(ToHex(StoredFile("D001")), ToHex(changed));

    ASSERT_EQ(Send({page, changed}), KzResult::Ok);
    log = TakeCommands();
    // An unchanged upload still opens, lists and reads free space, but writes nothing.
    EXPECT_EQ(Steps(log), (std::vector<std::string>{"161,8", "161,6", "161,7", "161,18",
                                                     "161,9"}));

    // A file of 8 bytes has no header to compare and is always written.
    const Bytes tiny = ProgramFile(1, "T001", 8);
    ASSERT_EQ(Send({tiny}), KzResult::Ok);
    ASSERT_EQ(Send({tiny}), KzResult::Ok);
    // Both sends begin the file.
    EXPECT_EQ(Only(TakeCommands(), GroupFile, 2).size(), 2u);
}

TEST_F(ProgramUpload, DeleteOthersNamesEveryOtherFileInOneRequest)
{
    // OLD1 exists only on the station.
    config.state.files["OLD1"] = Pattern(20);
    ASSERT_EQ(Send({page}, false), KzResult::Ok);
    // Without deleteOthers nothing is deleted.
    EXPECT_TRUE(Only(TakeCommands(), GroupFile, 1).empty());
    ASSERT_EQ(Send({page}, true), KzResult::Ok);
    const auto deletes = Only(TakeCommands(), GroupFile, 1);
    ASSERT_EQ(deletes.size(), 1u);
    // One request: the count 2 as a little-endian word, then the names OLD1 and SENS; P001 is kept
    // because it is part of the upload.
    EXPECT_EQ(ToHex(deletes[0].data), "0200" + ToHex(Text("OLD1SENS")));
    const KzStationState state = Station().State();
    EXPECT_EQ(state.files.count("OLD1"), 0u);
    EXPECT_EQ(state.files.count("P001"), 1u);
}

struct SpaceCase {
    const char* name;
    std::vector<size_t> sizes;
    uint32_t freeSpace;
    int expected;
};

void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }

class ProgramSpace : public ProgramUpload, public testing::WithParamInterface<SpaceCase> {};

TEST_P(ProgramSpace, FilesRoundedToBlocksMustFitTheFreeSpace)
{
    const SpaceCase& c = GetParam();
    // Free space the station reports for this case.
    config.state.program.freeSpace = c.freeSpace;
    std::vector<Bytes> images;
    for (size_t i = 0; i < c.sizes.size(); ++i)
        images.push_back(ProgramFile(1, "F00" + std::to_string(i), c.sizes[i]));
    // Each file is rounded up to 4096-byte blocks before summing: 10 needs 4096, 4097 needs 8192,
    // and 100 plus 5000 needs 4096 + 8192 = 12288, one more than 12287, so 9013.
    EXPECT_EQ(Send(images), c.expected);
    const auto log = TakeCommands();
    // A refused upload begins no file and sends no (161,9).
    EXPECT_EQ(Only(log, GroupFile, 2).size(), c.expected == 0 ? c.sizes.size() : 0u);
    EXPECT_EQ(Only(log, GroupFile, 9).size(), c.expected == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramSpace,
                         testing::Values(SpaceCase{"ten_bytes_need_4096", {10}, 4095, 9013},
                                         SpaceCase{"ten_bytes_fit_4096", {10}, 4096, 0},
                                         SpaceCase{"block_fits_exactly", {4096}, 4096, 0},
                                         SpaceCase{"one_more_needs_two", {4097}, 8191, 9013},
                                         SpaceCase{"two_blocks_fit", {4097}, 8192, 0},
                                         SpaceCase{"summed", {100, 5000}, 12287, 9013}),
                         CaseName);

TEST_F(ProgramUpload, UnchangedFilesNeedNoSpace)
{
    ASSERT_EQ(Send({page}), KzResult::Ok);
    // With no free space the unchanged page needs none, but adding D001 needs one block.
    Station().ModifyState([](KzStationState& s) { s.program.freeSpace = 0; });
    EXPECT_EQ(Send({page}), KzResult::Ok);
    EXPECT_EQ(Send({page, data}), KzResult::NotEnoughSpace);
}

TEST_F(ProgramUpload, FailedFreeSpaceReadIsNotFatal)
{
    // With a file to write, the write's result replaces the read's code.
    Station().AddFault(KzStationFault::Refuse(33).On(GroupFile, 18).Times(1));
    EXPECT_EQ(Send({page}), KzResult::Ok);
    EXPECT_EQ(ToHex(StoredFile("P001")), ToHex(page));
    // With nothing to write, the read's code stands and the upload is not closed.
    TakeCommands();
    Station().AddFault(KzStationFault::Refuse(33).On(GroupFile, 18).Times(1));
    EXPECT_EQ(Send({page}), 33);
    EXPECT_TRUE(Only(TakeCommands(), GroupFile, 9).empty());
}

TEST_F(ProgramUpload, UnreadableListWritesEveryFile)
{
    ASSERT_EQ(Send({page}), KzResult::Ok);
    TakeCommands();
    // The list read is refused once with 44.
    Station().AddFault(KzStationFault::Refuse(44).On(GroupFile, 6).Times(1));
    // Without a list nothing is compared or deleted, so the unchanged page is written again.
    EXPECT_EQ(Send({page}, true), KzResult::Ok);
    const auto log = TakeCommands();
    EXPECT_TRUE(Only(log, GroupFile, 1).empty()) << "nothing deleted";
    EXPECT_EQ(Only(log, GroupFile, 2).size(), 1u);
}

TEST_F(ProgramUpload, WriteFailureEndsWithoutClosing)
{
    // The first chunk write is refused once with 55.
    Station().AddFault(KzStationFault::Refuse(55).On(GroupFile, 3).Times(1));
    std::atomic<float> percent{0};
    Options options;
    options.percent = &percent;
    // 55 is returned unchanged.
    EXPECT_EQ(Send({page, data}, false, options), 55);
    const auto log = TakeCommands();
    EXPECT_EQ(Only(log, GroupFile, 2).size(), 1u) << "the second file is not begun";
    EXPECT_TRUE(Only(log, GroupFile, 9).empty());
    EXPECT_LT(percent.load(), 100.0f) << "a failed upload does not end at 100 percent";
}

TEST_F(ProgramUpload, StopFlagSetBeforeSendsNothing)
{
    std::atomic<int> stop{1};
    Options options;
    options.stopFlag = &stop;
    // A stop already set returns Ok, and the station receives no request, not even the controller
    // query.
    EXPECT_EQ(Send({page}, false, options), KzResult::Ok);
    EXPECT_EQ(Station().RequestCount(), 0u);
}

TEST_F(ProgramUpload, StopFlagSetDuringTheWritesEndsAfterTheCurrentFile)
{
    std::atomic<int> stop{0};
    // The station's own chunk handler, which raises the flag when the first chunk arrives (as
    // a cancel button would from another thread).
    KzStationHandlerTable table;
    // The station's own file and program handlers are collected only to take the (161,3) handler
    // that is wrapped below.
    KzStationFiles::AddFileCommands(table);
    KzStationProgram::AddProgramCommands(table);
    const KzStationHandler chunk = table.at({GroupFile, 3});
    Station().SetHandler(GroupFile, 3, [chunk, &stop](KzStationContext& context) {
        // Raised before the chunk is handled, so the facade sees the flag after its first chunk.
        stop = 1;
        return chunk(context);
    });
    Options options;
    options.stopFlag = &stop;
    EXPECT_EQ(Send({page, data}, false, options), KzResult::Ok);
    EXPECT_EQ(ToHex(StoredFile("P001")), ToHex(page)) << "the current file is completed";
    EXPECT_TRUE(StoredFile("D001").empty());
    const KzStationState state = Station().State();
    EXPECT_EQ(state.program.ended, 0) << "no (161,9)";
}

TEST_F(ProgramUpload, FilesThatCannotBeWrittenAreRefusedUnsent)
{
    // A 4-byte file, below the 8 bytes that UnchangedFilesAreNotSentAgain writes.
    const Bytes four = ProgramFile(1, "F", 4);
    EXPECT_EQ(Send({page, four}), KzResult::LocalFailure);
    EXPECT_EQ(Run([&](Kz6Func& f) {
                  // An entry with no data.
                  return f.SendProgram({{nullptr, 10}}, 1024, false);
              }),
              KzResult::LocalFailure);
    // A chunk size of 0.
    EXPECT_EQ(Send({page}, false, Options(), 0), KzResult::LocalFailure);
    // None of the three runs reaches the station, not even with its query.
    EXPECT_EQ(Station().RequestCount(), 0u);
}

TEST_F(ProgramUpload, FileInfoPrintsWhenAHeaderDoesNotParse)
{
    // AAAA is held by the station beside SENS.
    config.state.files["AAAA"] = Pattern(20);
    const Bytes tiny = ProgramFile(1, "T001", 8);
    std::vector<std::string> differ, match;
    testing::internal::CaptureStdout();
    const int result = WithCommand([&](Kz6Command& command) {
        // GetFileInfo is called on a facade without transport; the command it is given was
        // prepared over the fixture's connection.
        Kz6Func unused(nullptr);
        return unused.GetFileInfo(command, &differ, &match, Files({tiny})) ? 0 : -1;
    });
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    // Both station files are listed under differ and none under match.
    EXPECT_EQ(differ, (std::vector<std::string>{"AAAA", "SENS"}));
    EXPECT_TRUE(match.empty());
    // Two lines exactly, each ending in CR LF.
    EXPECT_EQ(printed, "Goto Next, At GetFileInfo!!! \r\nGoto Next, At GetFileInfo!!! \r\n");
}

struct ListCase {
    const char* name;
    KzStationProgramState::ListFault fault;
    uint16_t pageEntries;
    int expected;
    uint16_t count;                  // list.count afterwards
    std::vector<uint16_t> indexes;   // of the (161,7) requests
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class FileList : public DeviceFiles, public testing::WithParamInterface<ListCase> {};

TEST_P(FileList, PagesMoveByTheirEntriesAndEnd)
{
    const ListCase& c = GetParam();
    // Four station files plus SENS make five list entries.
    for (const char* name : {"A001", "A002", "A003", "A004"})
        config.state.files[name] = ProgramFile(2, name, 12);
    // Fault and page size the station uses when answering (161,7).
    config.state.program.listFault = c.fault;
    config.state.program.listPageEntries = c.pageEntries;
    KZ6_FILELIST list;
    EXPECT_EQ(WithCommand([&](Kz6Command& command) { return command.ReadFileList(&list); }),
              c.expected);
    EXPECT_EQ(list.count, c.count);
    std::vector<uint16_t> indexes;
    for (const KzStationRequest& r : Only(TakeCommands(), GroupFile, 7))
        indexes.push_back(static_cast<uint16_t>(r.data.at(0) | (r.data.at(1) << 8)));
    EXPECT_EQ(indexes, c.indexes);
    if (c.expected == KzResult::Ok) {
        ASSERT_EQ(list.entries.size(), 5u);
        EXPECT_EQ(std::string(list.entries[0].name.begin(), list.entries[0].name.end()), "A001");
        EXPECT_EQ(list.entries[0].kind, 0) << "never written: kind 0";
        const Bytes a001 = ProgramFile(2, "A001", 12);
        // The tail is bytes 8 to 11 of the file, little-endian.
        EXPECT_EQ(list.entries[0].tail,
                  static_cast<uint32_t>(a001[8] | (a001[9] << 8) | (a001[10] << 16) |
                                        (static_cast<uint32_t>(a001[11]) << 24)));
    }
    // FreeFileList returns 0 and empties the entries.
    EXPECT_EQ(Kz6Command::FreeFileList(&list), 0);
    EXPECT_TRUE(list.entries.empty());
}

using LF = KzStationProgramState::ListFault;
INSTANTIATE_TEST_SUITE_P(
    Pages, FileList,
    testing::Values(ListCase{"pages_of_two", LF::None, 2, 0, 5, {0, 2, 4}},
                    ListCase{"one_page", LF::None, 10, 0, 5, {0}},
                    ListCase{"fewer_than_announced", LF::AnnounceMore, 2, 0, 5, {0, 2, 4}},
                    ListCase{"more_than_announced", LF::PageTooMany, 10, 5102, 5, {0}},
                    ListCase{"cut_page", LF::CutPage, 2, 5101, 5, {0}},
                    ListCase{"page_without_progress", LF::Stuck, 2, 5101, 5, {0}}),
    CaseName);

struct DeleteCase {
    const char* name;
    int number;
    std::string names;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteProgram : public DeviceFiles, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteProgram, NamesTheTwoFilesOfTheNumber)
{
    // A single (161,1) names both files of the number.
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.DeleteProgramFiles(GetParam().number); }),
              KzResult::Ok);
    const auto deletes = Only(TakeCommands(), GroupFile, 1);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(ToHex(deletes[0].data), "0200" + ToHex(Text(GetParam().names)));
}

// Names are D and P with the number in three digits: 7 gives D007P007, 12 gives D012P012, and 1234
// keeps only its first three digits, D123P123.
INSTANTIATE_TEST_SUITE_P(Numbers, DeleteProgram,
                         testing::Values(DeleteCase{"seven", 7, "D007P007"},
                                         DeleteCase{"twelve", 12, "D012P012"},
                                         DeleteCase{"four_digits_first_three", 1234, "D123P123"}),
                         CaseName);

TEST_F(DeviceFiles, WriteFilesUsesTheFileRecordsInChunksOf768)
{
    const Bytes a = ProgramFile(3, "W001", 1000);
    const Bytes b = ProgramFile(4, "W002", 5);
    // WriteFiles uses the file records (161,11) and (161,12) and sends no (161,2).
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.WriteFiles(Files({a, b})); }), KzResult::Ok);
    EXPECT_EQ(ToHex(StoredFile("W001")), ToHex(a));
    EXPECT_EQ(ToHex(StoredFile("W002")), ToHex(b));
    const auto log = TakeCommands();
    EXPECT_EQ(Only(log, GroupFile, 11).size(), 2u);
    // 1000 bytes need 768 + 232, two chunks, and the 5-byte file one: three in all.
    EXPECT_EQ(Only(log, GroupFile, 12).size(), 3u);
    EXPECT_TRUE(Only(log, GroupFile, 2).empty());
}

TEST_F(DeviceFiles, FreeSpaceReadsItsTwoValues)
{
    // Distinct values, so swapped outputs would show.
    config.state.program.freeValue1 = 0x01020304;
    config.state.program.freeSpace = 123456;
    uint32_t value1 = 0, freeSpace = 0;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ReadFreeSpace(&value1, &freeSpace); }),
              KzResult::Ok);
    EXPECT_EQ(value1, 0x01020304u);
    EXPECT_EQ(freeSpace, 123456u);
}

TEST(ProgramHelpers, HeaderNamesAndArrays)
{
    const Bytes file = ProgramFile(7, "ABCD", 12);
    uint8_t kind = 0;
    std::array<uint8_t, 4> name{};
    uint32_t tail = 0;
    // A 9-byte buffer is enough: kind at byte 0, name in bytes 1 to 4, tail in bytes 5 to 8
    // little-endian; 8 bytes or a null pointer fail.
    ASSERT_TRUE(Kz6Func::ParseFileHeader(file.data(), 9, &kind, &name, &tail));
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(std::string(name.begin(), name.end()), "ABCD");
    EXPECT_EQ(tail, static_cast<uint32_t>(file[5] | (file[6] << 8) | (file[7] << 16) |
                                          (static_cast<uint32_t>(file[8]) << 24)));
    EXPECT_FALSE(Kz6Func::ParseFileHeader(file.data(), 8, &kind, &name, &tail));
    EXPECT_FALSE(Kz6Func::ParseFileHeader(nullptr, 12, &kind, &name, &tail));

    // Names match as four bytes: "ABC" does not match "ABCD", and a buffer of 8 bytes gives false.
    EXPECT_TRUE(Kz6Func::IsFileInList(file.data(), 12, {"XXXX", "ABCD"}));
    EXPECT_FALSE(Kz6Func::IsFileInList(file.data(), 12, {"ABC"}));
    EXPECT_FALSE(Kz6Func::IsFileInList(file.data(), 8, {"ABCD"}));

    // An empty list gives null; each name takes four bytes, zero-padded or cut: "AB" becomes 41 42
    // 00 00 and "WXYZ1" becomes 57 58 59 5A.
    EXPECT_EQ(Kz6Func::NamesToArray({}), nullptr);
    const auto array = Kz6Func::NamesToArray({"AB", "WXYZ1"});
    EXPECT_EQ(ToHex(array.get(), 8), "414200005758595A");
}

// ==== Other file and controller commands ====

class PassThrough : public DeviceFiles, public testing::WithParamInterface<V::PassThroughRow> {};

TEST_P(PassThrough, SendsTheBytesAndTheirXorAndChecksTheEcho)
{
    const Bytes data = FromHex(GetParam().data);
    Bytes reply(64, 0xEE);
    int length = static_cast<int>(reply.size());
    uint8_t check = 0xEE;
    ASSERT_EQ(WithCommand([&](Kz6Command& c) {
                  // XSerTrans sends the data followed by one XOR byte; the request vector holds
                  // both.
                  return c.XSerTrans(data.data(), static_cast<int16_t>(data.size()), reply.data(),
                                     &length, &check);
              }),
              KzResult::Ok);
    const auto sent = Only(TakeCommands(), GroupController, 99);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ToHex(sent[0].data), GetParam().request);
    // The station echoes that request, so the reply is one byte longer than the data.
    ASSERT_EQ(length, static_cast<int>(data.size() + 1));
    EXPECT_EQ(ToHex(Bytes(reply.begin(), reply.begin() + length)), GetParam().request);
    EXPECT_EQ(check, reply[static_cast<size_t>(length - 1)]);
}

INSTANTIATE_TEST_SUITE_P(Bytes, PassThrough, testing::ValuesIn(V::PassThrough), CaseName);

TEST_F(DeviceFiles, PassThroughReplyChecksAndBounds)
{
    // The station answers any pass-through with these five bytes.
    config.state.program.passThroughReply = Bytes{0x10, 0x20, 0x40, 0x80, 0x33};
    const Bytes data{1, 2, 4};
    Bytes reply(8, 0xEE);
    int length = 8;
    uint8_t check = 0;
    const auto call = [&](const uint8_t* d, int16_t n) {
        return WithCommand(
            [&](Kz6Command& c) { return c.XSerTrans(d, n, reply.data(), &length, &check); });
    };
    ASSERT_EQ(call(data.data(), 3), KzResult::Ok);
    EXPECT_EQ(length, 5);
    // 0x10 ^ 0x20 ^ 0x40 ^ 0x80 = 0xF0; the fifth byte 0x33 is not what check receives.
    EXPECT_EQ(check, 0xF0) << "the XOR of the first four reply bytes";

    // A reply larger than the caller's buffer is not copied.
    length = 4;
    reply.assign(8, 0xEE);
    // A capacity of 4 against the 5-byte reply gives ReplyTooLarge, length 0, and a buffer still
    // all 0xEE.
    EXPECT_EQ(call(data.data(), 3), KzResult::ReplyTooLarge);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ToHex(reply), "EEEEEEEEEEEEEEEE");

    // A negative length is refused and nothing is sent.
    TakeCommands();
    length = 8;
    // A negative data length.
    EXPECT_EQ(call(data.data(), -1), KzResult::LocalFailure);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(Only(TakeCommands(), GroupController, 99).empty());
}

TEST_F(DeviceFiles, QueryControllerInfoByProtocol3)
{
    config.state.barcode = "KZSIM00000000077";
    config.state.controllerType = 0x5162;
    KZ6_SEARCHDEVICE record;
    // One protocol-3 request, group 0xA2, code 43, with no controller query before it.
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.QueryControllerInfo(&record); }), KzResult::Ok);
    EXPECT_EQ(std::string(record.barcode.data(), 16), "KZSIM00000000077");
    EXPECT_EQ(record.controllerType, 0x5162);
    const auto log = Station().Requests();
    ASSERT_EQ(log.size(), 1u) << "one protocol-3 request, no controller query before it";
    EXPECT_EQ(log[0].protocol, 3);
    EXPECT_EQ(log[0].group, 0xA2);
    EXPECT_EQ(log[0].code, 43);

    // A record cut short gives 5101 with the fields that arrived; a silent controller the
    // transport's code.
    Station().ModifyState([](KzStationState& s) {
        // The station sends only 10 extension bytes.
        s.search.extensionBytesSent = 10;
        s.barcode = "KZSIM00000000078";
    });
    // RecordTooShort, yet the barcode that arrived is delivered.
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.QueryControllerInfo(&record); }), KzResult::RecordTooShort);
    EXPECT_EQ(std::string(record.barcode.data(), 16), "KZSIM00000000078");
    // Protocol-3 requests go unanswered, so the transport's time-out code comes back.
    Station().AddFault(KzStationFault::Silence().OnProtocol3());
    Options options;
    options.secondMs = 20;
    options.timeout = 2;
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.QueryControllerInfo(&record); }, options),
              KzResult::TcpReceiveTimeout);
}

TEST_F(DeviceFiles, FileCommandsZeroTenAndNineteen)
{
    // FileCommand0 sends (161,0) with no data.
    EXPECT_EQ(Run([](Kz6Func& f) { return f.FileCommand0(); }), KzResult::Ok);
    const Bytes names = Text("AB01CD02");
    // Two names of four bytes each.
    EXPECT_EQ(WithCommand([&](Kz6Command& c) { return c.FileCommand10(2, names.data()); }),
              KzResult::Ok);
    uint8_t value = 0;
    uint32_t v1 = 0, v2 = 0, v3 = 0;
    EXPECT_EQ(WithCommand([&](Kz6Command& c) { return c.FileRead19(&value, &v1, &v2, &v3); }),
              KzResult::Ok);
    // Values from the station's default program state.
    EXPECT_EQ(value, 7);
    EXPECT_EQ(v1, 100u);
    EXPECT_EQ(v2, 0x01020304u);
    EXPECT_EQ(v3, 0xFFFFFFFFu);

    const auto log = TakeCommands();
    EXPECT_EQ(Codes(log), (std::vector<std::string>{"161,0", "161,10", "161,19"}));
    EXPECT_TRUE(log[0].data.empty());
    EXPECT_EQ(ToHex(log[1].data), "0200" + ToHex(names)) << "10 bytes for two names";
    const KzStationState state = Station().State();
    EXPECT_EQ(state.program.command0Count, 1);
    EXPECT_EQ(state.program.command10Names, (std::vector<std::string>{"AB01", "CD02"}));

    Station().ModifyState([](KzStationState& s) { s.program.read19Values = {1, 2, 3}; });
    // (161,19) gets only an acknowledgement, so the new values 1, 2, 3 are never delivered.
    Station().AddFault(KzStationFault::AcknowledgeOnly().On(GroupFile, 19).Times(1));
    EXPECT_EQ(WithCommand([&](Kz6Command& c) { return c.FileRead19(&value, &v1, &v2, &v3); }),
              KzResult::RecordTooShort);
    EXPECT_EQ(v1, 100u) << "nothing written";
}

TEST_F(DeviceFiles, ControllerRecordsRoundTrip)
{
    // Ten values 1 to 10, then 26.
    ASSERT_EQ(
        Run([](Kz6Func& f) { return f.ControllerWrite74(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 26); }),
        KzResult::Ok);
    std::vector<uint32_t> v(11, 0);
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  return f.ControllerRead75(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                            &v[7], &v[8], &v[9], &v[10]);
              }),
              KzResult::Ok);
    EXPECT_EQ(v, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 26}));

    ASSERT_EQ(
        Run([](Kz6Func& f) { return f.ControllerWrite76(5, 13, 14, 15, 0x1617, 0x1819); }),
        KzResult::Ok);
    uint8_t enable = 0;
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.ControllerRead77(&enable, &a, &b, &c, &d, &e); }),
              KzResult::Ok);
    EXPECT_EQ(enable, 1) << "a first argument of 5 is sent as 1";
    EXPECT_EQ((std::vector<uint32_t>{a, b, c, d, e}),
              (std::vector<uint32_t>{13, 14, 15, 0x1617, 0x1819}));

    ASSERT_EQ(Run([](Kz6Func& f) { return f.ControllerWrite78(0xAA, 0xBB); }), KzResult::Ok);
    ASSERT_EQ(Run([](Kz6Func& f) { return f.ControllerWrite73(0x73); }), KzResult::Ok);
    ASSERT_EQ(Run([](Kz6Func& f) { return f.FileCommand84(0x84); }), KzResult::Ok);
    uint32_t value85 = 0;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.FileRead85(&value85); }), KzResult::Ok);
    EXPECT_EQ(value85, 0x55u);

    const auto log = TakeCommands();
    // Twelve zero bytes, the ten values 01 to 0A as bytes, four zero bytes, then 26 as 0x1A.
    EXPECT_EQ(ToHex(Only(log, GroupController, 74).at(0).data),
              "000000000000000000000000" "0102030405060708090A" "00000000" "1A");
    // Twelve zero bytes, the flag 01, 13, 14 and 15 as 0D 0E 0F, then 0x1617 and 0x1819 as
    // little-endian words.
    EXPECT_EQ(ToHex(Only(log, GroupController, 76).at(0).data),
              "000000000000000000000000010D0E0F17161918");
    EXPECT_EQ(ToHex(Only(log, GroupController, 78).at(0).data), "0000AABB");
    EXPECT_EQ(ToHex(Only(log, GroupController, 73).at(0).data), "000073");
    EXPECT_EQ(ToHex(Only(log, GroupFile, 84).at(0).data), "84");
}

TEST_F(DeviceFiles, ControllerFlagsAreOneOrZeroAndShortRepliesAreRefused)
{
    // Eighteen bytes with nonzero values at bytes 2, 3, 11, 12 and 17.
    Bytes flags(18, 0);
    flags[2] = 5;
    flags[3] = 0xFF;
    flags[11] = 1;
    flags[12] = 9;  // not a flag position
    flags[17] = 0x80;
    config.state.display.replies[{GroupController, 79}] = flags;
    std::vector<uint8_t> f(11, 0xEE);
    ASSERT_EQ(Run([&](Kz6Func& func) {
                  return func.ControllerRead79(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6],
                                               &f[7], &f[8], &f[9], &f[10]);
              }),
              KzResult::Ok);
    // Any nonzero value at a flag position (5, 0xFF, 1, 0x80) reads as 1; byte 12 is not a flag
    // position, so four outputs are 1.
    EXPECT_EQ(f, (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1}));

    Station().ModifyState([](KzStationState& s) {
        // Seventeen bytes are too short for (162,79) and 26 too short for (162,75).
        s.display.replies[{GroupController, 79}] = Bytes(17, 1);
        s.display.replies[{GroupController, 75}] = Bytes(26, 1);
    });
    f.assign(11, 0xEE);
    EXPECT_EQ(Run([&](Kz6Func& func) {
                  return func.ControllerRead79(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6],
                                               &f[7], &f[8], &f[9], &f[10]);
              }),
              KzResult::RecordTooShort);
    // A short record writes no output.
    EXPECT_EQ(f, std::vector<uint8_t>(11, 0xEE));
    uint32_t v = 0xEE;
    EXPECT_EQ(Run([&](Kz6Func& func) {
                  return func.ControllerRead75(&v, &v, &v, &v, &v, &v, &v, &v, &v, &v, &v);
              }),
              KzResult::RecordTooShort);
    EXPECT_EQ(v, 0xEEu);
}

}  // namespace
