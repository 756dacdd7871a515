#pragma once
// Internal to the platform layer: the one bounded wait that sockets and serial ports share.

#include "KzClock.h"
#include "KzPlatformResult.h"

#include <cstddef>

#include <poll.h>

namespace kzplatform::detail {

// poll() until an event, the deadline or an error. After EINTR it polls again for the time
// that is left until the deadline, so a signal neither ends the wait early nor lengthens it.
// Value: the number of descriptors with events; 0 when the deadline passed first.
Result<int> PollUntil(pollfd* fds, size_t count, const Deadline& deadline);

}  // namespace kzplatform::detail
