// The simple commands of the controller group 162 (0xA2) and two of the file group 161
// (0xA1): commands that send nothing, a flag or a number (reply discarded), pass-through
// writes and reads of the caller's bytes, a few small fixed layouts, and the screen capture
// request (162,45). Flags go out as 1 or 0; numbers little-endian.

#include "Kz6Command.h"

#include "Kz6CommandSupport.h"
#include "Kz6Packet.h"
#include "KzByteReader.h"
#include "KzByteWriter.h"
#include "KzFrame.h"
#include "KzResult.h"

#include <algorithm>
#include <array>
#include <cstring>

using Kz6CommandSupport::FixedRead;
using Kz6CommandSupport::FixedReply;
using Kz6CommandSupport::PassThroughRead;

namespace {

// Builds and sends the simple commands of the controller and file groups through the Kz6Command
// exchange helpers. Commands whose reply is ignored fill a zero-initialised array, by index or
// with KzByteWriter, and pass it to ExchangeDiscardReply. The pass-through writes share a local
// helper that checks the pointer and the length before sending. Reads either hand the caller's
// buffer to PassThroughRead, or receive into a FixedReply through FixedRead and decode fields with
// KzByteReader, returning RecordTooShort when a field lies past the reply length. Argument checks
// that fail return LocalFailure before anything is sent, and Flag encodes each bool as 1 or 0.
constexpr uint8_t Flag(bool on) { return on ? 1 : 0; }

// (162,14): flag, flag, name[4], value, number[u32].
constexpr size_t Command14Bytes = 11;
// The name field is four bytes: a shorter name leaves the rest zero from the array's
// initialisation, and a longer one is cut to four bytes with no terminating zero.
constexpr size_t Command14NameBytes = 4;
// (162,25): value bytes 0-1; byte 3 equal to 1 means "no value".
constexpr size_t Read25Marker = 3;
// When byte 3 holds this value, ControllerRead25 leaves the caller's value untouched.
constexpr uint8_t Read25NoValue = 1;
// (162,37): 0, 0, count, pairs; a zero-filled 60-byte buffer.
constexpr size_t Command37Head = 3;
// Only the bytes up to the last pair are sent, so the rest of the buffer is scratch space.
constexpr size_t Command37Buffer = 60;
// (162,38): count at byte 2, pairs from byte 3.
constexpr size_t Read38Count = 2;
// Pair k occupies bytes 3 + 2k and 4 + 2k of the reply.
constexpr size_t Read38Pairs = 3;
// (162,45): eight zeros, mode, four u16 areas, a zero.
constexpr size_t CaptureMode = 8;
// The four areas fill bytes 9-10, 11-12, 13-14 and 15-16; bytes 0-7 and everything after the areas
// stay zero.
constexpr size_t CaptureAreas = 9;

// strnlen without reading past max bytes.
size_t TextBytes(const char* text, size_t max)
{
    // A null text counts as zero bytes, so callers may pass null and copy nothing.
    if (text == nullptr)
        return 0;
    size_t n = 0;
    // The bound stops the scan at max, so a field of exactly max bytes with no terminator is never
    // read past.
    while (n < max && text[n] != '\0')
        ++n;
    return n;
}

}  // namespace

// ---- Commands without data, with a flag or with a number --------------------------------

int Kz6Command::ControllerCommand1()
{
    // No data: a null pointer with length 0.
    return ExchangeDiscardReply(GroupController, CodeControllerCommand1, nullptr, 0);
}

int Kz6Command::ControllerCommand5(bool on)
{
    const uint8_t data = Flag(on);
    return ExchangeDiscardReply(GroupController, CodeControllerCommand5, &data, 1);
}

int Kz6Command::ControllerCommand7(uint8_t mode, const std::vector<uint8_t>& table)
{
    // The table must hold at least ControllerCommand7Entries bytes; any extra entries are ignored
    // because copy_n takes only the first ones.
    if (table.size() < ControllerCommand7Entries)
        return KzResult::LocalFailure;
    std::array<uint8_t, 1 + ControllerCommand7Entries> data{};
    // The mode goes first and the table follows, so the payload is 1 + ControllerCommand7Entries
    // bytes.
    data[0] = mode;
    std::copy_n(table.begin(), ControllerCommand7Entries, data.begin() + 1);
    return ExchangeDiscardReply(GroupController, CodeControllerCommand7, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ControllerCommand8()
{
    return ExchangeDiscardReply(GroupController, CodeControllerCommand8, nullptr, 0);
}

int Kz6Command::ControllerCommand13(bool first, bool second)
{
    const std::array<uint8_t, 2> data{{Flag(first), Flag(second)}};
    return ExchangeDiscardReply(GroupController, CodeControllerCommand13, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ControllerCommand14(bool first, bool second, const char* name, uint8_t value,
                                    uint32_t number)
{
    // Layout: flags at 0 and 1, name at 2-5, value at 6, number at 7-10 little-endian, which makes
    // 11 bytes.
    std::array<uint8_t, Command14Bytes> data{};
    KzByteWriter w(data.data(), data.size());
    w.PutU8(0, Flag(first));
    w.PutU8(1, Flag(second));
    // For example, the name "AB" fills bytes 2 and 3 and leaves bytes 4 and 5 zero.
    w.PutBytes(2, name, TextBytes(name, Command14NameBytes));
    w.PutU8(6, value);
    w.PutU32Le(7, number);
    return ExchangeDiscardReply(GroupController, CodeControllerCommand14, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ControllerCommand18(uint16_t value)
{
    std::array<uint8_t, 2> data{};
    // Little-endian: 0x1234 goes out as 34 12.
    KzByteWriter(data.data(), data.size()).PutU16Le(0, value);
    return ExchangeDiscardReply(GroupController, CodeControllerCommand18, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ControllerCommand20(const uint8_t* data)
{
    // Exactly ControllerCommand20Bytes are read from data, so the caller must supply at least that
    // many.
    if (data == nullptr)
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupController, CodeControllerCommand20, data,
                                ControllerCommand20Bytes);
}

int Kz6Command::ControllerCommand27(uint16_t value)
{
    std::array<uint8_t, 2> data{};
    KzByteWriter(data.data(), data.size()).PutU16Le(0, value);
    return ExchangeDiscardReply(GroupController, CodeControllerCommand27, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ControllerCommand28(const char* text)
{
    // At most 63 bytes, so that a zero byte always ends the field.
    std::array<uint8_t, ControllerCommand28Bytes> data{};
    // The copy stops one byte short of the field, so the last byte stays zero; a null text sends
    // an all-zero field.
    std::memcpy(data.data(), text != nullptr ? text : "",
                TextBytes(text, ControllerCommand28Bytes - 1));
    return ExchangeDiscardReply(GroupController, CodeControllerCommand28, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ControllerCommand30(const char* text)
{
    // The two extra bytes after the text field carry the CRC.
    std::array<uint8_t, ControllerCommand30Bytes + 2> data{};
    // Unlike ControllerCommand28, a text may fill the whole field and then has no terminating
    // zero.
    std::memcpy(data.data(), text != nullptr ? text : "",
                TextBytes(text, ControllerCommand30Bytes));
    // The CRC covers the whole text field, zero padding included, and is computed before it is
    // stored, so it never covers itself.
    const uint16_t crc = Crc16(data.data(), ControllerCommand30Bytes);
    KzByteWriter(data.data(), data.size()).PutU16Le(ControllerCommand30Bytes, crc);
    return ExchangeDiscardReply(GroupController, CodeControllerCommand30, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ControllerCommand36()
{
    return ExchangeDiscardReply(GroupController, CodeControllerCommand36, nullptr, 0);
}

int Kz6Command::ControllerCommand37(const std::vector<std::pair<uint8_t, uint8_t>>& pairs)
{
    // The count check comes before any write, so the pairs stay inside the 60-byte buffer and the
    // count fits its byte.
    if (pairs.size() > MaxControllerPairs)
        return KzResult::LocalFailure;
    std::array<uint8_t, Command37Buffer> data{};
    // Bytes 0 and 1 stay zero; the count goes in byte 2.
    data[2] = static_cast<uint8_t>(pairs.size());
    size_t at = Command37Head;
    for (const auto& pair : pairs) {
        data[at++] = pair.first;
        data[at++] = pair.second;
    }
    // The length is 3 + 2 × count: two pairs send 7 bytes, and no pairs send only the 3-byte head.
    return ExchangeDiscardReply(GroupController, CodeControllerCommand37, data.data(),
                                static_cast<uint32_t>(at));
}

int Kz6Command::ControllerCommand41(bool on)
{
    const uint8_t data = Flag(on);
    return ExchangeDiscardReply(GroupController, CodeControllerCommand41, &data, 1);
}

int Kz6Command::ControllerCommand62(uint8_t value)
{
    return ExchangeDiscardReply(GroupController, CodeControllerCommand62, &value, 1);
}

int Kz6Command::ControllerCommand89(uint8_t value)
{
    return ExchangeDiscardReply(GroupController, CodeControllerCommand89, &value, 1);
}

int Kz6Command::ControllerCommand93()
{
    return ExchangeDiscardReply(GroupController, CodeControllerCommand93, nullptr, 0);
}

int Kz6Command::RequestScreenCapture(uint8_t mode, uint16_t area1, uint16_t area2,
                                     uint16_t area3, uint16_t area4)
{
    std::array<uint8_t, ScreenCaptureRequestBytes> data{};
    KzByteWriter w(data.data(), data.size());
    // Bytes 0-7 are left zero, and the mode follows at byte 8.
    w.PutU8(CaptureMode, mode);
    w.PutU16Le(CaptureAreas, area1);
    w.PutU16Le(CaptureAreas + 2, area2);
    w.PutU16Le(CaptureAreas + 4, area3);
    w.PutU16Le(CaptureAreas + 6, area4);
    return ExchangeDiscardReply(GroupController, CodeRequestScreenCapture, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::FileCommand84(uint8_t value)
{
    return ExchangeDiscardReply(GroupFile, CodeFileCommand84, &value, 1);
}

// ---- Pass-through writes -----------------------------------------------------------------

namespace {

// Shared by every ControllerWrite method: it rejects a null pointer with a non-zero length and any
// length above Kz6Packet::MaxCommandData.
int PassThroughWrite(Kz6Command& command, uint8_t code, const uint8_t* data, uint32_t length)
{
    if (data == nullptr && length > 0)
        return KzResult::LocalFailure;
    if (length > Kz6Packet::MaxCommandData)
        return KzResult::LocalFailure;
    // The helper lives outside the class, so it reaches the exchange through the command object
    // passed in.
    return command.ExchangeDiscardReply(Kz6Command::GroupController, code, data, length);
}

}  // namespace

int Kz6Command::ControllerWrite33(const uint8_t* data, uint16_t length)
{
    // The 16-bit length widens to uint32_t for the shared check.
    return PassThroughWrite(*this, CodeControllerWrite33, data, length);
}

int Kz6Command::ControllerWrite35(const uint8_t* data, uint32_t length)
{
    // This is the only write that takes a 32-bit length, so the MaxCommandData check is what
    // bounds it.
    return PassThroughWrite(*this, CodeControllerWrite35, data, length);
}

int Kz6Command::ControllerWrite58(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite58, data, length);
}

int Kz6Command::ControllerWrite59(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite59, data, length);
}

int Kz6Command::ControllerWrite63(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite63, data, length);
}

int Kz6Command::ControllerWrite73(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite73, data, length);
}

int Kz6Command::ControllerWrite74(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite74, data, length);
}

int Kz6Command::ControllerWrite76(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite76, data, length);
}

int Kz6Command::ControllerWrite78(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite78, data, length);
}

int Kz6Command::ControllerWrite80(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite80, data, length);
}

int Kz6Command::ControllerWrite87(const uint8_t* data, uint16_t length)
{
    return PassThroughWrite(*this, CodeControllerWrite87, data, length);
}

// ---- Pass-through reads ------------------------------------------------------------------

int Kz6Command::ControllerRead15(uint8_t* reply, uint16_t* replyLength)
{
    // No request data; the reply goes into the caller's buffer through PassThroughRead, with the
    // buffer size and the result length exchanged through replyLength.
    return PassThroughRead(*this, GroupController, CodeControllerRead15, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead39(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead39, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead42(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead42, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead60(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead60, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead61(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead61, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead75(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead75, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead77(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead77, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead79(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead79, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead81(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead81, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerRead88(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead88, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerExchange86(const uint8_t* data, uint16_t length, uint8_t* reply,
                                     uint16_t* replyLength)
{
    // The same null check as the pass-through writes, made here before the request data is handed
    // on.
    if (data == nullptr && length > 0)
        return KzResult::LocalFailure;
    return PassThroughRead(*this, GroupController, CodeControllerExchange86, data, length, reply,
                           replyLength);
}

// ---- Reads with a fixed layout -----------------------------------------------------------

int Kz6Command::ControllerRead10(uint8_t* text)
{
    if (text == nullptr)
        return KzResult::LocalFailure;
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result =
        FixedRead(*this, GroupController, CodeControllerRead10, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    // At most ControllerRead10Bytes are copied; a shorter reply leaves the rest of text as it was.
    std::memcpy(text, reply.data(), std::min<size_t>(replyLength, ControllerRead10Bytes));
    return KzResult::Ok;
}

int Kz6Command::ControllerRead11(uint8_t* text)
{
    if (text == nullptr)
        return KzResult::LocalFailure;
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result =
        FixedRead(*this, GroupController, CodeControllerRead11, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    std::memcpy(text, reply.data(), ControllerRead11Bytes);
    return KzResult::Ok;
}

int Kz6Command::ControllerRead25(uint32_t* value)
{
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result =
        FixedRead(*this, GroupController, CodeControllerRead25, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    const KzByteReader r(reply.data(), replyLength);
    uint16_t number = 0;
    uint8_t marker = 0;
    // The reply needs at least 4 bytes: the u16 at bytes 0-1 and the marker at byte 3. Byte 2 is
    // never read.
    if (!r.ReadU16Le(0, number) || !r.ReadU8(Read25Marker, marker))
        return KzResult::RecordTooShort;
    // For example, the reply 34 12 00 00 stores 4660, while 34 12 00 01 leaves *value unchanged
    // and still returns Ok.
    if (marker != Read25NoValue && value != nullptr)
        *value = number;
    return KzResult::Ok;
}

int Kz6Command::ControllerRead38(std::vector<std::pair<uint8_t, uint8_t>>* pairs)
{
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result =
        FixedRead(*this, GroupController, CodeControllerRead38, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    const KzByteReader r(reply.data(), replyLength);
    uint8_t count = 0;
    // Holds checks that 2 × count bytes fit from offset 3; a count of 3 needs a reply of at least
    // 9 bytes.
    if (!r.ReadU8(Read38Count, count) || !r.Holds(Read38Pairs, 2u * count))
        return KzResult::RecordTooShort;
    // Pairs are appended to whatever the vector already holds; a null pointer only validates the
    // reply.
    if (pairs != nullptr) {
        for (size_t k = 0; k < count; ++k) {
            const size_t at = Read38Pairs + 2 * k;
            pairs->emplace_back(reply[at], reply[at + 1]);
        }
    }
    return KzResult::Ok;
}

int Kz6Command::FileRead85(uint32_t* value)
{
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result = FixedRead(*this, GroupFile, CodeFileRead85, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    uint8_t byte = 0;
    // Only the first reply byte is used, zero-extended into the u32.
    if (!KzByteReader(reply.data(), replyLength).ReadU8(0, byte))
        return KzResult::RecordTooShort;
    if (value != nullptr)
        *value = byte;
    return KzResult::Ok;
}
