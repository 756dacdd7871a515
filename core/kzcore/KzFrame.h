#pragma once
// Byte-level functions beneath both device protocols: the frame and its byte stuffing, the
// checksums, the scramblers and keyed digest of protocol-6 encryption, bit reversal and packed
// BCD. All are free functions without state; none allocates.
//
// Frame (protocols 3 and 6):  A5 A5 A5 A5 A5 A5 A5 A5 | escaped body | 5A
//
// Escapes (every body byte):  5A -> 5B 02    5B -> 5B 01    A5 -> A6 02    A6 -> A6 01
// An escaped body therefore never holds A5 or 5A, so a receiver may end a reply at the first 5A.
//
// Buffers: the caller provides output buffers of at least
//   twice the input for escaping, twice the input + 9 for framing (one more input byte for the
//   XOR-carrying forms), and the input length for unescaping and unframing.
// Limits: an escaped body is at most KzMaxEscapedBody bytes. The escaping and framing forms
// refuse a longer one (or a negative length, or a null pointer with bytes to handle): they
// write nothing and report an outLength of 0. Unescaping never writes more bytes than it reads,
// so it has no limit beyond its length type; a negative length gives outLength 0.

#include <cstdint>

constexpr uint32_t KzMaxEscapedBody = 65536;   // largest escaped body the protocols use
constexpr int32_t KzMaxReceivedFrame = 32767;  // largest frame a transport hands on
constexpr uint32_t KzFrameStartLength = 8;     // leading 0xA5 bytes
constexpr uint32_t KzFrameOverhead = 9;        // start run + closing 0x5A
constexpr uint8_t KzFrameStart = 0xA5;
constexpr uint8_t KzFrameEnd = 0x5A;

// ---- Checksums (a null data pointer counts as no data) ----

// CRC-16/ARC: polynomial 0x8005 reflected, initial value 0, no final XOR.
uint16_t Crc16(const uint8_t* data, uint32_t length);
// CRC-16/MODBUS: initial value 0xFFFF, polynomial 0x8005 reflected, no final XOR.
uint16_t Crc16Modbus(const uint8_t* data, uint32_t length);
// Reflected CRC-32 with the ISO-HDLC polynomial, initial value 0 and no final XOR (so not the
// common CRC-32 check value); a null data pointer gives 0.
uint32_t Crc32(const uint8_t* data, uint32_t length);
// XOR of all bytes; 0 for no bytes (and for a negative length). The two forms differ only in
// the signedness of the count; pass a uint32_t or an int32_t.
uint8_t XorSum(const uint8_t* data, uint32_t length);
uint8_t XorSum(const uint8_t* data, int32_t length);

// ---- Bit reversal: bit i of *in becomes bit (width - 1 - i) of *out; out may equal in ----

void ReverseBits(uint8_t* out, const uint8_t* in);
void ReverseBits(uint16_t* out, const uint16_t* in);
uint32_t ReverseBits(uint32_t* out, const uint32_t* in);

// ---- Framing and escaping ----

void EscapeBytes(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength);
void EscapeBytes(const uint8_t* in, int32_t length, uint8_t* out, int32_t& outLength);

// Eight 0xA5, the escaped body, one 0x5A; outLength = 8 + escaped length + 1.
void FrameBytes(const uint8_t* body, uint32_t length, uint8_t* out, uint32_t& outLength);
// The same; also returns the total length (0 when refused).
int32_t FrameBytes(const uint8_t* body, int32_t length, uint8_t* out, int32_t& outLength);

// Reverses the escapes. 5B 02 -> 5A, 5B 01 -> 5B, A6 02 -> A5, A6 01 -> A6; any other byte,
// including an escape byte at the end or followed by another byte, is copied as it is and the
// byte after it is decoded on its own.
void UnescapeBytes(const uint8_t* in, int16_t length, uint8_t* out, uint16_t& outLength);
void UnescapeBytes(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength);

// Drops the leading run of 0xA5 and the trailing run of 0x5A (never the frame's first byte),
// then unescapes what lies between; nothing between gives an empty body.
void UnframeBytes(const uint8_t* frame, int16_t length, uint8_t* out, uint16_t& outLength);
void UnframeBytes(const uint8_t* frame, uint32_t length, uint8_t* out, uint32_t& outLength);
// The same built on UnescapeBytesWithXor.
void UnframeBytes(const uint8_t* frame, uint32_t length, uint8_t* out, uint32_t& outLength,
                  uint8_t& xorOut);

// EscapeBytes, then one more byte, the XOR of all input bytes, escaped like any body byte.
void EscapeBytesWithXor(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength);
// FrameBytes built on EscapeBytesWithXor.
void FrameBytesWithXor(const uint8_t* body, uint32_t length, uint8_t* out, uint32_t& outLength);
// UnescapeBytes that also delivers in xorOut the XOR of the decoded bytes except the last
// (the check byte, plain or escaped).
void UnescapeBytesWithXor(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength,
                          uint8_t& xorOut);

// ---- Protocol-6 scramblers and keyed digest ----

// out[i] = in[i] XOR window[i mod 112], the window being the 112 keystream bytes from
// keyIndex on (KzProtocolTables::Keystream). The same call scrambles and unscrambles; in may
// equal out. Key indexes travel in one header byte, so the window lies inside the table; a
// larger index is taken modulo the table and the window wraps to its start.
void ScrambleBytes(uint32_t keyIndex, const uint8_t* in, int16_t length, uint8_t* out);

// out[i] = ((mask[i] + key[i]) mod 256) XOR mask[i] with the 8-byte key mask, for i < count.
// A count outside 0..8 is refused: nothing is written.
void ScrambleAddXor(const uint8_t* key, int16_t count, uint8_t* out);

// SHA-256 of first followed by second, 32 bytes to out. A negative length or a null pointer
// counts as an empty part.
void Sha256Pair(const uint8_t* first, int16_t firstLength, const uint8_t* second,
                int16_t secondLength, uint8_t* out);

// ---- Packed BCD ----

uint8_t ByteToBcd(uint8_t value);  // (v / 10) * 16 + v % 10, kept to 8 bits
uint8_t BcdToByte(uint8_t bcd);    // (b >> 4) * 10 + (b & 0x0F)
// The decimal digits of value, least significant in the lowest four bits, for 0 to 99999999;
// a negative value gives 0 and digits past the eighth are dropped.
uint32_t IntToBcd(int32_t value);
// value split into hexadecimal digits and packed back in the same order: the value's own bits.
uint32_t IntToHexNibbles(int32_t value);
