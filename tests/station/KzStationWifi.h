#pragma once
// The station's Wi-Fi settings record commands (group 243): (243,2) stores the 117-byte record
// the request carries (any other length is refused with statusBadData), (243,5) answers with
// the stored record as it is, (243,3) and (243,4) are counted and acknowledged.

#include "KzStationCommands.h"

#include <cstdint>

namespace KzStationWifi {

constexpr uint8_t GroupWifi = 0xF3;
constexpr uint8_t CodeSetConfig = 2;
constexpr uint8_t CodeCommand3 = 3;
constexpr uint8_t CodeCommand4 = 4;
constexpr uint8_t CodeGetConfig = 5;
constexpr size_t RecordSize = 117;

void AddWifiCommands(KzStationHandlerTable& table);

}  // namespace KzStationWifi
