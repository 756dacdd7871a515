#include "KzRs232Peer.h"

#include "KzClock.h"
#include "KzPlatformError.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <algorithm>
#include <exception>
#include <limits>

using kzplatform::Result;

namespace {

constexpr uint8_t FrameEnd = 0x5A;
// What a write may take besides the port's time-out, per byte.
constexpr int64_t SynchronousWriteMsPerByte = 2;
constexpr int64_t OverlappedWriteMsPerByte = 100;
// Bits one byte takes on the line: start bit, 8 data bits, stop bit.
constexpr int64_t LineBitsPerByte = 10;

bool ValidArguments(const char* request, int requestLen, const char* reply,
                    const unsigned int* replyLen)
{
    return requestLen >= 0 && (request != nullptr || requestLen == 0) && reply != nullptr &&
           replyLen != nullptr;
}

int ClampMs(int64_t ms)
{
    return static_cast<int>(std::clamp<int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

KzRs232Peer::KzRs232Peer() = default;

KzRs232Peer::KzRs232Peer(uint32_t readChunk, uint8_t mode) : m_readChunk(readChunk), m_mode(mode) {}

KzRs232Peer::~KzRs232Peer() { Close(); }

void KzRs232Peer::SetSecondMsForTests(int milliseconds) { m_secondMs = std::max(milliseconds, 0); }

int KzRs232Peer::ScaledMs(int64_t seconds) const
{
    return ClampMs(std::max<int64_t>(seconds, 0) * m_secondMs);
}

size_t KzRs232Peer::Chunk() const { return std::max<uint32_t>(m_readChunk, 1); }

int64_t KzRs232Peer::LineMs(size_t bytes) const
{
    const Result<int> baud = m_handle.Baud();
    if (!baud.Ok() || baud.value <= 0)
        return 0;
    const int64_t bitMs = static_cast<int64_t>(bytes) * LineBitsPerByte * 1000;
    return (bitMs + baud.value - 1) / baud.value;
}

bool KzRs232Peer::Open(const wchar_t* name)
{
    m_portName = name != nullptr ? name : L"";
    if (name == nullptr)
        return false;
    std::string path;
    try {
        path = Unicode2Utf8(m_portName);
    } catch (const std::exception&) {
        return false;
    }
    m_writeSeconds = -1;
    // The driver queues of the port are the system's; nothing to recommend here.
    return m_handle.Open(path) == 0;
}

bool KzRs232Peer::SetBaud(uint32_t baud)
{
    // The port is raw 8N1 since Open; only the rate changes. Flow control stays off, so the
    // XON/XOFF limits have no meaning here.
    if (baud > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        return false;
    return m_handle.SetBaud(static_cast<int>(baud)) == 0;
}

bool KzRs232Peer::SetTimeouts(uint32_t seconds)
{
    if (!m_handle.IsOpen())
        return false;
    m_writeSeconds = seconds;
    return true;
}

void KzRs232Peer::Close()
{
    if (!m_handle.IsOpen())
        return;
    m_handle.Purge();
    m_handle.Close();
}

int KzRs232Peer::PurgeAndWrite(const char* request, int requestLen, int timeout)
{
    m_handle.Purge();
    const int64_t perByte =
        m_mode == Synchronous ? SynchronousWriteMsPerByte : OverlappedWriteMsPerByte;
    const int writeMs = ClampMs(int64_t{ScaledMs(m_writeSeconds >= 0 ? m_writeSeconds : timeout)} +
                                perByte * requestLen);
    return m_handle.Write(request, static_cast<size_t>(requestLen), writeMs).error;
}

int KzRs232Peer::Communicate(const char* request, int requestLen, char* reply,
                             unsigned int* replyLen, int timeout)
{
    if (!ValidArguments(request, requestLen, reply, replyLen))
        return KzResult::LocalFailure;
    if (!m_handle.IsOpen())
        return KzResult::SerialTimeout;  // nothing can be read

    // A failed write counts only in overlapped mode; in synchronous mode the read then waits
    // for a reply that does not come.
    const int written = PurgeAndWrite(request, requestLen, timeout);
    if (written != 0 && m_mode != Synchronous)
        return written;

    // The whole read lasts at most the time-out: a reply still arriving then ends with 8024.
    const size_t capacity = std::min<size_t>(*replyLen, MaxFrameBytes);
    const kzplatform::Deadline end = kzplatform::Deadline::AfterMs(ScaledMs(timeout));
    size_t received = 0;
    for (;;) {
        if (received >= capacity)
            return KzResult::SerialTimeout;  // full, and no 0x5A
        char* chunk = reply + received;
        const Result<size_t> got =
            m_handle.Read(chunk, std::min(Chunk(), capacity - received), end.RemainingMs());
        if (!got.Ok())
            return KzResult::SerialTimeout;
        // The reply ends at the first 0x5A of the read; bytes after it are not counted.
        for (size_t j = 0; j < got.value; ++j) {
            if (static_cast<uint8_t>(chunk[j]) == FrameEnd) {
                *replyLen = static_cast<unsigned int>(received + j + 1);
                return KzResult::Ok;
            }
        }
        received += got.value;
        if (end.Expired())
            return KzResult::SerialTimeout;
    }
}

int KzRs232Peer::ReadUntilIdle(const char* request, int requestLen, char* reply,
                               unsigned int* replyLen, int timeout)
{
    if (!ValidArguments(request, requestLen, reply, replyLen))
        return KzResult::LocalFailure;
    if (!m_handle.IsOpen())
        return kzplatform::ErrorBadDescriptor;  // the write fails: no port
    const int written = PurgeAndWrite(request, requestLen, timeout);
    if (written != 0)
        return written;

    const size_t capacity = std::min<size_t>(*replyLen, MaxFrameBytes);
    *replyLen = 0;
    size_t received = 0;
    int result = -1;  // nothing arrived
    const int silenceMs = ScaledMs(timeout);
    // The silence time-out starts again with every read that brings data; a full buffer ends
    // the read at once, and so does the time-out plus the time a frame of the capacity needs
    // on the line, with what arrived until then.
    const kzplatform::Deadline end =
        kzplatform::Deadline::AfterMs(int64_t{silenceMs} + LineMs(capacity));
    while (received < capacity) {
        const Result<size_t> got = m_handle.Read(reply + received,
                                                 std::min(Chunk(), capacity - received),
                                                 std::min(silenceMs, end.RemainingMs()));
        if (!got.Ok() || got.value == 0)
            break;
        received += got.value;
        *replyLen = static_cast<unsigned int>(received);
        result = KzResult::Ok;
        if (end.Expired())
            break;
    }
    return result;
}
