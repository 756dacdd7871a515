// The settings records: the 4G modem record (tree form and its "gprs.cfg" image, written into a
// "veskokz/" folder) and the display schedule record (nested tree form with "<xmlattr>").
// Expected images come from tests/vectors/gprs_vectors.py (KzGprsVectors.h).

#include <gtest/gtest.h>

#include "Kz4GDTUProperty.h"
#include "KzHex.h"
#include "KzGprsVectors.h"
#include "KzLog.h"
#include "KzNormalProperty.h"

#include <boost/exception/exception.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/property_tree/ptree.hpp>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using Tree = boost::property_tree::wptree;
namespace stdfs = std::filesystem;

namespace {

// Every lexical-cast failure in this file is matched against this text as a substring of what(),
// so wording the reader adds around it does not matter.
const char* const kConversionMessage =
    "bad lexical cast: source type value could not be interpreted as target";

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return out;
}

// "key=data;" for every child, in tree order; children of a child in braces.
std::string Dump(const Tree& node)
{
    std::string out;
    for (const auto& child : node) {
        out += Narrow(child.first);
        // A child with empty data prints its key alone, which is why the default record dumps as
        // "usb;" and "domainname;".
        if (!child.second.data().empty())
            out += "=" + Narrow(child.second.data());
        // Recursion shows nested nodes inline, for example "<xmlattr>{mode=3;}". A child can print
        // both "=data" and braces.
        if (!child.second.empty())
            out += "{" + Dump(child.second) + "}";
        out += ";";
    }
    return out;
}

// Duplicate keys are kept in tree order, so a test can tell an appending Save from a replacing
// one.
std::vector<std::wstring> Keys(const Tree& node)
{
    std::vector<std::wstring> keys;
    for (const auto& child : node)
        keys.push_back(child.first);
    return keys;
}

// push_back is used instead of put so that repeated keys stay separate children in the given
// order. The "last repeated key wins" and tree-order APN cases depend on this.
Tree Leaves(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> children)
{
    Tree node;
    for (const auto& child : children)
        node.push_back(Tree::value_type(child.first, Tree(child.second)));
    return node;
}

template <class Record>
Tree Saved(const Record& record)
{
    Tree node;
    record.Save(node);
    return node;
}

// Runs read, which must throw: the reader's rethrow keeps the message, is no longer the
// original type, and carries the reader's own throw location.
void ExpectLocatedFailure(const std::function<void()>& read, const std::string& message,
                          const char* reader, const char* file)
{
    try {
        read();
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        // Throw location is only available when the thrown object also derives from
        // boost::exception, so a plain rethrow of the conversion error fails here.
        const auto* located = dynamic_cast<const boost::exception*>(&e);
        ASSERT_NE(located, nullptr);
        // get_error_info gives a null pointer when that item was never attached, which the three
        // ASSERTs below turn into a failure.
        const char* const* function = boost::get_error_info<boost::throw_function>(*located);
        const char* const* path = boost::get_error_info<boost::throw_file>(*located);
        const int* line = boost::get_error_info<boost::throw_line>(*located);
        ASSERT_NE(function, nullptr);
        ASSERT_NE(path, nullptr);
        ASSERT_NE(line, nullptr);
        // The expected reader text is a prefix of the function signature, for example
        // "Kz4GDTUProperty::Kz4GDTUProperty(". The match is a substring search, so the full
        // parameter list and qualifiers may vary.
        EXPECT_NE(std::string(*function).find(reader), std::string::npos) << *function;
        const std::string p(*path);
        // Only the tail of the recorded path is compared, so the build directory does not matter.
        // The leading '/' in the expected name keeps a longer file name from matching.
        EXPECT_EQ(p.substr(p.size() - std::string(file).size()), file) << p;
        EXPECT_GT(*line, 0);
    }
}

}  // namespace

// These overloads let gtest print a mismatched record as its Dump text instead of raw bytes.
void PrintTo(const Kz4GDTUProperty& r, std::ostream* os) { *os << Dump(Saved(r)); }
void PrintTo(const KzNormalProperty& r, std::ostream* os) { *os << Dump(Saved(r)); }

// =============================================================================================
// Kz4GDTUProperty: defaults and the tree form
// =============================================================================================

namespace {

// The values sit at edges: a negative server mode, the largest 16-bit port, the smallest int32
// group, and texts with spaces. The group is written as -2147483647 - 1 because the literal
// 2147483648 does not fit in int.
Kz4GDTUProperty SampleDtu()
{
    Kz4GDTUProperty dtu;
    dtu.usb = L"/media/usb0";
    dtu.gprsmode = 3;
    dtu.servermode = -4;
    dtu.domainflag = 1;
    dtu.serverip = L"198.51.100.7";
    dtu.domainname = L"modem.example.invalid";
    dtu.serverport = 65535;
    dtu.heartbeatinterval = 120;
    dtu.groupnum = -2147483647 - 1;
    dtu.webuserid = L"web user";
    dtu.controllername = L"north gate";
    dtu.apnname = L"CTNET";
    dtu.dtunum = L"DTU-0042";
    dtu.apnprot = 1;
    dtu.apnusername = L"card";
    dtu.apnpassword = L"pin 1234";
    dtu.cloudusername = L"cloud";
    return dtu;
}

}  // namespace

TEST(DtuRecord, Defaults)
{
    const Kz4GDTUProperty dtu;
    // Default keys come out in a fixed order, with empty texts bare. No "apn" key appears, and the
    // default APN name is "UNINET".
    EXPECT_EQ(Dump(Saved(dtu)),
              "usb;gprsmode=0;servermode=0;domainflag=0;serverip=203.0.113.10;domainname;"
              "serverport=8001;heartbeatinterval=30;apnname=UNINET;dtunum=KZ-4G000002;"
              "apnprot=2;apnusername;apnpassword;groupnum=0;webuserid;controllername;"
              "cloudusername;");
    EXPECT_EQ(dtu.serverip, Kz4GDTUProperty::DefaultServerIp);
    // Copy construction must compare equal both for the defaults and for the edge-value sample.
    EXPECT_EQ(Kz4GDTUProperty(dtu), dtu);
    EXPECT_EQ(Kz4GDTUProperty(SampleDtu()), SampleDtu());
}

TEST(DtuRecord, SaveWritesEveryKeyInOrderOnceAndNeverApn)
{
    Tree node;
    SampleDtu().Save(node);
    const std::vector<std::wstring> keys = {
        L"usb",       L"gprsmode",    L"servermode",  L"domainflag", L"serverip",
        L"domainname", L"serverport", L"heartbeatinterval", L"apnname", L"dtunum",
        L"apnprot",   L"apnusername", L"apnpassword", L"groupnum",   L"webuserid",
        L"controllername", L"cloudusername"};
    EXPECT_EQ(Keys(node), keys);
    // A second Save into the same tree leaves the key list unchanged, so each key is replaced in
    // place rather than appended.
    SampleDtu().Save(node);
    EXPECT_EQ(Keys(node), keys);
}

TEST(DtuRecord, SaveThenReadGivesTheSameRecord)
{
    EXPECT_EQ(Kz4GDTUProperty(Saved(SampleDtu())), SampleDtu());
    // The round trip also holds for the default record, empty texts included.
    EXPECT_EQ(Kz4GDTUProperty(Saved(Kz4GDTUProperty())), Kz4GDTUProperty());

    // An APN name chosen through "apn" is saved under "apnname".
    const Kz4GDTUProperty chosen(Leaves({{L"apn", L"1"}}));
    EXPECT_EQ(Saved(chosen).get<std::wstring>(L"apnname"), L"CMNET");
    EXPECT_EQ(Kz4GDTUProperty(Saved(chosen)).apnname, L"CMNET");
}

TEST(DtuRecord, ReadingStartsFromTheDefaults)
{
    // An empty tree reads back exactly as the default-constructed record.
    EXPECT_EQ(Kz4GDTUProperty(Tree()), Kz4GDTUProperty());

    // Missing keys keep their defaults ("servermode" among them).
    Kz4GDTUProperty expected;
    expected.gprsmode = 1;
    expected.cloudusername = L"c";
    EXPECT_EQ(Kz4GDTUProperty(Leaves({{L"gprsmode", L"1"}, {L"cloudusername", L"c"}})),
              expected);

    // Only exact leaf keys are read; the last of repeated keys wins.
    Tree node = Leaves({{L"DTUNUM", L"upper"}, {L"serverport", L"1"}, {L"serverport", L"2"}});
    // This "dtunum" child has data but also a child of its own. The read skips it, so only nodes
    // without children count as leaves.
    Tree nested(L"nested");
    nested.put(L"inner", std::wstring(L"x"));
    node.push_back(Tree::value_type(L"dtunum", nested));
    // The bad number under "groupnum" throws nothing, because the node has a child and is skipped
    // before any conversion.
    Tree badNested(L"not a number");
    badNested.put(L"inner", std::wstring(L"1"));
    node.push_back(Tree::value_type(L"groupnum", badNested));
    const Kz4GDTUProperty read(node);
    // "DTUNUM" in upper case is not "dtunum", and the nested one is skipped, so the default stays.
    EXPECT_EQ(read.dtunum, L"KZ-4G000002");
    // Both "serverport" leaves are read in order. The later value 2 overwrites 1.
    EXPECT_EQ(read.serverport, 2);
    EXPECT_EQ(read.groupnum, 0);
}

// name labels the instantiated test, node is the input tree, and apnname is the name expected
// after reading.
struct ApnCase {
    const char* name;
    Tree node;
    const wchar_t* apnname;
};

void PrintTo(const ApnCase& c, std::ostream* os) { *os << c.name; }

class DtuApn : public testing::TestWithParam<ApnCase> {};

// Keys are handled in tree order. "apn" values 1 to 3 set a fixed name, other values leave the
// current name, and a later "apnname" overrides an earlier "apn".
TEST_P(DtuApn, SelectsTheNameInTreeOrder)
{
    EXPECT_EQ(Kz4GDTUProperty(GetParam().node).apnname, GetParam().apnname);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DtuApn,
    testing::Values(ApnCase{"apn_1", Leaves({{L"apn", L"1"}}), L"CMNET"},
                    ApnCase{"apn_2", Leaves({{L"apnname", L"X"}, {L"apn", L"2"}}), L"UNINET"},
                    ApnCase{"apn_3", Leaves({{L"apn", L"3"}}), L"CTNET"},
                    ApnCase{"apn_4_keeps_default", Leaves({{L"apn", L"4"}}), L"UNINET"},
                    ApnCase{"apn_0_keeps_name", Leaves({{L"apnname", L"X"}, {L"apn", L"0"}}),
                            L"X"},
                    ApnCase{"apnname_after_apn", Leaves({{L"apn", L"3"}, {L"apnname", L"MY"}}),
                            L"MY"},
                    ApnCase{"apn_after_apnname", Leaves({{L"apnname", L"MY"}, {L"apn", L"1"}}),
                            L"CMNET"}),
    [](const testing::TestParamInfo<ApnCase>& param) { return std::string(param.param.name); });

struct DtuBadCase {
    const char* name;
    const wchar_t* key;
    const wchar_t* data;
};

void PrintTo(const DtuBadCase& c, std::ostream* os) { *os << c.name; }

class DtuBadInteger : public testing::TestWithParam<DtuBadCase> {};

// The valid "dtunum" leaf comes before the bad key, so the failure has to come from the bad key
// itself.
TEST_P(DtuBadInteger, FailsWithTheConversionMessageAndTheReadersLocation)
{
    const Tree node = Leaves({{L"dtunum", L"D1"}, {GetParam().key, GetParam().data}});
    // The braces make this an expression that builds a temporary record. Written with parentheses,
    // the single-argument form would instead declare a variable named node.
    ExpectLocatedFailure([&] { Kz4GDTUProperty{node}; }, kConversionMessage,
                         "Kz4GDTUProperty::Kz4GDTUProperty(", "/Kz4GDTUProperty.cpp");
}

// Each case fails the whole-string integer conversion: trailing letter, empty text, leading blank,
// 2^31 above int32, fraction, hex prefix, a word, and a letter under "apn".
INSTANTIATE_TEST_SUITE_P(
    Keys, DtuBadInteger,
    testing::Values(DtuBadCase{"gprsmode_letter", L"gprsmode", L"1a"},
                    DtuBadCase{"servermode_empty", L"servermode", L""},
                    DtuBadCase{"domainflag_blank", L"domainflag", L" 1"},
                    DtuBadCase{"serverport_above_int32", L"serverport", L"2147483648"},
                    DtuBadCase{"heartbeat_fraction", L"heartbeatinterval", L"30.5"},
                    DtuBadCase{"groupnum_hex", L"groupnum", L"0x10"},
                    DtuBadCase{"apnprot_word", L"apnprot", L"two"},
                    DtuBadCase{"apn_letter", L"apn", L"x"}),
    [](const testing::TestParamInfo<DtuBadCase>& param) {
        return std::string(param.param.name);
    });

// =============================================================================================
// Kz4GDTUProperty: the "gprs.cfg" image
// =============================================================================================

namespace {

// usb and cloudusername get texts that appear in no vector image, so a match with the vectors
// shows these two fields are not written into the image.
Kz4GDTUProperty FromRow(const KzGprsVectors::GprsRow& row)
{
    Kz4GDTUProperty dtu;
    dtu.gprsmode = row.gprsmode;
    dtu.servermode = row.servermode;
    dtu.domainflag = row.domainflag;
    dtu.serverip = row.serverip;
    dtu.domainname = row.domainname;
    dtu.serverport = row.serverport;
    dtu.heartbeatinterval = row.heartbeatinterval;
    dtu.groupnum = row.groupnum;
    dtu.webuserid = row.webuserid;
    dtu.controllername = row.controllername;
    dtu.apnname = row.apnname;
    dtu.dtunum = row.dtunum;
    dtu.apnprot = row.apnprot;
    dtu.apnusername = row.apnusername;
    dtu.apnpassword = row.apnpassword;
    dtu.usb = L"not in the image";
    dtu.cloudusername = L"not in the image either";
    return dtu;
}

// The image of dtu, built into a 1,024-byte buffer the way the file writer does.
std::vector<uint8_t> ImageOf(const Kz4GDTUProperty& dtu)
{
    // Zero filling keeps any byte the builder skips predictable. The 0xAA test below checks that
    // none are skipped.
    std::vector<uint8_t> buffer(1024, 0);
    uint32_t length = 0;
    EXPECT_EQ(dtu.BuildGprsConfig(buffer.data(), &length), 0);
    // Every record built in these tests yields the same length, 535 bytes.
    EXPECT_EQ(length, 535u);
    buffer.resize(length);
    return buffer;
}

// A misspelled row name throws instead of silently picking another row, which fails the calling
// test.
const KzGprsVectors::GprsRow& Row(const std::string& name)
{
    for (const auto& row : KzGprsVectors::Rows)
        if (name == row.name)
            return row;
    throw std::invalid_argument("no vector row " + name);
}

}  // namespace

void PrintTo(const KzGprsVectors::GprsRow& row, std::ostream* os) { *os << row.name; }

class GprsImage : public testing::TestWithParam<KzGprsVectors::GprsRow> {};

TEST_P(GprsImage, MatchesTheIndependentImage)
{
    const auto& row = GetParam();
    // A buffer full of 0xAA: every one of the 535 bytes is written, none after them.
    std::vector<uint8_t> buffer(1024, 0xAA);
    uint32_t length = 0;
    ASSERT_EQ(FromRow(row).BuildGprsConfig(buffer.data(), &length), 0);
    EXPECT_EQ(length, 535u);
    EXPECT_EQ(KzHex::ToHex(buffer.data(), 535), row.image);
    // Bytes 535 to 1023 must still be 0xAA. That is 489 bytes, which print as 978 'A' characters.
    EXPECT_EQ(KzHex::ToHex(buffer.data() + 535, buffer.size() - 535),
              std::string((buffer.size() - 535) * 2, 'A'));
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, GprsImage, testing::ValuesIn(KzGprsVectors::Rows),
    [](const testing::TestParamInfo<KzGprsVectors::GprsRow>& param) {
        return std::string(param.param.name);
    });

TEST(GprsImageLayout, WorkedExampleByHand)
{
    const std::vector<uint8_t> image = ImageOf(FromRow(Row("example")));
    // hex(offset, count) prints count bytes of the image starting at offset, as upper-case hex.
    auto hex = [&](size_t offset, size_t count) { return KzHex::ToHex(&image[offset], count); };
    // The length field is little-endian: 0x00000217 = 2*256 + 0x17 = 535, stored as 17 02 00 00.
    // The last byte, 0x1E, is the heartbeat of 30.
    EXPECT_EQ(hex(0, 12), "47303030" "17020000" "0100001E");   // "G000", 535, modes, heartbeat
    EXPECT_EQ(hex(12, 9), "31302E302E302E3100");              // "10.0.0.1", then zero
    EXPECT_EQ(hex(28, 128), std::string(256, '0'));           // no domain name
    EXPECT_EQ(hex(156, 6), "383030310000");                    // "8001"
    EXPECT_EQ(hex(162, 6), "434D4E455400");                    // "CMNET"
    EXPECT_EQ(hex(194, 12), "445455303100000000000000");       // "DTU01"
    EXPECT_EQ(hex(462, 5), "0000000002");                      // group 0, APN protocol 2
    // 1B 06 00 00 read little-endian is 0x061B = 6*256 + 27 = 1563. The field ends at 531 + 4 =
    // 535, the image length.
    EXPECT_EQ(hex(531, 4), "1B060000");                        // sum 1563
}

TEST(GprsImageLayout, DefaultRecordAndCutFields)
{
    EXPECT_EQ(KzHex::ToHex(ImageOf(Kz4GDTUProperty())), Row("defaults").image);

    // A 14-character unit number keeps its first 12 bytes and has no zero byte; the next
    // field starts at 206 as always.
    const std::vector<uint8_t> cut = ImageOf(FromRow(Row("dtunum_cut")));
    // The 13th byte shown is offset 206. It is zero because it begins the next field, not because
    // the unit number ends with one.
    EXPECT_EQ(KzHex::ToHex(&cut[194], 13), "4142434445464748494A4B4C00");

    // Ports: 65535 fills five of six bytes, -1 is "-1".
    EXPECT_EQ(KzHex::ToHex(&ImageOf(FromRow(Row("port_65535")))[156], 6), "363535333500");
    // -1 prints as "2D31", the two characters "-" and "1", and the four remaining bytes stay zero.
    EXPECT_EQ(KzHex::ToHex(&ImageOf(FromRow(Row("port_minus_1")))[156], 6), "2D3100000000");
}

TEST(GprsImageLayout, RefusesNullArguments)
{
    std::array<uint8_t, 1024> buffer{};
    uint32_t length = 7;
    // A null buffer returns -1 and leaves the length untouched, as the value 7 shows.
    EXPECT_EQ(Kz4GDTUProperty().BuildGprsConfig(nullptr, &length), -1);
    EXPECT_EQ(length, 7u);
    // A null length pointer also returns -1, and nothing is written into the buffer.
    EXPECT_EQ(Kz4GDTUProperty().BuildGprsConfig(buffer.data(), nullptr), -1);
    EXPECT_EQ(KzHex::ToHex(buffer.data(), 4), "00000000");
}

TEST(GprsImageLayout, TextWithoutUtf8FormThrowsAndWritesNothing)
{
    Kz4GDTUProperty dtu;
    // 0xD800 alone is not a full UTF-16 character, so it has no UTF-8 form.
    dtu.apnpassword = std::wstring(1, static_cast<wchar_t>(0xD800));  // a lone surrogate
    std::vector<uint8_t> buffer(1024, 0x55);
    uint32_t length = 0;
    EXPECT_THROW(dtu.BuildGprsConfig(buffer.data(), &length), std::runtime_error);
    // The throw leaves the length at 0 and the first eight buffer bytes at 0x55, so the conversion
    // fails before any of these are written.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(KzHex::ToHex(buffer.data(), 8), "5555555555555555");

    // The unselected address field is not converted at all.
    Kz4GDTUProperty unselected;
    // domainflag 0 selects the server address, so the domain name is never converted and its bad
    // character raises nothing.
    unselected.domainflag = 0;
    unselected.domainname = std::wstring(1, static_cast<wchar_t>(0xDFFF));
    EXPECT_EQ(unselected.BuildGprsConfig(buffer.data(), &length), 0);
}

// =============================================================================================
// Kz4GDTUProperty::SendToUSB
// =============================================================================================

namespace {

// A folder of its own under the test's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp overwrites the trailing XXXXXX in place, which is why a writable std::string
        // buffer is passed.
        std::string pattern = testing::TempDir() + "kz_gprs_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        // The error_code overload keeps removal failures from throwing out of the destructor.
        std::error_code ignored;
        stdfs::remove_all(m_path, ignored);
    }
    // Copying is disabled so each folder is removed exactly once.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const stdfs::path& Path() const { return m_path; }

private:
    stdfs::path m_path;
};

std::vector<uint8_t> ReadFile(const stdfs::path& path)
{
    // A missing file leaves the stream failed, and the copy then yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const stdfs::path& path, const std::string& text)
{
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete when the call returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Listing(const stdfs::path& folder)
{
    std::vector<std::string> names;
    // Names are relative to folder and sorted below, so the comparisons do not depend on directory
    // order. Linked folders are not descended into.
    for (const auto& entry : stdfs::recursive_directory_iterator(folder))
        names.push_back(stdfs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The layouts a base folder may have before the write. "base" is the folder handed over,
// "outside" a sibling folder holding a file that must never change.
struct UsbCase {
    const char* name;
    // prepare builds the layout before the write. It may leave base missing, make it a file, or
    // make it a link.
    std::function<void(const stdfs::path& base, const stdfs::path& outside)> prepare;
    // result is the value SendToUSB must return for this layout.
    int result;
    bool imageWritten;  // base/veskokz/gprs.cfg holds the image afterwards
};

void PrintTo(const UsbCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class SendToUsb : public testing::TestWithParam<UsbCase> {};

TEST_P(SendToUsb, WritesOnlyIntoItsFolder)
{
    const UsbCase& c = GetParam();
    TempFolder temp;
    // base itself is not created here, because each case's prepare decides what exists at that
    // path.
    const stdfs::path base = temp.Path() / "usb";
    const stdfs::path outside = temp.Path() / "outside";
    stdfs::create_directory(outside);
    // The sibling file shares the target's name, so any write that follows a link outside would
    // change its "keep me" text.
    WriteFile(outside / "gprs.cfg", "keep me");
    c.prepare(base, outside);

    std::vector<std::string> logged;
    // Every text handed to the sink is collected, so the number of log lines can be checked below.
    KzScopedLogSink sink([&](const std::string& text) { logged.push_back(text); });
    const Kz4GDTUProperty dtu = SampleDtu();
    EXPECT_EQ(dtu.SendToUSB(base.wstring()), c.result);

    const stdfs::path file = base / "veskokz" / "gprs.cfg";
    if (c.imageWritten) {
        // A link planted at gprs.cfg must end up replaced by a regular file, not written through.
        EXPECT_FALSE(stdfs::is_symlink(file));
        // The whole file is compared, so leftovers from a longer earlier file (2000 bytes in one
        // case) would show.
        EXPECT_EQ(KzHex::ToHex(ReadFile(file)), KzHex::ToHex(ImageOf(dtu)));
    }
    std::ifstream kept(outside / "gprs.cfg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    // The outside folder must still hold just its one file, with nothing added through a link.
    EXPECT_EQ(Listing(outside), std::vector<std::string>{"gprs.cfg"});
    // No temporary file is left behind.
    if (stdfs::is_directory(base / "veskokz") && !stdfs::is_symlink(base / "veskokz")) {
        for (const auto& entry : stdfs::directory_iterator(base / "veskokz")) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << entry.path();
        }
    }
    // A failure after the folder check is logged with the writer's name and line.
    if (c.result != 0 && stdfs::exists(base)) {
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].rfind("Kz4GDTUProperty::SendToUSB:line:", 0), 0u) << logged[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SendToUsb,
    testing::Values(
        UsbCase{"new_folder",
                [](const stdfs::path& base, const stdfs::path&) { stdfs::create_directory(base); },
                0, true},
        UsbCase{"existing_file_replaced",
                [](const stdfs::path& base, const stdfs::path&) {
                    stdfs::create_directories(base / "veskokz");
                    WriteFile(base / "veskokz" / "gprs.cfg", std::string(2000, 'x'));
                },
                0, true},
        UsbCase{"base_is_a_link_to_a_folder",  // the caller's path may be a link
                [](const stdfs::path& base, const stdfs::path&) {
                    stdfs::create_directory(base.parent_path() / "real");
                    stdfs::create_directory_symlink(base.parent_path() / "real", base);
                },
                0, true},
        UsbCase{"file_link_is_replaced_not_followed",
                [](const stdfs::path& base, const stdfs::path& outside) {
                    stdfs::create_directories(base / "veskokz");
                    stdfs::create_symlink(outside / "gprs.cfg", base / "veskokz" / "gprs.cfg");
                },
                0, true},
        UsbCase{"missing_base",
                [](const stdfs::path&, const stdfs::path&) {}, -1, false},
        UsbCase{"base_is_a_file",
                [](const stdfs::path& base, const stdfs::path&) { WriteFile(base, "file"); },
                -1, false},
        UsbCase{"veskokz_is_a_file",
                [](const stdfs::path& base, const stdfs::path&) {
                    stdfs::create_directory(base);
                    WriteFile(base / "veskokz", "file");
                },
                -1, false},
        UsbCase{"veskokz_links_outside",
                [](const stdfs::path& base, const stdfs::path& outside) {
                    stdfs::create_directory(base);
                    stdfs::create_directory_symlink(outside, base / "veskokz");
                },
                -1, false},
        UsbCase{"gprs_cfg_is_a_folder",
                [](const stdfs::path& base, const stdfs::path&) {
                    stdfs::create_directories(base / "veskokz" / "gprs.cfg");
                },
                -1, false}),
    [](const testing::TestParamInfo<UsbCase>& param) { return std::string(param.param.name); });

TEST(SendToUsbPaths, FolderNameForms)
{
    TempFolder temp;
    const Kz4GDTUProperty dtu;
    const std::string expected = KzHex::ToHex(ImageOf(dtu));

    // With or without a final '/', the file lands in <folder>/veskokz/.
    const std::wstring plain = (temp.Path() / "a").wstring();
    stdfs::create_directory(temp.Path() / "a");
    // The trailing '/' still puts the file in a/veskokz/gprs.cfg.
    EXPECT_EQ(dtu.SendToUSB(plain + L"/"), 0);
    EXPECT_EQ(KzHex::ToHex(ReadFile(temp.Path() / "a" / "veskokz" / "gprs.cfg")), expected);
    // The folder is removed so that the second write without '/' starts from scratch.
    stdfs::remove_all(temp.Path() / "a" / "veskokz");
    EXPECT_EQ(dtu.SendToUSB(plain), 0);
    EXPECT_EQ(KzHex::ToHex(ReadFile(temp.Path() / "a" / "veskokz" / "gprs.cfg")), expected);

    // A zero character would name another folder: refused, nothing created.
    EXPECT_EQ(dtu.SendToUSB(plain + std::wstring(1, L'\0') + L"/elsewhere"), -1);
    // An empty folder name is refused with -1.
    EXPECT_EQ(dtu.SendToUSB(L""), -1);

    // A non-ASCII folder name is the UTF-8 name on disk.
    const stdfs::path onDisk = temp.Path() / stdfs::u8path(u8"\u00fcsb-\u5317");
    stdfs::create_directory(onDisk);
    EXPECT_EQ(dtu.SendToUSB(temp.Path().wstring() + L"/\u00fcsb-\u5317"), 0);
    EXPECT_EQ(KzHex::ToHex(ReadFile(onDisk / "veskokz" / "gprs.cfg")), expected);
}

TEST(SendToUsbPaths, UnconvertibleTextFailsAfterTheFolderIsMade)
{
    TempFolder temp;
    Kz4GDTUProperty dtu;
    // 0xDABC alone cannot be converted to UTF-8. This fails while the image is built, after
    // "veskokz" already exists.
    dtu.dtunum = std::wstring(1, static_cast<wchar_t>(0xDABC));
    std::vector<std::string> logged;
    KzScopedLogSink sink([&](const std::string& text) { logged.push_back(text); });
    EXPECT_EQ(dtu.SendToUSB(temp.Path().wstring()), -1);
    // Only "veskokz" is listed, so neither gprs.cfg nor a temporary file is left in it.
    EXPECT_EQ(Listing(temp.Path()), std::vector<std::string>{"veskokz"});  // the folder stays
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Kz4GDTUProperty::SendToUSB:line:", 0), 0u) << logged[0];
    // The single log line carries both the writer's name and line prefix and the conversion text.
    EXPECT_NE(logged[0].find("Error in conversion."), std::string::npos) << logged[0];
}

// =============================================================================================
// KzNormalProperty
// =============================================================================================

namespace {

// These are the light values of the 16 table steps, in the same order for both tables.
const uint32_t kLights[16] = {10,  24,   60,   148,  280,   437,   550,   693,
                              873, 1100, 1793, 3336, 6207, 11551, 21495, 40000};

std::vector<KZ_AUTOLIGHT> TableSteps(uint32_t type)
{
    std::vector<KZ_AUTOLIGHT> steps;
    for (uint32_t k = 0; k < 16; ++k)
        steps.push_back(KZ_AUTOLIGHT{type == 15 ? k : 16 * k + 15, kLights[k]});
    return steps;
}

std::string StepsText(const std::vector<KZ_AUTOLIGHT>& steps)
{
    std::string out;
    for (const auto& s : steps)
        out += std::to_string(s.level) + "@" + std::to_string(s.light) + " ";
    return out;
}

KzNormalProperty SampleSchedule()
{
    // Type 7 is neither 15 nor 0. Timer counts of 2, 1 and 3 differ from the constructor's four,
    // and an empty start text, a negative brightness and uint32 maximums test the round trip.
    KzNormalProperty p(7, true);
    p.m_powerMode = 2;
    p.m_powerManual = 0;
    p.m_powerTimers.resize(2);
    p.m_powerTimers[0].enable = true;
    KzSetTimeText(p.m_powerTimers[0].start, L"06:30:00");
    KzSetTimeText(p.m_powerTimers[0].end, L"22:15:00");
    KzSetTimeText(p.m_powerTimers[1].start, L"");
    p.m_lightTimers.resize(1);
    p.m_lightTimers[0].enable = true;
    p.m_lightTimers[0].bright = -3;
    KzSetTimeText(p.m_lightTimers[0].timestr, L"18:00:00");
    p.m_volumeTimers.resize(3);
    p.m_volumeTimers[2].enable = true;
    p.m_volumeTimers[2].volume = 0;
    KzSetTimeText(p.m_volumeTimers[2].timestr, L"23:59:59");
    p.m_lightMode = 2;
    p.m_lightManual = 100;
    p.m_volumeTimingMode = 1;
    p.m_volume = 80;
    p.m_autoLights = {{3, 0}, {4294967295u, 4294967295u}};
    p.m_advance = true;
    p.m_startDate = L"2024-01-01";
    p.m_endDate = L"2024-12-31";
    p.m_weekDays = {true, false, true, false, true, false, false};
    return p;
}

// A tree holding one child key with the given subtree.
Tree With(const wchar_t* key, Tree child)
{
    Tree node;
    node.push_back(Tree::value_type(key, std::move(child)));
    return node;
}

Tree Attrs(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> attributes)
{
    // Attributes are children of a "<xmlattr>" node, the layout Boost's XML reader uses.
    return With(L"<xmlattr>", Leaves(attributes));
}

// "light"/"auto" holding the given auto children.
Tree LightAuto(Tree autoNode)
{
    return With(L"light", With(L"auto", std::move(autoNode)));
}

// One "value" child is added per tree, then tail's children follow. This lets a case put
// "<xmlattr>" after the values.
Tree Values(std::initializer_list<Tree> values, Tree tail = Tree())
{
    Tree node;
    for (const Tree& v : values)
        node.push_back(Tree::value_type(L"value", v));
    for (const auto& child : tail)
        node.push_back(child);
    return node;
}

}  // namespace

struct TypeCase {
    uint32_t type;
    bool vmf;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << "type " << c.type; }

class ScheduleConstructor : public testing::TestWithParam<TypeCase> {};

TEST_P(ScheduleConstructor, ValuesOfTypeAndFlag)
{
    // Besides type and flag, the constructor presets four disabled entries per timer list, all at
    // "00:00:00". It also sets manual power 1, manual light 255, volume 50, and all seven week
    // days on.
    const KzNormalProperty p(GetParam().type, GetParam().vmf);
    EXPECT_EQ(p.m_type, GetParam().type);
    EXPECT_EQ(p.m_vmf, GetParam().vmf);
    EXPECT_EQ(StepsText(p.m_autoLights), StepsText(TableSteps(GetParam().type)));
    EXPECT_EQ(p.m_powerMode, 0);
    EXPECT_EQ(p.m_powerManual, 1);
    EXPECT_EQ(p.m_lightMode, 0);
    EXPECT_EQ(p.m_lightManual, 255);
    EXPECT_EQ(p.m_volumeTimingMode, 0);
    EXPECT_EQ(p.m_volume, 50);
    EXPECT_FALSE(p.m_advance);
    EXPECT_EQ(p.m_startDate, L"");
    EXPECT_EQ(p.m_endDate, L"");
    EXPECT_EQ(p.m_weekDays, (std::array<bool, 7>{true, true, true, true, true, true, true}));
    ASSERT_EQ(p.m_powerTimers.size(), 4u);
    ASSERT_EQ(p.m_lightTimers.size(), 4u);
    ASSERT_EQ(p.m_volumeTimers.size(), 4u);
    for (const auto& e : p.m_powerTimers) {
        EXPECT_FALSE(e.enable);
        EXPECT_EQ(KzTimeText(e.start), L"00:00:00");
        EXPECT_EQ(KzTimeText(e.end), L"00:00:00");
    }
    for (const auto& e : p.m_lightTimers) {
        EXPECT_FALSE(e.enable);
        EXPECT_EQ(e.bright, 1);
        EXPECT_EQ(KzTimeText(e.timestr), L"00:00:00");
    }
    for (const auto& e : p.m_volumeTimers) {
        EXPECT_FALSE(e.enable);
        EXPECT_EQ(e.volume, 50);
        EXPECT_EQ(KzTimeText(e.timestr), L"00:00:00");
    }
    EXPECT_EQ(KzNormalProperty(p), p);
}

INSTANTIATE_TEST_SUITE_P(Types, ScheduleConstructor,
                         testing::Values(TypeCase{15, false}, TypeCase{0, true},
                                         TypeCase{14, false}, TypeCase{16, true}),
                         [](const testing::TestParamInfo<TypeCase>& param) {
                             return "type_" + std::to_string(param.param.type);
                         });

TEST(ScheduleConstructor, LevelsOfTheTwoTables)
{
    EXPECT_EQ(StepsText(KzNormalProperty(15, false).m_autoLights),
              "0@10 1@24 2@60 3@148 4@280 5@437 6@550 7@693 8@873 9@1100 10@1793 11@3336 "
              "12@6207 13@11551 14@21495 15@40000 ");
    EXPECT_EQ(StepsText(KzNormalProperty(0, false).m_autoLights),
              "15@10 31@24 47@60 63@148 79@280 95@437 111@550 127@693 143@873 159@1100 "
              "175@1793 191@3336 207@6207 223@11551 239@21495 255@40000 ");
}

struct CountCase {
    uint32_t type;
    uint32_t count;
    size_t size;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.type << "/" << c.count; }

class DefaultAutoLight : public testing::TestWithParam<CountCase> {};

TEST_P(DefaultAutoLight, TableStepsThenCopiesOfTheLast)
{
    const CountCase& c = GetParam();
    KzNormalProperty p(c.type, false);
    // With the list emptied, the results can only come from the step tables.
    p.m_autoLights.clear();  // the tables, not the list, are the source
    // out starts with 40 {9,9} steps. The expected result has exactly size steps, so out is
    // resized, not just written from the front.
    std::vector<KZ_AUTOLIGHT> out(40, KZ_AUTOLIGHT{9, 9});
    EXPECT_EQ(p.GetDefaultAutoLight(c.count, out), 0);
    std::vector<KZ_AUTOLIGHT> expected = TableSteps(c.type);
    expected.resize(std::min<size_t>(c.size, 16));
    while (expected.size() < c.size)
        expected.push_back(TableSteps(c.type)[15]);
    EXPECT_EQ(StepsText(out), StepsText(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, DefaultAutoLight,
    testing::Values(CountCase{15, 0, 1}, CountCase{15, 1, 1}, CountCase{15, 16, 16},
                    CountCase{15, 20, 20}, CountCase{0, 20, 20}, CountCase{0, 32, 32},
                    CountCase{0, 33, 32}, CountCase{15, 100, 32},
                    CountCase{3, 4294967295u, 32}),
    [](const testing::TestParamInfo<CountCase>& param) {
        return "type_" + std::to_string(param.param.type) + "_count_" +
               std::to_string(param.param.count);
    });

TEST(ScheduleVirtual, DerivedRecordIsDeletedWhole)
{
    struct Derived : KzNormalProperty {
        Derived() : KzNormalProperty(15, false), extra(100, 1) {}
        // The override must be called through the base pointer. A result of 7 shows
        // GetDefaultAutoLight is virtual.
        int GetDefaultAutoLight(uint32_t, std::vector<KZ_AUTOLIGHT>& out) const override
        {
            out.assign(1, KZ_AUTOLIGHT{1, 2});
            return 7;
        }
        std::vector<int> extra;
    };
    // Deleting through the base pointer must also destroy extra, which needs a virtual destructor
    // in the base.
    std::unique_ptr<KzNormalProperty> p = std::make_unique<Derived>();
    std::vector<KZ_AUTOLIGHT> out;
    EXPECT_EQ(p->GetDefaultAutoLight(5, out), 7);
    p.reset();  // under AddressSanitizer: no leak, no size mismatch
}

TEST(ScheduleSave, TreeForm)
{
    KzNormalProperty p(15, true);
    p.m_powerTimers.resize(1);
    p.m_lightTimers.resize(1);
    p.m_volumeTimers.resize(1);
    // Shrinking the list to two keeps the first two table steps, 0@10 and 1@24, as the dump shows.
    p.m_autoLights.resize(2);
    p.m_powerMode = 3;
    p.m_startDate = L"2024-01-01";
    // Index 5 is saved under the key "staturday", so week days run Monday first.
    p.m_weekDays[5] = false;
    // enable is saved as 0 while advance and vmf are "false"/"true". The auto list gets version 1,
    // and "volume" is a plain leaf between "light" and "volumetiming".
    EXPECT_EQ(Dump(Saved(p)),
              "power{manual=1;"
              "timer{value{<xmlattr>{enable=0;start=00:00:00;end=00:00:00;};};"
              "<xmlattr>{advance=false;startdate=2024-01-01;enddate;monday=true;tuesday=true;"
              "wednesday=true;thursday=true;friday=true;staturday=false;sunday=true;};};"
              "<xmlattr>{mode=3;};};"
              "light{manual=255;"
              "timer{value{<xmlattr>{enable=0;timestr=00:00:00;bright=1;};};};"
              "auto{value{<xmlattr>{level=0;light=10;};};value{<xmlattr>{level=1;light=24;};};"
              "<xmlattr>{version=1;};};"
              "<xmlattr>{mode=0;vmf=true;};};"
              "volume=50;"
              "volumetiming{timer{value{<xmlattr>{enable=0;timestr=00:00:00;volume=50;};};};"
              "<xmlattr>{mode=0;};};");
}

TEST(ScheduleSave, TwiceAddsThreeChildrenAndPutsTheVolume)
{
    Tree node;
    KzNormalProperty(0, false).Save(node);
    KzNormalProperty(0, false).Save(node);
    // The second Save appends power, light and volumetiming again but replaces "volume", so seven
    // children result.
    EXPECT_EQ(Keys(node), (std::vector<std::wstring>{L"power", L"light", L"volume",
                                                     L"volumetiming", L"power", L"light",
                                                     L"volumetiming"}));
}

TEST(ScheduleTree, SaveThenReadGivesTheSameRecord)
{
    for (const uint32_t type : {15u, 0u}) {
        const KzNormalProperty made(type, type == 15);
        // Reading takes the type as a separate argument, because the tree does not hold it.
        EXPECT_EQ(KzNormalProperty(Saved(made), type), made) << type;
    }
    EXPECT_EQ(KzNormalProperty(Saved(SampleSchedule()), 7), SampleSchedule());

    // A negative power mode is saved so that it reads back.
    KzNormalProperty negative = SampleSchedule();
    negative.m_powerMode = -5;
    // The saved text is "-5", a signed number that reads back to the same value.
    EXPECT_EQ(Saved(negative).get<std::wstring>(L"power.<xmlattr>.mode"), L"-5");
    EXPECT_EQ(KzNormalProperty(Saved(negative), 7), negative);
}

TEST(ScheduleTree, EmptyTreeGivesThePresets)
{
    // Reading starts from empty timer and step lists rather than the constructor's four entries.
    const KzNormalProperty p(Tree(), 15);
    EXPECT_EQ(p.m_type, 15u);
    EXPECT_TRUE(p.m_powerTimers.empty());
    EXPECT_TRUE(p.m_lightTimers.empty());
    EXPECT_TRUE(p.m_volumeTimers.empty());
    EXPECT_TRUE(p.m_autoLights.empty());
    EXPECT_EQ(p.m_volume, 50);
    EXPECT_EQ(p.m_volumeTimingMode, 0);
    // Not given by the tree: the values of the type-and-flag constructor, vmf false.
    KzNormalProperty expected(15, false);
    expected.m_powerTimers.clear();
    expected.m_lightTimers.clear();
    expected.m_volumeTimers.clear();
    expected.m_autoLights.clear();
    EXPECT_EQ(p, expected);
    // The step tables are still there.
    std::vector<KZ_AUTOLIGHT> out;
    // The tables the type selects are still used, even though the read list is empty.
    p.GetDefaultAutoLight(16, out);
    EXPECT_EQ(StepsText(out), StepsText(TableSteps(15)));
}

struct AutoCase {
    const char* name;
    uint32_t type;
    Tree node;
    std::string steps;
};

void PrintTo(const AutoCase& c, std::ostream* os) { *os << c.name; }

class ScheduleAuto : public testing::TestWithParam<AutoCase> {};

TEST_P(ScheduleAuto, Steps)
{
    EXPECT_EQ(StepsText(KzNormalProperty(GetParam().node, GetParam().type).m_autoLights),
              GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ScheduleAuto,
    testing::Values(
        AutoCase{"v0_type15", 15, LightAuto(Values({Tree(L"10"), Tree(L"24"), Tree(L"60")})),
                 "1@10 1@24 2@60 "},
        AutoCase{"v0_type0", 0, LightAuto(Values({Tree(L"10"), Tree(L"24"), Tree(L"60")})),
                 "15@10 31@24 47@60 "},
        AutoCase{"v0_explicit", 0,
                 LightAuto(Values({Tree(L"7")}, Attrs({{L"version", L"0"}}))), "15@7 "},
        AutoCase{"v0_bad_version_text", 0,
                 LightAuto(Values({Tree(L"7")}, Attrs({{L"version", L"new"}}))), "15@7 "},
        AutoCase{"v1_without_attributes", 0,
                 [] {
                     Tree steps = Attrs({{L"version", L"1"}});
                     steps.push_back(Tree::value_type(L"value", Tree()));
                     steps.push_back(Tree::value_type(L"value", Tree()));
                     return LightAuto(steps);
                 }(),
                 "15@10000 31@10000 "},
        AutoCase{"v1_type15_first_level", 15,
                 LightAuto(Values({Tree()}, Attrs({{L"version", L"2"}}))), "1@10000 "},
        AutoCase{"v1_attributes", 0,
                 LightAuto(Values({Attrs({{L"level", L"5"}, {L"light", L"77"}}),
                                   Attrs({{L"level", L"x"}, {L"light", L"-"}})},
                                  Attrs({{L"version", L"1"}}))),
                 "5@77 31@10000 "},
        AutoCase{"version_after_values", 0,  // the version is read before the values
                 LightAuto(Values({Tree()}, Attrs({{L"version", L"1"}}))), "15@10000 "},
        AutoCase{"second_auto_restarts_index", 0,
                 [] {
                     Tree light;
                     light.push_back(Tree::value_type(L"auto", Values({Tree(L"1"), Tree(L"2")})));
                     light.push_back(Tree::value_type(L"auto", Values({Tree(L"3")})));
                     return With(L"light", light);
                 }(),
                 "15@1 31@2 15@3 "}),
    [](const testing::TestParamInfo<AutoCase>& param) { return std::string(param.param.name); });

struct ScheduleBadCase {
    const char* name;
    Tree node;
    const char* message;
};

void PrintTo(const ScheduleBadCase& c, std::ostream* os) { *os << c.name; }

class ScheduleBad : public testing::TestWithParam<ScheduleBadCase> {};

TEST_P(ScheduleBad, FailsWithTheMessageAndTheReadersLocation)
{
    const Tree& node = GetParam().node;
    // The two arguments make this an expression that builds a temporary record.
    ExpectLocatedFailure([&] { KzNormalProperty(node, 0); }, GetParam().message,
                         "KzNormalProperty::KzNormalProperty(", "/KzNormalProperty.cpp");
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ScheduleBad,
    testing::Values(
        ScheduleBadCase{"power_attributes_without_mode",
                        With(L"power", Attrs({{L"other", L"1"}})), "No such node"},
        ScheduleBadCase{"power_mode_letter", With(L"power", Attrs({{L"mode", L"x"}})),
                        "conversion of data"},
        ScheduleBadCase{"power_mode_above_int32",
                        With(L"power", Attrs({{L"mode", L"4294967295"}})),
                        "conversion of data"},
        ScheduleBadCase{"power_manual", With(L"power", Leaves({{L"manual", L"1 "}})),
                        kConversionMessage},
        ScheduleBadCase{"light_manual", With(L"light", Leaves({{L"manual", L""}})),
                        kConversionMessage},
        ScheduleBadCase{"volume", Leaves({{L"volume", L"loud"}}), kConversionMessage},
        ScheduleBadCase{"auto_v0_letter", LightAuto(Values({Tree(L"10"), Tree(L"ten")})),
                        kConversionMessage},
        ScheduleBadCase{"auto_v0_fraction", LightAuto(Values({Tree(L"1.5")})),
                        kConversionMessage}),
    [](const testing::TestParamInfo<ScheduleBadCase>& param) {
        return std::string(param.param.name);
    });

TEST(ScheduleTree, AttributesFallBackToTheirDefaults)
{
    Tree power;
    Tree timer;
    // Only the integer 1 enables a timer, so "true" reads as disabled.
    timer.push_back(Tree::value_type(L"value", Attrs({{L"enable", L"true"}})));
    timer.push_back(Tree::value_type(L"value", Attrs({{L"enable", L"1"},
                                                      {L"start", L""},
                                                      {L"end", L"23:00:00"}})));
    // An entry without attributes keeps the presets: disabled, with "00:00:00" times.
    timer.push_back(Tree::value_type(L"value", Tree()));
    // Unreadable or missing attributes keep their presets. "no" leaves Wednesday on, "saturday" is
    // not read, and only "staturday" sets index 5.
    timer.push_back(Tree::value_type(L"<xmlattr>", Leaves({{L"advance", L"1"},
                                                           {L"startdate", L"2024-05-01"},
                                                           {L"monday", L"false"},
                                                           {L"tuesday", L"0"},
                                                           {L"wednesday", L"no"},
                                                           {L"staturday", L"false"},
                                                           {L"saturday", L"false"}})));
    power.push_back(Tree::value_type(L"timer", timer));
    // A second "timer" node adds its entries after the first three, making four.
    power.push_back(Tree::value_type(L"timer", Values({Tree()})));  // appended after
    Tree node = With(L"power", power);

    // "light" without attributes does not fail; bad attributes give their defaults.
    Tree light;
    light.push_back(Tree::value_type(
        L"timer", Values({Attrs({{L"enable", L"1"}, {L"bright", L"dim"}}),
                          Attrs({{L"timestr", L"07:00:00"}, {L"bright", L"9"}})})));
    node.push_back(Tree::value_type(L"light", light));
    Tree volumeTiming;
    // Because "mode" fails to convert, the mode stays at 0 without an error.
    volumeTiming.push_back(Tree::value_type(L"<xmlattr>", Leaves({{L"mode", L"bad"}})));
    volumeTiming.push_back(Tree::value_type(
        L"timer", Values({Tree(), Attrs({{L"volume", L"30"}, {L"enable", L"2"}})})));
    node.push_back(Tree::value_type(L"volumetiming", volumeTiming));

    const KzNormalProperty p(node, 0);
    ASSERT_EQ(p.m_powerTimers.size(), 4u);
    EXPECT_FALSE(p.m_powerTimers[0].enable);  // "true" is no integer 1
    EXPECT_TRUE(p.m_powerTimers[1].enable);
    EXPECT_EQ(KzTimeText(p.m_powerTimers[1].start), L"");  // an empty text is taken
    EXPECT_EQ(KzTimeText(p.m_powerTimers[1].end), L"23:00:00");
    EXPECT_EQ(KzTimeText(p.m_powerTimers[2].start), L"00:00:00");
    EXPECT_EQ(KzTimeText(p.m_powerTimers[3].end), L"00:00:00");
    EXPECT_TRUE(p.m_advance);
    EXPECT_EQ(p.m_startDate, L"2024-05-01");
    EXPECT_EQ(p.m_endDate, L"");
    EXPECT_EQ(p.m_weekDays, (std::array<bool, 7>{false, false, true, true, true, false, true}));

    ASSERT_EQ(p.m_lightTimers.size(), 2u);
    EXPECT_TRUE(p.m_lightTimers[0].enable);
    EXPECT_EQ(p.m_lightTimers[0].bright, 1);
    EXPECT_EQ(KzTimeText(p.m_lightTimers[0].timestr), L"00:00:00");
    EXPECT_EQ(p.m_lightTimers[1].bright, 9);
    EXPECT_EQ(KzTimeText(p.m_lightTimers[1].timestr), L"07:00:00");
    EXPECT_EQ(p.m_lightMode, 0);
    EXPECT_FALSE(p.m_vmf);

    EXPECT_EQ(p.m_volumeTimingMode, 0);
    ASSERT_EQ(p.m_volumeTimers.size(), 2u);
    // An entry without a volume attribute reads 0 here, not the constructor's 50.
    EXPECT_EQ(p.m_volumeTimers[0].volume, 0);
    // Enable text "2" is not 1, so this entry stays disabled.
    EXPECT_FALSE(p.m_volumeTimers[1].enable);
    EXPECT_EQ(p.m_volumeTimers[1].volume, 30);
}

TEST(ScheduleTree, TimeTextsLongerThanTheirFieldAreCut)
{
    const std::wstring longText(300, L'9');
    Tree timer = Values({Attrs({{L"start", longText.c_str()}, {L"end", L"01:00:00"}})});
    const KzNormalProperty p(With(L"power", With(L"timer", timer)), 0);
    ASSERT_EQ(p.m_powerTimers.size(), 1u);
    // The field keeps 255 characters and puts a zero at index 255.
    EXPECT_EQ(KzTimeText(p.m_powerTimers[0].start), longText.substr(0, 255));
    EXPECT_EQ(p.m_powerTimers[0].start[255], L'\0');
    EXPECT_EQ(KzTimeText(p.m_powerTimers[0].end), L"01:00:00");
}

TEST(ScheduleTree, UnknownKeysAreIgnored)
{
    // Keys are case-sensitive: "Power" is skipped, like "other".
    Tree node = Leaves({{L"Power", L"x"}, {L"other", L"y"}});
    node.push_back(Tree::value_type(L"light", Leaves({{L"unknown", L"z"}})));
    // Children of "timer" not named "value" add no entries, so the record equals one read from an
    // empty tree.
    node.push_back(Tree::value_type(L"volumetiming", With(L"timer", Leaves({{L"entry", L"q"}}))));
    const KzNormalProperty p(node, 0);
    EXPECT_EQ(p, KzNormalProperty(Tree(), 0));
}
