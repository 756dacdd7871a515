#include "KzProtocolTables.h"

#include <cstddef>

namespace KzProtocolTables {

namespace {

// Every table below is the byte sequence of one xorshift32 generator
//     x ^= x << 13;  x ^= x >> 17;  x ^= x << 5;
// started from the table's own seed: byte i is the top byte (bits 24..31) of the state after
// i + 1 steps. The generator's period is 2^32 - 1, so no table is all zero and none repeats
// with a period shorter than itself (the tests check both properties). The seeds are the
// tables' four-letter tags read as big-endian 32-bit numbers.
constexpr uint32_t XorShift32(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

template <std::size_t N>
constexpr std::array<uint8_t, N> GeneratedTable(uint32_t seed)
{
    std::array<uint8_t, N> table{};
    uint32_t x = seed;
    for (std::size_t i = 0; i < N; ++i) {
        x = XorShift32(x);
        table[i] = static_cast<uint8_t>(x >> 24);
    }
    return table;
}

constexpr uint32_t Tag(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
           (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

}  // namespace

// Keystream: seed "KZKS" (0x4B5A4B53).
constexpr std::array<uint8_t, KeystreamSize> Keystream =
    GeneratedTable<KeystreamSize>(Tag('K', 'Z', 'K', 'S'));

// Key mask: seed "KZKM" (0x4B5A4B4D).
constexpr std::array<uint8_t, KeyMaskSize> KeyMask =
    GeneratedTable<KeyMaskSize>(Tag('K', 'Z', 'K', 'M'));

// Password masks: seeds "KZP6" (0x4B5A5036) and "KZPL" (0x4B5A504C).
constexpr std::array<uint8_t, PasswordMask6Size> PasswordMask6 =
    GeneratedTable<PasswordMask6Size>(Tag('K', 'Z', 'P', '6'));
constexpr std::array<uint8_t, PasswordMask32Size> PasswordMask32 =
    GeneratedTable<PasswordMask32Size>(Tag('K', 'Z', 'P', 'L'));

// Table scrambler: entry i of ScrambleTable is byte i of the rule above with seed "KZST"
// (0x4B5A5354), held in a 32-bit entry; ScrambleXorLow and ScrambleXorHigh are byte 0 of the
// rule with seeds "KZSL" (0x4B5A534C) and "KZSH" (0x4B5A5348).
namespace {
template <std::size_t N>
constexpr std::array<uint32_t, N> Widened(const std::array<uint8_t, N>& bytes)
{
    std::array<uint32_t, N> table{};
    for (std::size_t i = 0; i < N; ++i)
        table[i] = bytes[i];
    return table;
}
}  // namespace

constexpr std::array<uint32_t, ScrambleTableSize> ScrambleTable =
    Widened(GeneratedTable<ScrambleTableSize>(Tag('K', 'Z', 'S', 'T')));
constexpr uint8_t ScrambleXorLow = GeneratedTable<1>(Tag('K', 'Z', 'S', 'L'))[0];
constexpr uint8_t ScrambleXorHigh = GeneratedTable<1>(Tag('K', 'Z', 'S', 'H'))[0];

}  // namespace KzProtocolTables
