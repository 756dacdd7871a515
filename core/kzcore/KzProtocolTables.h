#pragma once
// The fixed constant tables of the protocol's scramblers and masks. The station and this
// program must hold the same values; they are defined once, in KzProtocolTables.cpp, each by
// the rule written beside it. Everything that needs one of them (the frame functions, the
// packets, the simulated station) takes it from here.

#include <array>
#include <cstdint>

namespace KzProtocolTables {

// The keystream of protocol-6 scrambling (ScrambleBytes): a 112-byte window of this table,
// starting at the key index carried in the header, is XORed over the application data.
constexpr uint32_t KeystreamSize = 512;
constexpr uint32_t KeystreamWindow = 112;
extern const std::array<uint8_t, KeystreamSize> Keystream;

// The key mask of ScrambleAddXor: out[i] = ((mask[i] + key[i]) mod 256) XOR mask[i].
constexpr uint32_t KeyMaskSize = 8;
extern const std::array<uint8_t, KeyMaskSize> KeyMask;

// The password masks of the password commands: each byte of a password field is the password
// byte XOR the mask byte at the same index (6-byte field of the short password commands,
// 32-byte field of the long ones); applying the mask again gives the password back.
constexpr uint32_t PasswordMask6Size = 6;
constexpr uint32_t PasswordMask32Size = 32;
extern const std::array<uint8_t, PasswordMask6Size> PasswordMask6;
extern const std::array<uint8_t, PasswordMask32Size> PasswordMask32;

// The table scrambler (TableScramble): 256 entries of 32 bits of which the low byte is used,
// and the two bytes XORed onto every byte for offsets below 128 and from 128 on.
constexpr uint32_t ScrambleTableSize = 256;
extern const std::array<uint32_t, ScrambleTableSize> ScrambleTable;
extern const uint8_t ScrambleXorLow;
extern const uint8_t ScrambleXorHigh;

}  // namespace KzProtocolTables
