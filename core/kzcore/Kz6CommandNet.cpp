// The controller's wired network settings (group 164, 0xA4) and the activation of a device
// file by name (162,3).
//
//   (164,0)  the 6 MAC bytes
//   (164,1)  KZ6_NETCONFIG, 316 bytes (444 with the domain name):
//              0 network mode | 1 address | 5 mask | 9 gateway | 13 port (u16)
//              15 server mode | 16 server address | 20 server port (u16) | 22 text (8)
//              30 value (u16) | 32 text (12) | 44 text A (128) | 172 value (u32)
//              176 domain flag | [177 domain name (128), only when the flag is 1]
//              then text B (128), the last address (4) and 7 zero bytes
//            Addresses are the four octets of the dotted text in text order (inet_addr; a
//            text it does not accept is 255.255.255.255). A text fills its field with zero
//            bytes after it; one of exactly the field's width has no terminator.
//   (164,2)  reply: 8 bytes, address, mask, gateway, port (u16), MAC (6)
//   (162,3)  the first 4 bytes of the file name

#include "Kz6Command.h"

#include "Kz6CommandSupport.h"
#include "KzByteReader.h"
#include "KzByteWriter.h"
#include "KzResult.h"

#include <array>
#include <cstring>

#include <arpa/inet.h>

using Kz6CommandSupport::FixedRead;
using Kz6CommandSupport::FixedReply;

namespace {

constexpr size_t MacBytes = 6;
constexpr size_t NetConfigBuffer = 1024;
constexpr size_t Text8Field = 8;
constexpr size_t Text12Field = 12;
constexpr size_t Text128Field = 128;
constexpr size_t ClosingZeros = 7;
constexpr int DomainPresent = 1;
constexpr size_t FileNameBytes = 4;

// (164,2) reply.
constexpr size_t ReplyAddress = 8;
constexpr size_t ReplyMask = 12;
constexpr size_t ReplyGateway = 16;
constexpr size_t ReplyPort = 20;
constexpr size_t ReplyMac = 22;

// Lays fields down one after the other; a text that does not fit its field fails.
class RecordBuilder {
public:
    RecordBuilder(uint8_t* data, size_t size) : m_writer(data, size) {}

    void Byte(uint8_t value) { Advance(m_writer.PutU8(m_at, value), 1); }
    void Word(uint16_t value) { Advance(m_writer.PutU16Le(m_at, value), 2); }
    void Long(uint32_t value) { Advance(m_writer.PutU32Le(m_at, value), 4); }
    void Address(const char* text)
    {
        const in_addr_t address = ::inet_addr(text);  // network order: the text's octets
        Advance(m_writer.PutBytes(m_at, &address, 4), 4);
    }
    void Text(const char* text, size_t field)
    {
        const size_t length = std::strlen(text);
        if (length > field) {
            m_ok = false;
            return;
        }
        Advance(m_writer.PutBytes(m_at, text, length) && m_writer.Holds(m_at, field), field);
    }
    void Zeros(size_t count) { Advance(m_writer.Holds(m_at, count), count); }

    bool Ok() const { return m_ok; }
    size_t Length() const { return m_at; }

private:
    void Advance(bool put, size_t width)
    {
        m_ok = m_ok && put;
        m_at += width;
    }

    KzByteWriter m_writer;
    size_t m_at = 0;
    bool m_ok = true;
};

}  // namespace

int Kz6Command::SetMacAddress(const uint8_t* mac)
{
    if (mac == nullptr)
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupNet, CodeSetMacAddress, mac, MacBytes);
}

int Kz6Command::SetNetConfig(uint8_t netMode, const char* ip, const char* mask,
                             const char* gateway, uint16_t port, uint8_t serverMode,
                             const char* serverIp, uint16_t serverPort, const char* text8,
                             uint16_t value16, const char* text12, const char* textA,
                             uint32_t value32, int domainFlag, const char* domainName,
                             const char* textB, const char* lastIp)
{
    const bool withDomain = domainFlag == DomainPresent;
    for (const char* text : {ip, mask, gateway, serverIp, text8, text12, textA, textB, lastIp})
        if (text == nullptr)
            return KzResult::LocalFailure;
    if (withDomain && domainName == nullptr)
        return KzResult::LocalFailure;

    std::array<uint8_t, NetConfigBuffer> data{};
    RecordBuilder record(data.data(), data.size());
    record.Byte(netMode);
    record.Address(ip);
    record.Address(mask);
    record.Address(gateway);
    record.Word(port);
    record.Byte(serverMode);
    record.Address(serverIp);
    record.Word(serverPort);
    record.Text(text8, Text8Field);
    record.Word(value16);
    record.Text(text12, Text12Field);
    record.Text(textA, Text128Field);
    record.Long(value32);
    record.Byte(static_cast<uint8_t>(domainFlag & 0xFF));
    if (withDomain)
        record.Text(domainName, Text128Field);
    record.Text(textB, Text128Field);
    record.Address(lastIp);
    record.Zeros(ClosingZeros);
    if (!record.Ok())
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupNet, CodeSetNetConfig, data.data(),
                                static_cast<uint32_t>(record.Length()));
}

int Kz6Command::GetNetConfig(uint32_t* ip, uint32_t* mask, uint32_t* gateway, uint16_t* port,
                             uint8_t* mac)
{
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result = FixedRead(*this, GroupNet, CodeGetNetConfig, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    // The addresses must have arrived; port and MAC bytes the device did not send read as zero.
    if (replyLength < NetConfigMinReply)
        return KzResult::RecordTooShort;
    const KzByteReader r(reply.data(), reply.size());
    if (ip != nullptr)
        r.ReadBytes(ReplyAddress, ip, 4);
    if (mask != nullptr)
        r.ReadBytes(ReplyMask, mask, 4);
    if (gateway != nullptr)
        r.ReadBytes(ReplyGateway, gateway, 4);
    if (port != nullptr)
        r.ReadU16Le(ReplyPort, *port);
    if (mac != nullptr)
        r.ReadBytes(ReplyMac, mac, MacBytes);
    return KzResult::Ok;
}

int Kz6Command::ActivateFile(const char* name)
{
    if (name == nullptr || ::strnlen(name, FileNameBytes) < FileNameBytes)
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupController, CodeActivateFile, name, FileNameBytes);
}
