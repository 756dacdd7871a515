/*
 * A simulated sensor station that runs on its own thread. Start opens the configured TCP listener,
 * UDP ports and optional pseudo-terminal on that thread, and returns once they are bound or
 * rethrows the failure. Run then polls them together with an eventfd that Stop writes to. Each
 * received frame goes through Process, which logs it, checks its addressing and picks the first
 * matching fault. Answer checks the key and calls the handler registered for the frame's group and
 * code, and Encode builds the reply bytes, which Run queues with their delays. Tests change state,
 * handlers and faults and read the log from other threads under m_mutex, and m_logChanged wakes
 * WaitForRequests.
 */
#include "KzStation.h"

#include "KzStationDisplay.h"
#include "KzStationFiles.h"
#include "KzStationPassword.h"
#include "KzStationProgram.h"
#include "KzStationPty.h"
#include "KzStationWifi.h"
#include "KzStationWifiModule.h"
#include "KzStationLink.h"
#include "KzStationProtocol.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace P = KzStationProtocol;

// The receive buffer is as large as any UDP payload can be. With MSG_TRUNC, recvfrom may still
// report a longer length, which Run clips to this size.
constexpr int ListenBacklog = 16;
constexpr size_t DatagramCapacity = 65536;

// Appends strerror(errno), so a caller whose failure set no errno must set one first, as
// MakeAddress does with EINVAL.
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error("simulated station: " + what + ": " + std::strerror(errno));
}

sockaddr_in MakeAddress(const std::string& ipv4, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // inet_pton returns 1 only for a valid dotted IPv4 address; a host name is refused here.
    if (::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) {
        errno = EINVAL;
        Fail("not an IPv4 address \"" + ipv4 + "\"");
    }
    return address;
}

std::string AddressText(const sockaddr_in& address)
{
    // Zero-initialised, so if inet_ntop fails the result is an empty string.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

void SetFlag(int fd, int level, int name)
{
    const int on = 1;
    if (::setsockopt(fd, level, name, &on, sizeof on) != 0)
        Fail("setsockopt");
}

// When a configured port is 0 the kernel picks one. Reading it back is how m_tcpPort and
// m_udpPorts hold the ports actually in use.
uint16_t BoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("getsockname");
    return ntohs(address.sin_port);
}

KzStationFd OpenSocket(int type, const std::string& ipv4, uint16_t port, bool broadcast)
{
    // Non-blocking, so the accept and recvfrom loops in Run stop at the first would-block error
    // instead of stalling the poll loop.
    KzStationFd fd(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen())
        Fail("socket");
    SetFlag(fd.Get(), SOL_SOCKET, SO_REUSEADDR);
    if (broadcast)
        SetFlag(fd.Get(), SOL_SOCKET, SO_BROADCAST);
    const sockaddr_in address = MakeAddress(ipv4, port);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Fail("bind " + ipv4 + ":" + std::to_string(port));
    return fd;
}

// Rounds up, so poll never wakes before a due time and spins. Example: 2.3 ms gives 3. The wait is
// capped at 60 seconds.
int MillisecondsUntil(Clock::time_point due, Clock::time_point now)
{
    if (due <= now)
        return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(std::min<long long>(wait, 60000));
}

// The reply group a fault makes wrong: another group than the request's, never 0xA0.
uint8_t OtherGroup(uint8_t group)
{
    // Example: group 0x10 gives 0x11. If group+1 is GroupGeneral it skips one further, and 0xFF
    // wraps to 0x00.
    uint8_t other = static_cast<uint8_t>(group + 1);
    if (other == P::GroupGeneral)
        other = static_cast<uint8_t>(other + 1);
    return other;
}

struct UdpEndpoint {
    KzStationFd fd;
    uint16_t port = 0;
};

// `socket` indexes Run's udp vector, so the reply leaves from the socket the request came in on.
// `to` is the sender's address.
struct PendingDatagram {
    Clock::time_point due;
    size_t socket = 0;
    sockaddr_in to{};
    std::vector<uint8_t> bytes;
};

}  // namespace

// Every handler is registered here, before the thread exists. The station's state starts as a copy
// of config.state.
KzStation::KzStation(KzStationConfig config) : m_config(std::move(config)), m_state(m_config.state)
{
    KzStationCommands::AddControllerCommands(m_handlers);
    KzStationCommands::AddSearch(m_handlers);
    KzStationCommands::AddSensorCommands(m_handlers);
    KzStationFiles::AddFileCommands(m_handlers);
    KzStationPassword::AddPasswordCommands(m_handlers);
    KzStationWifi::AddWifiCommands(m_handlers);
    KzStationDisplay::AddDisplayCommands(m_handlers);
    KzStationProgram::AddProgramCommands(m_handlers);
    KzStationWifiModule::AddWifiModuleCommands(m_handlers);
}

KzStation::~KzStation()
{
    Stop();
}

void KzStation::Start()
{
    // m_started is never reset, so a second Start throws even after Stop.
    if (m_started)
        throw std::logic_error("simulated station: started twice");
    m_started = true;
    // Created before the thread starts, so Stop always has a descriptor to write to.
    m_wake.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!m_wake.IsOpen())
        Fail("eventfd");
    m_stop = false;
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    // The thread sets up the sockets and reports through the promise. If setup fails, get()
    // rethrows the error here after the finished thread is joined.
    m_thread = std::thread(&KzStation::Run, this, std::move(ready));
    try {
        started.get();
    } catch (...) {
        m_thread.join();
        throw;
    }
}

void KzStation::Stop()
{
    if (!m_thread.joinable())
        return;
    // Set before the wake-up write, so the thread sees it as soon as poll returns.
    m_stop = true;
    const uint64_t one = 1;
    const ssize_t written = ::write(m_wake.Get(), &one, sizeof one);
    (void)written;  // a full counter still wakes the thread
    m_thread.join();
}

bool KzStation::Running() const
{
    return m_thread.joinable() && !m_stop;
}

// Written on the station thread before it signals ready, so the value is set once Start has
// returned.
uint16_t KzStation::TcpPort() const
{
    return m_tcpPort;
}

const std::string& KzStation::TcpAddress() const
{
    return m_tcpAddress;
}

const std::string& KzStation::SerialPath() const
{
    return m_serialPath;
}

std::vector<uint16_t> KzStation::UdpPorts() const
{
    return m_udpPorts;
}

// Returns a copy taken under the lock, so the caller gets a consistent snapshot while the thread
// keeps changing the state.
KzStationState KzStation::State() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

// `change` runs with m_mutex held. It must not call another method of this station that locks,
// because std::mutex is not recursive.
void KzStation::ModifyState(const std::function<void(KzStationState&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    change(m_state);
}

void KzStation::SetHandler(uint8_t group, uint8_t code, KzStationHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[{group, code}] = std::move(handler);
}

void KzStation::RemoveHandler(uint8_t group, uint8_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.erase({group, code});
}

// Faults are searched in the order they were added, and Process uses the first that matches.
void KzStation::AddFault(const KzStationFault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.push_back(fault);
}

void KzStation::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

std::vector<KzStationRequest> KzStation::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

size_t KzStation::ConnectionCount() const
{
    return m_connections.load();
}

size_t KzStation::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log.size();
}

// `count` is the log's total size, so after ClearRequests it counts from zero again.
bool KzStation::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_logChanged.wait_for(lock, timeout, [&] { return m_log.size() >= count; });
}

void KzStation::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
    // Request indexes also restart, so the next request logged gets index 0.
    m_nextIndex = 0;
}

void KzStation::Run(std::promise<void> ready)
{
    // Locals of the thread, so every socket and the terminal close when Run returns.
    KzStationFd listener;
    std::vector<UdpEndpoint> udp;
    std::optional<KzStationPty> pty;
    try {
        if (m_config.tcp) {
            listener = OpenSocket(SOCK_STREAM, m_config.tcpAddress, m_config.tcpPort, false);
            if (::listen(listener.Get(), ListenBacklog) != 0)
                Fail("listen");
            m_tcpAddress = m_config.tcpAddress;
            m_tcpPort = BoundPort(listener.Get());
        }
        // The bound ports are recorded in configuration order, before ready is signalled.
        for (const uint16_t port : m_config.udpPorts) {
            UdpEndpoint endpoint;
            endpoint.fd = OpenSocket(SOCK_DGRAM, m_config.udpAddress, port, true);
            endpoint.port = BoundPort(endpoint.fd.Get());
            m_udpPorts.push_back(endpoint.port);
            udp.push_back(std::move(endpoint));
        }
    } catch (...) {
        ready.set_exception(std::current_exception());
        return;
    }
    try {
        if (m_config.serial) {
            pty = KzStationPty::Open();
            m_serialPath = pty->slavePath;
        }
    } catch (...) {
        ready.set_exception(std::current_exception());
        return;
    }
    // From here on Start returns to its caller.
    ready.set_value();

    std::vector<KzStationLink> links;
    if (pty)
        links.emplace_back(std::move(pty->master), KzStationTransport::Serial, std::string(), 0, 0);
    std::vector<PendingDatagram> datagrams;
    std::vector<uint8_t> datagram(DatagramCapacity);
    std::vector<pollfd> fds;

    while (!m_stop) {
        // What to wait for: the wake-up, new connections, datagrams, link input and output.
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> nextDue;
        // Keeps the earliest due time among links and queued datagrams; that time becomes poll's
        // timeout.
        const auto consider = [&](std::optional<Clock::time_point> due) {
            if (due && (!nextDue || *due < *nextDue))
                nextDue = due;
        };
        fds.clear();
        // Slot 0 is always the wake-up descriptor. Listener, UDP and link slots follow in that
        // order, and their offsets are kept for reading revents.
        fds.push_back(pollfd{m_wake.Get(), POLLIN, 0});
        const size_t listenerSlot = fds.size();
        if (listener.IsOpen())
            fds.push_back(pollfd{listener.Get(), POLLIN, 0});
        const size_t udpSlot = fds.size();
        for (const UdpEndpoint& endpoint : udp)
            fds.push_back(pollfd{endpoint.fd.Get(), POLLIN, 0});
        const size_t linkSlot = fds.size();
        for (const KzStationLink& link : links) {
            // POLLOUT is asked for only when output is due. A writable socket would otherwise wake
            // poll at once on every turn.
            const short events =
                static_cast<short>(POLLIN | (link.HasDueOutput(now) ? POLLOUT : 0));
            fds.push_back(pollfd{link.Fd(), events, 0});
            consider(link.NextDue(now));
        }
        for (const PendingDatagram& pending : datagrams)
            consider(pending.due);
        // -1 waits until some descriptor is ready or Stop wakes the thread.
        const int timeout = nextDue ? MillisecondsUntil(*nextDue, now) : -1;

        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;  // cannot wait any more; the sockets close with the thread
        if (m_stop)
            break;
        // Reading clears the eventfd's counter, so it does not stay readable and wake every later
        // poll.
        if ((fds[0].revents & POLLIN) != 0) {
            uint64_t count = 0;
            const ssize_t drained = ::read(m_wake.Get(), &count, sizeof count);
            (void)drained;
        }

        // Link input (before new connections are added, so that the slots still match).
        std::vector<bool> dead(links.size(), false);
        for (size_t i = 0; i < links.size(); ++i) {
            if ((fds[linkSlot + i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            KzStationLink& link = links[i];
            std::vector<KzStationLink::Incoming> frames;
            // Fills `frames` with the complete frames read and returns false once the peer has
            // closed.
            const bool open = link.Receive(frames);
            for (KzStationLink::Incoming& incoming : frames) {
                const Outcome outcome =
                    Process(std::move(incoming.frame), incoming.overlong, link.Transport(),
                            link.PeerAddress(), link.PeerPort(), link.LocalPort());
                // A closing fault drops the rest of this read's frames and ends the link.
                if (outcome.close) {
                    dead[i] = true;
                    break;
                }
                const Clock::time_point base = Clock::now();
                for (const Output& output : outcome.outputs)
                    link.Queue(output.bytes, base + output.delay);
            }
            if (!open)
                dead[i] = true;
        }

        // New connections.
        if (listener.IsOpen() && (fds[listenerSlot].revents & POLLIN) != 0) {
            // Accepts until accept4 fails, normally because the non-blocking listener has no more
            // pending connections.
            for (;;) {
                sockaddr_in peer{};
                socklen_t length = sizeof peer;
                KzStationFd fd(::accept4(listener.Get(), reinterpret_cast<sockaddr*>(&peer),
                                         &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (!fd.IsOpen())
                    break;
                const int on = 1;
                ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ++m_connections;
                links.emplace_back(std::move(fd), KzStationTransport::Tcp, AddressText(peer),
                                   ntohs(peer.sin_port), m_tcpPort);
                // Keeps `dead` the same length as `links` for the flush and erase below.
                dead.push_back(false);
            }
        }

        // Datagrams: each one is one frame.
        for (size_t u = 0; u < udp.size(); ++u) {
            if ((fds[udpSlot + u].revents & POLLIN) == 0)
                continue;
            for (;;) {
                sockaddr_in peer{};
                socklen_t length = sizeof peer;
                const ssize_t n =
                    ::recvfrom(udp[u].fd.Get(), datagram.data(), datagram.size(), MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&peer), &length);
                if (n < 0)
                    break;
                // MSG_TRUNC makes n the datagram's full length, even beyond the buffer; only the
                // bytes actually stored are processed. A datagram is never marked overlong.
                const size_t kept = std::min(static_cast<size_t>(n), datagram.size());
                const Outcome outcome =
                    Process(std::vector<uint8_t>(datagram.begin(),
                                                 datagram.begin() + static_cast<long>(kept)),
                            false, KzStationTransport::Udp, AddressText(peer), ntohs(peer.sin_port),
                            udp[u].port);
                const Clock::time_point base = Clock::now();
                for (const Output& output : outcome.outputs)
                    datagrams.push_back(
                        PendingDatagram{base + output.delay, u, peer, output.bytes});
            }
        }

        // Output that is due.
        now = Clock::now();
        // Flush writes what is due and returns false when the link can no longer be written.
        for (size_t i = 0; i < links.size(); ++i)
            if (!dead[i] && !links[i].Flush(now))
                dead[i] = true;
        // Erasing from the back keeps the indexes of the entries still to be checked valid.
        for (size_t i = links.size(); i-- > 0;)
            if (dead[i])
                links.erase(links.begin() + static_cast<long>(i));

        // A stable sort keeps datagrams with equal due times in queue order, so the pieces of one
        // reply go out in sequence.
        std::stable_sort(
            datagrams.begin(), datagrams.end(),
            [](const PendingDatagram& a, const PendingDatagram& b) { return a.due < b.due; });
        // Each datagram is sent once and removed, whatever sendto returns.
        while (!datagrams.empty() && datagrams.front().due <= now) {
            const PendingDatagram& pending = datagrams.front();
            ::sendto(udp[pending.socket].fd.Get(), pending.bytes.data(), pending.bytes.size(),
                     MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&pending.to),
                     sizeof pending.to);
            datagrams.erase(datagrams.begin());
        }
    }
    // links, listener and the UDP sockets close here.
}

KzStation::Outcome KzStation::Process(std::vector<uint8_t> frame, bool overlong,
                                      KzStationTransport transport, const std::string& peerAddress,
                                      uint16_t peerPort, uint16_t localPort)
{
    KzStationRequest request;
    request.transport = transport;
    request.peerAddress = peerAddress;
    request.peerPort = peerPort;
    request.localPort = localPort;
    request.frame = std::move(frame);

    // A datagram for the Wi-Fi module (an AT text, or upgrade data) is answered in plain text
    // and is not a protocol request.
    if (transport == KzStationTransport::Udp) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::optional<std::vector<uint8_t>> plain =
            KzStationWifiModule::AnswerAt(request.frame, m_state.wifiModule);
        if (plain) {
            Outcome outcome;
            if (!plain->empty())
                outcome.outputs.push_back(Output{std::move(*plain), std::chrono::milliseconds(0)});
            return outcome;
        }
    }

    std::vector<uint8_t> scrambledApp;
    // An overlong frame is not decoded. It is logged with this problem and gets no reply.
    if (overlong)
        request.problem = "longer than the longest frame without a 0x5A";
    else
        P::DecodeRequest(request.frame, request, scrambledApp);

    Outcome outcome;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Indexes are given under the lock, in processing order across all links and sockets.
    request.index = m_nextIndex++;

    if (request.problem.empty() && request.protocol == 6) {
        // The barcode as the station would send it: 16 bytes at most, up to a zero byte.
        std::string ownBarcode = m_state.barcode.substr(0, P::BarcodeLength);
        ownBarcode = ownBarcode.substr(0, ownBarcode.find('\0'));
        if (request.hasBarcode && request.barcode != ownBarcode)
            request.problem = "addressed to another barcode";
        else if (request.dstAddr != P::AnyAddress && request.dstAddr != m_state.address)
            request.problem = "addressed to another destination";
    }

    // A request with a problem is only logged; it gets no answer and cannot trigger a fault.
    if (request.problem.empty()) {
        // The first fault that matches and has hits left.
        std::optional<KzStationFault> fault;
        for (KzStationFault& candidate : m_faults) {
            if (candidate.Matches(request.protocol, request.group, request.code)) {
                if (candidate.hits > 0)
                    --candidate.hits;
                fault = candidate;
                break;
            }
        }
        // `fault` is a copy taken after the decrement, so Answer and Encode see that copy, not the
        // entry in m_faults.
        const KzStationFault* active = fault ? &*fault : nullptr;
        const KzStationAnswer answer = Answer(request, scrambledApp, active);
        request.answer = answer.kind;
        request.status = answer.status;
        request.faulted = active != nullptr;

        // An answer of Nothing sends no bytes, but a closing fault still closes the link.
        if (answer.kind != KzStationAnswer::Kind::Nothing) {
            std::vector<uint8_t> bytes = Encode(request, answer, active);
            const std::chrono::milliseconds delay =
                active ? active->delay : std::chrono::milliseconds(0);
            // Close takes precedence over silence, silence over trickle, trickle over split. In
            // every case the handler has already run, so its changes to the state remain.
            if (active && active->close) {
                outcome.close = true;
            } else if (active && active->silence) {
                // nothing goes out
            } else if (active && active->trickle.count() > 0) {
                // Example: a 5-byte reply with a 100 ms delay and a 10 ms trickle sends one byte
                // each at 100, 110, 120, 130 and 140 ms.
                std::chrono::milliseconds due = delay;
                for (const uint8_t byte : bytes) {
                    outcome.outputs.push_back(Output{std::vector<uint8_t>{byte}, due});
                    due += active->trickle;
                }
            } else if (active && active->split && bytes.size() > 1) {
                // Example: a 9-byte reply goes out as 4 bytes after the delay and 5 bytes after
                // the delay plus splitGap.
                const size_t half = bytes.size() / 2;
                outcome.outputs.push_back(Output{
                    std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(half)),
                    delay});
                outcome.outputs.push_back(Output{
                    std::vector<uint8_t>(bytes.begin() + static_cast<long>(half), bytes.end()),
                    delay + active->splitGap});
            } else {
                outcome.outputs.push_back(Output{std::move(bytes), delay});
            }
        } else if (active && active->close) {
            outcome.close = true;
        }
    }

    // Logged last, with its answer and status filled in, then WaitForRequests callers are woken.
    m_log.push_back(std::move(request));
    m_logChanged.notify_all();
    return outcome;
}

// Runs with m_mutex held by Process, so handlers may change m_state directly. For protocol 6,
// keyAccepted is recorded even when a refusing fault then decides the answer. Other protocols skip
// the key check altogether.
KzStationAnswer KzStation::Answer(KzStationRequest& request,
                                  const std::vector<uint8_t>& scrambledApp,
                                  const KzStationFault* fault)
{
    if (request.protocol == 6) {
        const P::KeyVerdict verdict =
            P::CheckKey(request, scrambledApp, m_state.password, m_state.requireDigest);
        request.keyAccepted = verdict == P::KeyVerdict::Accepted;
        if (fault && fault->refuse)
            return KzStationAnswer::Refuse(*fault->refuse);
        switch (verdict) {
            case P::KeyVerdict::Accepted:
                break;
            case P::KeyVerdict::NotKeyed:
                return KzStationAnswer::Refuse(m_state.statusPasswordRequired);
            case P::KeyVerdict::NoPassword:
                return KzStationAnswer::Refuse(m_state.statusNoPassword);
            case P::KeyVerdict::WrongKey:
                return KzStationAnswer::Refuse(m_state.statusPasswordWrong);
        }
    } else if (fault && fault->refuse) {
        return KzStationAnswer::Refuse(*fault->refuse);
    }

    const auto handler = m_handlers.find({request.group, request.code});
    // A group and code with no registered handler get a refusal carrying the unsupported status.
    if (handler == m_handlers.end())
        return KzStationAnswer::Refuse(m_state.statusUnsupported);
    KzStationContext context{request, m_state, m_tcpAddress, m_tcpPort};
    return handler->second(context);
}

std::vector<uint8_t> KzStation::Encode(const KzStationRequest& request, KzStationAnswer answer,
                                       const KzStationFault* fault) const
{
    // This turns a full reply into a bare acknowledgement; refusals and acknowledgements are left
    // as they are.
    if (fault && fault->acknowledgeOnly && answer.kind == KzStationAnswer::Kind::Reply)
        answer = KzStationAnswer::Acknowledge();
    // Pads the data with each byte's own index, up to MaxReplyData at most. Example: 3 bytes of
    // data and oversizeData 6 gives three more bytes, 3, 4 and 5.
    if (fault && fault->oversizeData > answer.data.size() &&
        answer.kind == KzStationAnswer::Kind::Reply) {
        const size_t size = std::min(fault->oversizeData, P::MaxReplyData);
        for (size_t i = answer.data.size(); i < size; ++i)
            answer.data.push_back(static_cast<uint8_t>(i & 0xFF));
    }

    uint8_t group = request.group;
    // A normal reply keeps the request's group, and its code is the request's code with
    // ReplyCodeBit set.
    uint8_t code = static_cast<uint8_t>(request.code | P::ReplyCodeBit);
    uint16_t status = 0;
    // Acknowledgements and refusals go in the general group with no data; only a refusal carries a
    // status.
    if (answer.kind == KzStationAnswer::Kind::Acknowledge) {
        group = P::GroupGeneral;
        code = P::CodeAcknowledge;
        answer.data.clear();
    } else if (answer.kind == KzStationAnswer::Kind::Refuse) {
        group = P::GroupGeneral;
        code = P::CodeRefuse;
        status = answer.status;
        answer.data.clear();
    }
    if (fault && fault->wrongGroup)
        group = OtherGroup(group);

    P::ReplyDamage damage;
    damage.wrongXor = fault && fault->wrongXor;
    damage.wrongCrc = fault && fault->wrongCrc;
    const std::vector<uint8_t> app = P::ReplyApp(group, code, status, answer.data);

    std::vector<uint8_t> body;
    // Only a protocol-3 request to a station of the old protocol-3 kind gets the short body;
    // everything else gets the fuller header.
    if (request.protocol == 3 && m_state.protocolKind == P::KindProtocol3Old) {
        body = P::ReplyBody3(m_state.controllerByte, m_state.controllerWord, request.sequence, app,
                             damage);
    } else {
        P::ReplyHeader header;
        header.controllerByte = m_state.controllerByte;
        header.controllerWord = m_state.controllerWord;
        header.controllerFlag = m_state.controllerFlag;
        header.barcode = m_state.barcode;
        header.sequence = request.sequence;
        if (request.protocol == 6) {
            header.dstAddr = request.dstAddr;
            header.hasBarcode = request.hasBarcode;
            header.encryptMode = request.encryptMode;
            header.keyIndex = request.keyIndex;
            header.key = P::KeyFromPassword(m_state.password);
        } else {
            header.kind = m_state.protocolKind;  // 7, or a kind the client does not know
        }
        body = P::ReplyBody6(header, app, damage);
    }

    // The cut is clamped to the body's size. Example: a 20-byte body with truncateBody 30 becomes
    // empty and never underflows.
    if (fault && fault->truncateBody > 0)
        body.resize(body.size() - std::min(fault->truncateBody, body.size()));
    std::vector<uint8_t> frame = P::Frame(body);
    // Cuts from the framed bytes, so the frame loses its tail.
    if (fault && fault->truncateFrame > 0)
        frame.resize(frame.size() - std::min(fault->truncateFrame, frame.size()));
    return frame;
}
