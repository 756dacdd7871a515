// Password commands of the command object (group 162): the status read (162,0), which also
// tests a key, and the commands that change and remove the short (6-byte) and the long
// (32-byte) password. Password bytes travel masked: byte i XOR the mask byte i, a position
// past the password's end carrying the mask byte itself.

#include "Kz6Command.h"

#include "KzByteReader.h"
#include "KzProtocolTables.h"
#include "KzResult.h"

#include <array>
#include <cstring>

namespace {

constexpr size_t StatusReplyBufferSize = 1024;

// Status record offsets.
constexpr size_t StatusControllerType = 0;
constexpr size_t StatusText2 = 2;
constexpr size_t StatusValue11 = 11;
constexpr size_t StatusValue13 = 13;
constexpr size_t StatusValue14 = 14;
constexpr size_t StatusValue16 = 16;
constexpr size_t StatusValue18 = 18;
constexpr size_t StatusText31 = 31;
constexpr size_t StatusExtendedType = 47;
constexpr size_t StatusExtendedTypeLong = 307;

// The first Size bytes of text (shorter texts completed with zero bytes), masked.
template <size_t Size>
void PutMasked(uint8_t* out, const char* text, size_t length,
               const std::array<uint8_t, Size>& mask)
{
    for (size_t i = 0; i < Size; ++i) {
        const uint8_t byte = (text != nullptr && i < length) ? static_cast<uint8_t>(text[i]) : 0;
        out[i] = static_cast<uint8_t>(byte ^ mask[i]);
    }
}

size_t TextLength(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// Length byte and 32 masked bytes of a long password; false on a bad length.
bool PutLongPassword(uint8_t* out, const char* text, int length)
{
    if (length < 0 || (length > 0 && text == nullptr))
        return false;
    out[0] = static_cast<uint8_t>(length & 0xFF);
    PutMasked(out + 1, text, static_cast<size_t>(length), KzProtocolTables::PasswordMask32);
    return true;
}

}  // namespace

int Kz6Command::CheckPassword(uint8_t* reply, uint32_t replyCapacity, uint16_t* replyLength)
{
    return Exchange(GroupController, CodeControllerStatus, nullptr, 0, reply, replyCapacity,
                    replyLength);
}

int Kz6Command::ReadControllerStatus(KZ6_CONTROLLERSTATUS* status)
{
    if (status == nullptr)
        return KzResult::LocalFailure;
    std::array<uint8_t, StatusReplyBufferSize> reply{};
    uint16_t replyLength = 0;
    const int result = Exchange(GroupController, CodeControllerStatus, nullptr, 0, reply.data(),
                                static_cast<uint32_t>(reply.size()), &replyLength);
    if (result != KzResult::Ok)
        return result;

    // Every field must lie in the data that arrived; a shorter reply leaves the record as it
    // was. A reply over 260 bytes carries the extended type at 307-308.
    const KzByteReader reader(reply.data(), replyLength);
    const bool longReply = replyLength > StatusLongReply;
    if (!reader.Holds(0, longReply ? StatusLongRecordBytes : StatusRecordBytes))
        return KzResult::RecordTooShort;

    KZ6_CONTROLLERSTATUS parsed;
    uint8_t byte = 0;
    reader.ReadU16Le(StatusControllerType, parsed.controllerType);
    reader.ReadU16Le(StatusValue11, parsed.value11);
    reader.ReadU8(StatusValue13, byte);
    parsed.value13 = byte;
    reader.ReadU16Le(StatusValue14, parsed.value14);
    reader.ReadU16Le(StatusValue16, parsed.value16);
    reader.ReadU8(StatusValue18, byte);
    parsed.value18 = byte;
    reader.ReadU16Le(longReply ? StatusExtendedTypeLong : StatusExtendedType,
                     parsed.extendedType);
    reader.ReadArray(StatusText31, parsed.text31);
    reader.ReadArray(StatusText2, parsed.text2);
    *status = parsed;
    return KzResult::Ok;
}

int Kz6Command::ChangePassword(const char* oldPassword, const char* newPassword)
{
    std::array<uint8_t, 2 * ShortPasswordBytes> data{};
    PutMasked(data.data(), oldPassword, TextLength(oldPassword), KzProtocolTables::PasswordMask6);
    PutMasked(data.data() + ShortPasswordBytes, newPassword, TextLength(newPassword),
              KzProtocolTables::PasswordMask6);
    return ExchangeDiscardReply(GroupController, CodeChangePassword, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::DeletePassword(const char* password)
{
    std::array<uint8_t, ShortPasswordBytes> data{};
    PutMasked(data.data(), password, TextLength(password), KzProtocolTables::PasswordMask6);
    return ExchangeDiscardReply(GroupController, CodeDeletePassword, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ChangeLongPassword(const char* oldPassword, int oldLength,
                                   const char* newPassword, int newLength)
{
    std::array<uint8_t, 2 * (1 + LongPasswordBytes)> data{};
    if (!PutLongPassword(data.data(), oldPassword, oldLength) ||
        !PutLongPassword(data.data() + 1 + LongPasswordBytes, newPassword, newLength))
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupController, CodeChangeLongPassword, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::DeleteLongPassword(const char* password, int length)
{
    std::array<uint8_t, 1 + LongPasswordBytes> data{};
    if (!PutLongPassword(data.data(), password, length))
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupController, CodeDeleteLongPassword, data.data(),
                                static_cast<uint32_t>(data.size()));
}
