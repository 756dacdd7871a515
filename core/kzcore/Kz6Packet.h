#pragma once
// One protocol-6 exchange at the byte level: Pack turns a command (group, code, data) into a
// framed request, Unpack turns the device's answering frame into the reply data or a result
// code. A packet is a short-lived value on the caller's stack and owns no heap memory between
// calls; the only lasting state is the process-wide protocol-6 sequence counter.
//
// Application data (covered by the header's length and CRC; little-endian):
//   0 0x01 | 1 group | 2 code | 3 n (u16) | 5 n bytes of command data
// With encryption (mode 2 or 3) the whole application data is scrambled with ScrambleBytes
// from keyIndex before the header is built; length and CRC describe the scrambled bytes.
//
// Header (little-endian). A barcode inserts 16 bytes after byte 9; mode 3 carries a 32-byte
// digest in place of the 6 key bytes:
//                          150/2   150/2+bc   3    3+bc
//   dstAddr                  0        0        0     0
//   0x8000                   2        2        2     2
//   protocol kind 7          4        4        4     4
//   controllerByte           5        5        5     5
//   controllerWord           6        6        6     6
//   0                        8        8        8     8
//   controllerFlag + 2*bc    9        9        9     9
//   barcode (16)             -       10        -    10
//   sequence                10       26       10    26
//   255 (u16)               12       28       12    28
//   encryptMode             14       30       14    30
//   keyIndex                15       31       15    31
//   key proof (6 or 32)     16       32       16    32
//   application length      22       38       48    64
//   CRC-16/ARC of the app   24       40       50    66
//   flag byte               26       42       52    68
//   XOR of the bytes before 27       43       53    69
//   header length           28       44       54    70
// Key proof: mode 150 six zero bytes; mode 2 the first six key bytes through ScrambleAddXor;
// mode 3 Sha256Pair(scrambled application data, the 32 key bytes).
//
// Reply application data (unscrambled when the packet's own mode is not 150):
//   0 - | 1 group | 2 code | 3 - (u16) | 5 status (u16) | 7 m (u16) | 9 m bytes of reply data
//
// Sequence numbers: one process-wide counter, 2, 4, ..., 32766, then 2 again; taking a number
// and advancing the counter is one atomic step (any thread may pack).

#include <array>
#include <cstdint>

class Kz6Packet {
public:
    static constexpr uint8_t ModeNone = 150;      // application data sent in the clear
    static constexpr uint8_t ModeShortKey = 2;    // scrambled, six masked key bytes
    static constexpr uint8_t ModeDigest = 3;      // scrambled, SHA-256 digest as key proof
    static constexpr uint16_t AnyAddress = 0xFFFE;
    static constexpr uint8_t GroupGeneral = 0xA0;  // reply group of acknowledgements and refusals
    static constexpr uint8_t CodeAcknowledge = 0;
    static constexpr uint8_t CodeRefuse = 1;
    static constexpr uint8_t CodeReplyBit = 0x80;  // an echo answers code c with c + 0x80
    static constexpr uint8_t CodeNoticeBang = 0x21;     // '!': accepted, no data
    static constexpr uint8_t CodeNoticePercent = 0x25;  // '%': accepted, no data
    static constexpr uint8_t CodeNoticeDot = 0x2E;      // '.': accepted, data as for the echo
    static constexpr uint32_t BarcodeLength = 16;
    static constexpr uint32_t KeyLength = 32;
    static constexpr uint32_t ShortKeyLength = 6;
    static constexpr uint32_t AppHeaderLength = 5;     // 01, group, code, n
    static constexpr uint32_t ReplyAppHeaderLength = 9;
    static constexpr uint32_t MaxCommandData = 65531;  // the application length field has 16 bits
    static constexpr uint32_t MaxScrambledApp = 32767;  // the scrambler counts in signed 16 bits

    // The defaults, as used for unpacking search replies: mode 150, no barcode.
    Kz6Packet() = default;
    Kz6Packet(uint8_t controllerByte, uint16_t controllerWord, uint8_t controllerFlag,
              uint16_t dstAddr);
    virtual ~Kz6Packet() = default;

    // Sets hasBarcode and copies the 16 bytes.
    void SetBarcode(const uint8_t barcode[16]);
    // Stores the mode and zeroes the key, then copies 6 key bytes for mode 2 or 32 for mode 3
    // (a null key leaves it zero); other modes keep the key zero.
    void SetEncrypt(uint8_t mode, const uint8_t* key);
    // The header flag: the flag byte carries 1 when this is 1, else 0.
    void SetFlag(uint8_t flag);

    // Writes the framed request to out. *outLength holds the capacity of out on entry and the
    // frame's length on return; it is 0 (nothing written) when the frame does not fit, when
    // the command data exceed MaxCommandData (with encryption: when the application data
    // exceed MaxScrambledApp), or when data is null with a length.
    void Pack(uint8_t group, uint8_t code, const void* data, uint32_t length, uint8_t* out,
              uint32_t* outLength);

    // Reads a reply frame with the header variant this packet sent (its own encryptMode and
    // hasBarcode). On 0 with reply data, the m data bytes are in replyData and m in
    // *replyLength; *replyLength is written only when data is copied (callers start it at 0).
    // replyCapacity is the size of replyData. Results, in the order they are checked:
    //   5203 the frame does not begin with 0xA5 or end with 0x5A (or is empty), the body is
    //        shorter than the header, or the header's length field reaches past the body
    //   5200 header XOR byte wrong
    //   5201 CRC of the application data wrong
    //   then by reply group and code (first match wins):
    //   group, code + 0x80  0, data copied     group, 0x21 / 0x25  0, nothing copied
    //   group, 0x2E         0, data copied     group, other        5202
    //   0xA0, 0             0, nothing copied  0xA0, 1             the device's status word
    //   anything else       5202
    //   5101 the application data too short for the group, code, status or length read
    //   5203 the reply data length m reaches past the application data
    //   5102 m larger than replyCapacity; nothing copied
    //   -1   a standard exception (logged with "Kz6Packet::Unpack:line:")
    int Unpack(const uint8_t* frame, int16_t frameLength, uint8_t group, uint8_t code,
               void* replyData, uint32_t replyCapacity, uint16_t* replyLength);

    // Takes the next protocol-6 sequence number (what Pack writes) and advances the counter.
    static uint16_t TakeSequence();

    // Header length of the variant this packet sends and reads.
    uint32_t HeaderLength() const;

    uint8_t controllerByte = 1;
    uint16_t controllerWord = AnyAddress;
    uint8_t controllerFlag = 1;
    uint16_t dstAddr = AnyAddress;
    uint8_t encryptMode = ModeNone;
    uint8_t keyIndex = 0;
    std::array<uint8_t, KeyLength> key{};
    uint8_t hasBarcode = 0;
    std::array<uint8_t, BarcodeLength> barcode{};
    uint8_t flag = 0;

private:
    int UnpackChecked(const uint8_t* frame, int16_t frameLength, uint8_t group, uint8_t code,
                      void* replyData, uint32_t replyCapacity, uint16_t* replyLength) const;
};
