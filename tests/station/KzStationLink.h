#pragma once
// One byte-stream link of the station: a TCP connection now, a pseudo-terminal master later.
// Incoming bytes are cut into frames at each 0x5A (an escaped frame holds 0x5A only as its
// last byte, which is also how the client's transports end a reply); outgoing bytes wait in
// a queue, each piece with the time it is due, and go out in queue order without blocking.
// Datagrams need none of this: the station takes each UDP datagram as one frame.

#include "KzStationFd.h"
#include "KzStationRequest.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class KzStationLink {
public:
    using Clock = std::chrono::steady_clock;

    struct Incoming {
        std::vector<uint8_t> frame;
        bool overlong = false;  // no 0x5A within the longest frame; the bytes were dropped
    };

    KzStationLink(KzStationFd fd, KzStationTransport transport, std::string peerAddress,
                  uint16_t peerPort, uint16_t localPort);

    KzStationLink(KzStationLink&&) = default;
    KzStationLink& operator=(KzStationLink&&) = default;
    KzStationLink(const KzStationLink&) = delete;
    KzStationLink& operator=(const KzStationLink&) = delete;

    int Fd() const { return m_fd.Get(); }
    KzStationTransport Transport() const { return m_transport; }
    const std::string& PeerAddress() const { return m_peerAddress; }
    uint16_t PeerPort() const { return m_peerPort; }
    uint16_t LocalPort() const { return m_localPort; }

    // Reads whatever has arrived (without waiting) and appends the complete frames. false when
    // the peer closed the link or reading failed; frames completed before that are still given.
    bool Receive(std::vector<Incoming>& frames);

    // Queues bytes to go out at due (after everything queued before them).
    void Queue(std::vector<uint8_t> bytes, Clock::time_point due);
    // Sends queued bytes that are due, as far as the descriptor takes them now. false when
    // sending failed (the link is to be closed).
    bool Flush(Clock::time_point now);
    // Bytes at the head of the queue that are due and not yet sent.
    bool HasDueOutput(Clock::time_point now) const;
    // When the head of the queue becomes due, if it is not due yet.
    std::optional<Clock::time_point> NextDue(Clock::time_point now) const;

private:
    struct Pending {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
        size_t sent = 0;
    };

    KzStationFd m_fd;
    KzStationTransport m_transport;
    std::string m_peerAddress;
    uint16_t m_peerPort;
    uint16_t m_localPort;
    std::vector<uint8_t> m_input;
    std::deque<Pending> m_output;
};
