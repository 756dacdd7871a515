#pragma once
// A sensor that reaches a simulated station over TCP on 127.0.0.1, configured as the search dialog
// configures one for a station it found: the station's barcode and controller type, sendmode 0
// (TCP) and networkadapter 2 (connect to the access point's address).

#include "KzSensor.h"
#include "KzStation.h"

#include <cstdint>
#include <string>
#include <utility>

namespace KzPageTest {

template <typename Sensor = KzSensor, typename... Args>
Sensor* NewStationSensor(const KzStation& station, Args&&... args)
{
    const KzStationState state = station.State();
    auto* sensor = new Sensor(std::forward<Args>(args)...);
    sensor->m_apProperty->apip = L"127.0.0.1";
    sensor->m_baseProperty->barcode = std::wstring(state.barcode.begin(), state.barcode.end());
    sensor->m_baseProperty->controllertype = state.controllerType;
    sensor->m_baseProperty->sendmode = 0;
    sensor->m_baseProperty->networkadapter = 2;
    sensor->m_baseProperty->port = station.TcpPort();
    return sensor;
}

} // namespace KzPageTest
