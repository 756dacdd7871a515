// Clock, schedule and BCD commands of the controller group 162 (0xA2). Times of day and the
// other small numbers travel in packed BCD (tens in the high four bits, units in the low
// four):
//
//   (162,2)   8 bytes: year mod 100, year div 100, month, day, hour, minute, second (BCD),
//             weekday 1 (Monday) .. 7 (Sunday) as a plain number
//   (162,6)   period count, then per period start h, start m, end h, end m (BCD)
//   (162,53)  1, 0, 0, mode; mode 0: 8 zeros, one value (13 bytes); otherwise the entry count
//             and per entry h, m, s (BCD), three zeros, the value's low 8 bits
//   (162,22)  reply: 4 BCD bytes, read as 8 decimal digits
//   (162,23)  request: one selector byte; reply: BCD bytes, or a u32

#include "Kz6Command.h"

#include "Kz6CommandSupport.h"
#include "KzByteReader.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/date_time/posix_time/time_parsers.hpp>

#include <algorithm>
#include <array>
#include <cstdio>

using Kz6CommandSupport::FixedRead;
using Kz6CommandSupport::FixedReply;

namespace {

constexpr int BcdLimit = 99;            // the largest value one BCD byte holds
constexpr size_t PeriodBytes = 4;       // start h, start m, end h, end m
constexpr size_t PeriodsBuffer = 60;    // count + 14 periods
constexpr size_t TimedValuesBuffer = 49;
constexpr size_t TimedHead = 4;         // 1, 0, 0, mode
constexpr size_t TimedSingleValue = 12; // mode 0: the value after eight zeros
constexpr size_t TimedSingleBytes = 13;
constexpr size_t TimedEntryBytes = 7;   // h, m, s, three zeros, value
constexpr size_t Read22Bytes = 4;
constexpr int Sunday = 0;               // CalendarTime weekday of Sunday
constexpr uint8_t SundayOnWire = 7;

bool FitsBcd(long long value) { return value >= 0 && value <= BcdLimit; }

uint8_t Bcd(long long value) { return DecToBcd(static_cast<uint8_t>(value)); }

}  // namespace

std::array<uint8_t, Kz6Command::DateTimeBytes> Kz6Command::DateTimeData(
    const kzplatform::CalendarTime& time)
{
    std::array<uint8_t, DateTimeBytes> data{};
    data[0] = Bcd(time.year % 100);
    data[1] = Bcd(time.year / 100);
    data[2] = Bcd(time.month);
    data[3] = Bcd(time.day);
    data[4] = Bcd(time.hour);
    data[5] = Bcd(time.minute);
    data[6] = Bcd(time.second);
    data[7] = time.weekday == Sunday ? SundayOnWire : static_cast<uint8_t>(time.weekday);
    return data;
}

int Kz6Command::SetDateTime()
{
    kzplatform::CalendarTime now;
    if (!kzplatform::LocalTimeNow(now))
        return KzResult::LocalFailure;
    const auto data = DateTimeData(now);
    return ExchangeDiscardReply(GroupController, CodeSetDateTime, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::SetTimePeriods(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() % PeriodBytes != 0 || bytes.size() / PeriodBytes > MaxTimePeriods)
        return KzResult::LocalFailure;
    std::array<uint8_t, PeriodsBuffer> data{};
    data[0] = static_cast<uint8_t>(bytes.size() / PeriodBytes);
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (!FitsBcd(bytes[k]))
            return KzResult::LocalFailure;
        data[1 + k] = Bcd(bytes[k]);
    }
    return ExchangeDiscardReply(GroupController, CodeSetTimePeriods, data.data(),
                                static_cast<uint32_t>(1 + bytes.size()));
}

int Kz6Command::SetTimedValues(int mode, std::vector<std::pair<std::wstring, int>> entries)
{
    std::array<uint8_t, TimedValuesBuffer> data{};
    data[0] = 1;
    data[3] = static_cast<uint8_t>(mode & 0xFF);
    if (mode == 0) {
        // One value, no times.
        if (entries.empty())
            return KzResult::LocalFailure;
        data[TimedSingleValue] = static_cast<uint8_t>(entries.front().second & 0xFF);
        return ExchangeDiscardReply(GroupController, CodeSetTimedValues, data.data(),
                                    static_cast<uint32_t>(TimedSingleBytes));
    }
    if (entries.size() > MaxTimedValues)
        return KzResult::LocalFailure;
    data[TimedHead] = static_cast<uint8_t>(entries.size());
    size_t at = TimedHead + 1;
    for (const auto& entry : entries) {
        // Throws on a text that is not a time of the form hh:mm:ss (nothing is sent then).
        const boost::posix_time::time_duration time =
            boost::posix_time::duration_from_string(Unicode2Utf8(entry.first));
        if (time.is_negative() || !FitsBcd(time.hours()))
            return KzResult::LocalFailure;
        data[at + 0] = Bcd(time.hours());
        data[at + 1] = Bcd(time.minutes());
        data[at + 2] = Bcd(time.seconds());
        data[at + 6] = static_cast<uint8_t>(entry.second & 0xFF);
        at += TimedEntryBytes;
    }
    return ExchangeDiscardReply(GroupController, CodeSetTimedValues, data.data(),
                                static_cast<uint32_t>(at));
}

int Kz6Command::ControllerRead22(char* text)
{
    if (text == nullptr)
        return KzResult::LocalFailure;
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result =
        FixedRead(*this, GroupController, CodeControllerRead22, nullptr, 0, reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    if (!KzByteReader(reply.data(), replyLength).Holds(0, Read22Bytes))
        return KzResult::RecordTooShort;
    // Two digits per byte; a byte that is no valid BCD may decode above 99 and give three
    // digits, of which the text keeps the first eight characters in all.
    char digits[4 * Read22Bytes + 1] = {};
    size_t used = 0;
    for (size_t k = 0; k < Read22Bytes; ++k) {
        const int written = std::snprintf(digits + used, sizeof digits - used, "%02u",
                                          static_cast<unsigned>(BcdToDec(reply[k])));
        if (written > 0)
            used += static_cast<size_t>(written);
    }
    std::copy_n(digits, 2 * Read22Bytes, text);
    return KzResult::Ok;
}

int Kz6Command::ControllerRead23Bcd(uint8_t selector, uint8_t* values, uint16_t* valuesLength)
{
    if (valuesLength == nullptr || (values == nullptr && *valuesLength > 0))
        return KzResult::LocalFailure;
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result = FixedRead(*this, GroupController, CodeControllerRead23, &selector, 1,
                                 reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    if (replyLength > *valuesLength)
        return KzResult::ReplyTooLarge;
    for (size_t k = 0; k < replyLength; ++k)
        values[k] = BcdToDec(reply[k]);
    *valuesLength = replyLength;
    return KzResult::Ok;
}

int Kz6Command::ControllerRead23Value(uint8_t selector, uint32_t* value)
{
    FixedReply reply;
    uint16_t replyLength = 0;
    const int result = FixedRead(*this, GroupController, CodeControllerRead23, &selector, 1,
                                 reply, &replyLength);
    if (result != KzResult::Ok)
        return result;
    uint32_t number = 0;
    if (!KzByteReader(reply.data(), replyLength).ReadU32Le(0, number))
        return KzResult::RecordTooShort;
    if (value != nullptr)
        *value = number;
    return KzResult::Ok;
}
