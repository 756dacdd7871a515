/*
 * Registers the four group-243 handlers, which read and change only the Wi-Fi record and the two
 * request counters in the shared station state, each returning the answer the station sends back.
 */
#include "KzStationWifi.h"

namespace KzStationWifi {

namespace {

KzStationAnswer SetConfig(KzStationContext& context)
{
    if (context.request.data.size() != RecordSize)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    // The record is replaced whole, so a later (243,5) returns exactly these 117 bytes.
    context.state.wifiConfig = context.request.data;
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer GetConfig(KzStationContext& context)
{
    return KzStationAnswer::Reply(context.state.wifiConfig);
}

KzStationAnswer Command3(KzStationContext& context)
{
    ++context.state.wifiCommand3Count;
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer Command4(KzStationContext& context)
{
    ++context.state.wifiCommand4Count;
    return KzStationAnswer::Acknowledge();
}

}  // namespace

void AddWifiCommands(KzStationHandlerTable& table)
{
    table[{GroupWifi, CodeSetConfig}] = SetConfig;
    table[{GroupWifi, CodeGetConfig}] = GetConfig;
    table[{GroupWifi, CodeCommand3}] = Command3;
    table[{GroupWifi, CodeCommand4}] = Command4;
}

}  // namespace KzStationWifi
