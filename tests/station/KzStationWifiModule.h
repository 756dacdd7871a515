#pragma once
// The station's Wi-Fi module. It takes plain-text AT commands as UDP datagrams (no frame, no
// line end) and answers in plain text, and has a protocol-6 side for its firmware information
// and firmware file.
//
// AT side (AnswerAt; only UDP datagrams that begin with "AT+", and while an upgrade is announced
// every datagram that is not a protocol frame):
//   AT+AP=ssid,security,password,channel   AT+AP_IP=ip   AT+SOCKET=TCPS,0.0.0.0,0,port
//   AT+STA=ssid,password   AT+DHCP=dhcp | AT+DHCP=ip,gateway,mask   AT+WMODE=1|2|3
//   AT+UART=n   AT+RESTORE (factory settings)   AT+RST (restart)      -> "OK", else "ERROR"
//   AT+UPGRADE=n (n > 0), then packets: flag (1 on the last), u16 length, u32 offset, 4 zeros,
//   the bytes, each in order and within n                             -> "OK", else "ERROR"
//   AT+ENUPGRADE: installs a complete image                           -> "OK", else "ERROR"
//   AT+CHECKPAR -> mode 1: "1,ssid,password,address|dhcp,port"; mode 2: "2,ssid,password,
//                  security,channel,ip,port"; mode 3: "3," and the access-point fields, then
//                  the station fields
//   AT+CHECKVER -> "version,model,date,time"
// Every answer gets state.lineEnd appended; with answers off nothing goes back.
//
// Protocol-6 side:
//   (244,0) no data -> code[4] version[8] modify time[19] (infoReplyBytes of them)
//   (244,1) "W001" of a stored file -> acknowledgement (refuseActivation: refused)
//   (245,11), (245,12) -> as (161,11), (161,12): the file goes into the file store

#include "KzStationCommands.h"
#include "KzStationWifiModuleState.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace KzStationWifiModule {

constexpr uint8_t GroupModule = 0xF4;
constexpr uint8_t CodeInfo = 0;
constexpr uint8_t CodeActivate = 1;
constexpr uint8_t GroupModuleFile = 0xF5;

// The module's answer to a datagram it takes (empty: it stays silent); nullopt for a datagram
// that is not for the module.
std::optional<std::vector<uint8_t>> AnswerAt(const std::vector<uint8_t>& datagram,
                                             KzStationWifiModuleState& module);

// (244,0), (244,1), (245,11), (245,12). Register after the file commands of group 161.
void AddWifiModuleCommands(KzStationHandlerTable& table);

}  // namespace KzStationWifiModule
