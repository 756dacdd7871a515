#pragma once
// Protocol 3: the short, unencrypted request that every controller understands before
// anything is known about it. It carries the controller query (0xA2, 0) and the broadcast
// search (0xA4, 3). A controller answers with a protocol-3 header (kind 5) or with a
// protocol-6 frame (kind 7), whose header tells the three controller fields every later
// protocol-6 header must repeat.
//
// Request body, 19 bytes, little-endian, framed with FrameBytes:
//   0 0xFFFE | 2 0x8000 | 4 0 | 5 0 | 6 0xFE | 7 1 | 8 sequence | 10 data length 4
//   | 12 CRC-16/ARC of the 4 data bytes | 14 XOR of bytes 0-13 | 15 command | 16 sub-command
//   | 17 0 (u16)
// Reply header fields read (decoded bytes): 4 protocol kind (5 or 7), 5 controllerByte,
// 6-7 controllerWord, 9 bit 0 controllerFlag (kind 7 only). The reply's CRC, XOR byte and
// sequence number are not examined.
//
// Sequence numbers: one process-wide counter of its own, with the protocol-6 rule
// (2, 4, ..., 32766, then 2), taken atomically.

#include <cstdint>

class Kz3Packet {
public:
    static constexpr uint8_t KindProtocol3 = 5;
    static constexpr uint8_t KindProtocol6 = 7;
    static constexpr uint8_t CommandQuery = 0xA2;
    static constexpr uint8_t SubCommandQuery = 0;
    static constexpr uint8_t CommandSearch = 0xA4;
    static constexpr uint8_t SubCommandSearch = 3;
    static constexpr uint32_t BodyLength = 19;

    virtual ~Kz3Packet() = default;

    // Writes the framed request. *outLength holds the capacity of out on entry and the
    // frame's length on return (0, nothing written, when it does not fit).
    void Pack(uint8_t command, uint8_t subCommand, uint8_t* out, uint32_t* outLength);

    // 0 with the controller fields delivered, or -1: the frame does not begin with 0xA5 or
    // end with 0x5A, its decoded body is too short for the fields, or its kind is neither 5
    // nor 7. Kind 5 delivers kind, controllerByte and controllerWord and leaves controllerFlag
    // as it was; kind 7 also delivers controllerFlag. On -1 nothing is delivered.
    int ParseReply(const uint8_t* frame, int16_t length, uint8_t* kind, uint8_t* controllerByte,
                   uint16_t* controllerWord, uint8_t* controllerFlag);

    // A protocol-6 reply to a protocol-3 request (the search): 5203 when the frame ends are
    // wrong, -1 when its decoded kind is not 7 (or an exception), otherwise the result of
    // Kz6Packet::Unpack with a default packet (mode 150, no barcode) into replyData of
    // replyCapacity bytes.
    int ParseReplyAs6(const uint8_t* frame, int16_t length, uint8_t group, uint8_t code,
                      void* replyData, uint32_t replyCapacity, uint16_t* replyLength);

    // Takes the next protocol-3 sequence number (what Pack writes) and advances the counter.
    static uint16_t TakeSequence();
};
