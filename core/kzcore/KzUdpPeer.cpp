/*
 * Each exchange makes its own UDP socket through OpenAndSend, which turns on broadcast and address
 * reuse, ties the socket to the adapter that has m_localIp when one is found, binds it to the
 * local port and sends the request to m_remoteIp and m_remotePort. The exchange then waits for
 * datagrams until a deadline taken from TimeoutMs, and closes the socket before it returns
 * whenever the socket was made. Communicate appends datagrams into reply until one holds 0x5A,
 * while CommunicateOnce takes the first datagram that is not empty. m_secondMs scales every
 * time-out and also caps each single wait.
 */
#include "KzUdpPeer.h"

#include "KzAdapters.h"
#include "KzClock.h"
#include "KzLog.h"
#include "KzResult.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

using kzplatform::Result;
using kzplatform::Socket;

namespace {

constexpr uint8_t FrameEnd = 0x5A;

// The interface that has address; empty when no adapter has it (or the list is unreadable).
std::string InterfaceOf(const std::string& address)
{
    if (address.empty())
        return std::string();
    // The adapter list is read anew on each call, so the interface is looked up again for every
    // exchange.
    const Result<std::vector<kzplatform::Adapter>> adapters = kzplatform::ListAdapters();
    if (!adapters.Ok())
        return std::string();
    for (const kzplatform::Adapter& adapter : adapters.value) {
        if (adapter.address == address)
            return adapter.name;
    }
    return std::string();
}

bool ValidArguments(const char* request, int requestLen, const char* reply,
                    const unsigned int* replyLen)
{
    // A null request passes only with zero length, so an empty datagram may be sent; a negative
    // length is refused before OpenAndSend casts it to size_t.
    return requestLen >= 0 && (request != nullptr || requestLen == 0) && reply != nullptr &&
           replyLen != nullptr;
}

}  // namespace

KzUdpPeer::KzUdpPeer(unsigned short remotePort, const char* localIp, unsigned short localPort)
    : m_remoteIp("255.255.255.255"),
      m_remotePort(remotePort),
      m_localIp(localIp != nullptr ? localIp : ""),
      m_localPort(localPort)
{
}

KzUdpPeer::~KzUdpPeer() { Close(); }

void KzUdpPeer::SetSecondMsForTests(int milliseconds) { m_secondMs = std::max(milliseconds, 0); }

int KzUdpPeer::TimeoutMs(int seconds) const
{
    // Negative seconds count as 0, and the 64-bit product cannot overflow: 5 s at the default 1000
    // ms gives 5000, and the result is capped at the int maximum.
    const int64_t ms = int64_t{std::max(seconds, 0)} * m_secondMs;
    return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

void KzUdpPeer::Close()
{
    if (!m_socket.IsOpen())
        return;
    m_socket.Shutdown();
    m_socket.Close();
    kzplatform::SleepMs(10);
}

int KzUdpPeer::OpenAndSend(const char* request, int requestLen, bool& makeFailed)
{
    Result<Socket> made = Socket::Udp();
    // makeFailed tells the callers whether a socket exists to be closed; when creation fails,
    // m_socket is left untouched.
    makeFailed = !made.Ok();
    if (makeFailed)
        return made.error;
    m_socket = std::move(made.value);
    m_socket.SetBroadcast(true);
    m_socket.SetReuseAddress(true);
    // A failed bind is not reported: the socket then uses a port of the system's choice and
    // answers to the local port are not heard. A socket that cannot be tied to its interface
    // is bound to the address itself, which hears no broadcast answers: logged.
    const std::string interfaceName = InterfaceOf(m_localIp);
    // -1 stands for "no adapter has this address" and is kept apart from a positive error number,
    // so only a real BindToDevice failure is logged.
    const int tied = interfaceName.empty() ? -1 : m_socket.BindToDevice(interfaceName);
    if (tied == 0) {
        m_socket.Bind("", m_localPort);
    } else {
        if (tied > 0)
            Log("UDP: bind to interface " + interfaceName + " failed! Error no: " +
                std::to_string(tied) + "; bound to " + m_localIp + " instead");
        m_socket.Bind(m_localIp, m_localPort);
    }

    const Result<size_t> sent =
        m_socket.SendTo(request, static_cast<size_t>(requestLen), m_remoteIp, m_remotePort);
    return sent.error;
}

int KzUdpPeer::Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                           int timeout)
{
    if (!ValidArguments(request, requestLen, reply, replyLen))
        return KzResult::LocalFailure;
    bool makeFailed = false;
    if (OpenAndSend(request, requestLen, makeFailed) != 0) {
        if (makeFailed)
            return KzResult::UdpSocket;
        // The socket was made here, because makeFailed is false, so it is closed before 3303 is
        // returned.
        Close();
        return KzResult::UdpSend;
    }

    // Datagrams are gathered one after the other until one holds 0x5A.
    const size_t capacity = std::min<size_t>(*replyLen, MaxFrameBytes);
    // The deadline runs from the send. Each wait lasts at most one test second or the time left,
    // so expiry is checked again at least that often, and a failed or empty wait only retries.
    const kzplatform::Deadline end = kzplatform::Deadline::AfterMs(TimeoutMs(timeout));
    size_t received = 0;
    int result = KzResult::UdpReceiveTimeout;
    while (result != KzResult::Ok && !end.Expired()) {
        const Result<bool> readable =
            m_socket.WaitReadable(std::min(m_secondMs, end.RemainingMs()));
        if (!readable.Ok() || !readable.value)
            continue;
        char* datagram = reply + received;
        const Result<kzplatform::Datagram> got =
            m_socket.ReceiveFrom(datagram, capacity - received);
        if (!got.Ok() || got.value.length == 0)
            continue;  // nothing, or cut by the room left: not kept
        const size_t n = got.value.length;
        // The search runs backwards. In an 8-byte datagram with 0x5A at index 4 and index 6, k
        // stops at 7, so received grows by 7 and the last byte is dropped.
        for (size_t k = n; k > 0; --k) {
            if (static_cast<uint8_t>(datagram[k - 1]) == FrameEnd) {
                received += k;
                *replyLen = static_cast<unsigned int>(received);
                result = KzResult::Ok;
                break;
            }
        }
        if (result != KzResult::Ok)
            received += n;
    }
    // The socket is closed on success and on time-out alike; with no frame end, the result stays
    // 3304.
    Close();
    return result;
}

int KzUdpPeer::CommunicateOnce(const char* request, int requestLen, char* reply,
                               unsigned int* replyLen, int timeout)
{
    if (!ValidArguments(request, requestLen, reply, replyLen))
        return KzResult::LocalFailure;
    bool makeFailed = false;
    const int error = OpenAndSend(request, requestLen, makeFailed);
    if (error != 0) {
        if (!makeFailed)
            Close();
        return error;
    }

    const size_t capacity = std::min<size_t>(*replyLen, MaxFrameBytes);
    const kzplatform::Deadline end = kzplatform::Deadline::AfterMs(TimeoutMs(timeout));
    int result = KzResult::UdpReceiveTimeout;
    while (result != KzResult::Ok && !end.Expired()) {
        const Result<bool> readable =
            m_socket.WaitReadable(std::min(m_secondMs, end.RemainingMs()));
        if (!readable.Ok() || !readable.value)
            continue;
        // Every datagram is written at the start of reply, so nothing is gathered across
        // datagrams.
        const Result<kzplatform::Datagram> got = m_socket.ReceiveFrom(reply, capacity);
        if (got.Ok() && got.value.length > 0) {
            *replyLen = static_cast<unsigned int>(got.value.length);
            result = KzResult::Ok;
        }
    }
    Close();
    return result;
}
