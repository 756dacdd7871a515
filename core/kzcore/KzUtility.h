#pragma once
// Free helpers shared by the device core and the sensor model: text conversions, IPv4 texts,
// splitting, JSON and whole-file loading, code mappings, BCD and hexadecimal text, and a pause.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

// Narrow text is UTF-8 on this platform. Both conversions stop at the first zero byte/character
// and throw std::runtime_error ("Invalid UTF-8 sequence.", "Error in conversion.",
// "Utf82Unicode!", "Unicode2Utf8!") on input they cannot convert.
std::wstring Utf82Unicode(const std::string& text);
std::string Unicode2Utf8(const std::wstring& text);
// As Utf82Unicode, but never throws: each invalid sequence becomes U+FFFD, one for each of its
// maximal subparts (a stray byte, a sequence cut short or broken off by a byte that cannot
// continue it: the longest start of a valid sequence, or one byte), as the usual practice for
// substituting U+FFFD has it. For texts a device reports that are only shown.
std::wstring Utf82UnicodeLossy(const std::string& text);

bool IsValidIpv4(std::wstring text, bool rejectZero);
std::vector<uint16_t> SplitIpv4(std::wstring text);
bool SamePrefix(std::wstring a, std::wstring b, unsigned short first, unsigned short count);
std::wstring ReplaceLastOctet(std::wstring ip, int last);
std::vector<uint16_t> SplitToU16(std::wstring text, std::wstring delimiters);

// The deepest nesting of objects and arrays LoadJsonFile takes ("{}" is 1, "{\"a\": []}" 2).
// The JSON reader descends recursively, one set of stack frames per level (about 350 bytes
// unoptimised), so a document of 80 KB nesting 40,000 levels would exhaust an 8 MiB stack.
// 64 levels take under 32 KB; the documents this program reads nest three levels (the scan
// configuration), the property records' tree forms at most five.
constexpr uint32_t KzMaxJsonNesting = 64;

// Reads a UTF-8 JSON file into a wide property tree; false (tree unchanged) when the file
// cannot be opened or parsed, or when it nests objects and arrays deeper than
// KzMaxJsonNesting (counted before parsing; brackets inside strings do not count).
bool LoadJsonFile(const std::wstring& path, boost::property_tree::wptree& tree);

// Reads the whole file into bytes as raw bytes; false when it cannot be opened or read, or when
// it is longer than maxBytes (by default what a transfer's 32-bit size field can announce).
// The path goes through Unicode2Utf8, which throws on a path without a UTF-8 form.
bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes,
                   uint64_t maxBytes = UINT32_MAX);

void DefaultApName(std::wstring& name);

int MapCode(int code);
int MapSubCode(int code, int subCode);
int GrayCodeToValue(int code);
int GrayValueToCode(int value);

uint8_t DecToBcd(uint8_t value);
uint8_t BcdToDec(uint8_t value);

std::wstring ByteToHex(uint8_t value);
std::wstring BytesToHex(const uint8_t* bytes, uint32_t count, std::wstring separator);

void SleepMs(uint32_t milliseconds);
