#pragma once
// The simple datagram transport: one UDP socket on one given local address and port sends
// each request to the limited broadcast address "255.255.255.255" and a device port and takes
// the answer. Every exchange makes its own socket and closes it before it returns; between
// calls the transport holds none. A datagram from any sender is taken.
//
// The socket is tied to the interface of the given local address (when an adapter has it) and
// bound to any address on the local port there, so that the broadcast leaves through that
// adapter and broadcast answers to the local port arrive as well as unicast ones.

#include "KzPeer.h"
#include "KzSocket.h"

#include <string>

class KzUdpPeer : public KzPeer {
public:
    KzUdpPeer(unsigned short remotePort, const char* localIp, unsigned short localPort);
    ~KzUdpPeer() override;

    // Sends, then takes datagrams one after the other into reply until one holds 0x5A; the
    // reply ends at the last 0x5A of that datagram. Datagrams are awaited for at most timeout
    // seconds from the send; then the socket is closed (see Close). 0, 3302 (no socket), 3303
    // (send failed) or 3304 (no complete reply).
    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int timeout) override;
    // Sends, then returns the first datagram of one byte or more, whole, without looking for
    // 0x5A, awaiting it for at most timeout seconds; then the socket is closed (see Close).
    // 0, 3304, or the socket library's error number when the socket cannot be made or the
    // send fails.
    int CommunicateOnce(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                        int timeout) override;
    int GetPeerType() override { return Udp; }

    // Shuts down and closes the socket of an exchange, if there is one, then pauses 10 ms.
    // Every exchange that made its socket ends with this.
    void Close();

    // For tests only: the length of one second of the time-outs, 1000 ms by default.
    void SetSecondMsForTests(int milliseconds);

    std::string m_remoteIp;  // always "255.255.255.255"
    unsigned short m_remotePort = 0;
    std::string m_localIp;  // the dotted local address the socket is bound to
    unsigned short m_localPort = 0;

private:
    // Makes, configures and binds the socket of an exchange and sends the request. 0, or the
    // socket library's error number with makeFailed telling which step failed.
    int OpenAndSend(const char* request, int requestLen, bool& makeFailed);
    int TimeoutMs(int seconds) const;

    kzplatform::Socket m_socket;  // the socket of the exchange in progress
    int m_secondMs = 1000;
};
