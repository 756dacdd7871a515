/*
 * Implements the protocol-6 command object's shared exchange path, the controller-record parser,
 * the broadcast search and the sensor commands. Configure stores the protocol fields, the barcode
 * and the key. Exchange builds a fresh Kz6Packet from them for each request, packs the request,
 * sends it through the peer and unpacks the reply. The command methods encode their data
 * little-endian with PutU16 or PutU32 and then go through Exchange or ExchangeDiscardReply.
 * SearchControllers broadcasts a protocol-3 search, splits the collected buffer by the transport's
 * recorded lengths and turns each decoded reply into a record with ParseControllerInfo.
 */
#include "Kz6Command.h"

#include "Kz3Packet.h"
#include "Kz6Packet.h"
#include "KzBroadcastPeer.h"
#include "KzByteReader.h"
#include "KzPeer.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

// ---- Controller record (search reply data) ----
constexpr size_t FixedPart1Length = 51;
constexpr size_t TextBlockLength = 128;
constexpr size_t BlockBytesLength = 4;
constexpr size_t FixedPart2Length = 91;
// Byte 22 of fixed part 1 equal to 3 or 7 puts the text blocks between the two fixed parts. Any
// other value starts fixed part 2 directly at offset 51.
constexpr uint8_t SelectorBlocksA = 3;
constexpr uint8_t SelectorBlocksB = 7;

// Low byte first: 0x1234 is stored as 34 12.
void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Stores four bytes, low byte first: 9600 (0x2580) becomes 80 25 00 00.
void PutU32(uint8_t* at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// Fixed part 1, 51 bytes from offset 0.
void ReadFixedPart1(const KzByteReader& r, KZ6_SEARCHDEVICE& d)
{
    r.ReadArray(0, d.bytes0);
    r.ReadArray(6, d.ipAddress);
    r.ReadArray(10, d.subnetMask);
    r.ReadArray(14, d.gateway);
    r.ReadU16Le(18, d.port);
    // Offset 21 is not read; the selector at 22 follows.
    r.ReadU8(20, d.byte20);
    r.ReadU8(22, d.blockSelector);
    r.ReadArray(23, d.bytes23);
    r.ReadArray(27, d.bytes27);
    r.ReadArray(29, d.bytes29);
    r.ReadArray(37, d.bytes37);
    r.ReadArray(39, d.bytes39);
}

// Fixed part 2, 91 bytes from offset p.
void ReadFixedPart2(const KzByteReader& r, size_t p, KZ6_SEARCHDEVICE& d)
{
    r.ReadArray(p + 0, d.barcode);
    r.ReadU16Le(p + 16, d.controllerType);
    r.ReadArray(p + 18, d.bytes18);
    r.ReadU8(p + 26, d.byte26);
    r.ReadArray(p + 27, d.bytes27b);
    r.ReadU8(p + 29, d.byte29);
    r.ReadU16Le(p + 30, d.deviceParam1);
    r.ReadU16Le(p + 32, d.deviceParam2);
    r.ReadArray(p + 34, d.bytes34);
    r.ReadArray(p + 39, d.bytes39b);
    r.ReadU8(p + 41, d.byte41);
    r.ReadU8(p + 42, d.byte42);
    r.ReadArray(p + 43, d.bytes43);
    r.ReadArray(p + 45, d.bytes45);
    r.ReadArray(p + 49, d.bytes49);
    r.ReadArray(p + 51, d.bytes51);
    r.ReadArray(p + 55, d.bytes55);
    r.ReadArray(p + 59, d.bytes59);
    r.ReadArray(p + 61, d.bytes61);
    r.ReadArray(p + 67, d.bytes67);
    r.ReadArray(p + 70, d.bytes70);
    r.ReadU16Le(p + 73, d.word73);
    r.ReadU16Le(p + 75, d.word75);
    r.ReadU8(p + 77, d.byte77);
    r.ReadU8(p + 78, d.byte78);
    for (size_t i = 0; i < d.words79.size(); ++i)
        r.ReadU16Le(p + 79 + 2 * i, d.words79[i]);
    r.ReadU16Le(p + 89, d.extensionLength);
}

// Called before any read, so that a record the data end early in still holds known values. name
// and extBytes73 are not reset here, so when E does not reach them they keep what the record held
// before.
void WriteExtensionDefaults(KZ6_SEARCHDEVICE& d)
{
    d.extWord64 = KZ6_SEARCHDEVICE::NoWord;
    d.extWord66 = KZ6_SEARCHDEVICE::NoWord;
    d.extLong68 = KZ6_SEARCHDEVICE::NoLong;
    d.extByte72 = 0;
    d.extBytes77.fill(0);
    d.extBytes82.fill(0);
    d.extLong88 = 0;
    d.extLong92 = 0;
    d.extLong96 = 0;
    d.extWord100 = 0;
    d.extBytes102.fill(0);
    d.extLong108 = 0;
    d.extLong112 = 0;
    d.extLong116 = 0;
    d.extWord120 = 0;
    d.extLong122 = 0;
    d.extDouble126 = 0.0;
    d.extDouble134 = 0.0;
    d.extWord142 = 0;
}

// The extension from q: a field is read when E reaches its end and the data hold it whole
// (the reader refuses a field past the data; the default then stands).
void ReadExtension(const KzByteReader& r, size_t q, uint16_t e, KZ6_SEARCHDEVICE& d)
{
    // Example with E = 100: the field at 96 of width 4 ends at 100 and is read. The word at 100
    // would end at 102, so it is skipped and extWord100 keeps its default 0.
    const auto reaches = [e](size_t offset, size_t width) { return offset + width <= e; };
    if (reaches(0, 64))
        r.ReadArray(q + 0, d.name);
    if (reaches(64, 2))
        r.ReadU16Le(q + 64, d.extWord64);
    if (reaches(66, 2))
        r.ReadU16Le(q + 66, d.extWord66);
    if (reaches(68, 4))
        r.ReadU32Le(q + 68, d.extLong68);
    if (reaches(72, 1))
        r.ReadU8(q + 72, d.extByte72);
    if (reaches(73, 4))
        r.ReadArray(q + 73, d.extBytes73);
    // Each byte is tested on its own, so an E that ends inside this array reads only the bytes
    // that lie before it.
    for (size_t i = 0; i < d.extBytes77.size(); ++i)
        if (reaches(77 + i, 1))
            r.ReadU8(q + 77 + i, d.extBytes77[i]);
    if (reaches(82, 6))
        r.ReadArray(q + 82, d.extBytes82);
    if (reaches(88, 4))
        r.ReadU32Le(q + 88, d.extLong88);
    if (reaches(92, 4))
        r.ReadU32Le(q + 92, d.extLong92);
    if (reaches(96, 4))
        r.ReadU32Le(q + 96, d.extLong96);
    if (reaches(100, 2))
        r.ReadU16Le(q + 100, d.extWord100);
    if (reaches(102, 6))
        r.ReadArray(q + 102, d.extBytes102);
    if (reaches(108, 4))
        r.ReadU32Le(q + 108, d.extLong108);
    if (reaches(112, 4))
        r.ReadU32Le(q + 112, d.extLong112);
    if (reaches(116, 4))
        r.ReadU32Le(q + 116, d.extLong116);
    if (reaches(120, 2))
        r.ReadU16Le(q + 120, d.extWord120);
    if (reaches(122, 4))
        r.ReadU32Le(q + 122, d.extLong122);
    if (reaches(126, 8))
        r.ReadDoubleLe(q + 126, d.extDouble126);
    if (reaches(134, 8))
        r.ReadDoubleLe(q + 134, d.extDouble134);
    if (reaches(142, 2))
        r.ReadU16Le(q + 142, d.extWord142);
}

}  // namespace

Kz6Command::Kz6Command(KzPeer* peer_, uint32_t timeout_) : peer(peer_), timeout(timeout_)
{
    // The header flag that Exchange hands to Kz6Packet::SetFlag.
    flag = 0;
}

Kz6Command::~Kz6Command() = default;

int Kz6Command::GetCommandKind()
{
    return CommandKind;
}

int Kz6Command::Configure(uint8_t controllerByte_, uint16_t controllerWord_,
                          uint8_t controllerFlag_, uint8_t useBarcode_, uint16_t dstAddr_,
                          const std::wstring& barcode_, const std::wstring& password,
                          uint8_t useDigest)
{
    // Convert first: a refused password or a failed conversion leaves the command as it was.
    const std::string barcodeText = Unicode2Utf8(barcode_);
    // An empty password skips the conversion. Both conversions run before any member changes, so a
    // throw leaves the command as it was.
    const std::string passwordText = password.empty() ? std::string() : Unicode2Utf8(password);
    if (passwordText.size() > key.size())
        return KzResult::LocalFailure;

    controllerByte = controllerByte_;
    controllerWord = controllerWord_;
    controllerFlag = controllerFlag_;
    useBarcode = useBarcode_;
    dstAddr = dstAddr_;
    barcode.fill(0);
    // The barcode is cut to 16 bytes; a shorter one leaves the zero fill after it.
    std::copy_n(barcodeText.begin(), std::min(barcodeText.size(), barcode.size()),
                barcode.begin());
    key.fill(0);
    if (password.empty()) {
        encryptMode = Kz6Packet::ModeNone;
    } else {
        // Any non-zero useDigest selects the digest mode. The key's bytes past the password stay
        // zero.
        encryptMode = useDigest != 0 ? Kz6Packet::ModeDigest : Kz6Packet::ModeShortKey;
        std::copy(passwordText.begin(), passwordText.end(), key.begin());
    }
    return KzResult::Ok;
}

int Kz6Command::Exchange(uint8_t group, uint8_t code, const void* data, uint32_t length,
                         void* reply, uint32_t replyCapacity, uint16_t* replyLength)
{
    if (peer == nullptr)
        return KzResult::NoTransport;

    // Both buffers are only read as far as they were written (the packed frame, the bytes
    // the transport received), so they need no zero fill.
    const std::unique_ptr<uint8_t[]> request(new uint8_t[ExchangeBufferSize]);
    const std::unique_ptr<uint8_t[]> received(new uint8_t[ExchangeBufferSize]);

    // Built anew from the configured fields for every exchange. The barcode is attached only when
    // useBarcode is exactly 1.
    Kz6Packet packet(controllerByte, controllerWord, controllerFlag, dstAddr);
    if (useBarcode == 1)
        packet.SetBarcode(barcode.data());
    packet.SetFlag(flag);
    packet.SetEncrypt(encryptMode, key.data());
    // In: the buffer's capacity. Out: the packed length, where 0 means packing failed.
    uint32_t requestLength = ExchangeBufferSize;
    packet.Pack(group, code, data, length, request.get(), &requestLength);
    if (requestLength == 0)
        return KzResult::LocalFailure;

    // In: the receive capacity. Out: the bytes the transport received.
    unsigned int receivedLength = ExchangeBufferSize;
    const int result = peer->Communicate(reinterpret_cast<const char*>(request.get()),
                                         static_cast<int>(requestLength),
                                         reinterpret_cast<char*>(received.get()),
                                         &receivedLength, static_cast<int>(timeout));
    if (result != KzResult::Ok)
        return result;
    // The packets count a received frame in a signed 16-bit value.
    if (receivedLength > KzPeer::MaxFrameBytes || receivedLength > ExchangeBufferSize)
        return KzResult::ReplyTooLarge;
    return packet.Unpack(received.get(), static_cast<int16_t>(receivedLength), group, code, reply,
                         replyCapacity, replyLength);
}

int Kz6Command::ExchangeDiscardReply(uint8_t group, uint8_t code, const void* data,
                                     uint32_t length)
{
    // A zeroed scratch buffer. A reply with more than 1,024 data bytes is refused by Unpack.
    std::array<uint8_t, DiscardBufferSize> scratch{};
    uint16_t scratchLength = 0;
    return Exchange(group, code, data, length, scratch.data(), DiscardBufferSize, &scratchLength);
}

int Kz6Command::ParseControllerInfo(const uint8_t* data, uint32_t length, KZ6_SEARCHDEVICE* out)
{
    if (out == nullptr)
        return KzResult::LocalFailure;
    KZ6_SEARCHDEVICE& record = *out;
    // The extension's defaults stand for every field the data do not carry.
    WriteExtensionDefaults(record);
    const KzByteReader reader(data, length);

    // Each part is read only when it lies whole inside the data.
    if (!reader.Holds(0, FixedPart1Length))
        return KzResult::RecordTooShort;
    ReadFixedPart1(reader, record);

    size_t p = FixedPart1Length;
    // Example, selector 3 with blockFlag 1: p = 51 + 128 + 4 + 1 + 128 + 128 = 440. Part 2 then
    // needs 531 bytes and the extension starts at 531. With any other selector, part 2 starts at
    // 51 and the extension at 142.
    if (record.blockSelector == SelectorBlocksA || record.blockSelector == SelectorBlocksB) {
        // Covers text block 1, the block bytes and the flag byte. Blocks 2 and 3 are checked by
        // the return of ReadArray.
        if (!reader.Holds(p, TextBlockLength + BlockBytesLength + 1))
            return KzResult::RecordTooShort;
        reader.ReadArray(p, record.textBlock1);
        p += TextBlockLength;
        reader.ReadArray(p, record.blockBytes);
        p += BlockBytesLength;
        reader.ReadU8(p, record.blockFlag);
        p += 1;
        // Text block 2 is present only when the flag is exactly 1; block 3 always follows.
        if (record.blockFlag == 1) {
            if (!reader.ReadArray(p, record.textBlock2))
                return KzResult::RecordTooShort;
            p += TextBlockLength;
        }
        if (!reader.ReadArray(p, record.textBlock3))
            return KzResult::RecordTooShort;
        p += TextBlockLength;
    }

    if (!reader.Holds(p, FixedPart2Length))
        return KzResult::RecordTooShort;
    ReadFixedPart2(reader, p, record);

    const uint16_t e = record.extensionLength;
    // An extension shorter than the name carries no field.
    if (e < record.name.size())
        return KzResult::Ok;
    const size_t q = p + FixedPart2Length;
    // Decided before reading, so an extension that runs past the data still has every field that
    // lies whole in it filled, and then gives 5101.
    const int result = reader.Holds(q, e) ? KzResult::Ok : KzResult::RecordTooShort;
    ReadExtension(reader, q, e, record);
    return result;
}

int Kz6Command::SearchControllers(KzBroadcastPeer* broadcast,
                                  std::vector<KZ6_SEARCHDEVICE>* list, uint32_t windowMs)
{
    if (broadcast == nullptr)
        return KzResult::NoTransport;
    if (list == nullptr)
        return KzResult::LocalFailure;

    std::vector<uint8_t> request(SearchBufferSize, 0);
    std::vector<uint8_t> replies(SearchBufferSize, 0);
    uint32_t requestLength = SearchBufferSize;
    Kz3Packet packet;
    packet.Pack(Kz3Packet::CommandSearch, Kz3Packet::SubCommandSearch, request.data(),
                &requestLength);
    if (requestLength == 0)
        return KzResult::LocalFailure;

    // In: the buffer's capacity. Out: the bytes collected from all replies together.
    unsigned int total = SearchBufferSize;
    const int collected = broadcast->CollectLogged(
        reinterpret_cast<const char*>(request.data()), static_cast<int>(requestLength),
        reinterpret_cast<char*>(replies.data()), &total, static_cast<int>(windowMs), false);
    if (collected != KzResult::Ok)
        return collected;
    // Clamped so that a count above the buffer cannot carry offset past the collected bytes.
    const size_t filled = std::min<size_t>(total, SearchBufferSize);

    // The collected replies lie one after the other, in arrival order.
    std::vector<uint8_t> data(SearchBufferSize, 0);
    int result = KzResult::Ok;
    size_t offset = 0;
    // One entry per reply in arrival order. Lengths 200 and 180 mean replies at offsets 0 and 200.
    for (const int length : broadcast->m_vecRecvLen) {
        // Since each step adds at most filled - offset, offset never passes filled and the
        // subtraction cannot wrap.
        if (length <= 0 || static_cast<size_t>(length) > filled - offset)
            break;  // the lengths no longer describe the buffer
        // The oversize reply is not decoded, but offset still moves past it so the next reply
        // lines up.
        if (static_cast<unsigned>(length) > KzPeer::MaxFrameBytes) {
            result = KzResult::ReplyTooLarge;  // not a frame the packets can read
        } else {
            // Cleared for every reply, so no bytes of the previous record remain behind a shorter
            // one.
            std::fill(data.begin(), data.end(), 0);
            uint16_t dataLength = 0;
            result = packet.ParseReplyAs6(replies.data() + offset, static_cast<int16_t>(length),
                                          Kz3Packet::CommandSearch, Kz3Packet::SubCommandSearch,
                                          data.data(), SearchBufferSize, &dataLength);
            if (result == KzResult::Ok) {
                KZ6_SEARCHDEVICE record;
                // The parser's result is not checked. A short record is appended anyway, holding
                // defaults for the fields it lacked.
                ParseControllerInfo(data.data(), dataLength, &record);
                list->push_back(record);
            }
        }
        offset += static_cast<size_t>(length);
    }
    // Only the last reply's outcome is returned: a later success hides an earlier failure, and the
    // reverse.
    return result;
}

int Kz6Command::SetSensorPara(uint8_t address, uint32_t baudRate)
{
    std::array<uint8_t, 5> data{};
    // Five bytes: the address, then the baud rate low byte first.
    data[0] = address;
    PutU32(&data[1], baudRate);
    return ExchangeDiscardReply(GroupSensor, CodeSetSensorPara, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::SetSensorProtocol(uint16_t protocol)
{
    std::array<uint8_t, 2> data{};
    PutU16(data.data(), protocol);
    return ExchangeDiscardReply(GroupSensor, CodeSetSensorProtocol, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::SetSensorTiming(bool enable, uint32_t value)
{
    std::array<uint8_t, 3> data{};
    data[0] = enable ? 1 : 0;
    // Only the low 16 bits are sent: 70000 becomes 4464 (0x1170), which goes out as 70 11.
    PutU16(&data[1], static_cast<uint16_t>(value & 0xFFFF));
    return ExchangeDiscardReply(GroupSensor, CodeSetSensorTiming, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ReadSensorData(void* reply, uint32_t replyCapacity, uint16_t* replyLength)
{
    // Sends no data; the reply goes straight into the caller's buffer.
    return Exchange(GroupSensor, CodeReadSensorData, nullptr, 0, reply, replyCapacity,
                    replyLength);
}
