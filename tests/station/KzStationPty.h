#pragma once
// The station's serial side: a pseudo-terminal pair. The station talks through the master;
// the code under test opens the slave by its path (as a serial port). The station also keeps
// the slave open itself, so that the master never sees a hang-up while no client has the
// port open, and sets it raw once at creation (a client that opens it sets it again; the
// master is never reconfigured afterwards, as both ends share one termios).

#include "KzStationFd.h"

#include <string>

struct KzStationPty {
    KzStationFd master;  // non-blocking
    KzStationFd slave;   // held open, never read
    std::string slavePath;

    // Opens a new pair; throws std::runtime_error when it cannot.
    static KzStationPty Open();
};
