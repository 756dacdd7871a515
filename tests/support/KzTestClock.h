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

}  // namespace kztest
