/*
 * Sends one UDP request to a broadcast or given address from one socket per chosen local adapter
 * and gathers the datagrams that come back. SelectLocalIps picks the local addresses (a wanted
 * one, else those on the remote's network, else all) and records each one's adapter description
 * and interface name. OpenSockets makes one socket per address in the same order, and SendToAll
 * and TakeReady rely on that order to pair socket i with address i. Collect runs select, open,
 * send, gather and close in one call, while CollectLogged and CollectPasses use sockets left open
 * by Open. Each kept answer is appended to the caller's buffer, and its length, sender, local
 * address and adapter go to four parallel vectors; Communicate uses sockets of its own and keeps
 * only the first datagram.
 */
#include "KzBroadcastPeer.h"

#include "KzAdapters.h"
#include "KzClock.h"
#include "KzLog.h"
#include "KzPlatformError.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <set>
#include <utility>

using kzplatform::Result;
using kzplatform::Socket;

namespace {

// The default remote address and the fallback for a rejected one; SelectLocalIps treats it as
// naming no particular network.
const std::string LimitedBroadcast = "255.255.255.255";
const std::string EachNetworkBroadcast = "0.0.0.255";  // every local /24 network's .255
const std::string NoAddress = "0.0.0.0";
// Keeps each wait short so the collecting loops notice the end of their window within about this
// time.
constexpr int CollectWaitMs = 20;  // one wait of the collecting loops

// A text the constructors accept as an address: valid dotted IPv4, not all zero.
bool AcceptedIpv4(const char* text)
{
    // Null or invalid text gives false, and the constructors then fall back to their default
    // address.
    if (text == nullptr)
        return false;
    try {
        return IsValidIpv4(Utf82Unicode(text), true);
    } catch (const std::exception&) {
        return false;  // not even text: not an address
    }
}

bool SameFirstThree(const std::string& a, const std::string& b)
{
    try {
        return SamePrefix(Utf82Unicode(a), Utf82Unicode(b), 0, 3);
    } catch (const std::exception&) {
        return false;
    }
}

std::string NetworkBroadcast(const std::string& localIp)
{
    try {
        return Unicode2Utf8(ReplaceLastOctet(Utf82Unicode(localIp), 255));
    } catch (const std::exception&) {
        return std::string();
    }
}

// A null pointer gives zero capacity; the public callers reject null through CheckArguments before
// they get here.
size_t Capacity(const unsigned int* replyLen) { return replyLen != nullptr ? *replyLen : 0; }

}  // namespace

// No local address is set: SelectLocalIps then chooses by the remote network, else takes every
// adapter; unlike the other constructors, this one logs nothing.
KzBroadcastPeer::KzBroadcastPeer(unsigned short remotePort, unsigned short localPort)
    : m_remoteIp(LimitedBroadcast), m_remotePort(remotePort), m_localPort(localPort)
{
}

KzBroadcastPeer::KzBroadcastPeer(const char* remoteIp, unsigned short remotePort,
                                 unsigned short localPort)
    : m_remoteIp(AcceptedIpv4(remoteIp) ? remoteIp : LimitedBroadcast),
      m_remotePort(remotePort),
      m_localPort(localPort)
{
    Log("Broadcast: remote ip: " + m_remoteIp + "; remote port: " + std::to_string(remotePort) +
        "; local port: " + std::to_string(localPort));
}

// A rejected local address becomes empty, which SelectLocalIps and Communicate treat as no wanted
// address.
KzBroadcastPeer::KzBroadcastPeer(const char* remoteIp, unsigned short remotePort,
                                 const char* localIp, unsigned short localPort)
    : m_localIp(AcceptedIpv4(localIp) ? localIp : ""),
      m_remoteIp(AcceptedIpv4(remoteIp) ? remoteIp : LimitedBroadcast),
      m_remotePort(remotePort),
      m_localPort(localPort)
{
    Log("Broadcast: remote ip: " + m_remoteIp + "; remote port: " + std::to_string(remotePort) +
        "; local ip: " + m_localIp + "; local port: " + std::to_string(localPort));
}

// The sockets close with the object (an owner that called Open should still call Close).
KzBroadcastPeer::~KzBroadcastPeer() = default;

void KzBroadcastPeer::SetSecondMsForTests(int milliseconds)
{
    // Sets the length of one second for ScaledMs: with 100, a nominal 1000 ms becomes 100 ms; a
    // negative value is taken as 0, which makes every scaled interval zero.
    m_secondMs = std::max(milliseconds, 0);
}

int KzBroadcastPeer::ScaledMs(int milliseconds) const
{
    // The 64-bit product cannot overflow: with m_secondMs 1000, 2500 stays 2500, and with 200 it
    // becomes 500; anything above INT_MAX is clamped.
    const int64_t ms = int64_t{std::max(milliseconds, 0)} * m_secondMs / 1000;
    return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

// ---- Adapters ----

int KzBroadcastPeer::ReadAdapters(AdapterList& list)
{
    // Appends to list without clearing it, so each caller passes a new, empty list.
    const Result<std::vector<kzplatform::Adapter>> adapters = kzplatform::ListAdapters();
    if (!adapters.Ok())
        return KzResult::AdapterList;
    std::set<std::string> seen;  // one entry per adapter: its first IPv4 address
    for (const kzplatform::Adapter& adapter : adapters.value) {
        // The seen check comes before the address check, so an adapter name is decided by its
        // first entry: if that entry has no address, later entries with the same name are skipped
        // as well.
        if (!seen.insert(adapter.name).second)
            continue;
        if (adapter.address == NoAddress)
            continue;
        list.addresses.push_back(adapter.address);
        // The maps are keyed by address, so two adapters sharing an address keep the last one's
        // texts while addresses lists that address twice.
        list.descriptions[adapter.address] = adapter.description;
        list.interfaces[adapter.address] = adapter.name;
    }
    return KzResult::Ok;
}

int KzBroadcastPeer::GetLocalAdapters(std::vector<std::string>* addresses,
                                      std::map<std::string, std::string>* descriptions)
{
    AdapterList list;
    const int result = ReadAdapters(list);
    if (result != KzResult::Ok)
        return result;
    // Appends to the caller's vector; descriptions are merged into the caller's map, replacing any
    // entry for the same address.
    if (addresses != nullptr)
        addresses->insert(addresses->end(), list.addresses.begin(), list.addresses.end());
    if (descriptions != nullptr) {
        for (const auto& entry : list.descriptions)
            (*descriptions)[entry.first] = entry.second;
    }
    return KzResult::Ok;
}

int KzBroadcastPeer::GetControllerAdapters(std::vector<std::string>* addresses,
                                           std::map<std::string, std::string>* names)
{
    AdapterList list;
    const int result = ReadAdapters(list);
    if (result != KzResult::Ok)
        return result;
    for (const std::string& address : list.addresses) {
        // operator[] adds nothing here, because ReadAdapters gave every listed address a
        // description.
        const std::string& description = list.descriptions[address];
        // Keeps an adapter whose description contains either text; std::string::find matches
        // case-sensitively.
        if (description.find("Controller") == std::string::npos &&
            description.find("Ethernet Adapter") == std::string::npos)
            continue;
        if (addresses != nullptr)
            addresses->push_back(address);
        if (names != nullptr)
            (*names)[address] = list.interfaces[address];
    }
    return KzResult::Ok;
}

bool KzBroadcastPeer::SuggestAdapterIp(std::string description, std::string* ip, std::string* mask)
{
    // Shared by all peers and threads, and advanced by each call that finds the adapter, so
    // successive suggestions for the same adapter differ.
    static std::atomic<unsigned int> counter{1};  // one for the whole program

    const Result<std::vector<kzplatform::Adapter>> adapters = kzplatform::ListAdapters();
    if (!adapters.Ok())
        return false;
    std::set<std::string> seen;
    for (const kzplatform::Adapter& adapter : adapters.value) {
        // Only the first entry of each adapter name is considered, and only when its description
        // matches exactly.
        if (!seen.insert(adapter.name).second || adapter.description != description)
            continue;
        if (mask != nullptr)
            *mask = adapter.mask;
        // The new last number: the address's first number plus the counter, never 1 or 255.
        const unsigned int base = adapter.addressValue >> 24;
        // With base 192 and counter 5, (192 + 5) % 256 gives 197; with base 10 and counter 245 the
        // sum is 255, which steps to 0, and a 1 steps to 2.
        unsigned int last = (base + counter.fetch_add(1)) % 256;
        while (last == 1 || last == 255)
            last = (last + 1) % 256;
        if (ip != nullptr) {
            try {
                *ip = Unicode2Utf8(
                    ReplaceLastOctet(Utf82Unicode(adapter.address), static_cast<int>(last)));
            } catch (const std::exception&) {
                // A conversion failure ends the search with false, although *mask may already have
                // been written.
                return false;
            }
        }
        return true;
    }
    return false;
}

int KzBroadcastPeer::SelectLocalIps()
{
    // A choice made earlier, with the adapter map matching the list one for one, is reused without
    // reading the adapters again, so adapters that change after the first choice are not seen.
    if (!m_vecLocalIp.empty() && m_vecLocalIp.size() == m_mapIpAdapter.size())
        return KzResult::Ok;  // chosen already

    AdapterList list;
    const int result = ReadAdapters(list);
    if (result != KzResult::Ok)
        return result;
    // With no adapter address at all the lists stay as they were; if they are empty, OpenSockets
    // then reports NoLocalAddress.
    if (list.addresses.empty())
        return KzResult::Ok;

    m_vecLocalIp.clear();
    m_mapIpAdapter.clear();
    m_mapIpInterface.clear();

    // The wanted local address, when an adapter has it.
    if (!m_localIp.empty() && m_localIp != LimitedBroadcast) {
        // A wanted address that no adapter has is dropped, and the next rule applies.
        const auto found = std::find(list.addresses.begin(), list.addresses.end(), m_localIp);
        if (found != list.addresses.end())
            m_vecLocalIp.push_back(*found);
    }
    // Else the adapters on the remote address's network (same first three numbers).
    if (m_vecLocalIp.empty() && m_remoteIp != LimitedBroadcast &&
        m_remoteIp != EachNetworkBroadcast) {
        for (const std::string& address : list.addresses) {
            if (SameFirstThree(address, m_remoteIp))
                m_vecLocalIp.push_back(address);
        }
    }
    // Else every adapter.
    if (m_vecLocalIp.empty())
        m_vecLocalIp = list.addresses;

    // The description and interface maps hold only the chosen addresses, which is what the reuse
    // check above compares against.
    for (const std::string& address : m_vecLocalIp) {
        m_mapIpAdapter[address] = list.descriptions[address];
        m_mapIpInterface[address] = list.interfaces[address];
    }
    return KzResult::Ok;
}

// ---- Sockets ----

Socket KzBroadcastPeer::PrepareSocket(Socket socket, const std::string& address,
                                      const std::string& interfaceName) const
{
    // Broadcast permission is needed to send to .255 addresses; address reuse lets every socket
    // here bind the same local port.
    socket.SetBroadcast(true);
    socket.SetReuseAddress(true);
    // A failed bind is not reported: the socket then sends from a port of the system's
    // choice, and answers to the local port do not reach it. A socket that cannot be tied to
    // its interface is bound to the address itself, which hears no broadcast answers: logged.
    const int tied = interfaceName.empty() ? -1 : socket.BindToDevice(interfaceName);
    // 0 means the socket is tied to its interface: it binds to any address on the local port, so
    // broadcast answers arriving on that interface reach it.
    if (tied == 0) {
        socket.Bind("", m_localPort);
        return socket;
    }
    if (tied > 0)
        Log("Broadcast: bind to interface " + interfaceName + " failed! Error no: " +
            std::to_string(tied) + "; bound to " + address + " instead");
    // Reached when there is no interface name (-1) or the tie failed.
    socket.Bind(address, m_localPort);
    return socket;
}

int KzBroadcastPeer::OpenSockets()
{
    m_vecSocket.clear();  // the i-th socket must belong to the i-th chosen address
    if (m_vecLocalIp.empty())
        return KzResult::NoLocalAddress;
    for (const std::string& address : m_vecLocalIp) {
        Result<Socket> made = Socket::Udp();
        if (!made.Ok())
            return made.error;  // the sockets made so far stay until Close
        const auto found = m_mapIpInterface.find(address);
        m_vecSocket.push_back(
            PrepareSocket(std::move(made.value), address,
                          found != m_mapIpInterface.end() ? found->second : std::string()));
    }
    return m_vecSocket.empty() ? KzResult::NoSocketOpened : KzResult::Ok;
}

int KzBroadcastPeer::Open()
{
    // Selection comes first, so an earlier choice of addresses is reused; earlier replies are
    // cleared before the sockets are made, so the reply vectors describe only answers gathered on
    // these sockets.
    const int result = SelectLocalIps();
    if (result != KzResult::Ok)
        return result;
    ClearReplies();
    return OpenSockets();
}

int KzBroadcastPeer::Close()
{
    // Each socket is shut down and then closed; the emptied list means SendToAll sends nothing
    // until the next Open.
    for (Socket& socket : m_vecSocket) {
        socket.Shutdown();
        socket.Close();
    }
    m_vecSocket.clear();
    return KzResult::Ok;
}

void KzBroadcastPeer::SendToAll(const char* request, int requestLen)
{
    // A negative length, or a null request with a length, sends nothing; a null request with
    // length 0 is passed on as an empty datagram.
    if (requestLen < 0 || (request == nullptr && requestLen > 0))
        return;
    const size_t size = static_cast<size_t>(requestLen);
    for (size_t i = 0; i < m_vecSocket.size(); ++i) {
        std::string destination = m_remoteIp;
        if (m_remoteIp == EachNetworkBroadcast && i < m_vecLocalIp.size())
            destination = NetworkBroadcast(m_vecLocalIp[i]);
        m_vecSocket[i].SendTo(request, size, destination, m_remotePort);  // failure not reported
    }
}

// ---- Collecting ----

void KzBroadcastPeer::ClearReplies()
{
    // The four vectors keep the same length, because TakeReady always appends to all of them
    // together.
    m_vecRecvLen.clear();
    m_vecRecvIp.clear();
    m_vecRecvLocalIp.clear();
    m_vecRecvAdapter.clear();
}

bool KzBroadcastPeer::CheckArguments(const char* request, int requestLen, const char* reply,
                                     const unsigned int* replyLen) const
{
    // A null request is allowed only with length 0; both reply and replyLen must be given.
    return requestLen >= 0 && (request != nullptr || requestLen == 0) && reply != nullptr &&
           replyLen != nullptr;
}

bool KzBroadcastPeer::TakeReady(const std::vector<bool>& ready, char* reply, size_t capacity,
                                size_t& total, bool logged)
{
    bool kept = false;
    // Entry i of ready comes from waiting on m_vecSocket, so it stands for socket i; the loop
    // stops at the shorter of the two sizes.
    for (size_t i = 0; i < ready.size() && i < m_vecSocket.size(); ++i) {
        if (!ready[i])
            continue;
        // total grows only by bytes that fit, so capacity - total does not go below 0. With
        // capacity 1000 and total 900, room is at most 100, and a 150-byte datagram is dropped.
        const size_t room = std::min<size_t>(capacity - total, MaxFrameBytes);
        const Result<kzplatform::Datagram> got = m_vecSocket[i].ReceiveFrom(reply + total, room);
        // A datagram cut by the room left is dropped whole; an empty one is not recorded.
        if (!got.Ok() || got.value.length == 0)
            continue;
        const std::string localIp = i < m_vecLocalIp.size() ? m_vecLocalIp[i] : std::string();
        // count is checked first, so a local address with no entry does not add one to the map.
        const std::string adapter = m_mapIpAdapter.count(localIp) ? m_mapIpAdapter[localIp] : "";
        m_vecRecvLen.push_back(static_cast<int>(got.value.length));
        m_vecRecvIp.push_back(got.value.sender.address);
        m_vecRecvLocalIp.push_back(localIp);
        m_vecRecvAdapter.push_back(adapter);
        // Answers sit back to back in reply, and m_vecRecvLen splits them: lengths 40 and 60 mean
        // bytes 0-39 and 40-99.
        total += got.value.length;
        kept = true;
        if (logged) {
            Log("Recv len: " + std::to_string(got.value.length) + "; Remote IP : " +
                got.value.sender.address + "; Local : " + adapter + ":" + localIp);
        }
    }
    return kept;
}

size_t KzBroadcastPeer::CollectWindow(char* reply, size_t capacity, int windowMs, int extensionMs,
                                      bool logged)
{
    size_t total = 0;
    bool extended = false;
    kzplatform::Deadline windowEnd = kzplatform::Deadline::AfterMs(windowMs);
    // The loop keeps waiting until the window ends, even after answers arrive, so later devices
    // are still heard; a failed wait is simply retried.
    while (!windowEnd.Expired()) {
        // RemainingMs shortens the last wait, so the loop ends close to the deadline.
        const int waitMs = std::min(CollectWaitMs, windowEnd.RemainingMs());
        const Result<std::vector<bool>> ready = Socket::WaitAnyReadable(m_vecSocket, waitMs);
        if (!ready.Ok())
            continue;
        const bool kept = TakeReady(ready.value, reply, capacity, total, logged);
        // Only the first batch that keeps an answer restarts the window, which then lasts
        // extensionMs from that moment; this may be shorter or longer than the time that was left.
        if (kept && extensionMs > 0 && !extended) {
            extended = true;  // the window starts again at the first answer
            windowEnd = kzplatform::Deadline::AfterMs(extensionMs);
        }
    }
    return total;
}

int KzBroadcastPeer::Collect(const char* request, int requestLen, char* reply,
                             unsigned int* replyLen, int windowMs, bool extendAfterFirst)
{
    if (!CheckArguments(request, requestLen, reply, replyLen))
        return KzResult::LocalFailure;
    ClearReplies();
    // Collect always selects and opens its own sockets (OpenSockets replaces any from an earlier
    // Open) and closes them on every path after this.
    int result = SelectLocalIps();
    if (result == KzResult::Ok)
        result = OpenSockets();
    if (result != KzResult::Ok) {
        Close();
        return result;
    }
    SendToAll(request, requestLen);
    const size_t total =
        CollectWindow(reply, Capacity(replyLen), windowMs,
                      extendAfterFirst ? ScaledMs(DefaultCollectExtensionMs) : 0, false);
    *replyLen = static_cast<unsigned int>(total);
    Close();
    // When nothing arrived, *replyLen has already been set to 0 and the result is
    // NoBroadcastReply.
    return total == 0 ? KzResult::NoBroadcastReply : KzResult::Ok;
}

int KzBroadcastPeer::CollectLogged(const char* request, int requestLen, char* reply,
                                   unsigned int* replyLen, int windowMs, bool extendAfterFirst)
{
    if (!CheckArguments(request, requestLen, reply, replyLen))
        return KzResult::LocalFailure;
    // Sends on the sockets of an earlier Open and leaves them open; without Open, m_vecSocket is
    // empty and nothing is sent or received.
    ClearReplies();
    SendToAll(request, requestLen);
    const size_t total =
        CollectWindow(reply, Capacity(replyLen), windowMs,
                      extendAfterFirst ? ScaledMs(DefaultLoggedExtensionMs) : 0, true);
    *replyLen = static_cast<unsigned int>(total);
    // Ok even when no answer came, so callers check *replyLen.
    return KzResult::Ok;
}

int KzBroadcastPeer::CollectPasses(const char* request, int requestLen, char* reply,
                                   unsigned int* replyLen, int passes)
{
    if (!CheckArguments(request, requestLen, reply, replyLen))
        return KzResult::LocalFailure;
    ClearReplies();
    const size_t capacity = Capacity(replyLen);
    size_t total = 0;
    // Each pass sends again, waits at most CollectWaitMs once and takes whatever is ready; there
    // is no window, so answers later than the last wait are not read, and with passes of 0 or less
    // nothing is sent and 0 bytes are reported.
    for (int pass = 0; pass < passes; ++pass) {
        SendToAll(request, requestLen);
        const Result<std::vector<bool>> ready = Socket::WaitAnyReadable(m_vecSocket, CollectWaitMs);
        if (ready.Ok())
            TakeReady(ready.value, reply, capacity, total, false);
    }
    *replyLen = static_cast<unsigned int>(total);
    return KzResult::Ok;
}

// ---- The exchange as a KzPeer ----

int KzBroadcastPeer::Communicate(const char* request, int requestLen, char* reply,
                                 unsigned int* replyLen, int timeout)
{
    if (!CheckArguments(request, requestLen, reply, replyLen))
        return KzResult::LocalFailure;

    // The wanted local address alone, else every adapter's.
    AdapterList list;
    // With a wanted local address, only that address is used, even if no adapter has it; a failed
    // adapter read only leaves its interface unknown, so the socket binds to the address.
    if (!m_localIp.empty()) {
        ReadAdapters(list);  // only to find its interface; the address is used in any case
        list.addresses.assign(1, m_localIp);
    } else {
        const int result = ReadAdapters(list);
        if (result != KzResult::Ok)
            return result;
    }

    // Local sockets, not m_vecSocket: Communicate leaves the peer's own sockets and reply vectors
    // untouched.
    std::vector<Socket> sockets;
    for (const std::string& address : list.addresses) {
        Result<Socket> made = Socket::Udp();
        if (!made.Ok())
            return made.error;  // the sockets made so far close on the way out
        const auto found = list.interfaces.find(address);
        sockets.push_back(
            PrepareSocket(std::move(made.value), address,
                          found != list.interfaces.end() ? found->second : std::string()));
    }
    for (Socket& socket : sockets)
        socket.SendTo(request, static_cast<size_t>(requestLen), m_remoteIp, m_remotePort);

    int result = KzResult::NoBroadcastReply;
    // Each datagram is read into the start of reply, so only one answer is kept, at most
    // MaxFrameBytes long.
    const size_t capacity = std::min<size_t>(*replyLen, MaxFrameBytes);
    // timeout is in seconds: with timeout 3 and m_secondMs 1000 the deadline is 3000 ms away,
    // checked in waits of at most one scaled second.
    const int oneSecondMs = ScaledMs(1000);
    const kzplatform::Deadline end =
        kzplatform::Deadline::AfterMs(int64_t{std::max(timeout, 0)} * oneSecondMs);
    // Ends at the first non-empty datagram, at the deadline, or at once when no socket was made.
    while (result != KzResult::Ok && !sockets.empty() && !end.Expired()) {
        const int waitMs = std::min(oneSecondMs, end.RemainingMs());
        const Result<std::vector<bool>> ready = Socket::WaitAnyReadable(sockets, waitMs);
        if (!ready.Ok())
            continue;
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (!ready.value[i])
                continue;
            const Result<kzplatform::Datagram> got = sockets[i].ReceiveFrom(reply, capacity);
            if (got.Ok() && got.value.length > 0) {
                *replyLen = static_cast<unsigned int>(got.value.length);
                result = KzResult::Ok;
                // break leaves only the socket loop; the while condition then sees Ok and stops.
                break;  // the first datagram is the reply
            }
        }
    }
    for (Socket& socket : sockets) {
        socket.Shutdown();
        socket.Close();
    }
    // NoBroadcastReply when the deadline passed without an answer; *replyLen is then left
    // unchanged, unlike in Collect.
    return result;
}
