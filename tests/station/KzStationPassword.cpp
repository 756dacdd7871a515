/*
 * Implements the four password handlers on context.state.password. Each handler checks the request
 * length, unmasks the old password the request carries with UnmaskShort or UnmaskLong, and
 * compares it with the stored one before changing or clearing it. The short commands compare only
 * the first 6 bytes, while the long ones compare the whole password. Every failure is a refusal
 * that leaves the password unchanged.
 */
#include "KzStationPassword.h"

#include "KzProtocolTables.h"

#include <algorithm>

namespace KzStationPassword {

namespace {

constexpr size_t ShortField = 6;
constexpr size_t LongField = 32;

using KzProtocolTables::PasswordMask32;
using KzProtocolTables::PasswordMask6;

// Only the first 6 bytes of the stored password count: a stored "abcdefgh" matches a carried
// "abcdef".
bool SameShort(const std::string& carried, const std::string& own)
{
    return carried == own.substr(0, ShortField);
}

KzStationAnswer ChangePassword(KzStationContext& context)
{
    const auto& data = context.request.data;
    // Two short fields: the old password, then the new one.
    if (data.size() != 2 * ShortField)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    if (!SameShort(UnmaskShort(data.data()), context.state.password))
        return KzStationAnswer::Refuse(context.state.statusPasswordWrong);
    // The new password is whatever the short field carries, so it is at most 6 bytes long.
    context.state.password = UnmaskShort(data.data() + ShortField);
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer DeletePassword(KzStationContext& context)
{
    const auto& data = context.request.data;
    if (data.size() != ShortField)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    if (!SameShort(UnmaskShort(data.data()), context.state.password))
        return KzStationAnswer::Refuse(context.state.statusPasswordWrong);
    context.state.password.clear();
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer ChangeLongPassword(KzStationContext& context)
{
    const auto& data = context.request.data;
    // Two long fields of 33 bytes each: the old password, then the new one.
    if (data.size() != 2 * (1 + LongField))
        return KzStationAnswer::Refuse(context.state.statusBadData);
    // The whole password must match, not just a prefix.
    if (UnmaskLong(data.data()) != context.state.password)
        return KzStationAnswer::Refuse(context.state.statusPasswordWrong);
    context.state.password = UnmaskLong(data.data() + 1 + LongField);
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer DeleteLongPassword(KzStationContext& context)
{
    const auto& data = context.request.data;
    if (data.size() != 1 + LongField)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    if (UnmaskLong(data.data()) != context.state.password)
        return KzStationAnswer::Refuse(context.state.statusPasswordWrong);
    context.state.password.clear();
    return KzStationAnswer::Acknowledge();
}

}  // namespace

std::string UnmaskShort(const uint8_t* field)
{
    std::string password;
    for (size_t i = 0; i < ShortField; ++i) {
        // A byte equal to the mask byte unmasks to zero and ends the password, so a 6-byte field
        // can carry fewer than 6 bytes.
        const auto byte = static_cast<uint8_t>(field[i] ^ PasswordMask6[i]);
        if (byte == 0)
            break;
        password.push_back(static_cast<char>(byte));
    }
    return password;
}

std::string UnmaskLong(const uint8_t* field)
{
    // A length byte above 32 is cut to 32. Bytes past the length are ignored, so no terminator is
    // needed.
    const size_t length = std::min<size_t>(field[0], LongField);
    std::string password;
    for (size_t i = 0; i < length; ++i)
        password.push_back(static_cast<char>(field[1 + i] ^ PasswordMask32[i]));
    return password;
}

void AddPasswordCommands(KzStationHandlerTable& table)
{
    using KzStationCommands::GroupController;
    table[{GroupController, CodeChangePassword}] = ChangePassword;
    table[{GroupController, CodeDeletePassword}] = DeletePassword;
    table[{GroupController, CodeChangeLongPassword}] = ChangeLongPassword;
    table[{GroupController, CodeDeleteLongPassword}] = DeleteLongPassword;
}

}  // namespace KzStationPassword
