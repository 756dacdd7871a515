// Firmware operations of the sensor: the controller's firmware identification, and the
// firmware update that sends a whole file as device file "F001" and has it activated, while
// the transfer's progress and speed are written into m_progress and m_speed chunk by chunk
// (read meanwhile by the GUI thread).

#include "KzSensor.h"

#include "KzResult.h"
#include "KzUtility.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

const std::wstring FirmwareFileName = L"F001";
constexpr uint8_t FirmwareKind = 4;
constexpr uint32_t FirmwareChunkBytes = 0x300;
// The write's begin record carries the file's last four bytes: a shorter file cannot be sent.
constexpr size_t MinFirmwareBytes = 4;
constexpr int AdapterAccessPoint = 2;

}  // namespace

int KzSensor::CheckFirmware(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                            std::wstring& modifyTime)
{
    return RunOperation("KzSensor::CheckFirmware", [&](KzPeer&, Kz6Func& func) {
        // The facade assigns the three texts only on success.
        return func.CheckFirmware(firmwareCode, firmwareVersion, modifyTime);
    });
}

int KzSensor::UpdateFirmware(std::wstring file, int controllerType)
{
    m_progress.store(0.0f, std::memory_order_relaxed);
    m_speed.store(0.0f, std::memory_order_relaxed);

    // The file is read whole before the device is reached; one that cannot be read, or is
    // too short to be sent, ends the update with nothing sent.
    std::vector<uint8_t> image;
    try {
        if (!ReadWholeFile(file, image) || image.size() < MinFirmwareBytes)
            return KzResult::LocalFailure;
    } catch (const std::exception& error) {
        LogException("KzSensor::UpdateFirmware", __LINE__, error);
        return KzResult::LocalFailure;
    }

    OperationOptions options;
    options.controllerType = controllerType;
    return RunOperation("KzSensor::UpdateFirmware", options, [&](KzPeer&, Kz6Func& func) {
        func.percent = &m_progress;
        func.speed = &m_speed;
        int result = func.WriteConfigFile(FirmwareFileName, FirmwareKind, image.data(),
                                          static_cast<uint32_t>(image.size()),
                                          FirmwareChunkBytes);
        // Written and activated: reported as 8041 to a sensor reached through its access
        // point, as plain success otherwise.
        if (result == KzResult::FirmwareActivated &&
            m_baseProperty->networkadapter != AdapterAccessPoint)
            result = KzResult::Ok;
        return result;
    });
}
