#pragma once
// The station's password commands (group 162): change (16) and remove (17) the short password,
// change (65) and remove (66) the long one. The request's key has already been checked by the
// station (a station with a password refuses an unkeyed or wrongly keyed request); the
// handlers then compare the old password the request carries with the station's own and
// refuse a mismatch with statusPasswordWrong. Password fields are masked with the protocol's
// password masks (KzProtocolTables), a position past the password's end carrying the mask byte.
//
// A short password field holds the first 6 bytes of the password; the station compares it
// with the first 6 bytes of its own and stores a new short password up to its first zero byte.

#include "KzStationCommands.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KzStationPassword {

constexpr uint8_t CodeChangePassword = 16;
constexpr uint8_t CodeDeletePassword = 17;
constexpr uint8_t CodeChangeLongPassword = 65;
constexpr uint8_t CodeDeleteLongPassword = 66;

// The password a 6-byte short field (masked) carries, up to its first zero byte.
std::string UnmaskShort(const uint8_t* field);
// The password a long field (length byte, 32 masked bytes) carries: the first min(length, 32)
// bytes.
std::string UnmaskLong(const uint8_t* field);

void AddPasswordCommands(KzStationHandlerTable& table);

}  // namespace KzStationPassword
