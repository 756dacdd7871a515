/*
 * Runs poll with the deadline's remaining milliseconds, and repeats it after EINTR, so every retry
 * shares one deadline.
 */
#include "KzPoll.h"

#include "KzPlatformError.h"

#include <cerrno>

namespace kzplatform::detail {

Result<int> PollUntil(pollfd* fds, size_t count, const Deadline& deadline)
{
    for (;;) {
        const int ready = ::poll(fds, static_cast<nfds_t>(count), deadline.RemainingMs());
        if (ready >= 0)
            return Result<int>{ready, 0};
        if (errno != EINTR)
            return Failure<int>(LastError());
        // A signal that arrives after the deadline ends the wait as a time-out: 0 ready, no error.
        if (deadline.Expired())
            return Result<int>{0, 0};
    }
}

}  // namespace kzplatform::detail
