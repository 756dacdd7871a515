#pragma once
// The device side of protocols 3 and 6, as a station implements it: taking a request frame
// apart and building the reply frame. Written from the protocol's description of what a
// device receives and sends, on purpose without the client's packet classes, so that the
// station checks them rather than mirrors them. Shared with the client are only the protocol
// constant tables (keystream, key mask) and SHA-256.
//
// Frame: eight 0xA5, the body with 5A/5B/A5/A6 escaped as 5B 02, 5B 01, A6 02, A6 01, one 0x5A.
//
// Protocol-3 request body (19 bytes, little-endian):
//   0 dst 0xFFFE | 2 0x8000 | 4 kind 0 | 5 0 | 6-7 0x01FE | 8 sequence | 10 data length (4)
//   | 12 CRC-16/ARC of the data | 14 XOR of bytes 0-13 | 15 command | 16 sub-command | 17 0 0
//
// Protocol-6 header (request and reply alike; +16 with a barcode, +26 in mode 3):
//   0 dst | 2 0x8000 | 4 kind 7 | 5 controllerByte | 6 controllerWord | 8 0 | 9 flags
//   (controllerFlag + 2 x barcode) | [10 barcode 16] | sequence 2 | 255 (2) | mode 1 | key
//   index 1 | key proof 6 or 32 | application length 2 | CRC 2 | flag byte 1 | XOR of the
//   header bytes before it 1
// Request application data: 01 | group | code | n (2) | n data bytes.
// Reply application data:    01 | group | code | 4 + m (2) | status (2) | m (2) | m data bytes.
// Modes: 150 plain, proof six zero bytes; 2: application data XORed with a 112-byte keystream
// window from the key index, proof = the first six key bytes masked with the key mask;
// 3: scrambled as in mode 2, proof = SHA-256 of the scrambled application data and the
// 32-byte key. CRC and length describe the application data as sent (scrambled).
//
// A reply to a protocol-3 request is a protocol-6 reply frame (kind 7, mode 150, no barcode,
// group = command, code = sub-command + 0x80), or, from a kind-5 controller, a protocol-3
// header with kind 5 followed by the same reply application data.

#include "KzStationRequest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KzStationProtocol {

constexpr uint8_t FrameStart = 0xA5;
constexpr uint8_t FrameEnd = 0x5A;
constexpr size_t FrameStartLength = 8;
// The longest frame the station assembles: a 65535-byte body escaped entirely, plus the ends.
constexpr size_t MaxFrameBytes = 2 * 65536 + 9;

constexpr uint8_t KindProtocol6 = 7;
constexpr uint8_t KindProtocol3Old = 5;
constexpr uint16_t AnyAddress = 0xFFFE;
constexpr uint16_t FixedWord = 0x8000;
constexpr uint16_t FixedWord255 = 255;

constexpr uint8_t ModePlain = 150;
constexpr uint8_t ModeShortKey = 2;
constexpr uint8_t ModeDigest = 3;
constexpr size_t ShortProofLength = 6;
constexpr size_t DigestLength = 32;
constexpr size_t KeyLength = 32;
constexpr size_t BarcodeLength = 16;

constexpr size_t Protocol3HeaderLength = 15;
constexpr size_t Protocol3DataLength = 4;
constexpr size_t AppHeaderLength = 5;        // 01, group, code, n
constexpr size_t ReplyAppHeaderLength = 9;   // 01, group, code, 4 + m, status, m
constexpr uint8_t AppMarker = 0x01;
constexpr uint8_t ReplyCodeBit = 0x80;
constexpr uint8_t GroupGeneral = 0xA0;       // acknowledgement and refusal
constexpr uint8_t CodeAcknowledge = 0;
constexpr uint8_t CodeRefuse = 1;
constexpr size_t MaxReplyData = 65535 - ReplyAppHeaderLength;

using Key = std::array<uint8_t, KeyLength>;

// ---- Byte-level pieces ----
std::vector<uint8_t> Frame(const std::vector<uint8_t>& body);
// The body between the leading 0xA5 run and the closing 0x5A, unescaped; false (with a
// reason) when the frame does not start with 0xA5 or does not end with 0x5A.
bool Unframe(const std::vector<uint8_t>& frame, std::vector<uint8_t>& body, std::string& problem);
uint16_t Crc16(const uint8_t* data, size_t length);  // CRC-16/ARC
uint8_t XorOf(const uint8_t* data, size_t length);
// XOR with the keystream window that starts at keyIndex; scrambles and unscrambles.
void Scramble(uint8_t keyIndex, std::vector<uint8_t>& bytes);
// The 32-byte key: the password's bytes, zero-padded (a longer password is cut to 32).
Key KeyFromPassword(const std::string& password);
std::array<uint8_t, ShortProofLength> ShortKeyProof(const Key& key);
std::array<uint8_t, DigestLength> DigestProof(const std::vector<uint8_t>& scrambledApp,
                                              const Key& key);

// ---- Requests ----

// Header length of a protocol-6 header variant.
size_t HeaderLength6(bool hasBarcode, uint8_t encryptMode);

// Decodes a frame into request's fields (protocol, header, group, code, data). On a request
// the station does not take, request.problem says why. scrambledApp receives a protocol-6
// request's application data as sent (for the digest check).
void DecodeRequest(const std::vector<uint8_t>& frame, KzStationRequest& request,
                   std::vector<uint8_t>& scrambledApp);

enum class KeyVerdict { Accepted, NotKeyed, NoPassword, WrongKey };
// The station's verdict on a decoded protocol-6 request's key proof.
KeyVerdict CheckKey(const KzStationRequest& request, const std::vector<uint8_t>& scrambledApp,
                    const std::string& password, bool requireDigest);

// ---- Replies ----

// The fields of a protocol-6 reply header: the request's variant (barcode, mode, key index,
// destination, sequence) with the station's own protocol fields, barcode and key.
struct ReplyHeader {
    uint16_t dstAddr = AnyAddress;
    uint8_t kind = KindProtocol6;
    uint8_t controllerByte = 1;
    uint16_t controllerWord = AnyAddress;
    uint8_t controllerFlag = 0;
    bool hasBarcode = false;
    std::string barcode;
    uint16_t sequence = 0;
    uint8_t encryptMode = ModePlain;
    uint8_t keyIndex = 0;
    Key key{};
};

// Deliberate damage for the fault switches.
struct ReplyDamage {
    bool wrongXor = false;  // the check byte inverted
    bool wrongCrc = false;  // the CRC field inverted, the check byte computed over it
};

// Reply application data, before scrambling.
std::vector<uint8_t> ReplyApp(uint8_t group, uint8_t code, uint16_t status,
                              const std::vector<uint8_t>& data);
// A protocol-6 reply body: header + (scrambled) application data.
std::vector<uint8_t> ReplyBody6(const ReplyHeader& header, std::vector<uint8_t> app,
                                const ReplyDamage& damage);
// A kind-5 protocol-3 reply body: protocol-3 header with kind 5, then the application data.
std::vector<uint8_t> ReplyBody3(uint8_t controllerByte, uint16_t controllerWord,
                                uint16_t sequence, const std::vector<uint8_t>& app,
                                const ReplyDamage& damage);

}  // namespace KzStationProtocol
