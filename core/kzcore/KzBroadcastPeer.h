#pragma once
// The broadcast transport: one UDP socket per chosen local IPv4 adapter sends the request to a
// broadcast (or any) address and a device port, and the answers come back to the local port.
// As a KzPeer, Communicate returns the first datagram that arrives; the collecting operations
// keep every datagram that arrives within a window, one after the other in the caller's
// buffer, and record for each its length, its sender, the local address that received it and
// that adapter's description (the four reply lists, always of one length).
//
// Each socket is bound to any address on the local port and tied to its adapter's interface,
// so that it sends through that adapter and receives the unicast and broadcast answers that
// arrive there. Every socket sets address reuse: transports on several threads may bind the
// same local port at once.

#include "KzPeer.h"
#include "KzSocket.h"

#include <map>
#include <string>
#include <vector>

class KzBroadcastPeer : public KzPeer {
public:
    // How long Collect and CollectLogged go on after the first answer when asked to extend.
    static constexpr int DefaultCollectExtensionMs = 1000;
    static constexpr int DefaultLoggedExtensionMs = 600;

    // Sends to the limited broadcast "255.255.255.255"; the local addresses are chosen by
    // the rules of SelectLocalIps.
    KzBroadcastPeer(unsigned short remotePort, unsigned short localPort);
    // Sends to remoteIp when it is a valid IPv4 address other than 0.0.0.0, else to
    // "255.255.255.255". "0.0.0.255" sends from each local address to its network's
    // address ending in .255.
    KzBroadcastPeer(const char* remoteIp, unsigned short remotePort, unsigned short localPort);
    // As above; localIp (when valid and not 0.0.0.0) is the wanted local address.
    KzBroadcastPeer(const char* remoteIp, unsigned short remotePort, const char* localIp,
                    unsigned short localPort);
    ~KzBroadcastPeer() override;

    // A self-contained exchange on sockets of its own (neither the choice of SelectLocalIps
    // nor the sockets of Open are used): sends from the wanted local address, or from every
    // local adapter, and returns the first datagram of one byte or more within timeout
    // seconds. 0, 3301, 8026 or the socket library's error number of a socket that could not
    // be made. The reply lists are not touched.
    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int timeout) override;
    int GetPeerType() override { return Broadcast; }

    // Chooses the local addresses (kept for the object's life), empties the reply lists and
    // opens one socket per chosen address. 0, 3301, 3309, 3203 or the socket library's error
    // number.
    int Open();
    // Closes every open socket; the choice of addresses is kept. Always 0.
    int Close();

    // In the collecting operations *replyLen is the buffer's capacity on entry and the total
    // of the collected bytes on return; windowMs is in milliseconds. A datagram that does not
    // fit in the room left (or is longer than MaxFrameBytes) is not kept, and a datagram of
    // no bytes is not recorded.
    //
    // Opens its own sockets, sends once, collects for the window (with extendAfterFirst: until
    // 1000 ms after the first answer), closes its sockets. 0, 8026 when nothing arrived, or a
    // code of Open. Only for a transport without open sockets.
    int Collect(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                int windowMs, bool extendAfterFirst);
    // As Collect on the sockets of Open, which stay open; logs each datagram kept; the
    // extension is 600 ms. Always 0, also when nothing arrived.
    int CollectLogged(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                      int windowMs, bool extendAfterFirst);
    // On the sockets of Open: passes times, send and take what arrives within 20 ms. Always 0.
    int CollectPasses(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                      int passes);

    // The local adapters' first IPv4 addresses, in the system's order, and address ->
    // description. 0 or 3301.
    int GetLocalAdapters(std::vector<std::string>* addresses,
                         std::map<std::string, std::string>* descriptions);
    // The steps of Open and of the collecting operations.
    int SelectLocalIps();
    int OpenSockets();
    void SendToAll(const char* request, int requestLen);

    // Two further adapter operations: the adapters whose description names a controller or
    // an Ethernet adapter (address -> adapter name), and a suggested address on the network of
    // the adapter with the given description.
    int GetControllerAdapters(std::vector<std::string>* addresses,
                              std::map<std::string, std::string>* names);
    bool SuggestAdapterIp(std::string description, std::string* ip, std::string* mask);

    // For tests only: the length of one second of this transport's waits (Communicate's
    // time-out and the extension windows after the first answer), 1000 ms by default.
    void SetSecondMsForTests(int milliseconds);

    std::vector<int> m_vecRecvLen;              // length of each collected datagram
    std::vector<std::string> m_vecRecvIp;       // its sender's dotted address
    std::vector<std::string> m_vecRecvLocalIp;  // the local address whose socket received it
    std::vector<std::string> m_vecRecvAdapter;  // that local address's adapter description
    std::string m_localIp;                      // wanted local address; empty: choose
    std::string m_remoteIp;                     // the address sent to
    unsigned short m_remotePort = 0;            // the device port sent to
    unsigned short m_localPort = 0;             // the local port every socket is bound to
    std::vector<std::string> m_vecLocalIp;      // the chosen local addresses, one socket each
    std::map<std::string, std::string> m_mapIpAdapter;  // chosen address -> description
    std::vector<kzplatform::Socket> m_vecSocket;        // the i-th belongs to the i-th address

private:
    struct AdapterList {
        std::vector<std::string> addresses;
        std::map<std::string, std::string> descriptions;  // address -> description
        std::map<std::string, std::string> interfaces;    // address -> interface name
    };
    static int ReadAdapters(AdapterList& list);

    // A UDP socket ready to broadcast, bound to the local port through the interface of
    // address (or to the address itself when no interface is known for it).
    kzplatform::Socket PrepareSocket(kzplatform::Socket socket, const std::string& address,
                                     const std::string& interfaceName) const;
    bool CheckArguments(const char* request, int requestLen, const char* reply,
                        const unsigned int* replyLen) const;
    void ClearReplies();
    // Takes one datagram from each ready open socket into reply at total; true when one was
    // kept. Logs each kept datagram when logged.
    bool TakeReady(const std::vector<bool>& ready, char* reply, size_t capacity, size_t& total,
                   bool logged);
    // Collects on the open sockets until the window ends; extensionMs (when above 0) replaces
    // the window from the first kept datagram on.
    size_t CollectWindow(char* reply, size_t capacity, int windowMs, int extensionMs, bool logged);
    int ScaledMs(int milliseconds) const;

    std::map<std::string, std::string> m_mapIpInterface;  // chosen address -> interface name
    int m_secondMs = 1000;
};
