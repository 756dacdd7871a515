/*
 * Implements steady-clock deadlines, the thread pause, the elapsed-time text and local calendar
 * time. A Deadline stores one absolute time point. RemainingMs and Expired compare that point with
 * now on every call, so successive waits taken from one Deadline share a single budget.
 */
#include "KzClock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <thread>

namespace kzplatform {

namespace {
// A span so long that no wait reaches its end; keeps the sum with now() from overflowing.
constexpr std::chrono::hours kLongest(24 * 365 * 100);
}  // namespace

// The clamp keeps now() plus the span from overflowing the time point; a negative span makes the
// deadline now.
Deadline::Deadline(SteadyClock::duration fromNow)
    : m_when(SteadyClock::now() + std::clamp<SteadyClock::duration>(
                                      fromNow, SteadyClock::duration::zero(), kLongest))
{
}

Deadline Deadline::AfterMs(int64_t milliseconds)
{
    // Clamping the count first keeps a huge millisecond value from overflowing when it is
    // converted to the clock's duration.
    constexpr int64_t longestMs = std::chrono::milliseconds(kLongest).count();
    return Deadline(std::chrono::milliseconds(std::clamp<int64_t>(milliseconds, 0, longestMs)));
}

int Deadline::RemainingMs() const
{
    const auto left = m_when - SteadyClock::now();
    if (left.count() <= 0)
        return 0;
    using Rep = std::chrono::milliseconds::rep;
    // Rounding up makes 0.3 ms left give 1 and 1.2 ms give 2, so a poll on the result never
    // returns before the deadline.
    const Rep ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // poll takes an int; a span of up to 100 years in milliseconds exceeds INT32_MAX.
    constexpr Rep limit = std::numeric_limits<int32_t>::max();
    return static_cast<int>(ms < limit ? ms : limit);
}

bool Deadline::Expired() const { return SteadyClock::now() >= m_when; }

SteadyClock::time_point SteadyNow() { return SteadyClock::now(); }

void SleepMs(uint32_t milliseconds)
{
    // sleep_for resumes after a signal with the time that is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string ElapsedText(SteadyClock::duration elapsed)
{
    using namespace std::chrono;
    long long us = elapsed.count() > 0 ? duration_cast<microseconds>(elapsed).count() : 0;
    // For example, 3,723,000,412 us gives 1 hour, 2 minutes, 3 seconds and 412 us, printed as
    // "01:02:03.000412".
    const long long hours = us / 3600000000LL;
    us %= 3600000000LL;
    const long long minutes = us / 60000000LL;
    us %= 60000000LL;
    const long long seconds = us / 1000000LL;
    us %= 1000000LL;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%06lld", hours, minutes, seconds, us);
    return text;
}

}  // namespace kzplatform

// ---- Local calendar time ----

namespace kzplatform {

bool LocalTimeNow(CalendarTime& out)
{
    const std::time_t now = std::time(nullptr);
    // time reports failure as -1.
    if (now == static_cast<std::time_t>(-1))
        return false;
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        return false;
    // tm_year counts from 1900 and tm_mon from 0; both are shifted to CalendarTime's ranges.
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon + 1;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    out.weekday = local.tm_wday;
    return true;
}

}  // namespace kzplatform
