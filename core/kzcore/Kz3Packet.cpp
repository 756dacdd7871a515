/*
 * Builds the protocol-3 request and reads the controller fields from a reply. Pack fills a 19-byte
 * body at the offsets below, stamps a number from the file's own sequence counter, adds a checksum
 * and frames the result into the caller's buffer. ParseReply checks the frame's first and last
 * bytes, decodes the body and reads the fields through a bounds-checked reader. ParseReplyAs6 only
 * confirms kind 7 before it hands the whole frame to Kz6Packet::Unpack.
 */
#include "Kz3Packet.h"

#include "Kz6Packet.h"
#include "KzByteReader.h"
#include "KzFrame.h"
#include "KzPacketSequence.h"
#include "KzResult.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

namespace {

// Shared by every Kz3Packet instance, so each request in the process gets the next number,
// whichever object packs it.
KzPacketSequence g_sequence;  // protocol 3's own counter

constexpr uint16_t AnyAddress = 0xFFFE;
constexpr uint16_t FixedWord = 0x8000;
constexpr uint8_t RequestByte6 = 0xFE;
constexpr uint8_t RequestByte7 = 1;
constexpr uint16_t DataLength = 4;

constexpr size_t OffsetDst = 0;
constexpr size_t OffsetFixedWord = 2;
constexpr size_t OffsetKind = 4;
constexpr size_t OffsetControllerByte = 5;
constexpr size_t OffsetControllerWord = 6;
// Read only from replies. In a request, byte 9 is the high byte of the sequence number written at
// OffsetSequence.
constexpr size_t OffsetFlags = 9;
constexpr size_t OffsetSequence = 8;
constexpr size_t OffsetLength = 10;
constexpr size_t OffsetCrc = 12;
constexpr size_t OffsetXor = 14;
constexpr size_t OffsetData = 15;
constexpr uint8_t FlagController = 0x01;

// Little-endian: 0x8000 becomes 00 80 and 0xFFFE becomes FE FF.
void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// The length test comes before the indexing, so frame[length - 1] is never read for a zero or
// negative length.
bool FrameEndsRight(const uint8_t* frame, int16_t length)
{
    return frame != nullptr && length > 0 && frame[0] == KzFrameStart &&
           frame[length - 1] == KzFrameEnd;
}

// The decoded body of a frame whose ends were checked; never longer than the frame.
std::vector<uint8_t> BodyOf(const uint8_t* frame, int16_t length)
{
    // Sized to the frame because the decoded body is never longer than the frame. It is then cut
    // to the decoded length so that the reader's bounds match the real body.
    std::vector<uint8_t> body(static_cast<size_t>(length));
    uint16_t bodyLength = 0;
    UnframeBytes(frame, length, body.data(), bodyLength);
    body.resize(bodyLength);
    return body;
}

}  // namespace

uint16_t Kz3Packet::TakeSequence()
{
    return g_sequence.Take();
}

void Kz3Packet::Pack(uint8_t command, uint8_t subCommand, uint8_t* out, uint32_t* outLength)
{
    if (outLength == nullptr)
        return;
    // The capacity is read before *outLength is zeroed, so every early return below reports 0.
    const uint32_t capacity = *outLength;
    *outLength = 0;
    if (out == nullptr)
        return;

    // Zero-initialised, so every byte not set below stays 0.
    std::array<uint8_t, BodyLength> body{};
    Put16(&body[OffsetDst], AnyAddress);
    Put16(&body[OffsetFixedWord], FixedWord);
    body[OffsetKind] = 0;
    body[OffsetControllerByte] = 0;
    body[OffsetControllerWord] = RequestByte6;
    body[OffsetControllerWord + 1] = RequestByte7;
    uint8_t* const data = &body[OffsetData];
    data[0] = command;
    data[1] = subCommand;
    data[2] = 0;
    data[3] = 0;
    Put16(&body[OffsetSequence], TakeSequence());
    Put16(&body[OffsetLength], DataLength);
    Put16(&body[OffsetCrc], Crc16(data, DataLength));
    // Written last because it covers bytes 0-13, which include the sequence number and the CRC set
    // just above. The CRC itself covers only the four data bytes at 15-18.
    body[OffsetXor] = XorSum(body.data(), static_cast<uint32_t>(OffsetXor));

    // Worst case: every body byte escaped.
    std::array<uint8_t, 2 * BodyLength + KzFrameOverhead> frame{};
    uint32_t framed = 0;
    FrameBytes(body.data(), BodyLength, frame.data(), framed);
    // FrameBytes reports 0 on failure. A frame longer than the capacity is dropped, which leaves
    // out untouched and *outLength at 0.
    if (framed == 0 || framed > capacity)
        return;
    std::copy(frame.begin(), frame.begin() + framed, out);
    *outLength = framed;
}

int Kz3Packet::ParseReply(const uint8_t* frame, int16_t length, uint8_t* kind,
                          uint8_t* controllerByte, uint16_t* controllerWord,
                          uint8_t* controllerFlag)
{
    if (!FrameEndsRight(frame, length))
        return KzResult::LocalFailure;
    const std::vector<uint8_t> body = BodyOf(frame, length);
    const KzByteReader reader(body.data(), body.size());

    uint8_t replyKind = 0;
    uint8_t replyByte = 0;
    uint16_t replyWord = 0;
    uint8_t flags = 0;
    // The kind is checked before the other fields, so a reply of an unknown kind fails even when
    // it is long enough.
    if (!reader.ReadU8(OffsetKind, replyKind))
        return KzResult::LocalFailure;
    if (replyKind != KindProtocol3 && replyKind != KindProtocol6)
        return KzResult::LocalFailure;
    if (!reader.ReadU8(OffsetControllerByte, replyByte) ||
        !reader.ReadU16Le(OffsetControllerWord, replyWord))
        return KzResult::LocalFailure;
    if (replyKind == KindProtocol6 && !reader.ReadU8(OffsetFlags, flags))
        return KzResult::LocalFailure;

    // The outputs are written only after every read has succeeded, so a failure delivers nothing.
    // A null pointer skips its field.
    if (kind != nullptr)
        *kind = replyKind;
    if (controllerByte != nullptr)
        *controllerByte = replyByte;
    if (controllerWord != nullptr)
        *controllerWord = replyWord;
    // Only bit 0 of the flag byte is kept: flags 0x03 deliver 1.
    if (replyKind == KindProtocol6 && controllerFlag != nullptr)
        *controllerFlag = static_cast<uint8_t>(flags & FlagController);
    return KzResult::Ok;
}

int Kz3Packet::ParseReplyAs6(const uint8_t* frame, int16_t length, uint8_t group, uint8_t code,
                             void* replyData, uint32_t replyCapacity, uint16_t* replyLength)
{
    if (!FrameEndsRight(frame, length))
        return KzResult::BadFrame;
    try {
        const std::vector<uint8_t> body = BodyOf(frame, length);
        uint8_t replyKind = 0;
        // The decoded body serves only this kind check; Unpack receives the raw frame and decodes
        // it again itself.
        if (!KzByteReader(body.data(), body.size()).ReadU8(OffsetKind, replyKind) ||
            replyKind != KindProtocol6)
            return KzResult::LocalFailure;
        Kz6Packet packet;
        return packet.Unpack(frame, length, group, code, replyData, replyCapacity, replyLength);
    } catch (const std::exception&) {
        return KzResult::LocalFailure;
    }
}
