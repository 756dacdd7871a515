#pragma once
// Maps operating-system error numbers to the numbers the device core returns: the Windows
// Sockets number of the same error (10000 and up), or 20000 + errno where there is none.
// A raw errno never leaves the platform layer: the pages would read 20, 22 or 23 as a
// device status.

namespace kzplatform {

// The core's number for an errno value; never below 10000.
int MapErrno(int error);

// MapErrno(errno) of the calling thread.
int LastError();

}  // namespace kzplatform
