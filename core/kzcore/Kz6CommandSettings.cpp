// Controller settings records of group 162 (0xA2): the serial port's baud rate in its two
// encodings, the server address record, the shorter head record, the threshold list, the
// controller information record and the information read (162,55).
//
// Server address record of (162,90) (149 bytes) and (162,92) (the reply adds a status byte):
//   0 mode | 1 value1 (4) | 5 value2 (4) | 9 zero | 10 value3 (u16) | 12 address kind
//   13 domain name (128, zero-filled) | 141 domain port (u16) | 143 IPv4 (4, text order)
//   147 IPv4 port (u16) | 149 status (reply only)
// Head record of (162,96) and (162,97): bytes 0-11 of the same layout (+ byte 12 in the reply).
// Threshold request (162,91): first, MapCode, MapSubCode, count, then 32 bytes per entry:
//   limits (8) | name (4) | kind bit (u32) | 16 zeros

#include "Kz6Command.h"

#include "Kz6CommandSupport.h"
#include "KzByteReader.h"
#include "KzByteWriter.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <arpa/inet.h>

using Kz6CommandSupport::FixedRead;
using Kz6CommandSupport::FixedReply;
using Kz6CommandSupport::PassThroughRead;

namespace {

struct RateCodes {
    int rate;
    uint8_t code29;      // (162,29)
    uint8_t codeSerial;  // (162,94) and (162,95)
};

constexpr std::array<RateCodes, 10> Rates{{{1200, 0, 9},
                                           {2400, 0, 8},
                                           {4800, 0, 7},
                                           {9600, 1, 6},
                                           {19200, 0, 5},
                                           {38400, 0, 4},
                                           {57600, 2, 3},
                                           {115200, 3, 2},
                                           {230400, 4, 1},
                                           {460800, 5, 0}}};
constexpr uint8_t UnknownRate29 = 0;
constexpr uint8_t UnknownRateSerial = 2;
constexpr int HighCodeRate = 115200;

constexpr size_t SerialCodeOffset = 8;
constexpr uint32_t SerialReplyBuffer = 16;

// Server address record.
constexpr size_t OffsetMode = 0;
constexpr size_t OffsetValue1 = 1;
constexpr size_t OffsetValue2 = 5;
constexpr size_t OffsetValue3 = 10;
constexpr size_t OffsetAddressKind = 12;
constexpr size_t OffsetDomain = 13;
constexpr size_t DomainField = 128;
constexpr size_t OffsetDomainPort = 141;
constexpr size_t OffsetIp = 143;
constexpr size_t OffsetIpPort = 147;

// Threshold request.
constexpr size_t ThresholdHead = 4;
constexpr size_t ThresholdEntry = 32;
constexpr size_t ThresholdName = 8;
constexpr size_t ThresholdNameBytes = 4;
constexpr size_t ThresholdKind = 12;
constexpr uint32_t ThresholdBuffer = 1024;

void PutHeadRecord(KzByteWriter& w, uint8_t mode, uint32_t value1, uint32_t value2,
                   uint16_t value3)
{
    w.PutU8(OffsetMode, mode);
    w.PutU32Le(OffsetValue1, value1);
    w.PutU32Le(OffsetValue2, value2);
    w.PutU16Le(OffsetValue3, value3);
}

// The four octets of a dotted IPv4 text in text order, as inet_addr stores them (all 0xFF for a
// text it does not accept).
std::array<uint8_t, 4> AddressBytes(const std::string& text)
{
    const in_addr_t address = ::inet_addr(text.c_str());
    std::array<uint8_t, 4> bytes{};
    static_assert(sizeof address == 4, "an IPv4 address has four bytes");
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes;
}

uint32_t KindBit(int kind)
{
    return (kind >= 0 && kind <= 3) ? (1u << kind) : 0u;
}

}  // namespace

uint8_t Kz6Command::BaudRateCode(int rate)
{
    for (const RateCodes& r : Rates)
        if (r.rate == rate)
            return r.code29;
    return UnknownRate29;
}

uint8_t Kz6Command::SerialConfigCode(int rate)
{
    for (const RateCodes& r : Rates)
        if (r.rate == rate)
            return r.codeSerial;
    return UnknownRateSerial;
}

int Kz6Command::SerialConfigRate(uint8_t code)
{
    for (const RateCodes& r : Rates)
        if (r.codeSerial == code)
            return r.rate;
    return HighCodeRate;
}

int Kz6Command::SetBaudRate(uint8_t code)
{
    return ExchangeDiscardReply(GroupController, CodeSetBaudRate, &code, 1);
}

int Kz6Command::SetSerialConfig(int rate)
{
    std::array<uint8_t, SerialConfigBytes> data{};
    data[SerialCodeOffset] = SerialConfigCode(rate);
    return ExchangeDiscardReply(GroupController, CodeSetSerialConfig, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ReadSerialConfig(int* rate)
{
    std::array<uint8_t, SerialReplyBuffer> reply{};
    uint16_t replyLength = 0;
    // A reply of more than 16 bytes gives 5102 (nothing copied).
    const int result = Exchange(GroupController, CodeReadSerialConfig, nullptr, 0, reply.data(),
                                SerialReplyBuffer, &replyLength);
    if (result != KzResult::Ok)
        return result;
    uint8_t code = 0;
    if (!KzByteReader(reply.data(), replyLength).ReadU8(SerialCodeOffset, code))
        return KzResult::RecordTooShort;
    if (rate != nullptr)
        *rate = SerialConfigRate(code);
    return KzResult::Ok;
}

int Kz6Command::WriteServerAddress(uint8_t mode, uint32_t value1, uint32_t value2,
                                   uint8_t addressKind, std::wstring domainName,
                                   std::wstring ipAddress, uint16_t port, uint16_t value3)
{
    const std::string domain = Unicode2Utf8(domainName);
    const std::string address = Unicode2Utf8(ipAddress);
    std::array<uint8_t, ServerAddressRecordBytes> data{};
    KzByteWriter w(data.data(), data.size());
    PutHeadRecord(w, mode, value1, value2, value3);
    w.PutU8(OffsetAddressKind, addressKind);
    // At most 127 bytes, so that a zero byte always ends the field.
    w.PutBytes(OffsetDomain, domain.data(), std::min(domain.size(), DomainField - 1));
    w.PutU16Le(OffsetDomainPort, port);
    const auto ip = AddressBytes(address);
    w.PutBytes(OffsetIp, ip.data(), ip.size());
    w.PutU16Le(OffsetIpPort, port);
    return ExchangeDiscardReply(GroupController, CodeWriteServerAddress, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ReadServerAddress(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeReadServerAddress, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::ControllerCommand96(uint8_t mode, uint32_t value1, uint32_t value2,
                                    uint16_t value3)
{
    std::array<uint8_t, HeadRecordBytes> data{};
    KzByteWriter w(data.data(), data.size());
    PutHeadRecord(w, mode, value1, value2, value3);
    return ExchangeDiscardReply(GroupController, CodeControllerCommand96, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::ControllerRead97(uint8_t* reply, uint16_t* replyLength)
{
    return PassThroughRead(*this, GroupController, CodeControllerRead97, nullptr, 0, reply,
                           replyLength);
}

int Kz6Command::SetThresholds(uint8_t first, int code, uint32_t subCode,
                              const std::vector<THRESHOLD6>& entries)
{
    if (entries.size() > MaxThresholds)
        return KzResult::LocalFailure;
    std::array<uint8_t, ThresholdBuffer> data{};
    KzByteWriter w(data.data(), data.size());
    w.PutU8(0, first);
    w.PutU8(1, static_cast<uint8_t>(MapCode(code) & 0xFF));
    // Sub-codes past the int range match no pair of the mapping.
    const int sub = subCode <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int>(subCode) : -1;
    w.PutU8(2, static_cast<uint8_t>(MapSubCode(code, sub) & 0xFF));
    w.PutU8(3, static_cast<uint8_t>(entries.size()));
    size_t at = ThresholdHead;
    for (const THRESHOLD6& entry : entries) {
        w.PutBytes(at, entry.limits.data(), entry.limits.size());
        w.PutBytes(at + ThresholdName, entry.name.data(),
                   std::min(entry.name.size(), ThresholdNameBytes));
        w.PutU32Le(at + ThresholdKind, KindBit(entry.kind));
        at += ThresholdEntry;
    }
    return ExchangeDiscardReply(GroupController, CodeSetThresholds, data.data(),
                                static_cast<uint32_t>(at));
}

int Kz6Command::ReadControllerInfo(KZ6_SEARCHDEVICE* info)
{
    if (info == nullptr)
        return KzResult::LocalFailure;
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result = FixedRead(*this, GroupController, CodeReadControllerInfo, nullptr, 0,
                                 reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    return ParseControllerInfo(reply.data(), replyLength, info);
}

int Kz6Command::ControllerRead55(uint8_t* reply, uint16_t* replyLength)
{
    timeout = ControllerRead55Timeout;
    return PassThroughRead(*this, GroupController, CodeControllerRead55, nullptr, 0, reply,
                           replyLength);
}
