// Firmware information of the command object (162,4): three fixed text fields, a 4-byte
// firmware code, an 8-byte version and a 19-byte modify time.

#include "Kz6Command.h"

#include "KzByteReader.h"
#include "KzResult.h"

#include <array>

namespace {

constexpr uint8_t CodeFirmwareInfo = 4;

constexpr size_t CodeOffset = 0;
constexpr size_t CodeLength = 4;
constexpr size_t VersionOffset = 4;
constexpr size_t VersionLength = 8;
constexpr size_t TimeOffset = 12;
constexpr size_t TimeLength = 19;

}  // namespace

int Kz6Command::CheckFirmware(char* firmwareCode, char* firmwareVersion, char* modifyTime)
{
    if (firmwareCode == nullptr || firmwareVersion == nullptr || modifyTime == nullptr)
        return KzResult::LocalFailure;
    // Zero-filled: the fields of a shorter reply read as zero bytes (empty or shorter texts).
    std::array<uint8_t, DiscardBufferSize> reply{};
    uint16_t replyLength = 0;
    const int result = Exchange(GroupController, CodeFirmwareInfo, nullptr, 0, reply.data(),
                                static_cast<uint32_t>(reply.size()), &replyLength);
    if (result != KzResult::Ok)
        return result;
    const KzByteReader reader(reply.data(), reply.size());
    reader.ReadBytes(CodeOffset, firmwareCode, CodeLength);
    reader.ReadBytes(VersionOffset, firmwareVersion, VersionLength);
    reader.ReadBytes(TimeOffset, modifyTime, TimeLength);
    return KzResult::Ok;
}
