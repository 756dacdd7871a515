/*
 * Computes an MD5 digest incrementally: update() gathers bytes into the 64-byte m_buffer and hands
 * each full block to transform(), which mixes it into the four state words; digest() pads a copy
 * of the tail and the length and caches the result in m_digest until the next update() or reset().
 * m_count, the bit length, also tells where the buffered tail ends.
 */
#include "MD5.h"

#include "KzDigestWords.h"

#include <cstring>

using KzDigestWords::LoadLe32;
using KzDigestWords::RotateLeft;
using KzDigestWords::StoreLe32;

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr unsigned kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

}  // namespace

MD5::MD5()
{
    reset();
}

MD5::MD5(const void* input, size_t length)
{
    reset();
    update(input, length);
}

void MD5::reset()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_count[0] = 0;
    m_count[1] = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
    std::memset(m_digest, 0, sizeof m_digest);
    m_finalized = false;
}

void MD5::transform(const uint8_t block[64])
{
    // The block's sixteen message words, read little-endian.
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLe32(block + 4 * i);

    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Four rounds of sixteen steps, each with its own mixing function and order of message
        // words: step 17 reads word (85 + 1) % 16 = 6, step 33 word 104 % 16 = 8, step 50 word 350
        // % 16 = 14.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        // The four words shift one place each step, so the new value always lands in b.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Adding the block's result to the state chains the blocks together.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5::update(const void* input, size_t length)
{
    // Returning here also leaves m_finalized as it was, so a cached digest stays valid when
    // nothing was added.
    if (input == nullptr || length == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(input);
    m_finalized = false;

    size_t index = (m_count[0] >> 3) & 0x3F;  // bytes already in the buffer
    // The 64-bit sum carries from the low count word into the high one.
    const uint64_t bits = (uint64_t{m_count[1]} << 32 | m_count[0]) + uint64_t{length} * 8;
    m_count[0] = static_cast<uint32_t>(bits);
    m_count[1] = static_cast<uint32_t>(bits >> 32);

    size_t offset = 0;
    if (index > 0) {
        // Example: with 6 bytes buffered and 100 fed, 58 fill the buffer, which is compressed, and
        // the remaining 42 are fewer than 64, so they go to the buffer's start.
        const size_t take = length < 64 - index ? length : 64 - index;
        std::memcpy(m_buffer + index, bytes, take);
        offset = take;
        index += take;
        if (index < 64)
            return;
        transform(m_buffer);
    }
    // Whole blocks are compressed straight from the input, without a copy.
    while (length - offset >= 64) {
        transform(bytes + offset);
        offset += 64;
    }
    if (offset < length)
        std::memcpy(m_buffer, bytes + offset, length - offset);
}

const uint8_t* MD5::digest()
{
    if (m_finalized)
        return m_digest;

    // Finish a copy, so the running state, the length and the buffered bytes stay as they were.
    const uint32_t savedState[4] = {m_state[0], m_state[1], m_state[2], m_state[3]};
    const size_t index = (m_count[0] >> 3) & 0x3F;

    uint8_t block[64] = {};
    std::memcpy(block, m_buffer, index);
    block[index] = 0x80;
    // With 55 bytes pending, 0x80 sits at 55 and the length fits at 56; with 56, the padded block
    // is compressed first and the length goes into a zeroed block.
    if (index + 1 > 56) {
        transform(block);
        std::memset(block, 0, sizeof block);
    }
    StoreLe32(block + 56, m_count[0]);
    StoreLe32(block + 60, m_count[1]);
    transform(block);
    for (int i = 0; i < 4; ++i)
        StoreLe32(m_digest + 4 * i, m_state[i]);

    std::memcpy(m_state, savedState, sizeof m_state);
    m_finalized = true;
    return m_digest;
}

std::string MD5::toString()
{
    static const char kHex[] = "0123456789abcdef";
    const uint8_t* d = digest();
    std::string text;
    text.reserve(32);
    for (int i = 0; i < 16; ++i) {
        // High nibble first, so each byte gives its two characters in reading order.
        text += kHex[d[i] >> 4];
        text += kHex[d[i] & 0x0F];
    }
    return text;
}
