// DES over bit strings. The tables are those of FIPS 46, as 1-based bit positions (the S-boxes
// as values 0-15 by box, row and column). A permutation's output character j is the input
// character at position table[j] - 1.

#include "KzDes.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

// The round keys as 48-character bit strings, shared by every caller. DesKeySchedule writes
// entries 1 to 16 and CryptBlocks reads them by round number; entry 0 is never written here.
std::array<std::string, DesRoundKeyEntries> DesRoundKeys;

namespace {

constexpr size_t BlockBits = 64;
constexpr size_t HalfBits = 32;
constexpr size_t ByteBits = 8;
// Eight text characters of eight bits each make one 64-bit block.
constexpr size_t BlockChars = 8;
// A key of 16 hex digits is 64 bits.
constexpr size_t KeyHexDigits = 16;
constexpr int Rounds = 16;

constexpr std::array<uint8_t, 64> InitialPermutation{
    {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
     62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
     57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
     61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7}};

constexpr std::array<uint8_t, 64> FinalPermutation{
    {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
     38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
     36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
     34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25}};

// Widens 32 bits to 48: each group of four input bits is taken with its neighbours on both sides,
// and the first entry (32) and the last (1) wrap around the ends.
constexpr std::array<uint8_t, 48> Expansion{
    {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
     12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
     22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1}};

constexpr std::array<uint8_t, 32> PermutationP{
    {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
     2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25}};

// Takes 56 of the 64 key bits: positions 8, 16, ..., 64 never appear, so those bits of the key
// have no effect.
constexpr std::array<uint8_t, 56> PermutedChoice1{
    {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
     10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
     63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
     14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4}};

// Picks 48 of the 56 rotated key bits to form one round key.
constexpr std::array<uint8_t, 48> PermutedChoice2{
    {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
     23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
     41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
     44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32}};

// Left shifts of rounds 1 to 16 (index 0 unused).
constexpr std::array<int, 17> Shifts{{0, 1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1}};

// Indexed [box][row][column]: DesSBoxes takes the row from a 6-bit group's outer bits and the
// column from its inner four.
constexpr uint8_t SBox[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Guards DesRoundKeys from the schedule to the last round of one encryption or decryption.
std::mutex& ScheduleMutex()
{
    // A function-local static is created once, on first use, and that creation is thread-safe
    // under C++11.
    static std::mutex mutex;
    return mutex;
}

// Output character j = input character table[j] - 1; a position past the input reads '0'
// (the permutations are only ever given inputs of their full width).
template <size_t N>
std::string Permute(const std::string& bits, const std::array<uint8_t, N>& table)
{
    // The output is always N characters long, whatever the input's length.
    std::string out(N, '0');
    for (size_t j = 0; j < N; ++j) {
        const size_t from = static_cast<size_t>(table[j]) - 1;
        if (from < bits.size())
            out[j] = bits[from];
    }
    return out;
}

// Any character other than '1' counts as 0.
int Bit(char c) { return c == '1' ? 1 : 0; }

// The value written as 4 bits, by comparing it with 8, 4, 2 and 1 in turn and going on with
// the remainder.
std::string FourBits(int value)
{
    // For 13: 13 >= 8 gives '1' and leaves 5; 5 >= 4 gives '1' and leaves 1; 1 < 2 gives '0'; 1 >=
    // 1 gives '1'. The result is "1101". Only 0 to 15 come out exactly, and every S-box value lies
    // in that range.
    std::string out;
    for (int weight = 8; weight >= 1; weight /= 2) {
        if (value >= weight) {
            out.push_back('1');
            value %= weight;
        } else {
            out.push_back('0');
        }
    }
    return out;
}

bool IsBitString(const std::string& bits)
{
    for (const char c : bits)
        if (c != '0' && c != '1')
            return false;
    return true;
}

bool IsHexKey(const std::string& key)
{
    // The key must be exactly 16 hex digits, in either case; anything else makes DesEncrypt return
    // an empty string.
    if (key.size() != KeyHexDigits)
        return false;
    for (const char c : key) {
        const bool digit = c >= '0' && c <= '9';
        const bool upper = c >= 'A' && c <= 'F';
        const bool lower = c >= 'a' && c <= 'f';
        if (!digit && !upper && !lower)
            return false;
    }
    return true;
}

// The 16 rounds over every 64-character block with the round keys in the given order.
std::string CryptBlocks(const std::string& bits, bool decrypt)
{
    std::string out;
    out.reserve(bits.size());
    // A trailing part shorter than 64 characters is skipped.
    for (size_t start = 0; start + BlockBits <= bits.size(); start += BlockBits) {
        const std::string block = DesInitialPermutation(bits.substr(start, BlockBits));
        std::string left = block.substr(0, HalfBits);
        std::string right = block.substr(HalfBits, HalfBits);
        for (int round = 1; round <= Rounds; ++round) {
            // Decryption is the same network with the round keys taken from 16 down to 1.
            const size_t key = static_cast<size_t>(decrypt ? Rounds + 1 - round : round);
            // Feistel step: the new right half is the old left XOR f(old right, key), and the old
            // right becomes the new left.
            std::string next = XorBits(left, DesRoundFunction(right, DesRoundKeys[key]));
            left = std::move(right);
            right = std::move(next);
        }
        // Joining the halves as right + left undoes the exchange of the last round before the
        // final permutation.
        out += DesFinalPermutation(right + left);
    }
    return out;
}

}  // namespace

std::string DesInitialPermutation(std::string bits) { return Permute(bits, InitialPermutation); }

std::string DesFinalPermutation(std::string bits) { return Permute(bits, FinalPermutation); }

std::string DesExpand(std::string bits) { return Permute(bits, Expansion); }

std::string DesPermuteP(std::string bits) { return Permute(bits, PermutationP); }

std::string DesPermutedChoice1(std::string bits) { return Permute(bits, PermutedChoice1); }

std::string DesPermutedChoice2(std::string bits) { return Permute(bits, PermutedChoice2); }

std::string DesSBoxes(std::string bits)
{
    std::string out;
    // Stops after 8 boxes or when fewer than 6 characters remain, so 48 input bits give 32 output
    // bits.
    for (size_t box = 0; box < 8 && 6 * box + 6 <= bits.size(); ++box) {
        const char* b = bits.data() + 6 * box;
        // For "011011" in box 0: row = 2*0 + 1 = 1, column = 8 + 4 + 0 + 1 = 13, and
        // SBox[0][1][13] = 5 gives "0101".
        const int row = 2 * Bit(b[0]) + Bit(b[5]);
        const int column = 8 * Bit(b[1]) + 4 * Bit(b[2]) + 2 * Bit(b[3]) + Bit(b[4]);
        out += FourBits(SBox[box][row][column]);
    }
    return out;
}

std::string DesRoundFunction(std::string right, std::string roundKey)
{
    // Expand the 32-bit half to 48 bits, XOR it with the 48-bit round key, reduce it to 32 bits
    // through the S-boxes, then apply P.
    return DesPermuteP(DesSBoxes(XorBits(DesExpand(right), roundKey)));
}

std::string RotateKeyHalves(std::string bits, int n)
{
    constexpr size_t Half = 28;
    // An input shorter than 56 characters, or a negative n, is returned unchanged. Characters past
    // 56 are copied as they are.
    if (bits.size() < 2 * Half || n < 0)
        return bits;
    const size_t shift = static_cast<size_t>(n) % Half;
    std::string out = bits;
    for (size_t i = 0; i < Half; ++i) {
        // Each 28-character half rotates left on its own. With n = 2, out[0] = bits[2] and out[27]
        // = bits[1].
        out[i] = bits[(i + shift) % Half];
        out[Half + i] = bits[Half + (i + shift) % Half];
    }
    return out;
}

std::string XorBits(std::string a, std::string b)
{
    // The result is as long as the shorter input. Only '0' and '1' characters give meaningful
    // output.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    std::string out(n, '0');
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>('0' + ((a[i] - '0') ^ (b[i] - '0')));
    return out;
}

std::string CharsToBits(std::string eightChars)
{
    std::string out;
    // Eight characters per byte, most significant bit first: 'A' (0x41) gives "01000001".
    for (const char c : eightChars) {
        const auto byte = static_cast<uint8_t>(c);
        for (int bit = 7; bit >= 0; --bit)
            out.push_back(((byte >> bit) & 1) != 0 ? '1' : '0');
    }
    return out;
}

std::string BitsToChars(std::string bits)
{
    std::string out;
    // Trailing bits that do not make a whole byte are dropped.
    for (size_t start = 0; start + ByteBits <= bits.size(); start += ByteBits) {
        unsigned value = 0;
        for (size_t i = 0; i < ByteBits; ++i)
            value = (value << 1) | static_cast<unsigned>(Bit(bits[start + i]));
        out.push_back(static_cast<char>(value));
    }
    return out;
}

std::string HexToBits(std::string hex)
{
    std::string out;
    for (const char c : hex) {
        // '0'-'9' give c - '0'; every other character c - '7', so 'A'-'F' give 10-15 and the
        // lower-case letters, whose values lie 32 higher, leave the same four low bits.
        const int value = (c >= '0' && c <= '9') ? c - '0' : c - '7';
        out += FourBits(value);
    }
    return out;
}

std::string BitsToHex(std::string bits)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string out;
    // Trailing bits that do not make a whole digit are dropped. The digits are upper case, so
    // "1010" gives 'A'.
    for (size_t start = 0; start + 4 <= bits.size(); start += 4) {
        const int value = 8 * Bit(bits[start]) + 4 * Bit(bits[start + 1]) +
                          2 * Bit(bits[start + 2]) + Bit(bits[start + 3]);
        out.push_back(Digits[value]);
    }
    return out;
}

void TextToBitBlocks(std::string& out, const std::string& text, std::string& key)
{
    out.clear();
    // Rounds up to whole blocks: a 9-character text makes 2 blocks, 128 bits, the second holding
    // the 9th character and 7 zero bytes. An empty text makes no blocks.
    const size_t blocks = (text.size() + BlockChars - 1) / BlockChars;
    for (size_t block = 0; block < blocks; ++block) {
        std::string chars = text.substr(block * BlockChars, BlockChars);
        chars.resize(BlockChars, '\0');  // the padding is zero bytes
        out += CharsToBits(chars);
    }
    // The key is replaced in place by its 64-bit form, which DesKeySchedule expects.
    key = HexToBits(key);
}

void DesKeySchedule(std::string keyBits)
{
    // Each round rotates the previous round's halves, so the shifts add up: 4*1 + 12*2 = 28, and
    // after round 16 the halves are back where they started. The function takes no lock; callers
    // must hold ScheduleMutex.
    std::string cd = DesPermutedChoice1(keyBits);
    for (int round = 1; round <= Rounds; ++round) {
        cd = RotateKeyHalves(cd, Shifts[static_cast<size_t>(round)]);
        DesRoundKeys[static_cast<size_t>(round)] = DesPermutedChoice2(cd);
    }
}

std::string DesEncrypt(std::string text, std::string keyHex)
{
    // Returns a string of '0' and '1' characters, 64 for every 8 text characters.
    if (!IsHexKey(keyHex))
        return std::string();
    std::string bits;
    TextToBitBlocks(bits, text, keyHex);
    // The lock spans both the schedule and the rounds because both use the shared DesRoundKeys.
    // Without it, another thread's schedule could replace the keys in the middle of a block.
    // Building the bits comes first because it touches no shared state.
    const std::lock_guard<std::mutex> lock(ScheduleMutex());
    DesKeySchedule(keyHex);
    return CryptBlocks(bits, false);
}

std::string DesDecrypt(std::string cipherBits, std::string keyBits)
{
    // Unlike DesEncrypt, the key here is the 64-character bit form, HexToBits of the hex key. An
    // empty cipher passes these checks and yields an empty string.
    if (keyBits.size() != BlockBits || !IsBitString(keyBits) ||
        cipherBits.size() % BlockBits != 0 || !IsBitString(cipherBits))
        return std::string();
    const std::lock_guard<std::mutex> lock(ScheduleMutex());
    DesKeySchedule(keyBits);
    // The zero bytes that padded the last block during encryption stay in the result.
    return BitsToChars(CryptBlocks(cipherBits, true));
}
