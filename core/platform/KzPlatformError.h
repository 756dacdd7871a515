#pragma once
// Maps operating-system error numbers to the numbers the device core returns: the Windows
// Sockets number of the same error (10000 and up), or 20000 + errno where there is none.
// A raw errno never leaves the platform layer: the pages would read 20, 22 or 23 as a
// device status.

namespace kzplatform {

// Mapped numbers the platform layer reports for conditions of its own.
constexpr int ErrorBadDescriptor = 10009;   // no socket or port open (EBADF)
constexpr int ErrorInvalidArgument = 10022; // a bad address text, interface name or baud rate
constexpr int ErrorWouldBlock = 10035;      // nothing to take or no room, without waiting
constexpr int ErrorInProgress = 10036;      // a connection started without waiting is under way
constexpr int ErrorMessageSize = 10040;     // a datagram cut by the receiving buffer
constexpr int ErrorTimedOut = 10060;        // a bounded wait (connect, write) ran out
constexpr int ErrorRefused = 10061;         // the peer refused the connection

// The core's number for an errno value; never below 10000.
int MapErrno(int error);

// MapErrno(errno) of the calling thread.
int LastError();

}  // namespace kzplatform
