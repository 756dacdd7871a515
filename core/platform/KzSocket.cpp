/*
 * Wraps one IPv4 socket descriptor in calls that return 0 or a mapped error number. Connect and
 * StartConnect make the descriptor non-blocking only while they run, through NonBlockingScope.
 * They then wait for writability with WaitUntil and read the outcome from SO_ERROR through
 * PendingErrno. Send, Receive, SendTo and ReceiveFrom pass MSG_DONTWAIT on each call and retry
 * only on EINTR, so all waiting happens in WaitUntil against a Deadline. Listen leaves the
 * listening descriptor non-blocking, so Accept can loop between poll and accept4 until its
 * deadline.
 */
#include "KzSocket.h"

#include "KzClock.h"
#include "KzPlatformError.h"
#include "KzPoll.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kzplatform {

namespace {

// Dotted text ("" meaning any address when allowAny) and port into a socket address.
bool ToAddress(const std::string& ipv4, uint16_t port, bool allowAny, sockaddr_in& address)
{
    // Callers declare address uninitialised, so the whole struct is zeroed first, which also
    // clears sin_zero.
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Only Bind passes allowAny as true. For Connect, StartConnect and SendTo, "" reaches
    // inet_pton and fails, which they report as ErrorInvalidArgument.
    if (ipv4.empty() && allowAny) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    return ::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) == 1;
}

Endpoint FromAddress(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return Endpoint{text, ntohs(address.sin_port)};
}

// The error the socket holds (and clears), as an errno value; 0 when none.
int PendingErrno(int fd)
{
    // Reading SO_ERROR clears it, so a second call returns 0. Connect and FinishConnect therefore
    // read it exactly once after their wait. If getsockopt itself fails, its own errno is returned
    // instead.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

// Waits for events on one descriptor until the deadline. Value true when ready.
Result<bool> WaitUntil(int fd, short events, const Deadline& deadline)
{
    // poll ignores a negative descriptor, so without this check the wait would simply run to the
    // deadline and return false.
    if (fd < 0)
        return Failure<bool>(ErrorBadDescriptor);
    pollfd entry = {fd, events, 0};
    const Result<int> polled = detail::PollUntil(&entry, 1, deadline);
    if (!polled.Ok())
        return Failure<bool>(polled.error);
    // No ready descriptor means the deadline passed. This is value false with no error, kept
    // distinct from a failed wait.
    if (polled.value == 0)
        return Result<bool>{false, 0};
    if (entry.revents & POLLNVAL)
        return Failure<bool>(ErrorBadDescriptor);
    // For a read wait, POLLERR together with POLLIN counts as ready, so the caller's receive gets
    // the data first. POLLERR turns into the pending error only without POLLIN, or on any write
    // wait. For example, a refused connect gives POLLOUT|POLLERR, and SO_ERROR ECONNREFUSED is
    // then mapped. EIO covers an error already cleared.
    const bool wantsOut = (events & POLLOUT) != 0;
    const bool readable = !wantsOut && (entry.revents & POLLIN) != 0;
    if ((entry.revents & POLLERR) && !readable) {
        const int error = PendingErrno(fd);
        return Failure<bool>(MapErrno(error != 0 ? error : EIO));
    }
    // On a write wait, hang-up or missing POLLOUT means nothing more can be sent, so it is
    // reported as ENOTCONN rather than ready.
    if (wantsOut && ((entry.revents & POLLHUP) || !(entry.revents & POLLOUT)))
        return Failure<bool>(MapErrno(ENOTCONN));
    return Result<bool>{true, 0};
}

// Puts the descriptor into non-blocking mode for a scope and restores its flags after.
class NonBlockingScope {
public:
    explicit NonBlockingScope(int fd) : m_fd(fd), m_flags(::fcntl(fd, F_GETFL))
    {
        // There are three outcomes. If F_GETFL fails, the error is kept and nothing changes. If
        // the descriptor is already non-blocking, nothing changes and nothing is restored.
        // Otherwise O_NONBLOCK is added and m_changed makes the destructor put back the original
        // flags.
        if (m_flags < 0)
            m_error = LastError();
        else if (!(m_flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, m_flags | O_NONBLOCK) != 0)
            m_error = LastError();
        else
            m_changed = !(m_flags & O_NONBLOCK);
    }
    // Runs on every return path of Connect and StartConnect, so the caller's blocking mode comes
    // back whether the connect succeeded, failed or timed out.
    ~NonBlockingScope()
    {
        if (m_changed)
            ::fcntl(m_fd, F_SETFL, m_flags);
    }
    // A copy would restore the flags a second time.
    NonBlockingScope(const NonBlockingScope&) = delete;
    NonBlockingScope& operator=(const NonBlockingScope&) = delete;
    int Error() const { return m_error; }

private:
    int m_fd;
    int m_flags;
    int m_error = 0;
    bool m_changed = false;
};

}  // namespace

Socket::~Socket() { Close(); }

// The source is left at -1, so only one object ever closes the descriptor.
Socket::Socket(Socket&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Without this check, a self-move would close its own descriptor and then take -1 from itself.
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Result<Socket> Socket::Make(int type)
{
    // SOCK_CLOEXEC is set atomically at creation, so the descriptor is not inherited across exec.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Failure<Socket>(LastError());
    return Result<Socket>{Socket(fd), 0};
}

Result<Socket> Socket::Tcp() { return Make(SOCK_STREAM); }

Result<Socket> Socket::Udp() { return Make(SOCK_DGRAM); }

void Socket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Resetting to -1 makes a second Close, or the destructor, do nothing instead of closing a
        // number that may have been reused.
        m_fd = -1;
    }
}

int Socket::Shutdown()
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    return ::shutdown(m_fd, SHUT_RDWR) == 0 ? 0 : LastError();
}

int Socket::SetIntOption(int level, int name, int value)
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    return ::setsockopt(m_fd, level, name, &value, sizeof value) == 0 ? 0 : LastError();
}

int Socket::SetBroadcast(bool on) { return SetIntOption(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }

int Socket::SetReuseAddress(bool on) { return SetIntOption(SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }

int Socket::SetReceiveBufferSize(int bytes) { return SetIntOption(SOL_SOCKET, SO_RCVBUF, bytes); }

int Socket::BindToDevice(const std::string& interfaceName)
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    // The system cuts a longer name silently and could then bind another interface.
    if (interfaceName.size() >= IFNAMSIZ || interfaceName.find('\0') != std::string::npos)
        return ErrorInvalidArgument;
    // The length excludes the terminator. An empty name gives length 0.
    const auto length = static_cast<socklen_t>(interfaceName.size());
    return ::setsockopt(m_fd, SOL_SOCKET, SO_BINDTODEVICE, interfaceName.c_str(), length) == 0
               ? 0
               : LastError();
}

int Socket::Bind(const std::string& ipv4, uint16_t port)
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    sockaddr_in address;
    // With allowAny set, "" binds INADDR_ANY. Port 0 lets the system pick one, which LocalEndpoint
    // reports afterwards.
    if (!ToAddress(ipv4, port, true, address))
        return ErrorInvalidArgument;
    return ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
               ? 0
               : LastError();
}

int Socket::Connect(const std::string& ipv4, uint16_t port, int timeoutMs)
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    sockaddr_in address;
    if (!ToAddress(ipv4, port, false, address))
        return ErrorInvalidArgument;
    // The deadline is taken before any system call, so the fcntl and connect time count against
    // timeoutMs.
    const Deadline deadline = Deadline::AfterMs(timeoutMs);

    // The scope lives to the end of Connect, so the descriptor stays non-blocking through the wait
    // as well.
    NonBlockingScope nonBlocking(m_fd);
    if (nonBlocking.Error() != 0)
        return nonBlocking.Error();
    // A connect can finish at once, for example on loopback, with no wait needed.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    // EINTR leaves the attempt running in the background, like EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR)
        return LastError();

    const Result<bool> writable = WaitUntil(m_fd, POLLOUT, deadline);
    if (!writable.Ok())
        return writable.error;  // refused or failed: reported as soon as the system knows
    if (!writable.value)
        return ErrorTimedOut;
    // WaitUntil already turned POLLERR into an error. SO_ERROR is still checked, since writability
    // alone does not prove the connection was made.
    const int error = PendingErrno(m_fd);
    return error == 0 ? 0 : MapErrno(error);
}

int Socket::StartConnect(const std::string& ipv4, uint16_t port)
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    sockaddr_in address;
    if (!ToAddress(ipv4, port, false, address))
        return ErrorInvalidArgument;
    // This scope ends when StartConnect returns, so the connection continues in the background
    // under the socket's original mode. FinishConnect only polls, so it does not depend on that
    // mode.
    NonBlockingScope nonBlocking(m_fd);
    if (nonBlocking.Error() != 0)
        return nonBlocking.Error();
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    // EINTR leaves the attempt running in the background, like EINPROGRESS.
    if (errno == EINPROGRESS || errno == EINTR)
        return ErrorInProgress;
    return LastError();
}

int Socket::FinishConnect(int timeoutMs)
{
    // There is no descriptor check here; WaitUntil returns ErrorBadDescriptor for -1. On an
    // already connected socket, POLLOUT comes at once and the result is 0.
    const Result<bool> writable = WaitUntil(m_fd, POLLOUT, Deadline::AfterMs(timeoutMs));
    if (!writable.Ok())
        return writable.error;
    if (!writable.value)
        return ErrorTimedOut;
    const int error = PendingErrno(m_fd);
    return error == 0 ? 0 : MapErrno(error);
}

int Socket::Listen(int backlog)
{
    if (m_fd < 0)
        return ErrorBadDescriptor;
    if (::listen(m_fd, backlog) != 0)
        return LastError();
    // A connection that is reset between the wait and accept() must not block Accept.
    const int flags = ::fcntl(m_fd, F_GETFL);
    // Unlike Connect, the change is permanent, so every later Accept works on a non-blocking
    // listening descriptor.
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return LastError();
    return 0;
}

Result<Socket> Socket::Accept(int timeoutMs)
{
    // One deadline covers every round of the loop, so retries never extend timeoutMs.
    const Deadline deadline = Deadline::AfterMs(timeoutMs);
    for (;;) {
        const Result<bool> readable = WaitUntil(m_fd, POLLIN, deadline);
        if (!readable.Ok())
            return Failure<Socket>(readable.error);
        if (!readable.value)
            return Failure<Socket>(ErrorTimedOut);
        // The null pointers mean the peer's address is not collected.
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return Result<Socket>{Socket(fd), 0};
        // These errno values mean the call was interrupted or the ready connection vanished before
        // it was taken. The loop then waits again; any other errno is a failure.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return Failure<Socket>(LastError());
        // Stops the loop from spinning past the deadline on readiness that keeps yielding no
        // connection.
        if (deadline.Expired())
            return Failure<Socket>(ErrorTimedOut);
    }
}

Result<bool> Socket::WaitFor(short events, int timeoutMs) const
{
    return WaitUntil(m_fd, events, Deadline::AfterMs(timeoutMs));
}

Result<bool> Socket::WaitReadable(int timeoutMs) const { return WaitFor(POLLIN, timeoutMs); }

Result<bool> Socket::WaitWritable(int timeoutMs) const { return WaitFor(POLLOUT, timeoutMs); }

Result<std::vector<bool>> Socket::WaitAnyReadable(const std::vector<Socket>& sockets, int timeoutMs)
{
    std::vector<pollfd> entries;
    entries.reserve(sockets.size());
    for (const Socket& socket : sockets)
        entries.push_back(pollfd{socket.m_fd, POLLIN, 0});  // poll skips a negative descriptor
    const Result<int> polled =
        detail::PollUntil(entries.data(), entries.size(), Deadline::AfterMs(timeoutMs));
    if (!polled.Ok())
        return Failure<std::vector<bool>>(polled.error);
    // ready[i] answers for sockets[i]. It stays false for a closed Socket, whose revents poll
    // leaves at 0.
    std::vector<bool> ready(sockets.size(), false);
    for (size_t i = 0; i < entries.size(); ++i)
        ready[i] = (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return Result<std::vector<bool>>{std::move(ready), 0};
}

Result<size_t> Socket::Send(const void* data, size_t size)
{
    if (m_fd < 0)
        return Failure<size_t>(ErrorBadDescriptor);
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE. MSG_DONTWAIT
        // keeps this one call from blocking whatever the socket's mode.
        const ssize_t sent = ::send(m_fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return Result<size_t>{static_cast<size_t>(sent), 0};
        if (errno != EINTR)
            return Failure<size_t>(LastError());
    }
}

Result<size_t> Socket::SendAll(const void* data, size_t size, int timeoutMs)
{
    const Deadline deadline = Deadline::AfterMs(timeoutMs);
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        // For example, with size 10000 a first Send may take 6000. The next one returns
        // ErrorWouldBlock, the loop waits for POLLOUT, and a third Send takes 4000, giving {10000,
        // 0}. Size 0 skips the loop and gives {0, 0}.
        const Result<size_t> sent = Send(bytes + done, size - done);
        if (sent.Ok()) {
            done += sent.value;
            continue;
        }
        if (sent.error != ErrorWouldBlock)
            return Result<size_t>{done, sent.error};
        if (deadline.Expired())  // also ends a wait that keeps reporting room that is not there
            return Result<size_t>{done, ErrorTimedOut};
        const Result<bool> writable = WaitUntil(m_fd, POLLOUT, deadline);
        if (!writable.Ok())
            return Result<size_t>{done, writable.error};
        if (!writable.value)
            return Result<size_t>{done, ErrorTimedOut};
    }
    return Result<size_t>{done, 0};
}

Result<size_t> Socket::Receive(void* buffer, size_t capacity)
{
    if (m_fd < 0)
        return Failure<size_t>(ErrorBadDescriptor);
    for (;;) {
        // Capacity 0 returns 0, which looks the same as the peer's end of stream.
        const ssize_t received = ::recv(m_fd, buffer, capacity, MSG_DONTWAIT);
        if (received >= 0)
            return Result<size_t>{static_cast<size_t>(received), 0};
        if (errno != EINTR)
            return Failure<size_t>(LastError());
    }
}

Result<size_t> Socket::SendTo(const void* data, size_t size, const std::string& ipv4, uint16_t port)
{
    if (m_fd < 0)
        return Failure<size_t>(ErrorBadDescriptor);
    sockaddr_in address;
    // allowAny is false, so "" is refused. Sending to a broadcast address also needs SetBroadcast.
    if (!ToAddress(ipv4, port, false, address))
        return Failure<size_t>(ErrorInvalidArgument);
    for (;;) {
        const ssize_t sent = ::sendto(m_fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT,
                                      reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (sent >= 0)
            return Result<size_t>{static_cast<size_t>(sent), 0};
        if (errno != EINTR)
            return Failure<size_t>(LastError());
    }
}

Result<Datagram> Socket::ReceiveFrom(void* buffer, size_t capacity)
{
    if (m_fd < 0)
        return Failure<Datagram>(ErrorBadDescriptor);
    for (;;) {
        sockaddr_in from = {};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC makes the system return the datagram's real length.
        const ssize_t received = ::recvfrom(m_fd, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                            reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return Failure<Datagram>(LastError());
        }
        Result<Datagram> result;
        const auto whole = static_cast<size_t>(received);
        // For example, capacity 512 and a 1500-byte datagram give received 1500, truncated true,
        // length 512 and ErrorMessageSize. The other 988 bytes are gone, yet sender and length are
        // still filled in.
        result.value.truncated = whole > capacity;
        result.value.length = result.value.truncated ? capacity : whole;
        result.value.sender = FromAddress(from);
        result.error = result.value.truncated ? ErrorMessageSize : 0;
        return result;
    }
}

Result<Endpoint> Socket::LocalEndpoint() const
{
    if (m_fd < 0)
        return Failure<Endpoint>(ErrorBadDescriptor);
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    // getsockname on an unbound socket yields address 0 and port 0.
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return Failure<Endpoint>(LastError());
    return Result<Endpoint>{FromAddress(address), 0};
}

}  // namespace kzplatform
