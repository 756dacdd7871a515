// The Wi-Fi module's firmware information and firmware file (groups 244 and 245):
//   (244,0)  no data            -> code[4] version[8] modify time[19] (bytes after 30 ignored)
//   (244,1)  name[4] ("W001")   -> reply discarded: activates the written module firmware
//   (245,11) and (245,12): the begin and chunk records of (161,11) and (161,12), byte for byte.

#include "Kz6Command.h"

#include "KzByteReader.h"
#include "KzResult.h"

#include <array>

namespace {

// Reply layout: code at 0-3, version at 4-11 and modify time at 12-30, 31 bytes in all.
constexpr size_t CodeBytes = 4;
constexpr size_t VersionBytes = 8;
constexpr size_t TimeBytes = 19;
constexpr size_t VersionOffset = 4;
constexpr size_t TimeOffset = 12;
// Begin and chunk codes handed to WriteFileAs together with GroupWifiModuleFile.
constexpr uint8_t CodeWriteBegin = 11;
constexpr uint8_t CodeWriteChunk = 12;

}  // namespace

int Kz6Command::ReadWifiModuleInfo(char* firmwareCode, char* firmwareVersion, char* modifyTime)
{
    // A null output stops the call before anything is sent.
    if (firmwareCode == nullptr || firmwareVersion == nullptr || modifyTime == nullptr)
        return KzResult::LocalFailure;
    std::array<uint8_t, DiscardBufferSize> reply{};
    uint16_t replyLength = 0;
    const int result = Exchange(GroupWifiModule, CodeWifiModuleInfo, nullptr, 0, reply.data(),
                                static_cast<uint32_t>(reply.size()), &replyLength);
    if (result != KzResult::Ok)
        return result;
    const KzByteReader reader(reply.data(), replyLength);
    // One length check covers all three fields, so the ReadBytes calls after it need no result
    // checks. A shorter reply leaves the caller's buffers untouched.
    if (!reader.Holds(0, WifiModuleInfoBytes))
        return KzResult::RecordTooShort;
    // The caller's buffers receive exactly 4, 8 and 19 bytes.
    reader.ReadBytes(0, firmwareCode, CodeBytes);
    reader.ReadBytes(VersionOffset, firmwareVersion, VersionBytes);
    reader.ReadBytes(TimeOffset, modifyTime, TimeBytes);
    return KzResult::Ok;
}

int Kz6Command::ActivateWifi6Firmware(const uint8_t* data, int length)
{
    // A negative length is refused before the cast to uint32_t, where -1 would become 4294967295.
    if (length < 0 || (data == nullptr && length > 0))
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupWifiModule, CodeWifiModuleActivate, data,
                                static_cast<uint32_t>(length));
}

// Reuses the file-write sequence through WriteFileAs and changes only the group and the two codes.
int Kz6Command::WriteWifiFile(const FileName& name, uint8_t kind, uint32_t size, uint8_t writeFlag,
                              const uint8_t* data, uint32_t chunkSize, int beginTimeout)
{
    return WriteFileAs(FileWriteCodes{GroupWifiModuleFile, CodeWriteBegin, CodeWriteChunk}, name,
                       kind, size, writeFlag, data, chunkSize, beginTimeout, 0);
}
