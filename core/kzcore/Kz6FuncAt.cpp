// The Wi-Fi module's AT command set through the facade: single commands and the station,
// access-point and firmware sequences. These methods use only the facade's transport: no
// controller query, no protocol fields, key or barcode. A sequence stops at the first step
// that does not give 0 and returns that step's result.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "KzResult.h"

#include <string>

namespace {

// The AT settings of the facade handed to its command.
void SetUpAt(const Kz6Func& func, Kz6Command& command)
{
    command.atPauseMs = func.atPauseMs;
    if (!func.defaultApPassword.empty())
        command.defaultApPassword = func.defaultApPassword;
}

// The module's mode by the parameter query; the other values are read into locals.
int ReadMode(Kz6Command& command, int* mode)
{
    std::wstring apText1, apText2, apText3, staText1, staText2, staText3;
    int apNumber1 = 0, apNumber2 = 0, apNumber3 = 0, staNumber = 0;
    return command.AtCheckPar(mode, &apText1, &apText2, &apNumber1, &apNumber2, &apText3,
                              &apNumber3, &staText1, &staText2, &staText3, &staNumber);
}

// The end of a station or access-point setup: the module's mode is read and the module switched
// to a mode that keeps the role it already had (a module in the opposite single mode goes to
// both), then restarted.
int SwitchModeAndRestart(Kz6Command& command, int oppositeMode)
{
    int mode = 0;
    int result = ReadMode(command, &mode);
    if (result != KzResult::Ok)
        return result;
    result = command.AtSetMode(mode == oppositeMode ? Kz6Command::AtModeBoth : mode);
    if (result != KzResult::Ok)
        return result;
    return command.AtReset();
}

}  // namespace

int Kz6Func::WifiStationSetup(std::wstring ssid, std::wstring networkPassword, uint8_t staticIp,
                              std::wstring ip, std::wstring mask, std::wstring gateway)
{
    Kz6Command command(peer, DefaultCommandTimeout);
    SetUpAt(*this, command);
    int result = command.AtSetSta(ssid, networkPassword);
    if (result != KzResult::Ok)
        return result;
    result = command.AtSetDhcp(staticIp, ip, mask, gateway);
    if (result != KzResult::Ok)
        return result;
    return SwitchModeAndRestart(command, Kz6Command::AtModeAp);
}

int Kz6Func::WifiApSetup(std::wstring ssid, std::wstring networkPassword, int security,
                         int channel, std::wstring ip)
{
    Kz6Command command(peer, DefaultCommandTimeout);
    SetUpAt(*this, command);
    int result = command.AtSetAp(ssid, security, networkPassword, channel);
    if (result != KzResult::Ok)
        return result;
    result = command.AtSetApIp(ip);
    if (result != KzResult::Ok)
        return result;
    return SwitchModeAndRestart(command, Kz6Command::AtModeStation);
}

int Kz6Func::WifiUpgrade(const char* data, int size, uint32_t chunkSize)
{
    // Arguments the transfer cannot carry are refused before the announcement, which would
    // leave the module waiting for an image that never comes.
    if (data == nullptr || size < 0 || chunkSize == 0 ||
        chunkSize > Kz6Command::AtMaxUpgradeChunk)
        return KzResult::LocalFailure;
    Kz6Command command(peer, DefaultCommandTimeout);
    SetUpAt(*this, command);
    int result = command.AtUpgrade(size);
    if (result != KzResult::Ok)
        return result;
    result = command.AtUpgradeData(data, size, chunkSize);
    if (result != KzResult::Ok)
        return result;
    return command.AtEnUpgrade();
}

int Kz6Func::WifiSetSocket(int port)
{
    Kz6Command command(peer, DefaultCommandTimeout);
    SetUpAt(*this, command);
    return command.AtSetSocket(port);
}

int Kz6Func::WifiRestore()
{
    Kz6Command command(peer, DefaultCommandTimeout);
    SetUpAt(*this, command);
    return command.AtRestore();
}

int Kz6Func::WifiReset()
{
    Kz6Command command(peer, DefaultCommandTimeout);
    SetUpAt(*this, command);
    return command.AtReset();
}

int Kz6Func::WifiCheckPar(int* mode, std::wstring* apText1, std::wstring* apText2, int* apNumber1,
                          int* apNumber2, std::wstring* apText3, int* apNumber3,
                          std::wstring* staText1, std::wstring* staText2, std::wstring* staText3,
                          int* staNumber)
{
    Kz6Command command(peer, DefaultCommandTimeout);
    SetUpAt(*this, command);
    return command.AtCheckPar(mode, apText1, apText2, apNumber1, apNumber2, apText3, apNumber3,
                              staText1, staText2, staText3, staNumber);
}

int Kz6Func::WifiCheckVer(std::wstring* verText1, std::wstring* verText2, std::wstring* verText3)
{
    Kz6Command command(peer, DefaultCommandTimeout);
    SetUpAt(*this, command);
    return command.AtCheckVer(verText1, verText2, verText3);
}

int Kz6Func::SearchWifiModules(KzBroadcastPeer* broadcast, std::vector<KZ6_WIFIMODULE>* modules,
                               int window)
{
    Kz6Command command(peer, DefaultCommandTimeout);
    return command.AtSearchModules(broadcast, modules, window);
}
