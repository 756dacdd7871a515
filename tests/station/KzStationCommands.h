#pragma once
// The station's command handlers, keyed by (group, code). A protocol-3 request dispatches
// through the same table with its command and sub-command: the controller query (0xA2, 0)
// is answered by the handler of the status read (162, 0), the search (0xA4, 3) by the search
// record's handler. Each Add... function registers one family; a new family (passwords,
// device files, Wi-Fi record) is one more such function and one more line in KzStation.
//
// A handler runs on the station's thread with the station's state locked. It may change the
// state and returns the answer; the station encodes it in the request's header variant.

#include "KzStationRequest.h"
#include "KzStationState.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct KzStationContext {
    const KzStationRequest& request;
    KzStationState& state;
    std::string tcpAddress;  // where the station's TCP listener is bound
    uint16_t tcpPort = 0;    // and its port
};

using KzStationHandler = std::function<KzStationAnswer(KzStationContext& context)>;
using KzStationHandlerTable = std::map<std::pair<uint8_t, uint8_t>, KzStationHandler>;

namespace KzStationCommands {

constexpr uint8_t GroupController = 0xA2;  // 162: status, password, firmware information
constexpr uint8_t CodeStatus = 0;          // (162,0); protocol 3: the controller query
constexpr uint8_t GroupSearch = 0xA4;      // protocol-3 command of the broadcast search
constexpr uint8_t CodeSearch = 3;
constexpr uint8_t GroupSensor = 0xA7;      // 167: sensor commands
constexpr uint8_t CodeSetSensorPara = 1;
constexpr uint8_t CodeReadSensorData = 2;
constexpr uint8_t CodeSetSensorTiming = 3;
constexpr uint8_t CodeSetSensorProtocol = 6;

constexpr size_t StatusRecordLength = 64;
constexpr size_t SearchFixedPart1 = 51;
constexpr size_t SearchTextBlock = 128;
constexpr size_t SearchFixedPart2 = 91;
constexpr size_t SearchNameLength = 64;
constexpr size_t SearchFullExtension = 144;

// (162,0) status record / controller query reply data: controller type (0-1), firmware
// version (2-9), barcode (31-46), extended type (47-48), zeros elsewhere; 64 bytes.
std::vector<uint8_t> StatusRecord(const KzStationState& state);
// The controller record of the search reply, shaped by state.search.
std::vector<uint8_t> SearchRecord(const KzStationState& state, const std::string& ipAddress,
                                  uint16_t port);
// The (167,2) live-data reply data: address, type count, type codes, values.
std::vector<uint8_t> LiveData(const KzStationState& state);

// (162,0) and the protocol-3 controller query.
void AddControllerCommands(KzStationHandlerTable& table);
// The protocol-3 search (0xA4, 3).
void AddSearch(KzStationHandlerTable& table);
// (167,1) sensor address and baud rate, (167,2) live data, (167,3) timing, (167,6) protocol.
void AddSensorCommands(KzStationHandlerTable& table);

}  // namespace KzStationCommands
