/*
 * Computes SHA-256 over a caller-held context: Sha256Init() sets the state, Sha256Update() copies
 * bytes into ctx.data and compresses each full 64-byte block, and Sha256Final() pads the tail,
 * appends the bit length and writes the 32-byte digest. Calls go Init, any number of Updates, then
 * Final; Final overwrites ctx.data and ctx.state, so Init must run again before the context hashes
 * another message.
 */
#include "Sha256.h"

#include "KzDigestWords.h"

#include <cstring>

using KzDigestWords::LoadBe32;
using KzDigestWords::RotateRight;
using KzDigestWords::StoreBe32;

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kInitialState[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

}  // namespace

void Sha256Init(Sha256Context& ctx)
{
    std::memset(ctx.data, 0, sizeof ctx.data);
    ctx.dataLength = 0;
    ctx.bitLength = 0;
    std::memcpy(ctx.state, kInitialState, sizeof ctx.state);
}

void Sha256Transform(Sha256Context& ctx, const uint8_t block[64])
{
    // Expands the sixteen big-endian words of the block to the 64-word schedule, one word per
    // round.
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = LoadBe32(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }

    uint32_t a = ctx.state[0], b = ctx.state[1], c = ctx.state[2], d = ctx.state[3];
    uint32_t e = ctx.state[4], f = ctx.state[5], g = ctx.state[6], h = ctx.state[7];
    // Each round mixes one schedule word and one round constant into the eight working words,
    // which then shift down one place.
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
        const uint32_t choice = (e & f) ^ (~e & g);
        const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
        const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = s0 + majority;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the working words to the state chains each block to the ones before.
    ctx.state[0] += a;
    ctx.state[1] += b;
    ctx.state[2] += c;
    ctx.state[3] += d;
    ctx.state[4] += e;
    ctx.state[5] += f;
    ctx.state[6] += g;
    ctx.state[7] += h;
}

void Sha256Update(Sha256Context& ctx, const uint8_t* data, uint32_t length)
{
    // A null pointer adds nothing even when length is not 0.
    if (data == nullptr)
        return;
    for (uint32_t i = 0; i < length; ++i) {
        ctx.data[ctx.dataLength++] = data[i];
        if (ctx.dataLength == 64) {
            Sha256Transform(ctx, ctx.data);
            // bitLength counts only compressed blocks; the bytes still waiting in ctx.data are
            // added in Sha256Final().
            ctx.bitLength += 512;
            ctx.dataLength = 0;
        }
    }
}

void Sha256Final(Sha256Context& ctx, uint8_t out[32])
{
    // For the three bytes of "abc" nothing was compressed yet, so totalBits is 3 * 8 = 24.
    const uint64_t totalBits = ctx.bitLength + uint64_t{ctx.dataLength} * 8;

    // 0x80, then zeros up to 56 bytes in the last block; a block with fewer than 9 free
    // bytes is compressed first and the length goes into one more block.
    uint32_t i = ctx.dataLength;
    ctx.data[i++] = 0x80;
    if (i > 56) {
        while (i < 64)
            ctx.data[i++] = 0;
        Sha256Transform(ctx, ctx.data);
        i = 0;
    }
    // With 3 bytes pending, 0x80 goes to index 3 and zeros fill 4 to 55 of the same block; with
    // 60, zeros fill 61 to 63, that block is compressed, and the next is zeros up to the length.
    while (i < 56)
        ctx.data[i++] = 0;
    // The length is big-endian, high word first, in the last eight bytes.
    StoreBe32(ctx.data + 56, static_cast<uint32_t>(totalBits >> 32));
    StoreBe32(ctx.data + 60, static_cast<uint32_t>(totalBits));
    Sha256Transform(ctx, ctx.data);

    for (int k = 0; k < 8; ++k)
        StoreBe32(out + 4 * k, ctx.state[k]);
}
