#pragma once
// Monotonic time for time-outs and collection windows, the thread pause, and the elapsed-time
// text of the transports' logs. Everything here runs on std::chrono::steady_clock, which
// never jumps when the wall clock is set.

#include <chrono>
#include <cstdint>
#include <string>

namespace kzplatform {

using SteadyClock = std::chrono::steady_clock;

// A point in steady time that a bounded wait must not pass. Take it once per operation and
// ask it for the remainder before each wait, so interrupted or repeated waits add up to the
// time-out and never more.
class Deadline {
public:
    // The deadline lies the given span from now (a negative span counts as 0, one of more
    // than 100 years as 100 years).
    explicit Deadline(SteadyClock::duration fromNow);
    static Deadline AfterMs(int64_t milliseconds);

    // Whole milliseconds still left, rounded up (a wait on it never ends early); 0 once
    // expired; at most INT32_MAX.
    int RemainingMs() const;
    bool Expired() const;
    SteadyClock::time_point When() const { return m_when; }

private:
    SteadyClock::time_point m_when;
};

// The current steady time, the start point of an elapsed-time measurement.
SteadyClock::time_point SteadyNow();

// The calling thread sleeps for the given milliseconds (resumes after signals until done).
void SleepMs(uint32_t milliseconds);

// A calendar time of the local time zone: year (e.g. 2023), month 1-12, day 1-31, hour 0-23,
// minute 0-59, second 0-60, weekday 0 (Sunday) to 6 (Saturday).
struct CalendarTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;
};

// The wall clock's current time as local calendar time (the C library's time and
// localtime_r); false when the system cannot tell it.
bool LocalTimeNow(CalendarTime& out);

// "hours:minutes:seconds.microseconds", two digits for hours (more when needed), minutes and
// seconds, six for microseconds, e.g. "00:00:03.000412". A negative span gives all zeros.
std::string ElapsedText(SteadyClock::duration elapsed);

}  // namespace kzplatform
