#pragma once
// SHA-1 (FIPS 180-4) of one contiguous buffer. There is no incremental interface: the whole
// message is hashed in one call.

#include <cstdint>

// Hashes length bytes at data into result and returns result. The 20 digest bytes lie in
// result's memory in standard order (each word stored big-endian), so
// reinterpret_cast<const uint8_t*>(result) reads the usual digest. result must not be null
// (checked by an assertion; a release build returns null without hashing). A null data
// pointer hashes the empty message.
uint32_t* Sha1(const void* data, uint32_t length, uint32_t result[5]);
