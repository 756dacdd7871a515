#pragma once
// An IPv4 socket owned by one object: movable, not copyable, closed by its destructor.
// Every call returns 0 or a mapped error number (KzPlatformError.h), or a Result carrying one;
// nothing throws. No call waits unbounded: sends and receives never block (wait first with
// WaitReadable/WaitWritable/WaitAnyReadable), and every wait takes a time-out in milliseconds,
// measured on the steady clock and kept across interrupting signals.

#include "KzPlatformResult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kzplatform {

// An IPv4 address in dotted text and a port.
struct Endpoint {
    std::string address;
    uint16_t port = 0;
};

// What ReceiveFrom took: bytes stored in the buffer, whether the datagram was longer than the
// buffer (its tail is lost; the error is then ErrorMessageSize), and who sent it.
struct Datagram {
    size_t length = 0;
    bool truncated = false;
    Endpoint sender;
};

class Socket {
public:
    Socket() = default;  // no socket
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A new IPv4 TCP stream socket / UDP datagram socket (close-on-exec).
    static Result<Socket> Tcp();
    static Result<Socket> Udp();

    bool IsOpen() const { return m_fd >= 0; }

    // Closes the descriptor; harmless when there is none. Does not shut the connection down.
    void Close();
    // Shuts the connection down in both directions (the descriptor stays open).
    int Shutdown();

    // Socket options, each an int on/off or size.
    int SetBroadcast(bool on);                 // SO_BROADCAST: may send to broadcast addresses
    int SetReuseAddress(bool on);              // SO_REUSEADDR: several sockets may bind a port
    int SetReceiveBufferSize(int bytes);       // SO_RCVBUF
    // SO_BINDTODEVICE: send and receive only through the named interface ("v0", "eth0"),
    // which also makes broadcasts to 255.255.255.255 leave through it. A name longer than an
    // interface name can be is refused with ErrorInvalidArgument; "" removes the binding.
    int BindToDevice(const std::string& interfaceName);

    // Binds to an IPv4 address in dotted text ("" or "0.0.0.0": any) and a port (0: any).
    // A text that is not an IPv4 address gives ErrorInvalidArgument.
    int Bind(const std::string& ipv4, uint16_t port);

    // Connects to ipv4:port, waiting at most timeoutMs for the connection to be made. A refusal
    // or failure reported by the system ends the wait at once with its error (ErrorRefused for
    // a refusal); the time passing gives ErrorTimedOut. The socket's blocking mode is kept.
    int Connect(const std::string& ipv4, uint16_t port, int timeoutMs);
    // The two halves of Connect, for a caller that reports each step. StartConnect begins the
    // connection without waiting: 0 when it stands at once, ErrorInProgress while it is under
    // way, any other number when it failed at once (ErrorInvalidArgument for a bad address
    // text). FinishConnect waits at most timeoutMs for a connection under way: 0 when it was
    // made, ErrorTimedOut when the time passed, else the failure as soon as the system reports
    // it (ErrorRefused for a refusal). Both keep the socket's blocking mode.
    int StartConnect(const std::string& ipv4, uint16_t port);
    int FinishConnect(int timeoutMs);

    // Server side, used by the tests' simulated station: listen, then take one connection,
    // waiting at most timeoutMs for it (ErrorTimedOut when none came).
    int Listen(int backlog);
    Result<Socket> Accept(int timeoutMs);

    // Waits at most timeoutMs until data (or the peer's end of stream) can be received.
    // Value true: ready; false: the time passed. An error: the wait failed, there is no
    // socket (ErrorBadDescriptor), or the socket reports a pending error (reset, refused).
    Result<bool> WaitReadable(int timeoutMs) const;
    // The same for sending. A socket that cannot send any more (not connected, shut down,
    // reset) is an error, not ready.
    Result<bool> WaitWritable(int timeoutMs) const;
    // Waits at most timeoutMs until at least one of the sockets has something to receive
    // (data, end of stream or a pending error). Value: one flag per socket, all false when
    // the time passed. Closed Socket objects in the list are never ready.
    static Result<std::vector<bool>> WaitAnyReadable(const std::vector<Socket>& sockets,
                                                     int timeoutMs);

    // One send on a connected socket with MSG_NOSIGNAL, without waiting: value is the bytes
    // the system took, possibly fewer than size. ErrorWouldBlock when it had no room at all.
    Result<size_t> Send(const void* data, size_t size);
    // Sends all bytes, waiting for room at most timeoutMs in total. On failure the value
    // holds the bytes that went out before it (ErrorTimedOut when the time ran out).
    Result<size_t> SendAll(const void* data, size_t size, int timeoutMs);
    // Takes what has arrived, at most capacity bytes, without waiting. Value 0: the peer
    // closed the connection (or capacity was 0); ErrorWouldBlock: nothing there yet.
    Result<size_t> Receive(void* buffer, size_t capacity);

    // Sends one datagram to ipv4:port (with MSG_NOSIGNAL, without waiting).
    Result<size_t> SendTo(const void* data, size_t size, const std::string& ipv4, uint16_t port);
    // Takes one datagram, at most capacity bytes, without waiting. A datagram longer than the
    // buffer is consumed whole; its head is in the buffer, the value says truncated and the
    // error is ErrorMessageSize, so a caller that only checks the error drops it.
    Result<Datagram> ReceiveFrom(void* buffer, size_t capacity);

    // The address and port the socket is bound to ("0.0.0.0" and 0 before any bind).
    Result<Endpoint> LocalEndpoint() const;

private:
    explicit Socket(int fd) : m_fd(fd) {}
    static Result<Socket> Make(int type);
    int SetIntOption(int level, int name, int value);
    Result<bool> WaitFor(short events, int timeoutMs) const;

    int m_fd = -1;
};

}  // namespace kzplatform
