// The Wi-Fi module's firmware information and firmware file through the facade. Unlike the
// controller's firmware "F001", whose write is reported as 8041 whatever its activation
// answered, the module's "W001" gives 0 when its activation (244,1) answered 0 and 8041 only
// when it did not.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncFileSupport.h"
#include "KzLog.h"
#include "KzResult.h"

#include <string>

namespace {

const std::wstring ModuleFirmwareName = L"W001";
constexpr int ModuleFirmwareBeginTimeout = 5;  // seconds
constexpr uint8_t WriteFlag = 1;
constexpr uint32_t MinWriteSize = 4;  // the begin record carries the file's last four bytes

}  // namespace

int Kz6Func::ReadWifiModuleInfo(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                                std::wstring& modifyTime)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;

    Kz6FuncFileSupport::FirmwareTexts texts;
    const int result =
        command.ReadWifiModuleInfo(texts.code.data(), texts.version.data(), texts.time.data());
    if (result != KzResult::Ok)
        return result;
    texts.AssignTo(firmwareCode, firmwareVersion, modifyTime);
    return KzResult::Ok;
}

int Kz6Func::WriteWifi6File(const std::wstring& name, uint8_t kind, const uint8_t* data,
                            uint32_t size, uint32_t chunkSize)
{
    // Arguments the write would refuse are refused before the device is asked anything.
    if (data == nullptr || size < MinWriteSize || chunkSize == 0)
        return KzResult::LocalFailure;
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;

    Kz6FuncFileSupport::StartProgress(*this, command, size);

    const bool firmware = name == ModuleFirmwareName;
    const Kz6Command::FileName fileName = Kz6FuncFileSupport::FileNameOf(name);
    const int written = command.WriteWifiFile(fileName, kind, size, WriteFlag, data, chunkSize,
                                              firmware ? ModuleFirmwareBeginTimeout : 0);
    if (written != KzResult::Ok)
        return written;
    if (!firmware)
        return KzResult::Ok;
    const int activated =
        command.ActivateWifi6Firmware(fileName.data(), static_cast<int>(fileName.size()));
    Log("Kz6Func::WriteWifi6File activation", activated);
    return activated == KzResult::Ok ? KzResult::Ok : KzResult::FirmwareActivated;
}
