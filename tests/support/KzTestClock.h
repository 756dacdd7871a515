#pragma once
// Elapsed time for the tests that check how long a time-out or a pause took.

#include <chrono>

namespace kztest {

// Whole milliseconds on the steady clock from start until now.
inline long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Whole microseconds on the steady clock from start until now, for pauses of a few milliseconds.
inline long long UsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// Upper slack for the platform layer's time-out checks: a busy machine or a sanitized build may
// end a wait hundreds of milliseconds late, while a wait that does not end at its time-out (none,
// or one read in the wrong unit) lasts far longer.
constexpr int TimeoutSlackMs = 1000;

}  // namespace kztest
