#include "sha1_md5.h"

#include "KzDigestWords.h"

#include <cassert>
#include <cstddef>
#include <cstring>

using KzDigestWords::LoadBe32;
using KzDigestWords::RotateLeft;
using KzDigestWords::StoreBe32;

namespace {

// The state of one SHA-1 pass over a contiguous buffer.
struct Sha1State {
    uint64_t messageBytes = 0;  // bytes of the message seen by the update
    uint32_t leftover = 0;      // bytes after the last whole block, still to be hashed
    uint32_t h[5] = {};
};

void Sha1Start(Sha1State& s)
{
    s.messageBytes = 0;
    s.leftover = 0;
    s.h[0] = 0x67452301;
    s.h[1] = 0xEFCDAB89;
    s.h[2] = 0x98BADCFE;
    s.h[3] = 0x10325476;
    s.h[4] = 0xC3D2E1F0;
}

void Sha1Compress(Sha1State& s, const uint8_t block[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBe32(block + 4 * i);
    for (int i = 16; i < 80; ++i)
        w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = s.h[0], b = s.h[1], c = s.h[2], d = s.h[3], e = s.h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f;
        uint32_t k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = t;
    }
    s.h[0] += a;
    s.h[1] += b;
    s.h[2] += c;
    s.h[3] += d;
    s.h[4] += e;
}

// Compresses the whole blocks straight from the input and only counts the bytes left over.
void Sha1Update(Sha1State& s, const uint8_t* data, uint32_t length)
{
    s.messageBytes += length;
    uint32_t offset = 0;
    while (length - offset >= 64) {
        Sha1Compress(s, data + offset);
        offset += 64;
    }
    s.leftover = length - offset;
}

// Takes the left-over bytes from the end of the same input, pads, compresses and writes the
// state words out big-endian.
void Sha1Finish(Sha1State& s, const uint8_t* data, uint32_t length, uint8_t out[20])
{
    uint8_t block[64] = {};
    if (s.leftover > 0)
        std::memcpy(block, data + (length - s.leftover), s.leftover);
    uint32_t i = s.leftover;
    block[i++] = 0x80;
    if (i > 56) {
        Sha1Compress(s, block);
        std::memset(block, 0, sizeof block);
    }
    const uint64_t bits = s.messageBytes * 8;
    StoreBe32(block + 56, static_cast<uint32_t>(bits >> 32));
    StoreBe32(block + 60, static_cast<uint32_t>(bits));
    Sha1Compress(s, block);
    for (int k = 0; k < 5; ++k)
        StoreBe32(out + 4 * k, s.h[k]);
}

}  // namespace

uint32_t* Sha1(const void* data, uint32_t length, uint32_t result[5])
{
    assert(result != NULL);
    if (result == nullptr)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr)
        length = 0;

    Sha1State state;
    Sha1Start(state);
    Sha1Update(state, bytes, length);
    uint8_t digest[20];
    Sha1Finish(state, bytes, length, digest);
    std::memcpy(result, digest, sizeof digest);
    return result;
}
