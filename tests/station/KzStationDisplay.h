#pragma once
// The station's display-controller command set: the clock and schedule commands, the settings
// records, the simple controller commands and the screen capture of group 162, two commands of
// group 161, the wired network settings of group 164 and the screen set-up of group 176.
//
// A write is checked for the length its record has (a wrong length is refused with
// statusBadData), its data are kept under its (group, code) in display.written, and where the
// protocol has a read-back the read's reply is updated:
//   (162,37) -> (162,38)   the pair list as written
//   (162,90) -> (162,92)   the server address record and the status byte
//   (162,94) -> (162,95)   the serial configuration record
//   (162,96) -> (162,97)   the head record and display.headByte12
//   (162,74) -> (162,75), (162,76) -> (162,77), (162,78) -> (162,79)   the record as written
//   (164,0)                the station's MAC address (state.mac)
//   (164,1) -> (164,2)     8 zero bytes, address, mask, gateway, port, MAC
//   (176,11) -> (176,12), (176,16) -> (176,17)   the record as written
// Reads answer with display.replies[(group, code)] (DefaultReplies at start; a read without
// an entry is refused with statusUnsupported); (162,23) answers with display.read23 for its
// selector (statusBadData for an unknown one); (162,43) with the controller record of the
// search; (162,86) with its reply entry. (162,30) is refused with statusBadData when its
// CRC-16/ARC does not match. (162,45) captures the "screen" into the device file "E000": a
// 28-byte head with the picture width at bytes 21-22, the picture, 4 tail bytes.

#include "KzStationCommands.h"
#include "KzStationDisplayState.h"

#include <cstdint>
#include <vector>

namespace KzStationDisplay {

constexpr uint8_t GroupFile = 0xA1;
constexpr uint8_t GroupNet = 0xA4;
constexpr uint8_t GroupScreen = 0xB0;

// The capture file as (162,45) stores it.
std::vector<uint8_t> CaptureFile(const KzStationDisplayState& display);

void AddDisplayCommands(KzStationHandlerTable& table);

}  // namespace KzStationDisplay
