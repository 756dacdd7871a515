/*
 * Creates the station's pseudo-terminal pair: it opens the master, unlocks it, opens the slave by
 * its name, sets the slave raw and makes the master non-blocking. Every failed step throws through
 * Fail with errno's text.
 */
#include "KzStationPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <termios.h>

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    // errno must still hold the failed call's code, so Fail is called straight after that call.
    throw std::runtime_error("simulated station: " + what + ": " + std::strerror(errno));
}

}  // namespace

KzStationPty KzStationPty::Open()
{
    KzStationPty pty;
    pty.master.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!pty.master.IsOpen())
        Fail("posix_openpt");
    if (::grantpt(pty.master.Get()) != 0 || ::unlockpt(pty.master.Get()) != 0)
        Fail("grantpt/unlockpt");
    char path[128] = {};
    if (::ptsname_r(pty.master.Get(), path, sizeof path) != 0)
        Fail("ptsname_r");
    pty.slavePath = path;
    pty.slave.Reset(::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!pty.slave.IsOpen())
        Fail("open " + pty.slavePath);
    termios settings{};
    if (::tcgetattr(pty.slave.Get(), &settings) != 0)
        Fail("tcgetattr");
    ::cfmakeraw(&settings);
    if (::tcsetattr(pty.slave.Get(), TCSANOW, &settings) != 0)
        Fail("tcsetattr");
    const int flags = ::fcntl(pty.master.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(pty.master.Get(), F_SETFL, flags | O_NONBLOCK) != 0)
        Fail("fcntl O_NONBLOCK");
    return pty;
}
