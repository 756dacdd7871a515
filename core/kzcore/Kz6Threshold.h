#pragma once
// One entry of the controller's threshold list (162,91): the caller holds the entries in a
// std::vector and the command lays each down in 32 bytes (limits, the first four bytes of
// name, kind as one bit of a 32-bit word, sixteen zero bytes).

#include <array>
#include <cstdint>
#include <string>

struct THRESHOLD6 {
    std::string name;                 // its first 4 bytes are sent (zero-filled when shorter)
    int kind = 0;                     // 0 to 3: sent as 1, 2, 4 or 8; any other value as 0
    std::array<uint8_t, 8> limits{};  // sent as stored
};
