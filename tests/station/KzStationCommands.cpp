/*
 * Builds the byte records the simulated station answers with and puts its built-in command
 * handlers into a handler table keyed by (group, code). Each handler receives a context holding
 * the decoded request and the station's state. Set commands check the data length, write the state
 * and acknowledge. Read commands turn the state into a reply record, and refusals take their
 * status from the state's status fields. StatusRecord, SearchRecord and LiveData sit outside the
 * anonymous namespace, so other code can build the same records from a state.
 */
#include "KzStationCommands.h"

#include <algorithm>

#include <arpa/inet.h>

namespace KzStationCommands {

namespace {

// Offsets in the status record: firmware text fills bytes 2..9, the barcode 31..46 and the
// extended type 47..48, with the controller type at 0.
constexpr size_t StatusFirmwareVersion = 2;
constexpr size_t StatusBarcode = 31;
constexpr size_t StatusExtendedType = 47;
constexpr size_t FirmwareVersionLength = 8;
constexpr size_t BarcodeLength = 16;

// First fixed part of the search record.
constexpr size_t SearchMac = 0;
// IP, mask and gateway take four bytes each, the port two bytes at 18, and the selector byte at 22
// decides whether text blocks follow.
constexpr size_t SearchIp = 6;
constexpr size_t SearchMask = 10;
constexpr size_t SearchGateway = 14;
constexpr size_t SearchPort = 18;
constexpr size_t SearchSelector = 22;
// Offsets in the second fixed part.
constexpr size_t SearchControllerType = 16;
// These offsets count from the start of the second fixed part, whose barcode sits at offset 0.
constexpr size_t SearchDeviceParam1 = 30;
constexpr size_t SearchDeviceParam2 = 32;
constexpr size_t SearchExtensionLength = 89;
constexpr uint8_t NoName = 0xFF;

// Exact data lengths the set commands accept; any other length is refused with statusBadData.
constexpr size_t SensorParaLength = 5;
constexpr size_t SensorTimingLength = 3;
constexpr size_t SensorProtocolLength = 2;

// Little-endian: 0x1234 is written as 0x34, 0x12. The caller keeps offset + 1 inside bytes.
void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Low byte first, in two's complement, so -1 appends FF FF FF FF.
void Append32(std::vector<uint8_t>& bytes, int32_t value)
{
    const auto raw = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>((raw >> shift) & 0xFF));
}

// Copies at most width bytes with no terminator. A longer text is cut, and a shorter one leaves
// the bytes after it as they were (zero in freshly built records).
void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text, size_t width)
{
    std::copy_n(text.begin(), std::min(text.size(), width),
                bytes.begin() + static_cast<long>(offset));
}

// Four bytes of a dotted IPv4 text in network order (a.b.c.d gives a, b, c, d); 0.0.0.0 for
// a text that is not one.
void PutIpv4(std::vector<uint8_t>& bytes, size_t offset, const std::string& text)
{
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1)
        address.s_addr = 0;
    // s_addr is already in network order, so its bytes in memory are a, b, c, d on any host.
    const auto* raw = reinterpret_cast<const uint8_t*>(&address.s_addr);
    std::copy_n(raw, 4, bytes.begin() + static_cast<long>(offset));
}

KzStationAnswer Status(KzStationContext& context)
{
    return KzStationAnswer::Reply(StatusRecord(context.state));
}

// Refuses unless the request came as protocol 3. An empty ipAddress or a zero reportedPort falls
// back to the station's own TCP address and port.
KzStationAnswer Search(KzStationContext& context)
{
    if (context.request.protocol != 3)
        return KzStationAnswer::Refuse(context.state.statusUnsupported);
    const KzStationState& state = context.state;
    const std::string ip = state.ipAddress.empty() ? context.tcpAddress : state.ipAddress;
    const uint16_t port = state.reportedPort != 0 ? state.reportedPort : context.tcpPort;
    return KzStationAnswer::Reply(SearchRecord(state, ip, port));
}

// One address byte, then the baud rate little-endian: 07 80 25 00 00 gives address 7 and 9600
// baud.
KzStationAnswer SetSensorPara(KzStationContext& context)
{
    const auto& data = context.request.data;
    if (data.size() != SensorParaLength)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    context.state.modbusAddress = data[0];
    context.state.baudRate =
        static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8) |
        (static_cast<uint32_t>(data[3]) << 16) | (static_cast<uint32_t>(data[4]) << 24);
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer ReadSensorData(KzStationContext& context)
{
    return KzStationAnswer::Reply(LiveData(context.state));
}

// Byte 0 nonzero enables timing, and bytes 1..2 are the little-endian value.
KzStationAnswer SetSensorTiming(KzStationContext& context)
{
    const auto& data = context.request.data;
    if (data.size() != SensorTimingLength)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    context.state.timingEnabled = data[0] != 0;
    context.state.timingValue = static_cast<uint16_t>(data[1] | (data[2] << 8));
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer SetSensorProtocol(KzStationContext& context)
{
    const auto& data = context.request.data;
    if (data.size() != SensorProtocolLength)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    context.state.sensorProtocol = static_cast<uint16_t>(data[0] | (data[1] << 8));
    return KzStationAnswer::Acknowledge();
}

}  // namespace

std::vector<uint8_t> StatusRecord(const KzStationState& state)
{
    // Unset fields stay zero; each field is written over its fixed offset.
    std::vector<uint8_t> record(StatusRecordLength, 0);
    Put16(record, 0, state.controllerType);
    PutText(record, StatusFirmwareVersion, state.firmwareVersion, FirmwareVersionLength);
    PutText(record, StatusBarcode, state.barcode, BarcodeLength);
    Put16(record, StatusExtendedType, state.extendedType);
    return record;
}

std::vector<uint8_t> SearchRecord(const KzStationState& state, const std::string& ipAddress,
                                  uint16_t port)
{
    const KzStationSearchOptions& options = state.search;
    std::vector<uint8_t> record(SearchFixedPart1, 0);
    std::copy(state.mac.begin(), state.mac.end(), record.begin() + static_cast<long>(SearchMac));
    PutIpv4(record, SearchIp, ipAddress);
    PutIpv4(record, SearchMask, state.subnetMask);
    PutIpv4(record, SearchGateway, state.gateway);
    Put16(record, SearchPort, port);
    record[SearchSelector] = options.blockSelector;

    // Only selectors 3 and 7 insert zeroed text blocks: the first block, four bytes, a flag byte,
    // the second block when flagged, then the third block. This shifts where the second fixed part
    // starts.
    if (options.blockSelector == 3 || options.blockSelector == 7) {
        record.insert(record.end(), SearchTextBlock, 0);  // first text block
        record.insert(record.end(), 4, 0);
        record.push_back(options.secondBlock ? 1 : 0);
        if (options.secondBlock)
            record.insert(record.end(), SearchTextBlock, 0);
        record.insert(record.end(), SearchTextBlock, 0);  // third text block
    }

    // p marks the start of the second fixed part, whose offsets above are added to it.
    const size_t p = record.size();
    record.insert(record.end(), SearchFixedPart2, 0);
    PutText(record, p, state.barcode, BarcodeLength);
    Put16(record, p + SearchControllerType, state.controllerType);
    Put16(record, p + SearchDeviceParam1, state.deviceParam1);
    Put16(record, p + SearchDeviceParam2, state.deviceParam2);
    Put16(record, p + SearchExtensionLength, options.extensionLength);

    // Extension: the name, then fields that carry their own offset as a byte pattern, so
    // that a reader can tell a field it read from a default it kept.
    const size_t sent = options.extensionBytesSent.value_or(options.extensionLength);
    // The buffer holds at least the name so the name fill stays inside it, but only the first sent
    // bytes are appended. Past the name, byte i holds i & 0xFF, so byte 300 is 0x2C.
    std::vector<uint8_t> extension(std::max<size_t>(sent, SearchNameLength), 0);
    if (state.name)
        PutText(extension, 0, *state.name, SearchNameLength);
    else
        std::fill_n(extension.begin(), SearchNameLength, NoName);
    for (size_t i = SearchNameLength; i < extension.size(); ++i)
        extension[i] = static_cast<uint8_t>(i & 0xFF);
    record.insert(record.end(), extension.begin(), extension.begin() + static_cast<long>(sent));
    return record;
}

// Layout: address, entry count (at most 255), every entry's two-byte type, then every entry's
// values in order at four bytes each. The number of values per entry is not written.
std::vector<uint8_t> LiveData(const KzStationState& state)
{
    std::vector<uint8_t> data;
    const size_t count = std::min<size_t>(state.live.size(), 255);
    data.push_back(state.modbusAddress);
    data.push_back(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        data.push_back(static_cast<uint8_t>(state.live[i].type & 0xFF));
        data.push_back(static_cast<uint8_t>(state.live[i].type >> 8));
    }
    for (size_t i = 0; i < count; ++i)
        for (const int32_t value : state.live[i].values)
            Append32(data, value);
    return data;
}

void AddControllerCommands(KzStationHandlerTable& table)
{
    // Assignment replaces any handler already stored under this key.
    table[{GroupController, CodeStatus}] = Status;
}

void AddSearch(KzStationHandlerTable& table)
{
    table[{GroupSearch, CodeSearch}] = Search;
}

void AddSensorCommands(KzStationHandlerTable& table)
{
    table[{GroupSensor, CodeSetSensorPara}] = SetSensorPara;
    table[{GroupSensor, CodeReadSensorData}] = ReadSensorData;
    table[{GroupSensor, CodeSetSensorTiming}] = SetSensorTiming;
    table[{GroupSensor, CodeSetSensorProtocol}] = SetSensorProtocol;
}

}  // namespace KzStationCommands
