#pragma once
// The simulated station configured as the station vectors describe it (KzStationVectors.h,
// written by station_vectors.py): barcode, controller type and fields, firmware version,
// Modbus address, the live types 2 and 5, and the name.

#include "KzStation.h"
#include "KzStationVectors.h"

#include <cstdint>
#include <string>

namespace kzstationtest {

// TCP on 127.0.0.1, any free port; no UDP port.
inline KzStationConfig VectorStationConfig()
{
    namespace V = KzStationVectors;
    KzStationConfig config;
    KzStationState& state = config.state;
    state.barcode = V::StationBarcode;
    state.controllerType = V::StationControllerType;
    state.firmwareVersion = V::StationFirmwareVersion;
    state.controllerByte = V::StationControllerByte;
    state.controllerWord = V::StationControllerWord;
    state.controllerFlag = V::StationControllerFlag;
    state.modbusAddress = V::StationModbusAddress;
    state.live = KzStationState::DefaultLive({2, 5});
    state.name = std::string(V::StationName);
    return config;
}

// The same station on UDP port udpPort only (no TCP): only ever inside a private namespace.
inline KzStationConfig VectorStationConfigUdp(uint16_t udpPort)
{
    KzStationConfig config = VectorStationConfig();
    config.tcp = false;
    config.udpPorts = {udpPort};
    return config;
}

}  // namespace kzstationtest
