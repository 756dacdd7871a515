/*
 * Owns one serial device descriptor. Open maps the name to a path and opens it non-blocking;
 * TakeExclusively then locks the port, sets exclusive mode and switches it to raw settings,
 * keeping the old ones. Close undoes these steps. Reads and writes never block on the descriptor
 * itself: each waits in PollUntil against one Deadline for the whole call. The Rates table serves
 * both SetBaud (rate to constant) and Baud (constant back to rate), so a rate missing from it can
 * be neither set nor reported.
 */
#include "KzSerialPort.h"

#include "KzClock.h"
#include "KzPlatformError.h"
#include "KzPoll.h"

#include <cctype>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kzplatform {

namespace {

// Pairs a numeric rate with its termios speed constant; the table is searched in both directions.
struct Rate {
    int baud;
    speed_t speed;
};

// The standard rates and their speed constants.
constexpr Rate Rates[] = {
    {50, B50},           {75, B75},         {110, B110},       {134, B134},
    {150, B150},         {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},       {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},       {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200},   {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000},   {921600, B921600},
};

// The speed constant for a baud rate; false for a rate that is not a standard one.
bool SpeedFor(int baud, speed_t& speed)
{
    // Linear search over the 22 entries; the first match wins.
    for (const Rate& rate : Rates) {
        if (rate.baud == baud) {
            speed = rate.speed;
            return true;
        }
    }
    return false;
}

// Raw 8N1: no flow control (hardware or XON/XOFF), no translation of CR, LF or any other
// byte, no echo, no signal characters; modem lines ignored; reads return what is there.
termios RawSettings(const termios& found)
{
    // Starting from the found settings keeps fields that cfmakeraw leaves alone, the speed among
    // them, so Open keeps the baud rate as found.
    termios raw = found;
    ::cfmakeraw(&raw);
    // The software flow-control bits are cleared here as well, whatever cfmakeraw left set.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL makes the port ignore modem control lines, and CREAD turns the receiver on.
    raw.c_cflag |= CS8 | CLOCAL | CREAD;
    // With VMIN and VTIME both 0, read returns at once with whatever is buffered, possibly
    // nothing; all waiting is done by poll.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// word must be upper case, since only the text's characters are upper-cased. The result is false
// when the text ends before the word does.
bool EqualsIgnoringCase(const std::string& text, size_t offset, const char* word)
{
    for (size_t i = 0; word[i] != '\0'; ++i) {
        if (offset + i >= text.size() ||
            std::toupper(static_cast<unsigned char>(text[offset + i])) != word[i])
            return false;
    }
    return true;
}

// Takes the open port exclusively, saves its line settings and sets it raw. The lock keeps
// out a second opener even where TIOCEXCL does not (a privileged one); TIOCEXCL keeps out
// programs that do not lock. On failure the port is left as it was found.
int TakeExclusively(int fd, termios& saved)
{
    // LOCK_NB makes a lock held elsewhere fail at once; that EWOULDBLOCK is reported as busy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? MapErrno(EBUSY) : LastError();
    // Nothing is undone here: the lock goes with the descriptor, which the caller closes on
    // failure.
    if (::ioctl(fd, TIOCEXCL) != 0)
        return LastError();
    int error = 0;
    if (::tcgetattr(fd, &saved) != 0) {
        error = LastError();
    } else {
        const termios raw = RawSettings(saved);
        if (::tcsetattr(fd, TCSANOW, &raw) != 0)
            error = LastError();
    }
    // Exclusive mode is dropped again so the failed open leaves no mark on the device.
    if (error != 0)
        ::ioctl(fd, TIOCNXCL);
    return error;
}

}  // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { Close(); }

// other is left at -1, so its destructor's Close does nothing.
SerialPort::SerialPort(SerialPort&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_saved(std::move(other.m_saved)),
      m_path(std::move(other.m_path))
{
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        // The port this object held is restored and released before it takes the other's.
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_saved = std::move(other.m_saved);
        m_path = std::move(other.m_path);
    }
    return *this;
}

std::string SerialPort::DevicePath(const std::string& name)
{
    // The literal holds the four characters \\.\.
    static const std::string devicePrefix = "\\\\.\\";  // \\.\ before a Windows device name
    // compare returns 0 only when name begins with the prefix; otherwise scanning starts at 0.
    size_t start = name.compare(0, devicePrefix.size(), devicePrefix) == 0 ? devicePrefix.size() : 0;
    if (!EqualsIgnoringCase(name, start, "COM"))
        return name;
    start += 3;
    const size_t digits = name.size() - start;
    // Names with no digits, such as "COM", or with more than six digits are kept as paths; six
    // digits keep number well within long.
    if (digits == 0 || digits > 6)
        return name;
    long number = 0;
    for (size_t i = start; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return name;
        number = number * 10 + (name[i] - '0');
    }
    // "COM0" has no device of its own and is kept as a path.
    if (number < 1)
        return name;
    // For example, "com3" gives number 3 and "/dev/ttyS2"; "\\.\COM10" gives "/dev/ttyS9".
    return "/dev/ttyS" + std::to_string(number - 1);
}

int SerialPort::Open(const std::string& name)
{
    Close();
    // The path is stored before the open is tried, so Path reports it even when the open fails.
    m_path = DevicePath(name);
    // O_NONBLOCK keeps the open from waiting on modem lines and makes read and write return EAGAIN
    // instead of blocking. O_NOCTTY keeps the device from becoming the controlling terminal, and
    // O_CLOEXEC keeps programs started with exec from inheriting it.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LastError();

    // The settings are filled by TakeExclusively and kept only once it succeeds.
    auto settings = std::make_unique<termios>();
    const int error = TakeExclusively(fd, *settings);
    if (error != 0) {
        ::close(fd);
        return error;
    }
    // The object takes the descriptor only after every step has succeeded, so a failed Open leaves
    // it closed.
    m_fd = fd;
    m_saved = std::move(settings);
    return 0;
}

void SerialPort::Close()
{
    if (m_fd < 0)
        return;
    // Settings are restored while this object still holds the port, before exclusivity is dropped
    // and the descriptor closed.
    if (m_saved)
        ::tcsetattr(m_fd, TCSANOW, m_saved.get());
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);  // also gives up the lock
    m_fd = -1;
    m_saved.reset();
}

int SerialPort::SetBaud(int baud)
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    speed_t speed = 0;
    if (!SpeedFor(baud, speed))
        return ErrorInvalidArgument;
    // The current settings are read first so that only the two speeds change.
    termios settings = {};
    if (::tcgetattr(m_fd, &settings) != 0)
        return LastError();
    if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0)
        return LastError();
    return ::tcsetattr(m_fd, TCSANOW, &settings) == 0 ? 0 : LastError();
}

Result<int> SerialPort::Baud() const
{
    if (m_fd < 0)
        return Failure<int>(ErrorBadDescriptor);
    termios settings = {};
    if (::tcgetattr(m_fd, &settings) != 0)
        return Failure<int>(LastError());
    // Only the output speed is read, so an input speed set apart from it is not reflected.
    const speed_t speed = ::cfgetospeed(&settings);
    for (const Rate& rate : Rates) {
        if (rate.speed == speed)
            return Result<int>{rate.baud, 0};
    }
    // A speed outside the table, such as B0, is reported as an invalid argument.
    return Failure<int>(ErrorInvalidArgument);
}

int SerialPort::Purge()
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    // TCIOFLUSH empties both the input and the output queue.
    return ::tcflush(m_fd, TCIOFLUSH) == 0 ? 0 : LastError();
}

Result<size_t> SerialPort::Write(const void* data, size_t size, int timeoutMs)
{
    if (m_fd < 0)
        return Failure<size_t>(ErrorBadDescriptor);
    // One deadline covers every wait in the loop, so the total never exceeds timeoutMs.
    const Deadline deadline = Deadline::AfterMs(timeoutMs);
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        // A short write only advances done, and the loop sends the rest.
        const ssize_t written = ::write(m_fd, bytes + done, size - done);
        if (written >= 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        // A signal before any byte moved: the write is simply tried again.
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Result<size_t>{done, LastError()};
        // Checking here as well stops the loop when poll keeps reporting room but write keeps
        // failing with EAGAIN.
        if (deadline.Expired())  // also ends a wait that keeps reporting room that is not there
            return Result<size_t>{done, ErrorTimedOut};
        pollfd entry = {m_fd, POLLOUT, 0};
        const Result<int> polled = detail::PollUntil(&entry, 1, deadline);
        if (!polled.Ok())
            return Result<size_t>{done, polled.error};
        if (polled.value == 0)
            return Result<size_t>{done, ErrorTimedOut};
        // poll returned for this descriptor without POLLOUT, which leaves POLLERR, POLLHUP or
        // POLLNVAL.
        if (!(entry.revents & POLLOUT))
            return Result<size_t>{done, MapErrno(EIO)};  // hung up or failed
    }
    return Result<size_t>{done, 0};
}

Result<size_t> SerialPort::Read(void* buffer, size_t capacity, int timeoutMs)
{
    if (m_fd < 0)
        return Failure<size_t>(ErrorBadDescriptor);
    // A zero capacity returns at once, without waiting for data that could not be taken.
    if (capacity == 0)
        return Result<size_t>{0, 0};
    const Deadline deadline = Deadline::AfterMs(timeoutMs);
    for (;;) {
        pollfd entry = {m_fd, POLLIN, 0};
        const Result<int> polled = detail::PollUntil(&entry, 1, deadline);
        if (!polled.Ok())
            return Failure<size_t>(polled.error);
        // The time ran out with nothing to read: value 0 and no error, as the header promises.
        if (polled.value == 0)
            return Result<size_t>{0, 0};
        // POLLNVAL means the descriptor is not open.
        if (entry.revents & POLLNVAL)
            return Failure<size_t>(ErrorBadDescriptor);
        // Takes only what is buffered, which may be fewer bytes than capacity.
        const ssize_t received = ::read(m_fd, buffer, capacity);
        if (received > 0)
            return Result<size_t>{static_cast<size_t>(received), 0};
        // EAGAIN or EINTR after a reported event means nothing was there; the loop polls again for
        // the time that is left.
        if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Failure<size_t>(LastError());
        // Nothing after all. A line that hung up would report the same at once, ever again.
        if (entry.revents & (POLLHUP | POLLERR))
            return Failure<size_t>(MapErrno(EIO));
        // Stops the loop once the deadline has passed, returning nothing without an error.
        if (deadline.Expired())
            return Result<size_t>{0, 0};
    }
}

int SerialPort::Drain()
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    // tcdrain waits with no time limit, and is restarted after each interrupting signal.
    while (::tcdrain(m_fd) != 0) {
        if (errno != EINTR)
            return LastError();
    }
    return 0;
}

}  // namespace kzplatform
