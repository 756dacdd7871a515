#pragma once
// DES (the Data Encryption Standard, FIPS 46) carried out on bit strings: narrow texts of the
// characters '0' and '1', one character per bit, the most significant bit first; a block is
// 64 characters, a byte of text 8. Encryption works in electronic-codebook mode over 8-byte
// blocks, a short last block completed with zero bytes. Together with the conversions between
// text, hexadecimal digits and bit strings that it uses.
//
// The round keys live in the program-wide DesRoundKeys, which every encryption and decryption
// computes anew; DesEncrypt and DesDecrypt hold a lock over the schedule and its use, so calls
// from several threads do not overwrite each other's keys.

#include <array>
#include <string>

// Entries 1 to 16: the round keys (48 bits each) of the last key schedule; 0, 17-19 unused.
constexpr size_t DesRoundKeyEntries = 20;
extern std::array<std::string, DesRoundKeyEntries> DesRoundKeys;

// The ciphertext of text as a bit string, 64 characters per 8-byte block (the empty text
// gives the empty result). keyHex: 16 hexadecimal digits (either case); any other key gives the
// empty result.
std::string DesEncrypt(std::string text, std::string keyHex);
// The plaintext bytes of a ciphertext bit string (zero padding of the encryption comes back
// as zero bytes at the end). keyBits: 64 bit characters. A cipher text whose length is not a
// multiple of 64, or that holds other characters than '0' and '1', and any other key give the
// empty result.
std::string DesDecrypt(std::string cipherBits, std::string keyBits);

// out = the bit string of text in 8-byte blocks, a short last block completed with zero bits;
// key is replaced by the bits of its hexadecimal digits.
void TextToBitBlocks(std::string& out, const std::string& text, std::string& key);
// Fills entries 1-16 of DesRoundKeys from a 64-bit key (PC-1, rotations, PC-2).
void DesKeySchedule(std::string keyBits);
// The cipher function f: P(S(E(right) XOR roundKey)), 32 bits.
std::string DesRoundFunction(std::string right, std::string roundKey);
std::string DesInitialPermutation(std::string bits);   // IP, 64 bits
std::string DesFinalPermutation(std::string bits);     // IP^-1, 64 bits
std::string DesExpand(std::string bits);               // E: 32 to 48 bits
std::string DesSBoxes(std::string bits);               // S1..S8: 48 to 32 bits
std::string DesPermuteP(std::string bits);             // P: 32 bits
std::string DesPermutedChoice1(std::string bits);      // PC-1: 64 to 56 bits
std::string DesPermutedChoice2(std::string bits);      // PC-2: 56 to 48 bits
// Rotates bits 0-27 and bits 28-55 each left by n places.
std::string RotateKeyHalves(std::string bits, int n);
// Character-wise XOR over the length of the shorter text.
std::string XorBits(std::string a, std::string b);
// 8 characters to 64 bits (fewer characters give 8 bits each).
std::string CharsToBits(std::string eightChars);
// Every 8 bit characters to one byte, in order (a rest of fewer than 8 is dropped).
std::string BitsToChars(std::string bits);
// Every hexadecimal digit to 4 bits ('0'-'9' and 'A'-'F' or 'a'-'f').
std::string HexToBits(std::string hex);
// Every whole group of 4 bits to one upper-case hexadecimal digit (a rest is dropped).
std::string BitsToHex(std::string bits);
