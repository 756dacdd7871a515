/*
 * Wraps one descriptor. Receive drains whatever has arrived into m_input and cuts it into frames
 * that end at FrameEnd. Queue adds timed pieces to m_output, and Flush sends due pieces from its
 * head, resuming a partial write through each piece's sent count. HasDueOutput and NextDue let the
 * caller choose between waiting for writability and waiting for a timer.
 */
#include "KzStationLink.h"

#include "KzStationProtocol.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

KzStationLink::KzStationLink(KzStationFd fd, KzStationTransport transport, std::string peerAddress,
                             uint16_t peerPort, uint16_t localPort)
    : m_fd(std::move(fd)),
      m_transport(transport),
      m_peerAddress(std::move(peerAddress)),
      m_peerPort(peerPort),
      m_localPort(localPort)
{
}

bool KzStationLink::Receive(std::vector<Incoming>& frames)
{
    // Reads repeat until the descriptor would block, so one call collects everything that has
    // already arrived.
    std::array<uint8_t, 65536> chunk{};
    bool open = true;
    for (;;) {
        const ssize_t n = ::read(m_fd.Get(), chunk.data(), chunk.size());
        if (n > 0) {
            m_input.insert(m_input.end(), chunk.begin(), chunk.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // A read of 0 (the peer closed) or any other error closes the link. Frames already
        // buffered are still cut below.
        open = false;  // end of stream or a read error
        break;
    }

    for (;;) {
        const auto end = std::find(m_input.begin(), m_input.end(), KzStationProtocol::FrameEnd);
        if (end == m_input.end())
            break;
        Incoming incoming;
        // Each frame keeps its terminating byte; any bytes after it stay in m_input for the next
        // call.
        incoming.frame.assign(m_input.begin(), end + 1);
        m_input.erase(m_input.begin(), end + 1);
        frames.push_back(std::move(incoming));
    }
    // Only the unterminated remainder is checked. Once it passes MaxFrameBytes it is dropped and
    // reported as one overlong entry carrying its first 64 bytes.
    if (m_input.size() > KzStationProtocol::MaxFrameBytes) {
        Incoming incoming;
        incoming.overlong = true;
        incoming.frame.assign(m_input.begin(), m_input.begin() + 64);  // enough to recognise it
        m_input.clear();
        frames.push_back(std::move(incoming));
    }
    return open;
}

void KzStationLink::Queue(std::vector<uint8_t> bytes, Clock::time_point due)
{
    if (!bytes.empty())
        m_output.push_back(Pending{due, std::move(bytes), 0});
}

bool KzStationLink::Flush(Clock::time_point now)
{
    // Only the head is tested, so a later piece waits behind it even when its own time has come.
    while (!m_output.empty() && m_output.front().due <= now) {
        Pending& head = m_output.front();
        const uint8_t* data = head.bytes.data() + head.sent;
        const size_t left = head.bytes.size() - head.sent;
        // Serial descriptors use write. Sockets use send with MSG_NOSIGNAL, so a closed peer gives
        // an error instead of SIGPIPE.
        const ssize_t n = m_transport == KzStationTransport::Serial
                              ? ::write(m_fd.Get(), data, left)
                              : ::send(m_fd.Get(), data, left, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Would-block keeps the link open; any other error means the link is to be closed.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        head.sent += static_cast<size_t>(n);
        if (head.sent < head.bytes.size())
            return true;  // the descriptor is full; the rest goes when it can take more
        m_output.pop_front();
    }
    return true;
}

bool KzStationLink::HasDueOutput(Clock::time_point now) const
{
    return !m_output.empty() && m_output.front().due <= now;
}

std::optional<KzStationLink::Clock::time_point> KzStationLink::NextDue(Clock::time_point now) const
{
    // Returns nothing when the queue is empty or the head is already due; in the second case the
    // caller should flush rather than wait.
    if (m_output.empty() || m_output.front().due <= now)
        return std::nullopt;
    return m_output.front().due;
}
