// The Wi-Fi and access-point settings record KZ6_WIFICONFIG of the facade: 117 bytes, the same
// layout for the station settings (mode 1) and the access-point settings (mode 0).
//
//   offset size field                 offset size field
//   0      1    mode                  102    2    port (u16 LE)
//   1      32   network name          104    1    static-address flag
//   33     1    security              105    4    mask
//   34     63   password              109    4    gateway
//   97     1    channel               113    4    opening duration (u32 LE)
//   98     4    address
//
// Addresses hold the four octets of the dotted text in text order (as inet_addr stores them;
// a text it does not accept is 255.255.255.255). Texts are UTF-8, zero-filled to the field's
// width; a text of exactly the width has no terminator, and a reader stops at the first zero
// byte or at the width.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "KzByteReader.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include <arpa/inet.h>

namespace {

constexpr size_t RecordSize = 117;
constexpr size_t BufferSize = 1024;

constexpr size_t OffsetMode = 0;
constexpr size_t OffsetName = 1;
constexpr size_t NameWidth = 32;
constexpr size_t OffsetSecurity = 33;
constexpr size_t OffsetPassword = 34;
constexpr size_t PasswordWidth = 63;
constexpr size_t OffsetChannel = 97;
constexpr size_t OffsetAddress = 98;
constexpr size_t OffsetPort = 102;
constexpr size_t OffsetStatic = 104;
constexpr size_t OffsetMask = 105;
constexpr size_t OffsetGateway = 109;
constexpr size_t OffsetDuration = 113;

constexpr uint8_t ModeAccessPoint = 0;
constexpr uint8_t ModeStation = 1;

using Record = std::array<uint8_t, BufferSize>;

// The text's UTF-8 bytes into its field; false when they do not fit.
bool PutText(Record& record, size_t offset, size_t width, const std::wstring& text)
{
    const std::string bytes = Unicode2Utf8(text);
    if (bytes.size() > width)
        return false;
    std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<long>(offset));
    return true;
}

void PutAddress(Record& record, size_t offset, const std::wstring& text)
{
    const std::string narrow = Unicode2Utf8(text);
    const in_addr_t address = ::inet_addr(narrow.c_str());  // network order: a, b, c, d
    std::memcpy(record.data() + offset, &address, 4);
}

void PutU16(Record& record, size_t offset, uint16_t value)
{
    record[offset] = static_cast<uint8_t>(value & 0xFF);
    record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(Record& record, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        record[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

std::wstring ReadText(const KzByteReader& reader, size_t offset, size_t width)
{
    std::string bytes;
    for (size_t i = 0; i < width; ++i) {
        uint8_t byte = 0;
        reader.ReadU8(offset + i, byte);
        if (byte == 0)
            break;
        bytes.push_back(static_cast<char>(byte));
    }
    return Utf82Unicode(bytes);
}

// A little-endian number of width bytes; a byte past the data that arrived reads as zero,
// so a field cut by the end of the reply keeps the bytes that came.
uint32_t ReadNumber(const KzByteReader& reader, size_t offset, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        uint8_t byte = 0;
        reader.ReadU8(offset + i, byte);
        value |= uint32_t{byte} << (8 * i);
    }
    return value;
}

std::wstring ReadAddress(const KzByteReader& reader, size_t offset)
{
    std::wstring text;
    for (size_t i = 0; i < 4; ++i) {
        uint8_t octet = 0;
        reader.ReadU8(offset + i, octet);
        if (i > 0)
            text += L'.';
        text += std::to_wstring(octet);
    }
    return text;
}

}  // namespace

int Kz6Func::WifiWriteDevice(std::wstring ssid, std::wstring networkPassword, uint8_t staticIp,
                             std::wstring ip, std::wstring mask, std::wstring gateway,
                             uint16_t port)
{
    Record record{};
    record[OffsetMode] = ModeStation;
    if (!PutText(record, OffsetName, NameWidth, ssid) ||
        !PutText(record, OffsetPassword, PasswordWidth, networkPassword))
        return KzResult::LocalFailure;
    PutAddress(record, OffsetAddress, ip);
    PutU16(record, OffsetPort, port);
    record[OffsetStatic] = staticIp != 0 ? 1 : 0;
    PutAddress(record, OffsetMask, mask);
    PutAddress(record, OffsetGateway, gateway);

    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.SetWifiConfig(record.data(), RecordSize);
}

int Kz6Func::APWriteDevice(std::wstring ssid, std::wstring networkPassword, int security,
                           int channel, std::wstring ip, uint16_t port, uint32_t duration)
{
    Record record{};
    record[OffsetMode] = ModeAccessPoint;
    if (!PutText(record, OffsetName, NameWidth, ssid) ||
        !PutText(record, OffsetPassword, PasswordWidth, networkPassword))
        return KzResult::LocalFailure;
    record[OffsetSecurity] = static_cast<uint8_t>(security & 0xFF);
    record[OffsetChannel] = static_cast<uint8_t>(channel & 0xFF);
    PutAddress(record, OffsetAddress, ip);
    PutU16(record, OffsetPort, port);
    PutU32(record, OffsetDuration, duration);

    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.SetWifiConfig(record.data(), RecordSize);
}

int Kz6Func::ReadWifiConfig(int* mode, std::wstring* ssid, std::wstring* networkPassword,
                            int* security, int* channel, std::wstring* ip, int* port,
                            int* staticIp, std::wstring* mask, std::wstring* gateway,
                            uint32_t* duration)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    Record reply{};
    uint16_t replyLength = 0;
    const int result =
        command.GetWifiConfig(reply.data(), static_cast<uint32_t>(reply.size()), &replyLength);
    if (result != KzResult::Ok)
        return result;

    // Only the data that arrived are read; every byte past them reads as zero.
    const KzByteReader reader(reply.data(), std::min<size_t>(replyLength, reply.size()));
    uint8_t byte = 0;
    // Convert the texts first: a conversion failure leaves every out-value as it was.
    const std::wstring readSsid = ReadText(reader, OffsetName, NameWidth);
    const std::wstring readPassword = ReadText(reader, OffsetPassword, PasswordWidth);
    if (mode != nullptr) {
        byte = 0;
        reader.ReadU8(OffsetMode, byte);
        *mode = byte;
    }
    if (ssid != nullptr)
        *ssid = readSsid;
    if (networkPassword != nullptr)
        *networkPassword = readPassword;
    if (security != nullptr) {
        byte = 0;
        reader.ReadU8(OffsetSecurity, byte);
        *security = byte;
    }
    if (channel != nullptr) {
        byte = 0;
        reader.ReadU8(OffsetChannel, byte);
        *channel = byte;
    }
    if (ip != nullptr)
        *ip = ReadAddress(reader, OffsetAddress);
    if (port != nullptr)
        *port = static_cast<int>(ReadNumber(reader, OffsetPort, 2));
    if (staticIp != nullptr) {
        byte = 0;
        reader.ReadU8(OffsetStatic, byte);
        *staticIp = byte;
    }
    if (mask != nullptr)
        *mask = ReadAddress(reader, OffsetMask);
    if (gateway != nullptr)
        *gateway = ReadAddress(reader, OffsetGateway);
    if (duration != nullptr)
        *duration = ReadNumber(reader, OffsetDuration, 4);
    return KzResult::Ok;
}

int Kz6Func::WifiCommand3()
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.WifiCommand3();
}

int Kz6Func::WifiCommand4()
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.WifiCommand4();
}
