#include "KzStationState.h"

std::vector<KzStationLiveType> KzStationState::DefaultLive(const std::vector<uint16_t>& types)
{
    std::vector<KzStationLiveType> live;
    for (const uint16_t type : types) {
        KzStationLiveType entry;
        entry.type = type;
        switch (type) {
            case 1:  // PM1.0, PM2.5, PM10 (ppm), particle counts
                entry.values = {12, 35, 50, 2100, 1500, 420, 95, 12, 3};
                break;
            case 2:  // noise, 0.1 dB
                entry.values = {653};
                break;
            case 3:  // light, lux
                entry.values = {12500};
                break;
            case 4:  // air pressure, Pa (KPa x 1000)
                entry.values = {101325};
                break;
            case 5:  // temperature and humidity, 0.1 degree and 0.1 %RH
                entry.values = {235, 560};
                break;
            case 6:  // wind speed 0.01 m/s, wind power, direction angle, direction 0..7
                entry.values = {340, 3, 225, 5};
                break;
            default:
                break;
        }
        live.push_back(entry);
    }
    return live;
}

size_t KzStationState::ValueCount(uint16_t type)
{
    switch (type) {
        case 1:
            return 9;
        case 2:
        case 3:
        case 4:
            return 1;
        case 5:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
    }
}
