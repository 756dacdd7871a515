#include "KzTcpPeer.h"

#include "KzClock.h"
#include "KzLog.h"
#include "KzPlatformError.h"
#include "KzResult.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>

using kzplatform::Result;
using kzplatform::Socket;

namespace {

constexpr uint8_t FrameEnd = 0x5A;
constexpr int SendWaitSeconds = KzTcpPeer::DefaultSendWaitMs / 1000;

// The time the given bytes need on a 9,600-baud line with 10 bits a byte (start, 8 data bits,
// stop): stations behind slow radio or serial bridges deliver their replies at about this pace.
constexpr int64_t SlowLineBaud = 9600;
constexpr int64_t LineBitsPerByte = 10;

std::chrono::microseconds SlowLineTime(size_t bytes)
{
    return std::chrono::microseconds(static_cast<int64_t>(bytes) * LineBitsPerByte * 1000000 /
                                     SlowLineBaud);
}

std::string WaitTime(kzplatform::SteadyClock::time_point start)
{
    return kzplatform::ElapsedText(kzplatform::SteadyNow() - start);
}

}  // namespace

KzTcpPeer::KzTcpPeer() = default;

KzTcpPeer::~KzTcpPeer() { Close(); }

void KzTcpPeer::SetSecondMsForTests(int milliseconds) { m_secondMs = std::max(milliseconds, 0); }

int KzTcpPeer::SecondsToMs(int seconds) const
{
    const int64_t ms = int64_t{std::max(seconds, 0)} * m_secondMs;
    return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

int KzTcpPeer::Connect(const char* remoteIp, unsigned short port, int timeout)
{
    return Connect(nullptr, remoteIp, port, timeout);
}

int KzTcpPeer::Connect(const char* localIp, const char* remoteIp, unsigned short port, int timeout)
{
    m_remoteIp = remoteIp != nullptr ? remoteIp : "";

    // A socket an earlier Connect left behind is closed here.
    Result<Socket> made = Socket::Tcp();
    m_socket = std::move(made.value);
    if (!made.Ok()) {
        Log("TCP socket invalid!");
        return KzResult::TcpSocket;
    }
    if (m_socket.Bind(localIp != nullptr ? localIp : "", 0) != 0) {
        Log("TCP socket bind failed!");
        return KzResult::TcpBind;
    }

    // The connection is started without waiting, then waited for at most the time-out; a
    // refusal ends the wait as soon as the system reports it.
    const int started = m_socket.StartConnect(m_remoteIp, port);
    Log("TCP connect return: " + std::to_string(started == 0 ? 0 : -1));
    if (started != 0) {
        Log("TCP connect start");
        Log("TCP connect errno: " + std::to_string(started));
        if (started != kzplatform::ErrorInProgress) {
            Log("TCP connect to select to FD_ISSET failed!");
            return KzResult::TcpConnect;
        }
        const int finished = m_socket.FinishConnect(SecondsToMs(timeout));
        if (finished == kzplatform::ErrorBadDescriptor) {
            Log("TCP connect to select return: -1");
            Log("TCP connect to select failed!");
            return KzResult::TcpConnect;
        }
        if (finished == kzplatform::ErrorTimedOut) {
            Log("TCP connect to select return: 0");
            Log("TCP connect to select timeout failed!");
            return KzResult::TcpConnect;
        }
        Log("TCP connect to select return: 1");
        if (finished != 0) {
            Log("TCP connect to select to FD_ISSET failed!");
            return KzResult::TcpConnect;
        }
        Log("TCP connect to select end");
    }
    kzplatform::SleepMs(5);
    return KzResult::Ok;
}

int KzTcpPeer::Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                           int timeout)
{
    if (reply == nullptr || replyLen == nullptr)
        return KzResult::LocalFailure;  // nowhere to put a reply: nothing is sent

    // 1. The socket must be ready to take the request within the send wait.
    const int sendWaitMs = SecondsToMs(SendWaitSeconds);
    Log("TCP communicate to select");
    const Result<bool> writable = m_socket.WaitWritable(sendWaitMs);
    if (!writable.Ok()) {
        if (writable.error == kzplatform::ErrorBadDescriptor)
            Log("TCP communicate to select failed! Error no: " + std::to_string(writable.error));
        else
            Log("TCP communicate to select to FD_ISSET failed!");  // not connected, reset, ...
        return KzResult::TcpSendWait;
    }
    if (!writable.value) {
        Log("TCP communicate to select failed! Error no: 0");
        return KzResult::TcpSendWait;
    }

    // 2. The whole request goes out; a partial send is continued within the send wait.
    Log("TCP communicate to send");
    if (request == nullptr || requestLen <= 0) {
        Log("TCP communicate to send failed! Send result: 0");
        return KzResult::TcpSend;
    }
    const Result<size_t> sent =
        m_socket.SendAll(request, static_cast<size_t>(requestLen), sendWaitMs);
    if (!sent.Ok()) {
        Log("TCP communicate to send failed! Send result: " + std::to_string(sent.error));
        return KzResult::TcpSend;
    }

    // 3., 4. Segments are read until one holds 0x5A. Each wait lasts at most the time-out, and
    // the whole reading ends at the time-out plus the line time of the bytes received so far: a
    // reply that keeps the pace of a slow line is read whole, whatever its length, while a
    // station that dribbles bytes slower than that cannot hold the exchange much past its
    // time-out.
    const size_t capacity = std::min<size_t>(*replyLen, MaxFrameBytes);
    const auto start = kzplatform::SteadyNow();
    const std::chrono::milliseconds waitLimit(SecondsToMs(timeout));
    size_t received = 0;
    for (;;) {
        if (received >= capacity) {  // no room left and no 0x5A yet
            Log("TCP communicate to recv data empty! Wait time: " + WaitTime(start));
            return KzResult::TcpReceive;
        }
        const auto exchangeEnd = start + waitLimit + SlowLineTime(received);
        const auto now = kzplatform::SteadyNow();
        if (received > 0 && now >= exchangeEnd) {
            // The reply is still arriving when the exchange's time is over.
            Log("TCP communicate to recv data time out! Wait time: " + WaitTime(start));
            return KzResult::TcpReceiveTimeout;
        }
        const kzplatform::Deadline waitEnd(
            std::min<kzplatform::SteadyClock::duration>(waitLimit, exchangeEnd - now));
        Log("TCP communicate to recv data");
        const Result<bool> readable = m_socket.WaitReadable(waitEnd.RemainingMs());
        if (!readable.Ok()) {
            Log("TCP communicate to recv data failed! Result: " + std::to_string(readable.error) +
                ";  Wait time: " + WaitTime(start));
            return KzResult::TcpReceive;
        }
        if (!readable.value) {
            Log("TCP communicate to recv data time out! Wait time: " + WaitTime(start));
            return KzResult::TcpReceiveTimeout;
        }
        char* segment = reply + received;
        const Result<size_t> got = m_socket.Receive(segment, capacity - received);
        // Not readable after all: wait again. A read error, or the station closed: failure.
        if (got.error == kzplatform::ErrorWouldBlock)
            continue;
        if (!got.Ok() || got.value == 0) {
            Log("TCP communicate to recv data empty! Wait time: " + WaitTime(start));
            return KzResult::TcpReceive;
        }
        // The reply ends at the last 0x5A of the segment.
        for (size_t k = got.value; k > 0; --k) {
            if (static_cast<uint8_t>(segment[k - 1]) == FrameEnd) {
                received += k;
                *replyLen = static_cast<unsigned int>(received);
                Log("TCP communicate to recv data successfully! Wait time: " + WaitTime(start));
                return KzResult::Ok;
            }
        }
        received += got.value;
    }
}

void KzTcpPeer::Close()
{
    if (!m_socket.IsOpen()) {
        Log("Close TCP socket but invalid!");
        return;
    }
    m_socket.Shutdown();
    m_socket.Close();
    kzplatform::SleepMs(10);
    Log("Close TCP peer successed!");
}

std::string KzTcpPeer::GetLocalIp() const
{
    if (!m_socket.IsOpen())
        return std::string();
    const Result<kzplatform::Endpoint> local = m_socket.LocalEndpoint();
    return local.Ok() ? local.value.address : std::string();
}
