#include "Kz6Packet.h"

#include "KzByteReader.h"
#include "KzFrame.h"
#include "KzLog.h"
#include "KzPacketSequence.h"
#include "KzResult.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr uint8_t ProtocolKind6 = 7;
constexpr uint16_t FixedWord = 0x8000;
constexpr uint16_t FixedWord255 = 255;
constexpr uint8_t AppMarker = 0x01;
constexpr uint8_t FlagBarcode = 0x02;

KzPacketSequence g_sequence;  // protocol 6's own counter

// Header fields at fixed positions in every variant.
constexpr size_t OffsetDst = 0;
constexpr size_t OffsetFixedWord = 2;
constexpr size_t OffsetKind = 4;
constexpr size_t OffsetControllerByte = 5;
constexpr size_t OffsetControllerWord = 6;
constexpr size_t OffsetZero = 8;
constexpr size_t OffsetFlags = 9;
constexpr size_t OffsetBarcode = 10;
constexpr size_t DigestLength = 32;

// Reply application data.
constexpr size_t ReplyGroupAt = 1;
constexpr size_t ReplyCodeAt = 2;
constexpr size_t ReplyStatusAt = 5;
constexpr size_t ReplyDataLengthAt = 7;

// Positions of one header variant (the barcode moves everything after byte 9 by 16, the
// mode-3 digest moves everything after the key proof by 26).
struct Layout {
    size_t sequence;
    size_t fixed255;
    size_t mode;
    size_t keyIndex;
    size_t proof;
    size_t proofLength;
    size_t length;
    size_t crc;
    size_t flagByte;
    size_t xorByte;
    size_t size;
};

Layout LayoutOf(uint8_t encryptMode, bool hasBarcode)
{
    Layout layout{};
    layout.sequence = hasBarcode ? OffsetBarcode + Kz6Packet::BarcodeLength : OffsetBarcode;
    layout.fixed255 = layout.sequence + 2;
    layout.mode = layout.fixed255 + 2;
    layout.keyIndex = layout.mode + 1;
    layout.proof = layout.keyIndex + 1;
    layout.proofLength =
        encryptMode == Kz6Packet::ModeDigest ? DigestLength : Kz6Packet::ShortKeyLength;
    layout.length = layout.proof + layout.proofLength;
    layout.crc = layout.length + 2;
    layout.flagByte = layout.crc + 2;
    layout.xorByte = layout.flagByte + 1;
    layout.size = layout.xorByte + 1;
    return layout;
}

void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

bool NeedsEscape(uint8_t byte)
{
    return byte == 0x5A || byte == 0x5B || byte == 0xA5 || byte == 0xA6;
}

}  // namespace

Kz6Packet::Kz6Packet(uint8_t controllerByte_, uint16_t controllerWord_, uint8_t controllerFlag_,
                     uint16_t dstAddr_)
    : controllerByte(controllerByte_),
      controllerWord(controllerWord_),
      controllerFlag(controllerFlag_),
      dstAddr(dstAddr_)
{
}

void Kz6Packet::SetBarcode(const uint8_t barcode_[16])
{
    hasBarcode = 1;
    if (barcode_ != nullptr)
        std::memcpy(barcode.data(), barcode_, BarcodeLength);
}

void Kz6Packet::SetEncrypt(uint8_t mode, const uint8_t* key_)
{
    encryptMode = mode;
    key.fill(0);
    if (key_ == nullptr)
        return;
    if (mode == ModeShortKey)
        std::memcpy(key.data(), key_, ShortKeyLength);
    else if (mode == ModeDigest)
        std::memcpy(key.data(), key_, KeyLength);
}

void Kz6Packet::SetFlag(uint8_t flag_)
{
    flag = flag_;
}

uint16_t Kz6Packet::TakeSequence()
{
    return g_sequence.Take();
}

uint32_t Kz6Packet::HeaderLength() const
{
    return static_cast<uint32_t>(LayoutOf(encryptMode, hasBarcode != 0).size);
}

void Kz6Packet::Pack(uint8_t group, uint8_t code, const void* data, uint32_t length, uint8_t* out,
                     uint32_t* outLength)
{
    if (outLength == nullptr)
        return;
    const uint32_t capacity = *outLength;
    *outLength = 0;
    if (out == nullptr || (length > 0 && data == nullptr) || length > MaxCommandData)
        return;
    const uint32_t appLength = length + AppHeaderLength;
    if (encryptMode != ModeNone && appLength > MaxScrambledApp)
        return;

    // Body = header + application data; the application data first, since the header
    // describes it in its scrambled form.
    const Layout layout = LayoutOf(encryptMode, hasBarcode != 0);
    std::vector<uint8_t> body(layout.size + appLength, 0);
    uint8_t* const head = body.data();
    uint8_t* const app = head + layout.size;
    app[0] = AppMarker;
    app[1] = group;
    app[2] = code;
    Put16(app + 3, static_cast<uint16_t>(length));
    if (length > 0)
        std::memcpy(app + AppHeaderLength, data, length);
    if (encryptMode != ModeNone)
        ScrambleBytes(keyIndex, app, static_cast<int16_t>(appLength), app);

    Put16(head + OffsetDst, dstAddr);
    Put16(head + OffsetFixedWord, FixedWord);
    head[OffsetKind] = ProtocolKind6;
    head[OffsetControllerByte] = controllerByte;
    Put16(head + OffsetControllerWord, controllerWord);
    head[OffsetZero] = 0;
    head[OffsetFlags] = static_cast<uint8_t>(controllerFlag + (hasBarcode != 0 ? FlagBarcode : 0));
    if (hasBarcode != 0)
        std::memcpy(head + OffsetBarcode, barcode.data(), BarcodeLength);
    Put16(head + layout.sequence, TakeSequence());
    Put16(head + layout.fixed255, FixedWord255);
    head[layout.mode] = encryptMode;
    head[layout.keyIndex] = keyIndex;
    if (encryptMode == ModeShortKey)
        ScrambleAddXor(key.data(), static_cast<int16_t>(ShortKeyLength), head + layout.proof);
    else if (encryptMode == ModeDigest)
        Sha256Pair(app, static_cast<int16_t>(appLength), key.data(),
                   static_cast<int16_t>(KeyLength), head + layout.proof);
    // (mode 150 and any other mode: the proof stays zero)
    Put16(head + layout.length, static_cast<uint16_t>(appLength));
    Put16(head + layout.crc, Crc16(app, appLength));
    head[layout.flagByte] = flag == 1 ? 1 : 0;
    head[layout.xorByte] = XorSum(head, static_cast<uint32_t>(layout.xorByte));

    // The frame must fit the caller's buffer: eight 0xA5, the escaped body, one 0x5A.
    size_t framed = KzFrameOverhead + body.size();
    for (const uint8_t byte : body)
        framed += NeedsEscape(byte) ? 1 : 0;
    if (framed > capacity)
        return;
    uint32_t written = 0;
    FrameBytes(body.data(), static_cast<uint32_t>(body.size()), out, written);
    *outLength = written;  // 0 when the escaped body is longer than a frame may be
}

int Kz6Packet::Unpack(const uint8_t* frame, int16_t frameLength, uint8_t group, uint8_t code,
                      void* replyData, uint32_t replyCapacity, uint16_t* replyLength)
{
    try {
        return UnpackChecked(frame, frameLength, group, code, replyData, replyCapacity,
                             replyLength);
    } catch (const std::exception& error) {
        Log("Kz6Packet::Unpack:line:" + std::to_string(__LINE__) + " " + error.what());
        return KzResult::LocalFailure;
    }
}

// The checks run in this order, and the first that fails decides the result:
//   frame ends -> body holds the header of our variant -> header XOR -> length field within
//   the body -> CRC -> (unscramble) -> reply group/code table -> status or data bounds ->
//   reply data fits the caller's buffer.
int Kz6Packet::UnpackChecked(const uint8_t* frame, int16_t frameLength, uint8_t group,
                             uint8_t code, void* replyData, uint32_t replyCapacity,
                             uint16_t* replyLength) const
{
    if (frame == nullptr || frameLength <= 0)
        return KzResult::BadFrame;
    const size_t received = static_cast<size_t>(frameLength);
    if (frame[0] != KzFrameStart || frame[received - 1] != KzFrameEnd)
        return KzResult::BadFrame;

    std::vector<uint8_t> body(received);
    uint16_t bodyLength = 0;
    UnframeBytes(frame, frameLength, body.data(), bodyLength);
    const KzByteReader header(body.data(), bodyLength);

    // The variant this packet sent decides where the reply's fields lie.
    const Layout layout = LayoutOf(encryptMode, hasBarcode != 0);
    if (!header.Holds(0, layout.size))
        return KzResult::BadFrame;
    if (XorSum(body.data(), static_cast<uint32_t>(layout.xorByte)) != body[layout.xorByte])
        return KzResult::BadHeaderXor;
    uint16_t appLength = 0;
    uint16_t crc = 0;
    header.ReadU16Le(layout.length, appLength);
    header.ReadU16Le(layout.crc, crc);
    if (!header.Holds(layout.size, appLength))
        return KzResult::BadFrame;
    uint8_t* const app = body.data() + layout.size;
    if (Crc16(app, appLength) != crc)
        return KzResult::BadCrc;
    if (encryptMode != ModeNone)
        ScrambleBytes(body[layout.keyIndex], app, static_cast<int16_t>(appLength), app);

    const KzByteReader reply(app, appLength);
    uint8_t replyGroup = 0;
    uint8_t replyCode = 0;
    if (!reply.ReadU8(ReplyGroupAt, replyGroup) || !reply.ReadU8(ReplyCodeAt, replyCode))
        return KzResult::RecordTooShort;

    if (replyGroup == group) {
        // code + 0x80 without wrapping: a code of 0x80 or more is never echoed.
        const bool echo = unsigned(replyCode) == unsigned(code) + CodeReplyBit;
        if (!echo && replyCode != CodeNoticeDot) {
            if (replyCode == CodeNoticeBang || replyCode == CodeNoticePercent)
                return KzResult::Ok;
            return KzResult::UnexpectedReply;
        }
    } else if (replyGroup == GroupGeneral && replyCode == CodeAcknowledge) {
        return KzResult::Ok;
    } else if (replyGroup == GroupGeneral && replyCode == CodeRefuse) {
        uint16_t status = 0;
        if (!reply.ReadU16Le(ReplyStatusAt, status))
            return KzResult::RecordTooShort;
        // A refusal is never a success: a status of 0 would read as one.
        return status != 0 ? int(status) : KzResult::UnexpectedReply;
    } else {
        return KzResult::UnexpectedReply;
    }

    // The echo and '.': the reply data go to the caller.
    uint16_t dataLength = 0;
    if (!reply.ReadU16Le(ReplyDataLengthAt, dataLength))
        return KzResult::RecordTooShort;
    if (!reply.Holds(ReplyAppHeaderLength, dataLength))
        return KzResult::BadFrame;
    if (dataLength > replyCapacity || (dataLength > 0 && replyData == nullptr))
        return KzResult::ReplyTooLarge;
    if (dataLength > 0)
        std::memcpy(replyData, app + ReplyAppHeaderLength, dataLength);
    if (replyLength != nullptr)
        *replyLength = dataLength;
    return KzResult::Ok;
}
