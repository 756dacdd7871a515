// Controller settings records through the facade: the rate mapped to its code on the way out,
// the server address record, the head record and the (162,55) information unpacked from a
// zero-filled 1,024-byte reply on the way back. Each unpacking needs the reply to hold the
// record (5101 otherwise) and writes the out-values only on success.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6CommandSupport.h"
#include "Kz6FuncSupport.h"
#include "KzByteReader.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>


using Kz6FuncSupport::RunPrepared;

namespace {

// The capacity handed to every fixed-layout read through its length argument.
constexpr uint32_t ReplyBuffer = Kz6CommandSupport::FixedReplyBytes;

// (162,92) reply: the 149-byte record and the status byte.
constexpr size_t ServerReplyBytes = 150;
// Server record layout: the kind byte is at 12 and the domain text runs from 13 to 140 (13 + 128 =
// 141). Its port is at 141–142, the address bytes at 143–146, their port at 147–148 and the status
// at 149, for 150 bytes in all.
constexpr size_t OffsetAddressKind = 12;
constexpr size_t OffsetDomain = 13;
constexpr size_t DomainField = 128;
constexpr size_t OffsetDomainPort = 141;
constexpr size_t OffsetIp = 143;
constexpr size_t OffsetIpPort = 147;
constexpr size_t OffsetStatus = 149;
constexpr uint8_t KindDomain = 1;
constexpr uint8_t KindAddress = 2;
// The port that is reported when the address-kind byte is neither 1 nor 2.
constexpr uint16_t NoKindPort = 123;
// (162,97) reply: the 12-byte head record and byte 12.
constexpr size_t HeadReplyBytes = 13;
// Both: mode, value1 (4 bytes), value2 (4 bytes), value3 (2 bytes).
constexpr size_t OffsetValue1 = 1;
constexpr size_t OffsetValue2 = 5;
// Value2 ends at byte 8, so byte 9 lies between value2 and value3, and neither reader here copies
// it.
constexpr size_t OffsetValue3 = 10;
constexpr size_t OffsetHeadByte12 = 12;

// (162,55) reply.
struct TextField {
    size_t offset;
    size_t width;
};
// The fields run back to back: 2 + 20 = 22, 22 + 15 = 37, and so on up to 63 + 11 = 74. After them
// come the single bytes 74 to 76 and then 77 + 8 = 85. Byte 0 is not read.
constexpr size_t Info55Bytes = 85;
constexpr size_t Info55Number1 = 1;
constexpr TextField Info55Field2{2, 20};
constexpr TextField Info55Field22{22, 15};
constexpr TextField Info55Field37{37, 15};
constexpr TextField Info55Field52{52, 11};
constexpr TextField Info55Field63{63, 11};
constexpr size_t Info55Byte74 = 74;
constexpr size_t Info55Byte75 = 75;
constexpr size_t Info55Byte76 = 76;
constexpr TextField Info55Field77{77, 8};

// The text of a field: up to its first zero byte or its end.
std::wstring FieldText(const uint8_t* reply, const TextField& field)
{
    // One byte more than the width stays zero, so a field filled to its width with no terminator
    // still ends there; a full 8-byte field 77 gives eight characters.
    std::vector<char> text(field.width + 1, '\0');
    std::copy_n(reply + field.offset, field.width, text.begin());
    return Utf82Unicode(std::string(text.data()));
}

// The dotted text of four address bytes in text order (the inet_ntoa form).
std::wstring DottedText(const uint8_t* bytes)
{
    // Each byte goes to to_wstring as a number, so every octet prints in decimal, from 0 to 255.
    return std::to_wstring(bytes[0]) + L"." + std::to_wstring(bytes[1]) + L"." +
           std::to_wstring(bytes[2]) + L"." + std::to_wstring(bytes[3]);
}

// A fixed-layout read into a zero-filled buffer; 5101 when the reply holds fewer than need.
template <typename Read>
int ReadRecord(Kz6Command& command, Read&& read, Kz6CommandSupport::FixedReply& reply,
               size_t need)
{
    // Zero-filling first means that any byte past what arrived reads as zero. length starts at the
    // buffer's capacity and is compared with need only after the read gave 0.
    reply.fill(0);
    uint16_t length = ReplyBuffer;
    const int result = read(command, reply.data(), &length);
    if (result != KzResult::Ok)
        return result;
    // A failed read keeps its own result. The too-short result comes only after a successful read,
    // for example a 12-byte head reply against a need of 13.
    return length >= need ? KzResult::Ok : KzResult::RecordTooShort;
}

}  // namespace

int Kz6Func::SetBaudRate(int rate)
{
    return RunPrepared(*this, [rate](Kz6Command& c) {
        // The rate is mapped by BaudRateCode before it is sent, while SetSerialConfig below passes
        // its rate unmapped.
        return c.SetBaudRate(Kz6Command::BaudRateCode(rate));
    });
}

int Kz6Func::SetSerialConfig(int rate)
{
    return RunPrepared(*this, [rate](Kz6Command& c) { return c.SetSerialConfig(rate); });
}

int Kz6Func::ReadSerialConfig(int* rate)
{
    return RunPrepared(*this, [rate](Kz6Command& c) { return c.ReadSerialConfig(rate); });
}

int Kz6Func::WriteServerAddress(uint8_t mode, uint32_t value1, uint32_t value2,
                                uint8_t addressKind, std::wstring domainName,
                                std::wstring ipAddress, uint16_t port, uint16_t value3)
{
    // The texts are captured by reference and passed on as they are.
    return RunPrepared(*this, [&](Kz6Command& c) {
        return c.WriteServerAddress(mode, value1, value2, addressKind, domainName, ipAddress,
                                    port, value3);
    });
}

// value1 and value2 each receive four raw bytes and value3 receives two, so the caller's buffers
// must hold that many. Mode, address kind and status are single reply bytes widened to 32 bits.
int Kz6Func::ReadServerAddress(uint32_t* mode, uint8_t* value1, uint8_t* value2,
                               uint32_t* addressKind, std::wstring& domainName,
                               std::wstring& ipAddress, uint16_t* port, uint8_t* value3,
                               uint32_t* status)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        // A fresh reply buffer on the lambda's stack for each call, zero-filled by ReadRecord.
        Kz6CommandSupport::FixedReply reply;
        const int result = ReadRecord(
            command,
            [](Kz6Command& c, uint8_t* r, uint16_t* l) { return c.ReadServerAddress(r, l); },
            reply, ServerReplyBytes);
        if (result != KzResult::Ok)
            return result;
        const uint8_t* r = reply.data();
        // The reader is bounded by the 150 bytes that the length check has already guaranteed.
        const KzByteReader reader(r, ServerReplyBytes);
        // Convert the texts first: a conversion that throws leaves every out-value as it was.
        const std::wstring domain = FieldText(r, TextField{OffsetDomain, DomainField});
        const std::wstring address = DottedText(r + OffsetIp);
        // Example: kind 2 reads the port from 147 and 148, kind 1 reads it from 141 and 142, and a
        // kind of 0 keeps 123.
        uint16_t portValue = NoKindPort;
        if (r[OffsetAddressKind] == KindAddress)
            reader.ReadU16Le(OffsetIpPort, portValue);
        else if (r[OffsetAddressKind] == KindDomain)
            reader.ReadU16Le(OffsetDomainPort, portValue);
        // Null out-pointers are skipped one by one, while the two reference texts are always
        // assigned once the reply has passed its checks.
        if (mode != nullptr)
            *mode = r[0];
        if (value1 != nullptr)
            std::copy_n(r + OffsetValue1, 4, value1);
        if (value2 != nullptr)
            std::copy_n(r + OffsetValue2, 4, value2);
        if (addressKind != nullptr)
            *addressKind = r[OffsetAddressKind];
        domainName = domain;
        ipAddress = address;
        if (port != nullptr)
            *port = portValue;
        if (value3 != nullptr)
            std::copy_n(r + OffsetValue3, 2, value3);
        if (status != nullptr)
            *status = r[OffsetStatus];
        return KzResult::Ok;
    });
}

int Kz6Func::ControllerCommand96(uint8_t mode, uint32_t value1, uint32_t value2, uint16_t value3)
{
    return RunPrepared(*this, [=](Kz6Command& c) {
        return c.ControllerCommand96(mode, value1, value2, value3);
    });
}

// Only pointers are captured, copied into the lambda. The head record shares the value offsets of
// the server record, so value1, value2 and value3 again need four, four and two bytes.
int Kz6Func::ControllerRead97(uint32_t* mode, uint8_t* value1, uint8_t* value2, uint8_t* value3,
                              uint32_t* byte12)
{
    return RunPrepared(*this, [=](Kz6Command& command) {
        Kz6CommandSupport::FixedReply reply;
        const int result = ReadRecord(
            command,
            [](Kz6Command& c, uint8_t* r, uint16_t* l) { return c.ControllerRead97(r, l); },
            reply, HeadReplyBytes);
        if (result != KzResult::Ok)
            return result;
        const uint8_t* r = reply.data();
        if (mode != nullptr)
            *mode = r[0];
        if (value1 != nullptr)
            std::copy_n(r + OffsetValue1, 4, value1);
        if (value2 != nullptr)
            std::copy_n(r + OffsetValue2, 4, value2);
        if (value3 != nullptr)
            std::copy_n(r + OffsetValue3, 2, value3);
        if (byte12 != nullptr)
            *byte12 = r[OffsetHeadByte12];
        return KzResult::Ok;
    });
}

int Kz6Func::SetThresholds(uint8_t first, int code, uint32_t subCode,
                           const std::vector<THRESHOLD6>& entries)
{
    // entries is captured by reference, so the lambda makes no copy of the vector.
    return RunPrepared(*this, [&](Kz6Command& c) {
        return c.SetThresholds(first, code, subCode, entries);
    });
}

int Kz6Func::ReadControllerInfo(KZ6_SEARCHDEVICE* info)
{
    return RunPrepared(*this, [info](Kz6Command& c) { return c.ReadControllerInfo(info); });
}

int Kz6Func::ControllerRead55(uint32_t* number1, std::wstring& field2, std::wstring& field22,
                              std::wstring& field37, std::wstring& field52,
                              std::wstring& field63, uint32_t* byte74, uint32_t* byte75,
                              uint32_t* byte76, std::wstring& field77)
{
    return RunPrepared(*this, [&](Kz6Command& command) {
        Kz6CommandSupport::FixedReply reply;
        const int result = ReadRecord(
            command,
            [](Kz6Command& c, uint8_t* r, uint16_t* l) { return c.ControllerRead55(r, l); },
            reply, Info55Bytes);
        if (result != KzResult::Ok)
            return result;
        const uint8_t* r = reply.data();
        // Convert every text first: a conversion that throws leaves the out-values as they were.
        std::wstring texts[] = {FieldText(r, Info55Field2), FieldText(r, Info55Field22),
                                FieldText(r, Info55Field37), FieldText(r, Info55Field52),
                                FieldText(r, Info55Field63), FieldText(r, Info55Field77)};
        if (number1 != nullptr)
            *number1 = r[Info55Number1];
        // The texts array holds fields 2, 22, 37, 52 and 63 at indexes 0 to 4 and field 77 at
        // index 5, matching these assignments.
        field2 = std::move(texts[0]);
        field22 = std::move(texts[1]);
        field37 = std::move(texts[2]);
        field52 = std::move(texts[3]);
        field63 = std::move(texts[4]);
        if (byte74 != nullptr)
            *byte74 = r[Info55Byte74];
        if (byte75 != nullptr)
            *byte75 = r[Info55Byte75];
        if (byte76 != nullptr)
            *byte76 = r[Info55Byte76];
        // Field 77 is moved last, after the three single bytes, from the text that was converted
        // before any out-value was written.
        field77 = std::move(texts[5]);
        return KzResult::Ok;
    });
}
