#pragma once
// The controller status record, read with (162,0): the controller's type, the type that counts
// when it is not 0 (extendedType), five numbers and two byte fields. The device file writers
// compare the type they expect with extendedType when it is above 0, else with controllerType.

#include <array>
#include <cstdint>

struct KZ6_CONTROLLERSTATUS {
    uint16_t controllerType = 0;  // reply bytes 0-1
    uint16_t extendedType = 0;    // bytes 47-48; bytes 307-308 when the reply is over 260 bytes
    uint16_t value11 = 0;         // bytes 11-12
    uint16_t value13 = 0;         // byte 13, widened
    uint16_t value14 = 0;         // bytes 14-15
    uint16_t value16 = 0;         // bytes 16-17
    uint16_t value18 = 0;         // byte 18, widened
    std::array<uint8_t, 16> text31{};  // bytes 31-46 as they are, no terminator
    std::array<uint8_t, 8> text2{};    // bytes 2-9 (the firmware version), no terminator
};
