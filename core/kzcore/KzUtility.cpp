// json_parser pulls in boost/bind.hpp, which otherwise announces its deprecated global
// placeholders on every build.
#ifndef BOOST_BIND_GLOBAL_PLACEHOLDERS
#define BOOST_BIND_GLOBAL_PLACEHOLDERS
#endif

#include "KzUtility.h"

#include "KzClock.h"
#include "KzLog.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <boost/lexical_cast.hpp>
#include <boost/program_options/detail/utf8_codecvt_facet.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

namespace {

constexpr char InvalidUtf8Text[] = "Invalid UTF-8 sequence.";
constexpr char ConversionErrorText[] = "Error in conversion.";
constexpr wchar_t ReplacementCharacter = 0xFFFD;

// ---- UTF-8 codec (strict: no overlong forms, no surrogates, nothing above U+10FFFF) ----

// One step of decoding: a character and the bytes it took, or, where the bytes are no valid
// sequence, the length of their maximal subpart (the longest start of a valid sequence there,
// at least one byte), which a lossy decoding replaces by one U+FFFD.
struct Utf8Step {
    bool valid;
    size_t length;
};

// Decodes the sequence at text[0..available), available >= 1. The ranges of the well-formed
// sequences: a lead C2-DF takes one continuation byte, E0-EF two and F0-F4 three, each 80-BF,
// except the second byte after E0 (A0-BF: no overlong form), ED (80-9F: no surrogate), F0
// (90-BF: no overlong form) and F4 (80-8F: nothing above U+10FFFF).
Utf8Step DecodeUtf8Sequence(const unsigned char* text, size_t available, uint32_t& cp)
{
    const unsigned char lead = text[0];
    if (lead < 0x80) {
        cp = lead;
        return {true, 1};
    }
    size_t extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        cp = lead & 0x1Fu;
        extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        cp = lead & 0x0Fu;
        extra = 2;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        cp = lead & 0x07u;
        extra = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {false, 1};  // continuation byte, C0/C1, F5..FF
    }
    for (size_t k = 1; k <= extra; ++k) {
        if (k >= available || text[k] < low || text[k] > high)
            return {false, k};  // the bytes before k are the start of a valid sequence
        cp = (cp << 6) | (text[k] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {true, extra + 1};
}

// Decodes text up to its first zero byte. Strict: throws on the first invalid sequence; lossy:
// one U+FFFD for each maximal subpart of an invalid sequence.
std::wstring DecodeUtf8(const std::string& text, bool lossy)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t end = std::min(text.size(), text.find('\0'));  // ends at its first zero byte
    std::wstring result;
    size_t i = 0;
    while (i < end) {
        uint32_t cp = 0;
        const Utf8Step step = DecodeUtf8Sequence(bytes + i, end - i, cp);
        if (step.valid)
            result.push_back(static_cast<wchar_t>(cp));
        else if (lossy)
            result.push_back(ReplacementCharacter);
        else
            throw std::runtime_error(InvalidUtf8Text);
        i += step.length;
    }
    return result;
}

// Boost's UTF-8 facet accepts overlong forms, surrogates and values above U+10FFFF, and on a
// malformed sequence it reports the error past the sequence's first byte, so the file buffer
// carries on behind it and the byte is dropped without a word. This facet checks every
// sequence the base converted and reports any fault with nothing consumed, so the file buffer
// raises it as an exception and the load fails.
class StrictUtf8Facet : public boost::program_options::detail::utf8_codecvt_facet {
protected:
    std::codecvt_base::result do_in(std::mbstate_t& state, const char* from, const char* fromEnd,
                                    const char*& fromNext, wchar_t* to, wchar_t* toEnd,
                                    wchar_t*& toNext) const override
    {
        const std::codecvt_base::result r =
            utf8_codecvt_facet::do_in(state, from, fromEnd, fromNext, to, toEnd, toNext);
        bool valid = r != std::codecvt_base::error;
        const auto* p = reinterpret_cast<const unsigned char*>(from);
        const auto* consumedEnd = reinterpret_cast<const unsigned char*>(fromNext);
        while (valid && p < consumedEnd) {
            uint32_t cp = 0;
            const Utf8Step step =
                DecodeUtf8Sequence(p, static_cast<size_t>(consumedEnd - p), cp);
            valid = step.valid;
            p += step.length;
        }
        if (valid)
            return r;
        fromNext = from;
        toNext = to;
        return std::codecvt_base::error;
    }
};

std::string EncodeUtf8(const std::wstring& text)
{
    std::string result;
    for (const wchar_t wc : text) {
        if (wc == L'\0')
            break;  // the text ends at its first zero character
        const auto cp = static_cast<uint32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw std::runtime_error(ConversionErrorText);
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return result;
}

// ---- "%d.%d.%d.%d" read the way the C library's formatted scanning reads it ----

bool IsScanSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// Reads up to four decimal numbers separated by single full stops, each number optionally
// preceded by white space and a sign; stops at the first mismatch or zero character. Returns
// how many numbers were read. A number too large for an int is stored as a value above 255.
int ScanDottedQuad(const std::wstring& text, std::array<long long, 4>& numbers)
{
    const size_t n = text.size();
    size_t i = 0;
    int count = 0;
    for (; count < 4; ++count) {
        if (count > 0) {
            if (i >= n || text[i] != L'.')
                break;
            ++i;
        }
        while (i < n && IsScanSpace(text[i]))
            ++i;
        bool negative = false;
        if (i < n && (text[i] == L'+' || text[i] == L'-')) {
            negative = text[i] == L'-';
            ++i;
        }
        if (i >= n || text[i] < L'0' || text[i] > L'9')
            break;
        long long value = 0;
        while (i < n && text[i] >= L'0' && text[i] <= L'9') {
            if (value < 1000000)
                value = value * 10 + (text[i] - L'0');
            ++i;
        }
        numbers[static_cast<size_t>(count)] = negative ? -value : value;
    }
    return count;
}

// Whether the JSON text nests objects and arrays at most limit deep. Brackets inside strings
// do not count: a string opens at a quotation mark outside a string and closes at the next
// one that no backslash escapes. Up to the first fault of a malformed text the reader takes
// the strings where this scan does, so the reader never descends deeper than counted here.
bool JsonNestingWithin(const std::wstring& text, uint32_t limit)
{
    uint32_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const wchar_t c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == L'\\')
                escaped = true;
            else if (c == L'"')
                inString = false;
        } else if (c == L'"') {
            inString = true;
        } else if (c == L'{' || c == L'[') {
            if (++depth > limit)
                return false;
        } else if ((c == L'}' || c == L']') && depth > 0) {
            --depth;
        }
    }
    return true;
}

bool ReadIpv4(const std::wstring& text, std::array<long long, 4>& numbers)
{
    if (ScanDottedQuad(text, numbers) != 4)
        return false;
    for (const long long v : numbers)
        if (v < 0 || v > 255)
            return false;
    return true;
}

}  // namespace

std::wstring Utf82Unicode(const std::string& text)
{
    return DecodeUtf8(text, false);
}

std::wstring Utf82UnicodeLossy(const std::string& text)
{
    return DecodeUtf8(text, true);
}

std::string Unicode2Utf8(const std::wstring& text)
{
    return EncodeUtf8(text);
}

bool IsValidIpv4(std::wstring text, bool rejectZero)
{
    std::array<long long, 4> n{};
    if (!ReadIpv4(text, n))
        return false;
    if (rejectZero && n[0] == 0 && n[1] == 0 && n[2] == 0 && n[3] == 0)
        return false;
    return true;
}

std::vector<uint16_t> SplitIpv4(std::wstring text)
{
    return SplitToU16(std::move(text), std::wstring());
}

bool SamePrefix(std::wstring a, std::wstring b, unsigned short first, unsigned short count)
{
    const std::vector<uint16_t> x = SplitIpv4(std::move(a));
    const std::vector<uint16_t> y = SplitIpv4(std::move(b));
    if (x.size() != 4 || y.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (x[i] > 255 || y[i] > 255)
            return false;
    if (first >= 4 || count == 0)
        return false;
    for (size_t i = first; i < 4 && i < size_t{first} + count; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

std::wstring ReplaceLastOctet(std::wstring ip, int last)
{
    std::array<long long, 4> n{};
    if (!ReadIpv4(ip, n))
        return std::wstring();
    const int octet = (last >= 0 && last <= 255) ? last : 1;
    return std::to_wstring(n[0]) + L'.' + std::to_wstring(n[1]) + L'.' + std::to_wstring(n[2]) +
           L'.' + std::to_wstring(octet);
}

std::vector<uint16_t> SplitToU16(std::wstring text, std::wstring delimiters)
{
    std::vector<uint16_t> numbers;
    if (text.empty())
        return numbers;
    if (delimiters.empty())
        delimiters = L" ,\xFF0C.-";

    try {
        size_t begin = 0;
        while (true) {
            const size_t end = text.find_first_of(delimiters, begin);
            const std::wstring piece =
                text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
            // LexicalCast reads "-1" as 65535 for an unsigned target: not a number here.
            if (piece.empty() || piece[0] == L'-')
                break;
            numbers.push_back(boost::lexical_cast<uint16_t>(piece));
            if (end == std::wstring::npos)
                break;
            begin = end + 1;
        }
    } catch (const std::exception&) {
        // The first piece that does not convert ends the work.
    }
    return numbers;
}

bool LoadJsonFile(const std::wstring& path, boost::property_tree::wptree& tree)
{
    std::string narrowPath;
    try {
        narrowPath = Unicode2Utf8(path);
    } catch (const std::exception&) {
        return false;  // a path that cannot be named cannot be opened
    }

    std::wifstream stream;
    try {
        // The file's bytes are read as UTF-8 whatever the process locale says: the classic
        // locale with Boost.ProgramOptions' UTF-8 conversion (checked strictly, see above).
        stream.imbue(std::locale(std::locale::classic(), new StrictUtf8Facet));
        stream.open(narrowPath, std::ios::in | std::ios::binary);
        if (!stream.is_open())
            return false;

        // The whole text first, so that its nesting is known before the recursive reader runs.
        const std::wstring text((std::istreambuf_iterator<wchar_t>(stream)),
                                std::istreambuf_iterator<wchar_t>());
        if (!JsonNestingWithin(text, KzMaxJsonNesting)) {
            Log(std::string("LoadJsonFile") + ":line:" + std::to_string(__LINE__) +
                ": nested deeper than " + std::to_string(KzMaxJsonNesting) + " levels");
            return false;
        }
        std::wistringstream source(text);
        boost::property_tree::wptree parsed;
        boost::property_tree::read_json(source, parsed);
        tree.swap(parsed);  // replaced only after a successful parse
        return true;
    } catch (const std::exception& e) {
        Log(std::string("LoadJsonFile") + ":line:" + std::to_string(__LINE__) + ": " + e.what());
        return false;
    }
}

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes, uint64_t maxBytes)
{
    std::ifstream file(Unicode2Utf8(path), std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff end = file.tellg();
    if (end < 0 || static_cast<uint64_t>(end) > maxBytes)
        return false;
    bytes.assign(static_cast<size_t>(end), 0);
    file.seekg(0);
    return bytes.empty() || static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size())));
}

void DefaultApName(std::wstring& name)
{
    name = L"KZ-WiFi";
}

int MapCode(int code)
{
    // Result for codes 0..37; 255 gives -1, every other code 0.
    static constexpr int Table[38] = {
        0,  1,  2,  10, 0,  15, 3,  4,  6,  5,  13, 7,  9,  12, 11, 34, 8,  14, 17,
        18, 19, 20, 16, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 0,  35,
    };
    if (code >= 0 && code < 38)
        return Table[code];
    if (code == 255)
        return -1;
    return 0;
}

int MapSubCode(int code, int subCode)
{
    struct Entry {
        int code;
        int subCode;
        int result;
    };
    static constexpr Entry Table[] = {
        {0, 1, 2},   {0, 5, 3},   {0, 6, 4},   {0, 41, 5},  {0, 42, 6},  {0, 26, 7},
        {1, 1, 1},   {1, 5, 2},   {1, 6, 3},   {1, 41, 4},
        {2, 23, 1},  {2, 24, 2},  {2, 14, 3},  {2, 5, 4},   {2, 6, 5},
        {3, 17, 1},  {3, 18, 2},  {3, 19, 3},  {3, 20, 4},
        {6, 5, 1},   {6, 6, 2},   {7, 5, 1},   {7, 6, 2},
        {8, 6, 1},   {8, 46, 2},  {9, 6, 1},   {9, 46, 2},
        {10, 46, 1},
        {11, 6, 1},  {12, 6, 1},
        {13, 9, 1},
        {14, 5, 1},
        {255, 48, 1},
    };
    for (const Entry& e : Table)
        if (e.code == code && e.subCode == subCode)
            return e.result;
    return 0;
}

int GrayCodeToValue(int code)
{
    switch (code) {
    case 2: return 3;
    case 3: return 7;
    case 4: return 255;
    default: return 1;
    }
}

int GrayValueToCode(int value)
{
    switch (value) {
    case 3: return 2;
    case 7: return 3;
    case 255: return 4;
    default: return 1;
    }
}

uint8_t DecToBcd(uint8_t value)
{
    return static_cast<uint8_t>(((value / 10) << 4) + value % 10);
}

uint8_t BcdToDec(uint8_t value)
{
    return static_cast<uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

std::wstring ByteToHex(uint8_t value)
{
    static const wchar_t Digits[] = L"0123456789ABCDEF";
    return std::wstring{Digits[value >> 4], Digits[value & 0x0F]};
}

std::wstring BytesToHex(const uint8_t* bytes, uint32_t count, std::wstring separator)
{
    std::wstring text;
    if (bytes == nullptr || count == 0)
        return text;
    text.reserve(size_t{count} * (2 + separator.size()));
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0)
            text += separator;
        text += ByteToHex(bytes[i]);
    }
    return text;
}

void SleepMs(uint32_t milliseconds)
{
    kzplatform::SleepMs(milliseconds);
}
