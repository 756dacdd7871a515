// Clock, schedule and BCD commands through the facade. The schedule texts are "hh:mm:ss"
// durations read with Boost.DateTime's duration_from_string; a text it cannot read throws
// before anything is sent.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncSupport.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/date_time/posix_time/time_parsers.hpp>

#include <array>
#include <utility>

using Kz6FuncSupport::RunPrepared;

namespace {

constexpr int BcdLimit = 99;

// The hours and minutes of a time text into bytes; false when the hours do not fit a BCD byte
// (a negative time included).
bool PutHoursMinutes(const std::wstring& text, std::vector<uint8_t>& bytes)
{
    const boost::posix_time::time_duration time =
        boost::posix_time::duration_from_string(Unicode2Utf8(text));
    if (time.is_negative() || time.hours() > BcdLimit)
        return false;
    bytes.push_back(static_cast<uint8_t>(time.hours()));
    bytes.push_back(static_cast<uint8_t>(time.minutes()));
    return true;
}

}  // namespace

int Kz6Func::SetDateTime()
{
    return RunPrepared(*this, [](Kz6Command& c) { return c.SetDateTime(); });
}

int Kz6Func::SetTimePeriods(std::vector<std::pair<std::wstring, std::wstring>> periods)
{
    // The byte list is built (and every text read) before the command is made.
    if (periods.size() > Kz6Command::MaxTimePeriods)
        return KzResult::LocalFailure;
    std::vector<uint8_t> bytes;
    for (const auto& period : periods)
        if (!PutHoursMinutes(period.first, bytes) || !PutHoursMinutes(period.second, bytes))
            return KzResult::LocalFailure;
    return RunPrepared(*this, [&](Kz6Command& c) { return c.SetTimePeriods(bytes); });
}

int Kz6Func::SetTimedValues(int mode, std::vector<std::pair<std::wstring, int>> entries)
{
    return RunPrepared(*this, [&](Kz6Command& c) {
        return c.SetTimedValues(mode, std::move(entries));
    });
}

int Kz6Func::ControllerRead22(std::wstring& text)
{
    return RunPrepared(*this, [&](Kz6Command& c) {
        std::array<char, 9> digits{};
        const int result = c.ControllerRead22(digits.data());
        if (result == KzResult::Ok)
            text = Utf82Unicode(std::string(digits.data()));
        return result;
    });
}

int Kz6Func::ControllerRead23Bcd(uint8_t selector, uint8_t* values, uint16_t* valuesLength)
{
    return RunPrepared(*this, [=](Kz6Command& c) {
        return c.ControllerRead23Bcd(selector, values, valuesLength);
    });
}

int Kz6Func::ControllerRead23Value(uint8_t selector, uint32_t* value)
{
    return RunPrepared(*this,
                       [=](Kz6Command& c) { return c.ControllerRead23Value(selector, value); });
}
