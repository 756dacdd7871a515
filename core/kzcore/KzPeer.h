#pragma once
// The transport interface: one object sends one request frame and hands back the station's
// reply bytes. The packet and command layers hold a KzPeer pointer and do not know which
// transport is behind it; whoever creates a transport deletes it through this interface.

class KzPeer {
public:
    // Kinds returned by GetPeerType.
    enum PeerType { Broadcast = 1, Tcp = 2, Udp = 3, Serial = 4 };

    // The most bytes a transport takes of one reply frame or datagram: the packet layers
    // count received lengths in a signed 16-bit value. A longer TCP or serial reply fails
    // like a reply that overflows the buffer; a longer datagram is not kept.
    static constexpr unsigned int MaxFrameBytes = 32767;

    virtual ~KzPeer() = default;

    // Sends request[0..requestLen) and waits for the whole reply. replyLen holds the capacity
    // of reply on entry and, when the result is 0, the number of reply bytes. timeout is in
    // whole seconds; each transport applies it in its own way. Returns 0 or a transport code.
    virtual int Communicate(const char* request, int requestLen, char* reply,
                            unsigned int* replyLen, int timeout) = 0;

    // The same, returning after the first datagram; only the UDP transport differs.
    virtual int CommunicateOnce(const char* request, int requestLen, char* reply,
                                unsigned int* replyLen, int timeout)
    {
        return Communicate(request, requestLen, reply, replyLen, timeout);
    }

    // 1 broadcast, 2 TCP, 3 UDP, 4 serial.
    virtual int GetPeerType() = 0;

protected:
    KzPeer() = default;
    KzPeer(const KzPeer&) = delete;
    KzPeer& operator=(const KzPeer&) = delete;
};
