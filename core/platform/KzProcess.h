#pragma once
// Process start-up for the platform layer; the program calls it once at start, before any
// socket or port is used. Sockets need nothing started on this platform.

namespace kzplatform {

// Ignores SIGPIPE, so that writing to a connection the peer has closed returns an error
// instead of ending the program. 0, or the mapped error number when the signal cannot be set.
int StartUp();

}  // namespace kzplatform
