#pragma once
// SHA-256 (FIPS 180-4) over a message fed in pieces.
//
//   Sha256Context ctx;
//   Sha256Init(ctx);
//   Sha256Update(ctx, data, length);   // as often as needed
//   Sha256Final(ctx, digest);          // 32 bytes, big-endian words

#include <cstdint>

struct Sha256Context {
    uint8_t data[64];       // the block being filled
    uint32_t dataLength;    // bytes in data
    uint64_t bitLength;     // bits of the message already compressed (whole blocks)
    uint32_t state[8];      // the working hash value
};

// The standard initial hash values, an empty block buffer and length 0.
void Sha256Init(Sha256Context& ctx);

// Appends length bytes; every block that fills up is compressed and counted as 512 bits.
// A null data pointer with a length of 0 is allowed.
void Sha256Update(Sha256Context& ctx, const uint8_t* data, uint32_t length);

// Pads (0x80, zero bytes, the message length in bits as 64 bits big-endian), compresses the
// last block(s) and writes the 32-byte digest to out. The context must be initialised again
// before it is reused.
void Sha256Final(Sha256Context& ctx, uint8_t out[32]);

// The compression function over one 64-byte block; updates ctx.state only.
void Sha256Transform(Sha256Context& ctx, const uint8_t block[64]);
