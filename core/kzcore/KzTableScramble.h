#pragma once
// The table scrambler: masks a byte buffer in place with a 128-entry window of the fixed
// ScrambleTable chosen by an offset, and with one of two fixed bytes. Data are taken in blocks
// of 128 bytes and every block uses the same window: byte i of a block is XORed with the low
// byte of ScrambleTable[offset + i] and ScrambleXorLow when the offset is below 128, or with
// ScrambleTable[offset - i] and ScrambleXorHigh when it is 128 or more. Applying the same call
// again restores the data.

#include <cstdint>

// false (data unchanged) for an offset outside 0-255, whose window would leave the table, or
// for null data with a length; true otherwise (a length of 0 changes nothing).
bool TableScramble(int offset, uint8_t* data, uint32_t length);
