#pragma once
// The TCP transport: one connection to one station, made with a time-out, carrying any number
// of request/reply exchanges until the owner closes or deletes it. A reply is complete when a
// received segment holds the frame's closing byte 0x5A; it ends at the last 0x5A of that
// segment. No wait for the reply lasts longer than the exchange's time-out, and the whole reply
// must arrive within the time-out plus the line time of the bytes received (see Communicate),
// so a reply that keeps the pace of a slow line may take longer than the time-out. The
// connection is never reopened by the transport itself, and a failure never closes it: the
// owner deletes the transport.

#include "KzPeer.h"
#include "KzSocket.h"

#include <string>

class KzTcpPeer : public KzPeer {
public:
    // How long Communicate waits for the socket to take the request (3 s).
    static constexpr int DefaultSendWaitMs = 3000;

    KzTcpPeer();
    ~KzTcpPeer() override;

    // Connects to remoteIp:port from any local address, waiting at most timeout seconds.
    int Connect(const char* remoteIp, unsigned short port, int timeout);
    // The same from localIp (any local address when null). 0, 3201 (no socket), 3202 (bind
    // failed) or 3203 (refused, failed or not made within the time-out). A connection made
    // returns 0 after a pause of 5 ms. After 3202 or 3203 the unconnected socket stays until
    // Close or the destructor.
    int Connect(const char* localIp, const char* remoteIp, unsigned short port, int timeout);

    // One exchange: waits up to the send wait for the socket to take the request, sends it
    // whole (continuing a partial send within the send wait again), then reads until a segment
    // holds 0x5A. Each wait for data lasts at most timeout seconds, and the reading ends
    // timeout seconds plus the line time of the bytes received so far (10 bits a byte at 9,600
    // baud) after the request went out: a wait that ends without data, or the reading's end
    // reached before the reply is complete (still arriving, or stopped part-way), gives 3207.
    // 0, -1 (reply or replyLen null: nothing is sent), 3204, 3205, 3206 or 3207 (the
    // transport codes of KzResult.h). At most 32767 bytes of one reply are taken, and never
    // more than the capacity in *replyLen.
    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int timeout) override;
    int GetPeerType() override { return Tcp; }

    // Shuts the connection down, closes the socket and pauses 10 ms; only logs when there is
    // none.
    void Close();
    // The dotted local address the socket is bound to; empty without a socket.
    std::string GetLocalIp() const;

    // For tests only: the length of one second of this transport's waits (the connect and
    // reply time-outs and the 3-second send wait), 1000 ms by default.
    void SetSecondMsForTests(int milliseconds);

    std::string m_remoteIp;  // the dotted address last given to Connect

private:
    int SecondsToMs(int seconds) const;

    kzplatform::Socket m_socket;  // the connection; closed (IsOpen false) when there is none

    int m_secondMs = 1000;
};
