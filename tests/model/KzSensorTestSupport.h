#pragma once
// Helpers of the sensor-object and worker-thread tests: a sensor configured as the search page
// configures one for a station it found (barcode, controller type, TCP to the access point's
// address and the station's port), with test time-outs, small conversions, and a wait that
// keeps the GUI thread's event loop running.

#include "KzSensor.h"
#include "KzStation.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace KzSensorTest {

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The length of a transport "second" in the sensor tests. A reply a case expects must arrive
// within it even when a busy machine runs the station's thread late, so it is a real second:
// it costs nothing, since a framed reply ends the wait at its 0x5A. Only a case whose outcome
// is the silence itself waits it out, and such a case may shorten it (SilenceSecondMs).
constexpr int ReplySecondMs = 1000;
constexpr int SilenceSecondMs = 200;

// The facade waits one transport second for a reply and for the controller query (in place of
// the protocol's 5 and 3).
inline void ShortenWaits(KzSensor& sensor, int secondMs = ReplySecondMs)
{
    sensor.m_testTiming.secondMs = secondMs;
    sensor.m_testTiming.commandTimeout = 1;
    sensor.m_testTiming.queryTimeout = 1;
}

// sendmode 0, networkadapter 2, apip 127.0.0.1, port of the station.
inline void PointAtStation(KzSensor& sensor, const KzStation& station)
{
    const KzStationState state = station.State();
    sensor.m_apProperty->apip = L"127.0.0.1";
    sensor.m_baseProperty->barcode = Wide(state.barcode);
    sensor.m_baseProperty->controllertype = state.controllerType;
    sensor.m_baseProperty->sendmode = 0;
    sensor.m_baseProperty->networkadapter = 2;
    sensor.m_baseProperty->port = station.TcpPort();
    ShortenWaits(sensor);
}

// The raw values of the station's live types, one run after the other.
inline std::vector<int> LiveValues(const KzStationState& state)
{
    std::vector<int> values;
    for (const KzStationLiveType& type : state.live)
        values.insert(values.end(), type.values.begin(), type.values.end());
    return values;
}

inline std::vector<uint16_t> LiveTypes(const KzStationState& state)
{
    std::vector<uint16_t> types;
    for (const KzStationLiveType& type : state.live)
        types.push_back(type.type);
    return types;
}

// Runs the GUI thread's event loop until done() holds (true) or the time-out passed (false).
template <typename Done>
bool ProcessUntil(Done done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace KzSensorTest
