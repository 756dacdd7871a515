#pragma once
// MD5 (RFC 1321) of a message fed in pieces. digest() may be asked at any time: it finishes a
// copy of the running state, so later update() calls continue the same message.

#include <cstddef>
#include <cstdint>
#include <string>

class MD5 {
public:
    MD5();
    MD5(const void* input, size_t length);

    // Appends length bytes (a null input with length 0 is allowed) and marks the digest as
    // out of date.
    void update(const void* input, size_t length);

    // The 16-byte digest of all bytes fed so far; valid until the next update() or reset().
    const uint8_t* digest();

    // The digest as 32 lower-case hexadecimal characters.
    std::string toString();

    // The standard initial state, length 0, digest out of date.
    void reset();

private:
    void transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint32_t m_count[2];   // message length in bits, low word first
    uint8_t m_buffer[64];
    uint8_t m_digest[16];
    bool m_finalized;      // m_digest is up to date
};
