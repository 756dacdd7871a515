// Screen set-up commands of group 176 (0xB0): records of 16-bit and 8-bit values, a gray
// level, a colour packed as RGB565, a counted list of 16-bit entries, and the record (176,11)
// that follows the scan configuration with its read-back (176,12). Every write discards the
// reply; the two reads decode through a reader bounded by the bytes that arrived.
//
//   code  request                                                      bytes
//   0, 1  zeros                                                        2
//   2     a, b (u16), c..h, i (u16), gray level value, 7 zeros        20
//   3, 4  v, 3 zeros                                                   4
//   5     colour (u16), 2 zeros                                        4
//   6, 7  v (u16), 3 zeros                                             5
//   8, 9  v (u16), 2 zeros                                             4
//   10    a, b, c, 8 zeros                                             11
//   11    a (u16), b, c, d (u16), 7, 0, 0, 1 (u16 each), e             15
//   16    a, b (u16), 6 zeros, c, d, count (u16), entries (8 each)     14 + 8 n
//   12, 17, 18  no data

#include "Kz6Command.h"

#include "Kz6CommandSupport.h"
#include "KzByteReader.h"
#include "KzByteWriter.h"
#include "KzResult.h"

#include <array>

namespace {

constexpr uint8_t Code0 = 0;
constexpr uint8_t Code1 = 1;
constexpr uint8_t Code2 = 2;
constexpr uint8_t Code3 = 3;
constexpr uint8_t Code4 = 4;
constexpr uint8_t Code5 = 5;
constexpr uint8_t Code6 = 6;
constexpr uint8_t Code7 = 7;
constexpr uint8_t Code8 = 8;
constexpr uint8_t Code9 = 9;
constexpr uint8_t Code10 = 10;
constexpr uint8_t Code11 = 11;
constexpr uint8_t Code12 = 12;
constexpr uint8_t Code16 = 16;
constexpr uint8_t Code17 = 17;
constexpr uint8_t Code18 = 18;

// (176,11): the fixed words after d.
constexpr uint16_t Setup11Word1 = 7;
constexpr uint16_t Setup11Word2 = 0;
constexpr uint16_t Setup11Word3 = 0;
constexpr uint16_t Setup11Word4 = 1;

// (176,12) read-back: a, b, c, d, then the version word at 12-13 and e at 14.
constexpr size_t Setup12VersionWord = 12;
constexpr size_t Setup12ValueE = 14;
constexpr uint32_t Setup12DefaultE = 1;

// (176,16) and (176,17): head of 14 bytes, entries of 8 (a u16 value and 6 zeros).
constexpr size_t ListHead = 14;
constexpr size_t ListEntry = 8;
constexpr size_t ListCount = 12;
constexpr size_t ListRequestBytes = 256;

// A count n above 0 stands for n + 1 entries, 0 or below for none.
size_t EntriesOfCount(int count)
{
    return count > 0 ? static_cast<size_t>(count) + 1 : 0;
}

template <size_t N>
int Send(Kz6Command& command, uint8_t code, const std::array<uint8_t, N>& data)
{
    return command.ExchangeDiscardReply(Kz6Command::GroupScreen, code, data.data(),
                                        static_cast<uint32_t>(N));
}

// A byte followed by three zeros (codes 3 and 4).
int SendByte4(Kz6Command& command, uint8_t code, uint8_t v)
{
    std::array<uint8_t, 4> data{};
    data[0] = v;
    return Send(command, code, data);
}

// A u16 followed by zeros to N bytes (codes 6 to 9).
template <size_t N>
int SendWord(Kz6Command& command, uint8_t code, uint16_t v)
{
    std::array<uint8_t, N> data{};
    KzByteWriter(data.data(), data.size()).PutU16Le(0, v);
    return Send(command, code, data);
}

}  // namespace

uint16_t Kz6Command::PackRgb565(int red, int green, int blue)
{
    return static_cast<uint16_t>(((red << 11) & 0xF800) | ((green << 5) & 0x07E0) |
                                 (blue & 0x001F));
}

int Kz6Command::ScreenSetup0()
{
    return Send(*this, Code0, std::array<uint8_t, 2>{});
}

int Kz6Command::ScreenSetup1()
{
    return Send(*this, Code1, std::array<uint8_t, 2>{});
}

int Kz6Command::ScreenSetup2(uint16_t a, uint16_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f,
                             uint8_t g, uint8_t h, uint16_t i, uint8_t grayValue)
{
    std::array<uint8_t, 20> data{};
    KzByteWriter w(data.data(), data.size());
    w.PutU16Le(0, a);
    w.PutU16Le(2, b);
    w.PutU8(4, c);
    w.PutU8(5, d);
    w.PutU8(6, e);
    w.PutU8(7, f);
    w.PutU8(8, g);
    w.PutU8(9, h);
    w.PutU16Le(10, i);
    w.PutU8(12, grayValue);
    return Send(*this, Code2, data);
}

int Kz6Command::ScreenSetup3(uint8_t v) { return SendByte4(*this, Code3, v); }

int Kz6Command::ScreenSetup4(uint8_t v) { return SendByte4(*this, Code4, v); }

int Kz6Command::ScreenSetup5(int red, int green, int blue)
{
    return SendWord<4>(*this, Code5, PackRgb565(red, green, blue));
}

int Kz6Command::ScreenSetup6(uint16_t v) { return SendWord<5>(*this, Code6, v); }

int Kz6Command::ScreenSetup7(uint16_t v) { return SendWord<5>(*this, Code7, v); }

int Kz6Command::ScreenSetup8(uint16_t v) { return SendWord<4>(*this, Code8, v); }

int Kz6Command::ScreenSetup9(uint16_t v) { return SendWord<4>(*this, Code9, v); }

int Kz6Command::ScreenSetup10(uint8_t a, uint8_t b, uint8_t c)
{
    std::array<uint8_t, 11> data{};
    data[0] = a;
    data[1] = b;
    data[2] = c;
    return Send(*this, Code10, data);
}

int Kz6Command::ScreenSetup11(uint16_t a, uint8_t b, uint8_t c, uint16_t d, uint8_t e)
{
    std::array<uint8_t, 15> data{};
    KzByteWriter w(data.data(), data.size());
    w.PutU16Le(0, a);
    w.PutU8(2, b);
    w.PutU8(3, c);
    w.PutU16Le(4, d);
    w.PutU16Le(6, Setup11Word1);
    w.PutU16Le(8, Setup11Word2);
    w.PutU16Le(10, Setup11Word3);
    w.PutU16Le(12, Setup11Word4);
    w.PutU8(14, e);
    return Send(*this, Code11, data);
}

int Kz6Command::ScreenSetup12(uint32_t* value1, uint32_t* value2, uint32_t* value3,
                              uint32_t* value4, uint32_t* value5)
{
    uint32_t* const outs[] = {value1, value2, value3, value4, value5};
    for (uint32_t* out : outs)
        if (out != nullptr)
            *out = 0;

    Kz6CommandSupport::FixedReply reply;
    uint16_t replyLength = 0;
    const int result =
        Kz6CommandSupport::FixedRead(*this, GroupScreen, Code12, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;

    const KzByteReader r(reply.data(), replyLength);
    uint16_t a = 0;
    uint8_t b = 0;
    uint8_t c = 0;
    uint16_t d = 0;
    uint16_t version = 0;
    if (!r.ReadU16Le(0, a) || !r.ReadU8(2, b) || !r.ReadU8(3, c) || !r.ReadU16Le(4, d) ||
        !r.ReadU16Le(Setup12VersionWord, version))
        return KzResult::RecordTooShort;
    uint32_t e = Setup12DefaultE;
    if (version > 0) {
        uint8_t byteE = 0;
        if (!r.ReadU8(Setup12ValueE, byteE))
            return KzResult::RecordTooShort;
        e = byteE;
    }
    const uint32_t values[] = {a, b, c, d, e};
    for (size_t k = 0; k < 5; ++k)
        if (outs[k] != nullptr)
            *outs[k] = values[k];
    return KzResult::Ok;
}

int Kz6Command::ScreenSetup16(uint16_t a, uint16_t b, uint8_t c, uint8_t d, int count,
                              std::vector<int> values)
{
    const size_t entries = EntriesOfCount(count);
    if (entries > values.size() || entries > ScreenSetup16MaxEntries)
        return KzResult::LocalFailure;

    std::array<uint8_t, ListRequestBytes> data{};
    KzByteWriter w(data.data(), data.size());
    w.PutU16Le(0, a);
    w.PutU16Le(2, b);
    w.PutU8(10, c);
    w.PutU8(11, d);
    w.PutU16Le(ListCount, static_cast<uint16_t>(count));
    for (size_t k = 0; k < entries; ++k)
        w.PutU16Le(ListHead + ListEntry * k, static_cast<uint16_t>(values[k]));
    return ExchangeDiscardReply(GroupScreen, Code16, data.data(),
                                static_cast<uint32_t>(ListHead + ListEntry * entries));
}

int Kz6Command::ScreenSetup17(uint16_t* a, uint16_t* b, uint32_t* c, uint32_t* d, int* count,
                              std::vector<int>* values)
{
    Kz6CommandSupport::FixedReply reply;
    uint16_t replyLength = 0;
    const int result =
        Kz6CommandSupport::FixedRead(*this, GroupScreen, Code17, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;

    const KzByteReader r(reply.data(), replyLength);
    uint16_t valueA = 0;
    uint16_t valueB = 0;
    uint8_t valueC = 0;
    uint8_t valueD = 0;
    uint16_t announced = 0;
    if (!r.ReadU16Le(0, valueA) || !r.ReadU16Le(2, valueB) || !r.ReadU8(10, valueC) ||
        !r.ReadU8(11, valueD) || !r.ReadU16Le(ListCount, announced))
        return KzResult::RecordTooShort;
    // The count is a signed number on the writer's side.
    const int signedCount = static_cast<int16_t>(announced);
    const size_t entries = EntriesOfCount(signedCount);
    if (!r.Holds(ListHead, ListEntry * entries))
        return KzResult::RecordTooShort;

    if (a != nullptr)
        *a = valueA;
    if (b != nullptr)
        *b = valueB;
    if (c != nullptr)
        *c = valueC;
    if (d != nullptr)
        *d = valueD;
    if (count != nullptr)
        *count = signedCount;
    if (values != nullptr) {
        for (size_t k = 0; k < entries; ++k) {
            uint16_t value = 0;
            r.ReadU16Le(ListHead + ListEntry * k, value);
            values->push_back(value);
        }
    }
    return KzResult::Ok;
}

int Kz6Command::ScreenSetup18()
{
    return ExchangeDiscardReply(GroupScreen, Code18, nullptr, 0);
}
