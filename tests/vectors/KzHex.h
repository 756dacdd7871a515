/*
 * Converts between bytes and hex text in both directions: ToHex always writes two upper-case
 * digits per byte, and FromHex accepts either case, so FromHex(ToHex(b)) gives back b.
 */
#pragma once
// Hex text helpers for the byte-level tests: bytes are compared as upper-case hex strings so
// that a failure prints readable bytes.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace KzHex {

inline std::string ToHex(const uint8_t* data, size_t size)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first, so the byte 0x5A becomes "5A"; a size of zero gives an
        // empty string.
        text += Digits[data[i] >> 4];
        text += Digits[data[i] & 0x0F];
    }
    return text;
}

inline std::string ToHex(const std::vector<uint8_t>& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}

inline std::vector<uint8_t> FromHex(const std::string& text)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        throw std::invalid_argument("not a hex digit");
    };
    // Odd length is refused before any byte is built, so no half byte is ever dropped silently.
    if (text.size() % 2 != 0)
        throw std::invalid_argument("odd hex text");
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(nibble(text[i]) * 16 + nibble(text[i + 1])));
    return bytes;
}

}  // namespace KzHex
