// Device file operations of the facade: a file written by name (the controller firmware
// "F001" also activated), the history file "SENS" read whole, and the firmware update from a
// file on disk with its checks against the controller.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncFileSupport.h"
#include "KzByteReader.h"
#include "KzLog.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::wstring FirmwareName = L"F001";
constexpr uint8_t FirmwareKind = 4;
constexpr int FirmwareBeginTimeout = 15;  // seconds: the controller erases its flash first
constexpr uint8_t WriteFlag = 1;
constexpr uint32_t MinWriteSize = 4;  // the begin record carries the file's last four bytes

// Firmware file header: the model code (u16 at 8) and the 8-character version (10-17).
constexpr size_t ModelCodeOffset = 8;
constexpr size_t VersionOffset = 10;
constexpr size_t FirmwareHeaderLength = 18;
// The characters of the version that must match the controller's (its last two).
constexpr size_t VersionCheckFirst = 6;
constexpr size_t VersionCheckSecond = 7;

}  // namespace

int Kz6Func::WriteConfigFile(const std::wstring& name, uint8_t kind, const uint8_t* data,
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

    const bool firmware = name == FirmwareName;
    const Kz6Command::FileName fileName = Kz6FuncFileSupport::FileNameOf(name);
    const int written = command.WriteFileConf(fileName, kind, size, WriteFlag, data, chunkSize,
                                              firmware ? FirmwareBeginTimeout : 0);
    if (written != KzResult::Ok)
        return written;
    if (!firmware)
        return KzResult::Ok;
    // Written: the activation is sent, and whatever it answers the firmware counts as sent.
    Log("Kz6Func::WriteConfigFile activation",
        command.ActivateFirmware(fileName.data(), static_cast<int>(fileName.size())));
    return KzResult::FirmwareActivated;
}

int Kz6Func::ReadSensorHIData(void* buffer, uint32_t capacity, uint32_t* length)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;

    Kz6Command::FileName name{{'S', 'E', 'N', 'S'}};
    uint32_t value1 = 0;  // handed over by the device, not used
    uint32_t value2 = 0;
    const int info = command.ReadFileInfo(name, &value1, &value2);
    if (info != KzResult::Ok)
        return info;
    return command.ReadFileData(name, static_cast<uint8_t*>(buffer), capacity, length);
}

int Kz6Func::UpdateFirmwareFile(const std::wstring& path, uint32_t chunkSize)
{
    // The file is read and its header checked for length before the device is asked anything,
    // so a file that cannot be used sends nothing.
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file) || file.size() < FirmwareHeaderLength)
        return KzResult::LocalFailure;

    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;

    KZ6_CONTROLLERSTATUS status;
    const int read = command.ReadControllerStatus(&status);
    if (read != KzResult::Ok)
        return read;
    if (controllerType != Kz6FuncFileSupport::AnyControllerType) {
        const uint16_t expected = status.extendedType != 0 ? status.extendedType
                                                           : status.controllerType;
        if (expected != controllerType)
            return KzResult::WrongControllerType;
    }

    const KzByteReader header(file.data(), file.size());
    uint16_t modelCode = 0;
    uint8_t versionSixth = 0;
    uint8_t versionSeventh = 0;
    if (!header.ReadU16Le(ModelCodeOffset, modelCode) ||
        !header.ReadU8(VersionOffset + VersionCheckFirst, versionSixth) ||
        !header.ReadU8(VersionOffset + VersionCheckSecond, versionSeventh))
        return KzResult::LocalFailure;
    if (modelCode != status.controllerType)
        return KzResult::FirmwareWrongModel;
    if (versionSixth != status.text2[VersionCheckFirst] ||
        versionSeventh != status.text2[VersionCheckSecond])
        return KzResult::FirmwareWrongVersion;

    const auto size = static_cast<uint32_t>(file.size());
    Kz6FuncFileSupport::StartProgress(*this, command, size);

    const Kz6Command::FileName fileName = Kz6FuncFileSupport::FileNameOf(FirmwareName);
    const int written = command.WriteFileConf(fileName, FirmwareKind, size, WriteFlag,
                                              file.data(), chunkSize, FirmwareBeginTimeout);
    if (written != KzResult::Ok)
        return written;
    Log("Kz6Func::UpdateFirmwareFile activation",
        command.ActivateFirmware(fileName.data(), static_cast<int>(fileName.size())));
    return KzResult::FirmwareActivated;
}
