// The Wi-Fi module's firmware information and firmware file through the facade. Unlike the
// controller's firmware "F001", whose write is reported as 8041 whatever its activation
// answered, the module's "W001" gives 0 when its activation (244,1) answered 0 and 8041 only
// when it did not.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncFileSupport.h"
#include "KzLog.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <array>
#include <string>
#include <utility>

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

    // One byte more than each field: a field without a zero byte still ends.
    std::array<char, 5> code{};
    std::array<char, 9> version{};
    std::array<char, 20> time{};
    const int result = command.ReadWifiModuleInfo(code.data(), version.data(), time.data());
    if (result != KzResult::Ok)
        return result;
    // Converted first, assigned together: a text that fails to convert changes none of them.
    std::wstring codeText = Utf82Unicode(std::string(code.data()));
    std::wstring versionText = Utf82Unicode(std::string(version.data()));
    std::wstring timeText = Utf82Unicode(std::string(time.data()));
    firmwareCode = std::move(codeText);
    firmwareVersion = std::move(versionText);
    modifyTime = std::move(timeText);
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

    totalBytes = size;
    command.sentBytes = 0;
    command.totalBytes = static_cast<int64_t>(totalBytes);
    command.percent = percent;
    command.speed = speed;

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
