// Core utilities: UTF-8 conversions, IPv4 texts, splitting, JSON and whole-file loading, code
// mappings, BCD, hexadecimal text and the pause.

#include <gtest/gtest.h>

#include "KzLog.h"
#include "KzUtility.h"

#include <boost/property_tree/ptree.hpp>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes each byte as two uppercase hexadecimal digits, high nibble first; for example the byte E4
// gives "E4". Comparing or printing bytes through it shows invalid or unprintable sequences
// readably.
std::string HexOf(const std::string& bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text;
    // The byte is read as unsigned char so that a byte such as E4 shifts to 14 and not to a
    // negative index into Digits.
    for (unsigned char c : bytes) {
        text += Digits[c >> 4];
        text += Digits[c & 0x0F];
    }
    return text;
}

// ---- UTF-8 <-> wide text ----

struct Utf8Case {
    const char* name;
    std::string utf8;
    // The rows above U+FFFF put the whole code point into a single wchar_t, so they rely on
    // wchar_t being wider than 16 bits.
    std::wstring wide;
};

// Google Test calls this to print a parameter; it adds the hexadecimal bytes because the raw UTF-8
// may not print.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name << " " << HexOf(c.utf8); }

class Utf8RoundTripTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8RoundTripTest, BothDirections)
{
    const Utf8Case& c = GetParam();
    // The encoding is compared through HexOf, so a mismatch is reported as bytes and not as
    // possibly unprintable text.
    EXPECT_EQ(Utf82Unicode(c.utf8), c.wide);
    EXPECT_EQ(HexOf(Unicode2Utf8(c.wide)), HexOf(c.utf8));
    // On valid input the lossy decoder must agree with the strict one, so each row here also
    // checks it.
    EXPECT_EQ(Utf82UnicodeLossy(c.utf8), c.wide) << "valid text decodes the same";
}

// The rows sit on each edge of the encoded length: 7F and 80 (one to two bytes), 7FF and 800 (two
// to three), FFFF and 10000 (three to four), and 10FFFF, the highest code point. The lambda names
// each instance after its row; these names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8RoundTripTest,
    testing::Values(Utf8Case{"empty", "", L""},
                    Utf8Case{"ascii", "KZ-WiFi 5005", L"KZ-WiFi 5005"},
                    Utf8Case{"u007F", "\x7F", L"\x7F"},
                    Utf8Case{"u0080", "\xC2\x80", L"\x80"},
                    Utf8Case{"u00E9", "caf\xC3\xA9", L"caf\xE9"},
                    Utf8Case{"u07FF", "\xDF\xBF", L"\x7FF"},
                    Utf8Case{"u0800", "\xE0\xA0\x80", L"\x800"},
                    Utf8Case{"chinese", "\xE4\xB8\xAD\xE6\x96\x87", L"\x4E2D\x6587"},
                    Utf8Case{"uFFFF", "\xEF\xBF\xBF", L"\xFFFF"},
                    Utf8Case{"u10000", "\xF0\x90\x80\x80", std::wstring(1, wchar_t(0x10000))},
                    Utf8Case{"u1F600", "\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
                    Utf8Case{"u10FFFF", "\xF4\x8F\xBF\xBF", std::wstring(1, wchar_t(0x10FFFF))}),
    [](const testing::TestParamInfo<Utf8Case>& p) { return std::string(p.param.name); });

struct InvalidUtf8Case {
    const char* name;
    std::string bytes;
};

void PrintTo(const InvalidUtf8Case& c, std::ostream* os) { *os << c.name << " " << HexOf(c.bytes); }

class InvalidUtf8Test : public testing::TestWithParam<InvalidUtf8Case> {};

TEST_P(InvalidUtf8Test, ThrowsInvalidSequence)
{
    // FAIL() ends the test without throwing, so the catch only sees what the conversion throws.
    // Any std::exception passes, but only with exactly this message.
    try {
        Utf82Unicode(GetParam().bytes);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence.");
    }
}

// The rows cover overlong forms, surrogates, values above 10FFFF, lead bytes that never start a
// sequence, sequences cut at the end, and a bad continuation. In the last row the zero ends the
// text, as StopsAtTheFirstZero shows, so E4 B8 is read as a cut sequence.
INSTANTIATE_TEST_SUITE_P(
    Utf8, InvalidUtf8Test,
    testing::Values(InvalidUtf8Case{"lone_continuation_80", "a\x80"},
                    InvalidUtf8Case{"overlong_C080", "\xC0\x80"},
                    InvalidUtf8Case{"overlong_C1BF", "\xC1\xBF"},
                    InvalidUtf8Case{"overlong_E08080", "\xE0\x80\x80"},
                    InvalidUtf8Case{"overlong_F08F8080", "\xF0\x8F\x80\x80"},
                    InvalidUtf8Case{"surrogate_EDA080", "\xED\xA0\x80"},
                    InvalidUtf8Case{"surrogate_EDBFBF", "\xED\xBF\xBF"},
                    InvalidUtf8Case{"above_10FFFF_F4908080", "\xF4\x90\x80\x80"},
                    InvalidUtf8Case{"lead_F5", "\xF5\x80\x80\x80"},
                    InvalidUtf8Case{"byte_FF", "\xFF"},
                    InvalidUtf8Case{"cut_E4B8", "\xE4\xB8"},
                    InvalidUtf8Case{"cut_C3_at_end", "ok\xC3"},
                    InvalidUtf8Case{"bad_continuation_C341", "\xC3\x41"},
                    InvalidUtf8Case{"cut_by_nul_E4B800", std::string("\xE4\xB8\0\xAD", 4)}),
    [](const testing::TestParamInfo<InvalidUtf8Case>& p) { return std::string(p.param.name); });

// The lossy decoding: one U+FFFD for each maximal subpart of an invalid sequence (the longest
// start of a valid sequence, or a single byte), everything valid around it kept.
struct LossyCase {
    const char* name;
    std::string bytes;
    std::wstring wide;
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name << " " << HexOf(c.bytes); }

class Utf8LossyTest : public testing::TestWithParam<LossyCase> {};

TEST_P(Utf8LossyTest, ReplacesEachMaximalSubpart)
{
    EXPECT_EQ(Utf82UnicodeLossy(GetParam().bytes), GetParam().wide);
}

// Joined with + to build each row's expected text, one copy per replaced subpart.
const std::wstring Fffd(1, wchar_t(0xFFFD));  // U+FFFD, the replacement character

// A byte that can never start a sequence (C0, F5, FF) or that breaks off a valid start forms its
// own subpart. For example ED A0 80 gives three replacements, because ED cannot be followed by A0;
// E4 B8 at the end is one valid start and gives one. Literals are split as in "b\x80" "c" so that
// a following hexadecimal letter is not read into the escape.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8LossyTest,
    testing::Values(
        LossyCase{"empty", "", L""},
        LossyCase{"valid_kept", "KZ \xE4\xB8\xAD", L"KZ \x4E2D"},
        // "ni hao" in GBK: C4 (E3 cannot continue it), E3 BA (C3 cannot continue), C3 cut.
        LossyCase{"gbk_name", "\xC4\xE3\xBA\xC3", Fffd + Fffd + Fffd},
        LossyCase{"gbk_between_ascii", "A\xC4\xE3\xBA\xC3Z", L"A" + Fffd + Fffd + Fffd + L"Z"},
        // The example of the Unicode Standard: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        LossyCase{"standard_example", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
                  L"a" + Fffd + Fffd + Fffd + L"b" + Fffd + L"c" + Fffd + Fffd + L"d"},
        LossyCase{"lone_continuation", "a\x80" "b", L"a" + Fffd + L"b"},
        LossyCase{"overlong_C080", "\xC0\x80", Fffd + Fffd},
        LossyCase{"overlong_E08080", "\xE0\x80\x80", Fffd + Fffd + Fffd},
        LossyCase{"overlong_F08F8080", "\xF0\x8F\x80\x80", Fffd + Fffd + Fffd + Fffd},
        LossyCase{"surrogate_EDA080", "\xED\xA0\x80", Fffd + Fffd + Fffd},
        LossyCase{"above_10FFFF_F4908080", "\xF4\x90\x80\x80", Fffd + Fffd + Fffd + Fffd},
        LossyCase{"lead_F5", "\xF5\x80", Fffd + Fffd},
        LossyCase{"byte_FF_then_valid", "\xFF\xE4\xB8\xAD", Fffd + L"\x4E2D"},
        LossyCase{"cut_at_end", "ok\xE4\xB8", L"ok" + Fffd},
        LossyCase{"cut_four_byte_then_ascii", "\xF0\x9F\x98" "x", Fffd + L"x"},
        LossyCase{"stops_at_first_zero", std::string("a\xFF\0\xFF", 4), L"a" + Fffd}),
    [](const testing::TestParamInfo<LossyCase>& p) { return std::string(p.param.name); });

TEST(Utf8, StopsAtTheFirstZero)
{
    // Both directions end at the first zero. The invalid byte or lone surrogate after it is never
    // examined, so nothing throws.
    EXPECT_EQ(Utf82Unicode(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(Utf82Unicode(std::string("ab\0\xFF", 4)), L"ab");  // bytes after the zero are not read
    EXPECT_EQ(Utf82Unicode(std::string("\0abc", 4)), L"");
    EXPECT_EQ(Unicode2Utf8(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(Unicode2Utf8(std::wstring(L"ab\0\xD800", 4)), "ab");
}

TEST(Utf8, WideTextThatIsNoCharacterIsRefused)
{
    // Surrogates, values above 10FFFF and wchar_t(-1) are not characters. Encoding them throws
    // with a message that differs from the one decoding gives.
    for (const wchar_t bad : {wchar_t(0xD800), wchar_t(0xDBFF), wchar_t(0xDC00), wchar_t(0xDFFF),
                              wchar_t(0x110000), wchar_t(-1)}) {
        try {
            Unicode2Utf8(std::wstring(L"x") + bad);
            ADD_FAILURE() << "no exception for " << static_cast<long>(bad);
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Error in conversion.");
        }
    }
}

TEST(Utf8, IndependentOfTheProcessLocale)
{
    // The locale name is copied into a string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(Utf82Unicode("\xE4\xB8\xAD"), L"\x4E2D");
    EXPECT_EQ(Unicode2Utf8(L"\x4E2D"), "\xE4\xB8\xAD");
    // The EXPECTs above are not fatal, so this restore runs even when they fail and later tests
    // keep their locale.
    std::setlocale(LC_ALL, saved.c_str());
}

// ---- IPv4 texts ----

struct Ipv4Case {
    const char* name;
    std::wstring text;
    bool rejectZero;
    bool valid;
};

void PrintTo(const Ipv4Case& c, std::ostream* os) { *os << c.name; }

class IsValidIpv4Test : public testing::TestWithParam<Ipv4Case> {};

TEST_P(IsValidIpv4Test, Reads)
{
    const Ipv4Case& c = GetParam();
    EXPECT_EQ(IsValidIpv4(c.text, c.rejectZero), c.valid);
}

// The rows record that reading stops after four numeric octets, accepting trailing text, a fifth
// part, leading spaces and a space after a dot. A space before a dot, a minus sign, an overflowing
// octet, letters, three parts and empty text are refused.
INSTANTIATE_TEST_SUITE_P(
    Ipv4, IsValidIpv4Test,
    testing::Values(Ipv4Case{"plain", L"192.168.1.20", true, true},
                    Ipv4Case{"octet_300", L"192.168.1.300", false, false},
                    Ipv4Case{"zero_rejected", L"0.0.0.0", true, false},
                    Ipv4Case{"zero_allowed", L"0.0.0.0", false, true},
                    Ipv4Case{"trailing_text", L"10.1.2.3x", true, true},
                    Ipv4Case{"five_parts", L"10.1.2.3.4", true, true},
                    Ipv4Case{"three_parts", L"10.1.2", true, false},
                    Ipv4Case{"leading_space", L"  10.1.2.3", true, true},
                    Ipv4Case{"space_after_dot", L"10. 1.2.3", true, true},
                    Ipv4Case{"space_before_dot", L"10 .1.2.3", true, false},
                    Ipv4Case{"negative", L"10.1.2.-1", true, false},
                    Ipv4Case{"huge", L"99999999999.1.2.3", true, false},
                    Ipv4Case{"letters", L"a.b.c.d", true, false},
                    Ipv4Case{"empty", L"", false, false},
                    Ipv4Case{"broadcast", L"255.255.255.255", true, true}),
    [](const testing::TestParamInfo<Ipv4Case>& p) { return std::string(p.param.name); });

struct SplitCase {
    const char* name;
    std::wstring text;
    std::wstring delimiters;
    // The values expected from the split, in order of appearance.
    std::vector<uint16_t> numbers;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitToU16Test : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitToU16Test, Splits)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitToU16(c.text, c.delimiters), c.numbers);
    // SplitIpv4 takes no delimiters, so it is compared only on rows that use the default set.
    if (c.delimiters.empty()) {
        EXPECT_EQ(SplitIpv4(c.text), c.numbers);
    }
}

// Empty delimiters select the defaults, which the rows show include space, comma, dot, minus and
// the fullwidth comma U+FF0C. Splitting stops at the first empty, non-numeric or over-65535 piece
// and keeps what came before. So "1,,2" gives {1}, ".7" gives {}, and a trailing delimiter does no
// harm.
INSTANTIATE_TEST_SUITE_P(
    Split, SplitToU16Test,
    testing::Values(SplitCase{"address", L"192.168.1.1", L"", {192, 168, 1, 1}},
                    SplitCase{"empty_piece_ends", L"1,,2", L"", {1}},
                    SplitCase{"above_65535_ends", L"1.70000.3", L"", {1}},
                    SplitCase{"one_piece_not_a_number", L"12 34", L"|", {}},
                    SplitCase{"empty_text", L"", L"", {}},
                    SplitCase{"own_delimiter", L"5|6|65535", L"|", {5, 6, 65535}},
                    SplitCase{"fullwidth_comma", L"1\xFF0C" L"2", L"", {1, 2}},
                    SplitCase{"all_defaults", L"1 2,3.4-5", L"", {1, 2, 3, 4, 5}},
                    SplitCase{"trailing_delimiter", L"7,8,", L"", {7, 8}},
                    SplitCase{"leading_delimiter", L".7", L"", {}},
                    SplitCase{"minus_is_no_number", L"3|-1", L"|", {3}},
                    SplitCase{"value_65536", L"65536", L"", {}},
                    SplitCase{"letters", L"4.x.5", L"", {4}}),
    [](const testing::TestParamInfo<SplitCase>& p) { return std::string(p.param.name); });

struct PrefixCase {
    const char* name;
    std::wstring a;
    std::wstring b;
    // Index of the first octet compared, zero-based.
    unsigned short first;
    unsigned short count;
    bool same;
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class SamePrefixTest : public testing::TestWithParam<PrefixCase> {};

TEST_P(SamePrefixTest, Compares)
{
    const PrefixCase& c = GetParam();
    EXPECT_EQ(SamePrefix(c.a, c.b, c.first, c.count), c.same);
}

// Octets first to first+count-1 are compared, and a count past the end is cut at the fourth octet.
// For example first 1 and count 9 compares 168.1.20 with 168.1.20 and gives true. A zero count, a
// start at 4, or an address that is not four valid octets gives false.
INSTANTIATE_TEST_SUITE_P(
    Ipv4, SamePrefixTest,
    testing::Values(PrefixCase{"first_three", L"192.168.1.20", L"192.168.1.255", 0, 3, true},
                    PrefixCase{"all_four_differ", L"192.168.1.20", L"192.168.1.255", 0, 4, false},
                    PrefixCase{"count_past_end", L"10.168.1.20", L"192.168.1.20", 1, 9, true},
                    PrefixCase{"count_past_end_differs", L"10.168.1.20", L"192.168.1.21", 1, 9, false},
                    PrefixCase{"count_zero", L"1.2.3.4", L"1.2.3.4", 0, 0, false},
                    PrefixCase{"first_four", L"1.2.3.4", L"1.2.3.4", 4, 1, false},
                    PrefixCase{"last_only", L"9.9.9.4", L"1.2.3.4", 3, 1, true},
                    PrefixCase{"three_parts", L"1.2.3", L"1.2.3.4", 0, 1, false},
                    PrefixCase{"octet_above_255", L"1.2.3.300", L"1.2.3.4", 0, 1, false}),
    [](const testing::TestParamInfo<PrefixCase>& p) { return std::string(p.param.name); });

struct ReplaceCase {
    const char* name;
    std::wstring ip;
    int last;
    std::wstring result;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceLastOctetTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceLastOctetTest, Replaces)
{
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(ReplaceLastOctet(c.ip, c.last), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Ipv4, ReplaceLastOctetTest,
    testing::Values(ReplaceCase{"leading_zeros_dropped", L"192.168.001.020", 255, L"192.168.1.255"},
                    ReplaceCase{"last_300_gives_1", L"192.168.1.20", 300, L"192.168.1.1"},
                    ReplaceCase{"last_negative_gives_1", L"192.168.1.20", -1, L"192.168.1.1"},
                    ReplaceCase{"last_zero", L"10.0.0.7", 0, L"10.0.0.0"},
                    ReplaceCase{"not_an_address", L"router", 5, L""},
                    ReplaceCase{"octet_above_255", L"10.0.0.256", 5, L""}),
    [](const testing::TestParamInfo<ReplaceCase>& p) { return std::string(p.param.name); });

// ---- LoadJsonFile ----

class LoadJsonFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "kzjsonXXXXXX";
        // mkdtemp replaces the XXXXXX in place, which needs the writable buffer of data(). A
        // failed ASSERT here skips the test body.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // Each written file goes first, because rmdir removes only an empty folder.
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        rmdir(m_dir.c_str());
    }
    // Writes the bytes to a file in the temporary folder and returns its wide path.
    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + "/" + name;
        // The file is opened in binary so the bytes are written unchanged. The temporary stream is
        // closed at the end of this statement, so the file is complete before anyone reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        // The name is decoded as UTF-8, so a name that is not valid UTF-8 would throw here.
        return Utf82Unicode(path);
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(LoadJsonFileTest, ReadsUtf8WhateverTheLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // A non-ASCII file name and content are read under the C locale. This shows that the path and
    // the text are converted as UTF-8 whatever the locale.
    const std::wstring path = Write("\xE4\xB8\xAD.json",
                                    "{\"name\": \"\xE4\xB8\xAD\xE6\x96\x87\", \"port\": 5005, "
                                    "\"list\": {\"a\": \"x\"}}");
    boost::property_tree::wptree tree;
    EXPECT_TRUE(LoadJsonFile(path, tree));
    EXPECT_EQ(tree.get<std::wstring>(L"name"), L"\x4E2D\x6587");
    // The number comes back as its text, and a nested key is reached by a dotted path.
    EXPECT_EQ(tree.get<std::wstring>(L"port"), L"5005");
    EXPECT_EQ(tree.get<std::wstring>(L"list.a"), L"x");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(LoadJsonFileTest, BadJsonLeavesTheTreeAndLogs)
{
    const std::wstring path = Write("bad.json", "{\"name\": \"x\", ");
    boost::property_tree::wptree tree;
    tree.put(L"kept", L"yes");
    std::vector<std::string> logged;
    {
        KzScopedLogSink sink([&](const std::string& text) { logged.push_back(text); });
        EXPECT_FALSE(LoadJsonFile(path, tree));
    }
    // A failed parse neither clears the tree nor adds part of the document to it.
    EXPECT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree.get<std::wstring>(L"kept"), L"yes");
    ASSERT_EQ(logged.size(), 1u);
    // rfind from position 0 returning 0 checks that the single log line starts with this prefix.
    EXPECT_EQ(logged[0].rfind("LoadJsonFile:line:", 0), 0u) << logged[0];
}

TEST_F(LoadJsonFileTest, MissingFileLeavesTheTree)
{
    boost::property_tree::wptree tree;
    tree.put(L"kept", L"yes");
    std::vector<std::string> logged;
    {
        KzScopedLogSink sink([&](const std::string& text) { logged.push_back(text); });
        EXPECT_FALSE(LoadJsonFile(Utf82Unicode(m_dir) + L"/missing.json", tree));
        EXPECT_FALSE(LoadJsonFile(L"", tree));
        // A lone surrogate has no UTF-8 form, so this path cannot be converted. LoadJsonFile
        // returns false without logging, while ReadWholeFile throws for the same path.
        EXPECT_FALSE(LoadJsonFile(std::wstring(1, wchar_t(0xD800)), tree));  // path with no UTF-8 form
    }
    EXPECT_EQ(tree.get<std::wstring>(L"kept"), L"yes");
    EXPECT_TRUE(logged.empty());
}

TEST_F(LoadJsonFileTest, InvalidUtf8InTheFileIsRefused)
{
    // Each malformed sequence inside an otherwise well-formed document: none may be dropped or
    // read as some other character.
    const std::string bad[] = {"caf\xE9", "\xE4\xB8", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                               "\xF8\x88\x80\x80\x80", "a\x80"};
    int index = 0;
    for (const std::string& text : bad) {
        SCOPED_TRACE(HexOf(text));
        const std::wstring path =
            Write("bad" + std::to_string(index++) + ".json", "{\"name\": \"" + text + "\"}");
        boost::property_tree::wptree tree;
        tree.put(L"kept", L"yes");
        EXPECT_FALSE(LoadJsonFile(path, tree));
        EXPECT_EQ(tree.get<std::wstring>(L"kept"), L"yes");
    }
}

TEST_F(LoadJsonFileTest, CharactersAcrossTheFileBuffersEdges)
{
    // Far more than one file buffer of three- and four-byte characters, shifted by one byte
    // so that sequences straddle the buffer edges.
    std::string value = "x";
    std::wstring expected = L"x";
    for (int i = 0; i < 6000; ++i) {
        value += "\xE4\xB8\xAD\xF0\x9F\x98\x80";
        expected += L"\x4E2D";
        expected += wchar_t(0x1F600);
    }
    const std::wstring path = Write("big.json", "{\"v\": \"" + value + "\"}");
    boost::property_tree::wptree tree;
    ASSERT_TRUE(LoadJsonFile(path, tree));
    // The expected text is 1 + 6000 × 2 = 12,001 wide characters. EXPECT_TRUE on == keeps a
    // failure from printing both strings in full.
    EXPECT_TRUE(tree.get<std::wstring>(L"v") == expected);
}

// Nesting: the reader descends once per object or array, so a deep document is refused before
// it is parsed; brackets inside strings (escaped quotation marks included) do not count, and
// brackets after a string has closed do.
std::string Nested(size_t levels, const std::string& inner = "")
{
    std::string text;
    for (size_t i = 0; i < levels; ++i)
        text += (i % 2 == 0) ? "{\"a\": " : "[";
    // An inner value replaces the innermost 1, which puts strings at the deepest level.
    text += inner.empty() ? "1" : inner;
    for (size_t i = levels; i-- > 0;)
        text += (i % 2 == 0) ? "}" : "]";
    return text;
}

struct NestingCase {
    const char* name;
    std::string json;
    bool loads;
};

TEST_F(LoadJsonFileTest, NestingBeyondTheLimitIsRefusedBeforeParsing)
{
    const size_t limit = KzMaxJsonNesting;
    // 200 unbalanced openings of each kind: counted outside a string, they would push any document
    // past the limit.
    const std::string brackets = std::string(200, '[') + std::string(200, '{');
    // The escaped-backslash row builds ["\\", which closes the string, so the nested part sits one
    // level deeper than the limit. In the key row, the outer object plus Nested(limit - 1) makes
    // exactly the limit.
    const NestingCase cases[] = {
        // 40,000 levels in 80 KB: the recursive reader would run out of stack.
        {"arrays_40000_deep", std::string(40000, '[') + std::string(40000, ']'), false},
        {"objects_at_the_limit", Nested(limit), true},
        {"objects_one_past_the_limit", Nested(limit + 1), false},
        {"brackets_inside_a_string", Nested(limit, "\"" + brackets + "\""), true},
        {"brackets_after_an_escaped_quote", Nested(limit, "\"\\\"" + brackets + "\""), true},
        {"brackets_after_an_escaped_backslash_count",
         "[\"\\\\\", " + Nested(limit) + "]", false},
        {"brackets_in_a_key", "{\"" + brackets + "\": " + Nested(limit - 1) + "}", true},
        {"a_closed_string_does_not_hide_what_follows", "[\"]]]]\", " + Nested(limit) + "]",
         false},
    };
    int index = 0;
    for (const NestingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The index gives each case its own file, which TearDown later removes.
        const std::wstring path = Write("nest" + std::to_string(index++) + ".json", c.json);
        boost::property_tree::wptree tree;
        tree.put(L"kept", L"yes");
        std::vector<std::string> logged;
        {
            KzScopedLogSink sink([&](const std::string& text) { logged.push_back(text); });
            EXPECT_EQ(LoadJsonFile(path, tree), c.loads);
        }
        if (c.loads) {
            // A successful load replaces the tree, so the key put there beforehand is gone.
            EXPECT_EQ(tree.count(L"kept"), 0u);
            EXPECT_TRUE(logged.empty());
        } else {
            // A refused document leaves the tree as it was and logs exactly one line.
            EXPECT_EQ(tree.size(), 1u);
            EXPECT_EQ(tree.get<std::wstring>(L"kept"), L"yes");
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].rfind("LoadJsonFile:line:", 0), 0u) << logged[0];
        }
    }
}

TEST_F(LoadJsonFileTest, TheDeepestDocumentKeepsItsLeaf)
{
    // {"k": {"k": ... "deep" ...}} with as many objects as the limit allows.
    std::string json;
    std::wstring key;
    // The key becomes the dotted path k.k.k…, with one k for each object.
    for (size_t i = 0; i < KzMaxJsonNesting; ++i) {
        json += "{\"k\": ";
        key += i == 0 ? L"k" : L".k";
    }
    // With a limit of 3, this builds {"k": {"k": {"k": "deep"}}}, read back through the path
    // k.k.k.
    json += "\"deep\"" + std::string(KzMaxJsonNesting, '}');
    boost::property_tree::wptree tree;
    ASSERT_TRUE(LoadJsonFile(Write("deepest.json", json), tree));
    EXPECT_EQ(tree.get<std::wstring>(key), L"deep");
}

// ---- ReadWholeFile (the firmware file read by the facade and by the sensor model) ----

class ReadWholeFileTest : public LoadJsonFileTest {};

TEST_F(ReadWholeFileTest, ReadsEveryByteUpToTheLimit)
{
    // The length is given because the literal starts with a zero byte. Zero, CR LF and 1A among
    // the ten bytes must come back unchanged.
    const std::string bytes("\x00\xFF\x5A\xA5\r\n\x1A-end", 10);
    const std::wstring path = Write("image.rel", bytes);
    std::vector<uint8_t> read;
    ASSERT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(HexOf(std::string(read.begin(), read.end())), HexOf(bytes));

    // A limit of exactly the file's length reads it; one byte less refuses it.
    EXPECT_TRUE(ReadWholeFile(path, read, bytes.size()));
    EXPECT_EQ(read.size(), bytes.size());
    EXPECT_FALSE(ReadWholeFile(path, read, bytes.size() - 1));

    // The vector starts non-empty to show that an empty file clears it and still counts as
    // success.
    std::vector<uint8_t> empty{1, 2, 3};
    EXPECT_TRUE(ReadWholeFile(Write("empty.rel", ""), empty));
    EXPECT_TRUE(empty.empty());
}

TEST_F(ReadWholeFileTest, MissingFileOrFolderIsRefused)
{
    std::vector<uint8_t> read;
    EXPECT_FALSE(ReadWholeFile(Utf82Unicode(m_dir) + L"/missing.rel", read));
    EXPECT_FALSE(ReadWholeFile(L"", read));
    EXPECT_FALSE(ReadWholeFile(Utf82Unicode(m_dir), read)) << "a folder is no file";
    // Unlike LoadJsonFile, which returns false, a path with no UTF-8 form makes this throw.
    EXPECT_THROW(ReadWholeFile(std::wstring(1, wchar_t(0xD800)), read), std::runtime_error)
        << "a path without a UTF-8 form";
}

// ---- Code mappings ----

TEST(CodeMaps, MapCodeTable)
{
    // The expected result for each code 0 to 37. Codes 0, 4 and 36 give 0, like every code outside
    // the table.
    const int results[38] = {0,  1,  2,  10, 0,  15, 3,  4,  6,  5,  13, 7,  9,  12, 11, 34, 8,  14, 17,
                             18, 19, 20, 16, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 0,  35};
    for (int code = 0; code < 38; ++code)
        EXPECT_EQ(MapCode(code), results[code]) << code;
    // 255 is the one code shown to give -1.
    EXPECT_EQ(MapCode(255), -1);
    EXPECT_EQ(MapCode(36), 0);
    for (int other : {-1, 38, 100, 254, 256})
        EXPECT_EQ(MapCode(other), 0) << other;
}

TEST(CodeMaps, MapSubCodeTable)
{
    struct Pair {
        int code, subCode, result;
    };
    const Pair listed[] = {
        {0, 1, 2},  {0, 5, 3},  {0, 6, 4},  {0, 41, 5},  {0, 42, 6},  {0, 26, 7},  {1, 1, 1},
        {1, 5, 2},  {1, 6, 3},  {1, 41, 4}, {2, 23, 1},  {2, 24, 2},  {2, 14, 3},  {2, 5, 4},
        {2, 6, 5},  {3, 17, 1}, {3, 18, 2}, {3, 19, 3},  {3, 20, 4},  {6, 5, 1},   {6, 6, 2},
        {7, 5, 1},  {7, 6, 2},  {8, 6, 1},  {8, 46, 2},  {9, 6, 1},   {9, 46, 2},  {10, 46, 1},
        {11, 6, 1}, {12, 6, 1}, {13, 9, 1}, {14, 5, 1},  {255, 48, 1},
    };
    for (const Pair& p : listed)
        EXPECT_EQ(MapSubCode(p.code, p.subCode), p.result) << p.code << "," << p.subCode;
    // A subcode listed under one code gives 0 under another; for example 6 gives 1 under code 9
    // but 0 under code 10.
    const Pair unlisted[] = {{2, 22, 0}, {4, 1, 0}, {5, 5, 0}, {10, 6, 0}, {255, 47, 0}, {-1, 1, 0}, {0, 0, 0}};
    for (const Pair& p : unlisted)
        EXPECT_EQ(MapSubCode(p.code, p.subCode), 0) << p.code << "," << p.subCode;
}

TEST(CodeMaps, GrayLevels)
{
    // Codes 1 to 4 give 1, 3, 7 and 255, and any other code gives 1.
    EXPECT_EQ(GrayCodeToValue(1), 1);
    EXPECT_EQ(GrayCodeToValue(2), 3);
    EXPECT_EQ(GrayCodeToValue(3), 7);
    EXPECT_EQ(GrayCodeToValue(4), 255);
    EXPECT_EQ(GrayCodeToValue(0), 1);
    EXPECT_EQ(GrayCodeToValue(5), 1);
    for (int code = 1; code <= 4; ++code)
        EXPECT_EQ(GrayValueToCode(GrayCodeToValue(code)), code);
    // Values outside those four (here 2 and 0) map back to code 1.
    EXPECT_EQ(GrayValueToCode(2), 1);
    EXPECT_EQ(GrayValueToCode(0), 1);
}

// ---- BCD, hexadecimal text, names, pause ----

TEST(Bcd, DecimalAndBack)
{
    EXPECT_EQ(DecToBcd(0), 0x00);
    // The tens go into the high nibble and the units into the low one, so 59 becomes 0x59.
    EXPECT_EQ(DecToBcd(59), 0x59);
    EXPECT_EQ(DecToBcd(99), 0x99);
    EXPECT_EQ(BcdToDec(0x59), 59);
    EXPECT_EQ(BcdToDec(0x99), 99);
    // Every value 0 to 99 survives the round trip; the loop ends at 100, well inside uint8_t.
    for (uint8_t v = 0; v < 100; ++v)
        EXPECT_EQ(BcdToDec(DecToBcd(v)), v);
}

TEST(HexText, BytesAndSeparators)
{
    EXPECT_EQ(ByteToHex(0x00), L"00");
    EXPECT_EQ(ByteToHex(0x0A), L"0A");
    EXPECT_EQ(ByteToHex(0xFF), L"FF");
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF};
    // The separator goes only between bytes, not after the last.
    EXPECT_EQ(BytesToHex(mac, 6, L"-"), L"00-1A-2B-3C-4D-FF");
    EXPECT_EQ(BytesToHex(mac, 6, L""), L"001A2B3C4DFF");
    EXPECT_EQ(BytesToHex(mac + 1, 1, L"-"), L"1A");
    EXPECT_EQ(BytesToHex(mac, 0, L"-"), L"");
    // A null pointer gives empty text even with a non-zero count.
    EXPECT_EQ(BytesToHex(nullptr, 6, L"-"), L"");
    // Past 65535 bytes the text still covers every byte.
    const std::vector<uint8_t> many(70000, 0xAB);
    // 70,000 bytes give 140,000 digits, so the count is not cut to 16 bits.
    EXPECT_EQ(BytesToHex(many.data(), 70000, L"").size(), 140000u);
}

TEST(Names, DefaultApName)
{
    std::wstring name = L"other";
    // The name is overwritten whatever it held before.
    DefaultApName(name);
    EXPECT_EQ(name, L"KZ-WiFi");
}

TEST(Sleep, SleepsAtLeastTheTimeAsked)
{
    const auto start = std::chrono::steady_clock::now();
    SleepMs(20);
    // Only a lower bound is checked, since a busy machine may sleep longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
