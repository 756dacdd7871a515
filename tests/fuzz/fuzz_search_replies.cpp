// Fuzz target: the broadcast search path, from the transport's sockets to the list of stations.
//
// Real UDP sockets on loopback carry the input's datagrams. The broadcast transport gets two
// sockets bound to 127.0.0.1 in place of one per adapter, its requests go to a sink socket of
// the target on 127.0.0.1, and a sender socket queues the input's datagrams on the transport's
// sockets before each pass. Every input runs two passes over the same datagrams:
//   1. Kz6Func::SearchWifiController (Kz6Command::SearchControllers): the collection
//      (KzBroadcastPeer::CollectLogged), the split into replies and the parsing of each record;
//   2. KzSensor::SearchWifiController on the open transport: the same, then the conversion of
//      the records into KZ_ONLINE_DEVICE elements.
// Nothing is sent to any address but 127.0.0.1: the target aborts with a message before a pass
// whose transport would send elsewhere.
//
// No timing race decides a result. The thread is pinned to one processor, so loopback delivers
// its datagrams in sending order, and a fence datagram sent last to a socket of the target
// shows that all of them are queued before the pass begins. With everything queued, each wait
// of the collection finds every socket that still holds a datagram ready and takes one from
// each, in socket order; what a short window leaves behind is counted after the pass. So the
// datagrams a pass must keep are known exactly. The window is 1 ms, so an input costs about
// 3 ms.
//
// Input: options, then one item per datagram (at most 16; a datagram that would overfill its
// socket's receive buffer is left out):
//   byte 0   bit 0: the list holds a station before the second pass, with the barcode of the
//            first well-formed record
//   item     tag: bit 0 a well-formed frame (else raw bytes); bit 1 the second socket
//     frame  tag bit 2: the record's layout bytes as they come (else byte 22 kept off 3 and 7,
//            so that no text blocks are expected, and the extension length 64, so that the
//            name is read); tag bit 3: the controller flag; then the sequence (u16), the
//            controller byte and the 206-byte record (fixed part 1, fixed part 2, the 64-byte
//            name; zeros past the input's end). The frame around it is the search reply of a
//            station, made by the simulated station's protocol code (KzStationProtocol): valid
//            escapes, check byte and CRC.
//     raw    length (u16, little-endian), then that many bytes (fewer when the input ends);
//            with tag bit 2 a stretched datagram: length (u16, at most 65507), a count byte n
//            and n pattern bytes repeated to the length (zeros when n is 0)
//
// Properties checked besides the sanitizers:
//   - each pass sends one search request per socket, to the sink alone, that the station's
//     decoder takes for the protocol-3 search;
//   - the transport keeps exactly the datagrams that have bytes, hold at most 32767 of them and
//     fit in the room left of the 65536-byte buffer, in the order it took them, with four
//     reply lists of one length;
//   - no more records than kept datagrams; every kept well-formed frame gives a record (no
//     frame, check-byte or CRC fault) with the fields it carried, in order; a pass whose last
//     kept datagram is well-formed reports 0;
//   - every element's texts end within their arrays; no barcode twice; the element listed
//     before the pass stays first and untouched; each new element owns four records no other
//     element holds; and, when both passes kept the same datagrams, one new element for each
//     record whose barcode is UTF-8 and not listed yet, in record order, with that record's
//     port, type, parameters, addresses and name.
//
// With KZ_FUZZ_STATS set, the run ends with counts: inputs, inputs with at least one record
// parsed, inputs with a station added, passes whose window ended before the queue was empty.
//
// The seeds are written by search_reply_seeds.py. The corpus replay runs in a namespace with
// loopback alone, and so does the fuzzer (one process; mkdir the scratch folder /tmp/search
// first; the script exits with 77 and runs nothing where no namespace can be made):
//   scripts/netns-run.sh --loopback-only build-fuzz/tests/fuzz/fuzz_search_replies
//       -max_total_time=60 /tmp/search tests/fuzz/corpus/fuzz_search_replies

#include "Kz6Command.h"
#include "Kz6Func.h"
#include "KzBroadcastPeer.h"
#include "KzFuzzCheck.h"
#include "KzNetProperty.h"
#include "KzOnlineDevice.h"
#include "KzPeer.h"
#include "KzResult.h"
#include "KzSensor.h"
#include "KzSocket.h"
#include "KzStationCommands.h"
#include "KzStationProtocol.h"
#include "KzStationRequest.h"
#include "KzUtility.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

namespace P = KzStationProtocol;
using kzfuzz::Check;
using kzplatform::Socket;

namespace {

const std::string LoopbackIp = "127.0.0.1";
const std::string LoopbackAdapter = "loopback";
constexpr size_t SocketCount = 2;
constexpr uint32_t WindowMs = 1;
constexpr size_t MaxDatagrams = 16;
constexpr size_t MaxUdpPayload = 65507;
// What the datagrams of one pass may take of a socket's receive buffer (the system's default
// holds 212992 bytes), counted as the system charges a datagram on loopback: at most its
// length and 1 KiB rounded up to a power of two, and 1 KiB more.
constexpr size_t QueueBudget = 192 * 1024;
// How long loopback may take to deliver (it delivers at once; only a stalled system waits).
constexpr int DeliveryWaitMs = 2000;

// The controller record of the search reply: fixed part 1 (51 bytes, no text blocks unless
// byte 22 is 3 or 7), fixed part 2 (91 bytes), the extension's 64-byte name.
constexpr size_t RecordBytes = 206;
constexpr size_t IpAt = 6;
constexpr size_t MaskAt = 10;
constexpr size_t GatewayAt = 14;
constexpr size_t PortAt = 18;
constexpr size_t SelectorAt = 22;
constexpr size_t Part2At = 51;
constexpr size_t BarcodeAt = Part2At;  // 16 bytes
constexpr size_t TypeAt = Part2At + 16;
constexpr size_t Param1At = Part2At + 30;
constexpr size_t Param2At = Part2At + 32;
constexpr size_t ExtensionLengthAt = Part2At + 89;
constexpr size_t NameAt = Part2At + 91;  // 64 bytes
constexpr uint16_t NameExtension = 64;
constexpr uint16_t ControllerWord = 0x2233;

using Record = std::array<uint8_t, RecordBytes>;

[[noreturn]] void Refuse(const char* why)
{
    std::fprintf(stderr, "fuzz_search_replies: %s\n", why);
    std::abort();
}

uint16_t U16At(const Record& record, size_t at)
{
    return static_cast<uint16_t>(record[at] | (record[at + 1] << 8));
}

// ---- The input ----

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t U16()
    {
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    // The next count bytes, fewer when the input ends first.
    std::vector<uint8_t> Take(size_t count)
    {
        const size_t n = std::min(count, m_size - m_at);
        std::vector<uint8_t> bytes(m_data + m_at, m_data + m_at + n);
        m_at += n;
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Datagram {
    size_t socket = 0;
    std::vector<uint8_t> bytes;
    bool wellFormed = false;
    bool fixedLayout = false;
    Record record{};
};

struct Plan {
    bool listedBefore = false;
    std::vector<Datagram> datagrams;
    std::array<std::vector<size_t>, SocketCount> bySocket;  // indexes, in sending order
};

size_t QueueCost(size_t length)
{
    size_t rounded = 1024;
    while (rounded < length + 1024)
        rounded *= 2;
    return rounded + 1024;
}

// The search reply frame a station sends: protocol-6 header (kind 7, plain, no barcode), the
// reply to (0xA4, 3) with status 0 and the record as its data.
std::vector<uint8_t> SearchReplyFrame(const Record& record, uint16_t sequence,
                                      uint8_t controllerByte, bool controllerFlag)
{
    P::ReplyHeader header;
    header.controllerByte = controllerByte;
    header.controllerWord = ControllerWord;
    header.controllerFlag = controllerFlag ? 1 : 0;
    header.sequence = sequence;
    const std::vector<uint8_t> app =
        P::ReplyApp(KzStationCommands::GroupSearch,
                    static_cast<uint8_t>(KzStationCommands::CodeSearch | P::ReplyCodeBit), 0,
                    std::vector<uint8_t>(record.begin(), record.end()));
    return P::Frame(P::ReplyBody6(header, app, P::ReplyDamage{}));
}

Datagram FrameItem(FuzzInput& input, uint8_t tag)
{
    Datagram datagram;
    datagram.wellFormed = true;
    datagram.fixedLayout = (tag & 0x04) == 0;
    const uint16_t sequence = input.U16();
    const uint8_t controllerByte = input.Byte();
    const std::vector<uint8_t> bytes = input.Take(RecordBytes);
    std::copy(bytes.begin(), bytes.end(), datagram.record.begin());
    if (datagram.fixedLayout) {
        uint8_t& selector = datagram.record[SelectorAt];
        if (selector == 3 || selector == 7)
            selector = static_cast<uint8_t>(selector ^ 1);
        datagram.record[ExtensionLengthAt] = static_cast<uint8_t>(NameExtension & 0xFF);
        datagram.record[ExtensionLengthAt + 1] = static_cast<uint8_t>(NameExtension >> 8);
    }
    datagram.bytes =
        SearchReplyFrame(datagram.record, sequence, controllerByte, (tag & 0x08) != 0);
    return datagram;
}

Datagram RawItem(FuzzInput& input, uint8_t tag)
{
    Datagram datagram;
    if ((tag & 0x04) == 0) {
        datagram.bytes = input.Take(std::min<size_t>(input.U16(), MaxUdpPayload));
        return datagram;
    }
    const size_t length = std::min<size_t>(input.U16(), MaxUdpPayload);
    const std::vector<uint8_t> pattern = input.Take(input.Byte());
    datagram.bytes.assign(length, 0);
    if (!pattern.empty()) {
        for (size_t i = 0; i < length; ++i)
            datagram.bytes[i] = pattern[i % pattern.size()];
    }
    return datagram;
}

Plan PlanOf(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    Plan plan;
    plan.listedBefore = (input.Byte() & 0x01) != 0;
    std::array<size_t, SocketCount> queued{};
    while (!input.AtEnd() && plan.datagrams.size() < MaxDatagrams) {
        const uint8_t tag = input.Byte();
        Datagram datagram = (tag & 0x01) != 0 ? FrameItem(input, tag) : RawItem(input, tag);
        datagram.socket = (tag >> 1) & 0x01;
        const size_t cost = QueueCost(datagram.bytes.size());
        if (queued[datagram.socket] + cost > QueueBudget)
            continue;  // the system could drop it: not sent
        queued[datagram.socket] += cost;
        plan.bySocket[datagram.socket].push_back(plan.datagrams.size());
        plan.datagrams.push_back(std::move(datagram));
    }
    return plan;
}

// ---- Statistics ----

struct Stats {
    uint64_t inputs = 0;
    uint64_t parsed = 0;    // inputs with at least one record parsed through
    uint64_t added = 0;     // inputs with at least one station added to the list
    uint64_t cutShort = 0;  // passes whose window ended before every datagram was taken

    ~Stats()
    {
        if (std::getenv("KZ_FUZZ_STATS") != nullptr)
            std::fprintf(stderr,
                         "fuzz_search_replies: %llu inputs, %llu with a record parsed, %llu with a "
                         "station added, %llu passes whose window ended first\n",
                         static_cast<unsigned long long>(inputs),
                         static_cast<unsigned long long>(parsed),
                         static_cast<unsigned long long>(added),
                         static_cast<unsigned long long>(cutShort));
    }
};
Stats g_stats;

// ---- The sockets on loopback ----

bool Readable(const Socket& socket, int timeoutMs)
{
    const kzplatform::Result<bool> ready = socket.WaitReadable(timeoutMs);
    return ready.Ok() && ready.value;
}

Socket LoopbackSocket()
{
    kzplatform::Result<Socket> made = Socket::Udp();
    if (!made.Ok() || made.value.Bind(LoopbackIp, 0) != 0)
        Refuse("cannot make a UDP socket on 127.0.0.1");
    return std::move(made.value);
}

uint16_t PortOf(const Socket& socket)
{
    const kzplatform::Result<kzplatform::Endpoint> local = socket.LocalEndpoint();
    if (!local.Ok() || local.value.address != LoopbackIp || local.value.port == 0)
        Refuse("a socket is not bound to 127.0.0.1");
    return local.value.port;
}

// What one pass kept: indexes into the plan, in the order the transport took them.
struct Collected {
    std::vector<size_t> kept;
    bool whole = true;  // every queued datagram was taken within the window
};

class LoopbackSearch {
public:
    LoopbackSearch() : m_peer(LoopbackIp.c_str(), 0, LoopbackIp.c_str(), 0)
    {
        PinToOneProcessor();
        m_sink = LoopbackSocket();
        m_fence = LoopbackSocket();
        m_sender = LoopbackSocket();
        m_fencePort = PortOf(m_fence);
        // The transport as Open would leave it, with loopback sockets in place of the
        // adapters' and the sink as the address it sends to.
        m_peer.m_remoteIp = LoopbackIp;
        m_peer.m_remotePort = PortOf(m_sink);
        m_peer.m_vecLocalIp.assign(SocketCount, LoopbackIp);
        m_peer.m_mapIpAdapter[LoopbackIp] = LoopbackAdapter;
        for (size_t i = 0; i < SocketCount; ++i) {
            Socket socket = LoopbackSocket();
            socket.SetReceiveBufferSize(1 << 20);  // the system may grant less: see QueueBudget
            m_ports[i] = PortOf(socket);
            m_peer.m_vecSocket.push_back(std::move(socket));
        }
    }

    KzBroadcastPeer& Peer() { return m_peer; }

    // Queues the plan's datagrams on the transport's sockets; returns once they are all there.
    void Queue(const Plan& plan)
    {
        RequireLoopbackOnly();
        // Nothing is left from the pass before: no request too many, no datagram.
        Check(!Readable(m_sink, 0));
        for (const Socket& socket : m_peer.m_vecSocket)
            Check(!Readable(socket, 0));
        for (const Datagram& datagram : plan.datagrams)
            Send(datagram.bytes.data(), datagram.bytes.size(), m_ports[datagram.socket]);
        const uint8_t mark = 0;
        Send(&mark, 1, m_fencePort);
        if (!Readable(m_fence, DeliveryWaitMs))
            Refuse("loopback did not deliver the fence datagram");
        std::array<uint8_t, 16> scratch{};
        m_fence.ReceiveFrom(scratch.data(), scratch.size());
        for (size_t i = 0; i < SocketCount; ++i)
            Check(plan.bySocket[i].empty() || Readable(m_peer.m_vecSocket[i], 0));
    }

    // After a pass: its requests, what its window left, and the datagrams it must have kept.
    Collected Finish(const Plan& plan)
    {
        std::vector<uint8_t> buffer(65536);
        // One search request from each socket, to the sink.
        for (size_t i = 0; i < SocketCount; ++i) {
            Check(Readable(m_sink, DeliveryWaitMs));
            const kzplatform::Result<kzplatform::Datagram> got =
                m_sink.ReceiveFrom(buffer.data(), buffer.size());
            Check(got.Ok() && got.value.sender.address == LoopbackIp);
            const std::vector<uint8_t> frame(buffer.begin(),
                                             buffer.begin() + static_cast<long>(got.value.length));
            KzStationRequest request;
            std::vector<uint8_t> scrambledApp;
            P::DecodeRequest(frame, request, scrambledApp);
            Check(request.problem.empty() && request.protocol == 3 &&
                  request.group == KzStationCommands::GroupSearch &&
                  request.code == KzStationCommands::CodeSearch);
        }
        Check(!Readable(m_sink, 0));

        Collected collected;
        std::array<size_t, SocketCount> taken{};
        for (size_t i = 0; i < SocketCount; ++i) {
            size_t left = 0;
            while (Readable(m_peer.m_vecSocket[i], 0)) {
                m_peer.m_vecSocket[i].ReceiveFrom(buffer.data(), buffer.size());
                ++left;
            }
            Check(left <= plan.bySocket[i].size());
            taken[i] = plan.bySocket[i].size() - left;
            collected.whole = collected.whole && left == 0;
        }
        if (!collected.whole)
            g_stats.cutShort++;

        // Each wait took one datagram from every socket that held one, in socket order; one is
        // kept when it has bytes, holds no more than a frame may and fits in the room left.
        size_t total = 0;
        const size_t rounds = *std::max_element(taken.begin(), taken.end());
        for (size_t round = 0; round < rounds; ++round) {
            for (size_t i = 0; i < SocketCount; ++i) {
                if (round >= taken[i])
                    continue;
                const size_t index = plan.bySocket[i][round];
                const size_t length = plan.datagrams[index].bytes.size();
                const size_t room = std::min<size_t>(Kz6Command::SearchBufferSize - total,
                                                     KzPeer::MaxFrameBytes);
                if (length > 0 && length <= room) {
                    collected.kept.push_back(index);
                    total += length;
                }
            }
        }

        const KzBroadcastPeer& peer = m_peer;
        Check(peer.m_vecRecvLen.size() == collected.kept.size() &&
              peer.m_vecRecvIp.size() == collected.kept.size() &&
              peer.m_vecRecvLocalIp.size() == collected.kept.size() &&
              peer.m_vecRecvAdapter.size() == collected.kept.size());
        for (size_t k = 0; k < collected.kept.size(); ++k) {
            Check(static_cast<size_t>(peer.m_vecRecvLen[k]) ==
                  plan.datagrams[collected.kept[k]].bytes.size());
            Check(peer.m_vecRecvIp[k] == LoopbackIp && peer.m_vecRecvLocalIp[k] == LoopbackIp &&
                  peer.m_vecRecvAdapter[k] == LoopbackAdapter);
        }
        return collected;
    }

private:
    static void PinToOneProcessor()
    {
        const int processor = sched_getcpu();
        cpu_set_t set;
        CPU_ZERO(&set);
        if (processor >= 0)
            CPU_SET(static_cast<size_t>(processor), &set);
        if (processor < 0 || sched_setaffinity(0, sizeof set, &set) != 0)
            Refuse("cannot keep the thread on one processor (loopback order depends on it)");
    }

    // The transport sends from 127.0.0.1 to the sink on 127.0.0.1, nowhere else.
    void RequireLoopbackOnly() const
    {
        bool loopback = m_peer.m_remoteIp == LoopbackIp && m_peer.m_remotePort == PortOf(m_sink) &&
                        m_peer.m_vecSocket.size() == SocketCount &&
                        m_peer.m_vecLocalIp.size() == SocketCount;
        for (const std::string& address : m_peer.m_vecLocalIp)
            loopback = loopback && address == LoopbackIp;
        for (const Socket& socket : m_peer.m_vecSocket) {
            const kzplatform::Result<kzplatform::Endpoint> local = socket.LocalEndpoint();
            loopback = loopback && local.Ok() && local.value.address == LoopbackIp;
        }
        if (!loopback)
            Refuse("the broadcast transport would use an address other than 127.0.0.1: refused");
    }

    void Send(const uint8_t* bytes, size_t size, uint16_t port)
    {
        const kzplatform::Result<size_t> sent = m_sender.SendTo(bytes, size, LoopbackIp, port);
        if (!sent.Ok() || sent.value != size)
            Refuse("cannot send a datagram on loopback");
    }

    KzBroadcastPeer m_peer;
    Socket m_sink;    // where the transport's requests go
    Socket m_fence;   // the fence datagram's socket
    Socket m_sender;  // sends the input's datagrams
    uint16_t m_fencePort = 0;
    std::array<uint16_t, SocketCount> m_ports{};
};

// ---- The records (pass 1) ----

std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

std::wstring Dotted(const std::array<uint8_t, 4>& address)
{
    return std::to_wstring(address[0]) + L"." + std::to_wstring(address[1]) + L"." +
           std::to_wstring(address[2]) + L"." + std::to_wstring(address[3]);
}

bool SameBytes(const uint8_t* field, const Record& record, size_t at, size_t size)
{
    return std::memcmp(field, record.data() + at, size) == 0;
}

// Whether record carries the fields of the datagram's well-formed frame.
bool Carries(const KZ6_SEARCHDEVICE& record, const Datagram& datagram)
{
    const Record& sent = datagram.record;
    bool same = SameBytes(record.ipAddress.data(), sent, IpAt, 4) &&
                SameBytes(record.subnetMask.data(), sent, MaskAt, 4) &&
                SameBytes(record.gateway.data(), sent, GatewayAt, 4) &&
                record.port == U16At(sent, PortAt) && record.blockSelector == sent[SelectorAt];
    if (datagram.fixedLayout) {
        same = same &&
               SameBytes(reinterpret_cast<const uint8_t*>(record.barcode.data()), sent,
                         BarcodeAt, record.barcode.size()) &&
               record.controllerType == U16At(sent, TypeAt) &&
               record.deviceParam1 == U16At(sent, Param1At) &&
               record.deviceParam2 == U16At(sent, Param2At) &&
               record.extensionLength == NameExtension &&
               SameBytes(reinterpret_cast<const uint8_t*>(record.name.data()), sent, NameAt,
                         record.name.size());
    }
    return same;
}

void CheckRecords(const Plan& plan, const Collected& collected, int result,
                  const std::vector<KZ6_SEARCHDEVICE>& records)
{
    Check(records.size() <= collected.kept.size());
    // The kept well-formed frames, in order, each carried by a record after the one before.
    size_t next = 0;
    for (const size_t index : collected.kept) {
        const Datagram& datagram = plan.datagrams[index];
        if (!datagram.wellFormed)
            continue;
        while (next < records.size() && !Carries(records[next], datagram))
            ++next;
        Check(next < records.size());
        ++next;
    }
    if (collected.kept.empty() || plan.datagrams[collected.kept.back()].wellFormed)
        Check(result == KzResult::Ok);
}

// ---- The stations (pass 2) ----

template <size_t N>
bool Terminated(const wchar_t (&text)[N])
{
    return std::wmemchr(text, L'\0', N) != nullptr;
}

template <size_t N>
void PutText(wchar_t (&to)[N], const std::wstring& text)
{
    std::fill(std::begin(to), std::end(to), L'\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), std::begin(to));
}

// The barcode of the element listed before the pass: the first well-formed record's.
std::wstring ListedBarcode(const Plan& plan)
{
    for (const Datagram& datagram : plan.datagrams) {
        if (datagram.wellFormed) {
            const auto* field = reinterpret_cast<const char*>(datagram.record.data() + BarcodeAt);
            return Utf82UnicodeLossy(FieldText(field, 16));
        }
    }
    return std::wstring();
}

bool OwnsRecords(const KZ_ONLINE_DEVICE& device)
{
    return device.netProperty != nullptr && device.wifiProperty != nullptr &&
           device.apProperty != nullptr && device.serverProperty != nullptr;
}

void CheckDevices(const std::vector<KZ_ONLINE_DEVICE>& devices, size_t first,
                  const std::wstring& listedBarcode, size_t kept)
{
    std::vector<std::wstring> barcodes;
    std::vector<const void*> owned;
    for (size_t i = 0; i < devices.size(); ++i) {
        const KZ_ONLINE_DEVICE& device = devices[i];
        Check(Terminated(device.pid) && Terminated(device.barcode) && Terminated(device.name));
        barcodes.emplace_back(device.barcode);
        if (i < first)
            continue;
        Check(device.kind == 1 && device.status == 1 && OwnsRecords(device));
        owned.insert(owned.end(), {device.netProperty, device.wifiProperty, device.apProperty,
                                   device.serverProperty});
    }
    if (first > 0) {
        const KZ_ONLINE_DEVICE& listed = devices.front();
        Check(listed.kind == 0 && listed.netProperty == nullptr &&
              listed.wifiProperty == nullptr && listed.apProperty == nullptr &&
              listed.serverProperty == nullptr && barcodes.front() == listedBarcode);
    }
    Check(devices.size() - first <= kept);
    std::sort(barcodes.begin(), barcodes.end());
    Check(std::adjacent_find(barcodes.begin(), barcodes.end()) == barcodes.end());
    std::sort(owned.begin(), owned.end());
    Check(std::adjacent_find(owned.begin(), owned.end()) == owned.end());
}

// One new element per record whose barcode is UTF-8 and not listed yet, in record order,
// carrying that record's fields.
void CheckAgainstRecords(const std::vector<KZ_ONLINE_DEVICE>& devices, size_t first,
                         const std::vector<KZ6_SEARCHDEVICE>& records)
{
    std::vector<std::wstring> listed;
    if (first > 0)
        listed.emplace_back(devices.front().barcode);
    std::vector<const KZ6_SEARCHDEVICE*> expected;
    for (const KZ6_SEARCHDEVICE& record : records) {
        std::wstring barcode;
        try {
            barcode = Utf82Unicode(FieldText(record.barcode.data(), record.barcode.size()));
        } catch (const std::exception&) {
            continue;  // not UTF-8: skipped
        }
        if (std::find(listed.begin(), listed.end(), barcode) != listed.end())
            continue;
        listed.push_back(barcode);
        expected.push_back(&record);
    }
    Check(devices.size() - first == expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const KZ_ONLINE_DEVICE& device = devices[first + i];
        const KZ6_SEARCHDEVICE& record = *expected[i];
        Check(std::wstring(device.barcode) == listed[(first > 0 ? 1 : 0) + i]);
        Check(device.port == record.port && device.controllerType == record.controllerType &&
              device.deviceParam1 == record.deviceParam1 &&
              device.deviceParam2 == record.deviceParam2);
        Check(device.netProperty->ip == Dotted(record.ipAddress) &&
              device.netProperty->subnetmask == Dotted(record.subnetMask) &&
              device.netProperty->gateway == Dotted(record.gateway));
        const bool noName = std::all_of(record.name.begin(), record.name.end(),
                                        [](char c) { return static_cast<uint8_t>(c) == 0xFF; });
        const std::wstring name =
            noName ? std::wstring()
                   : Utf82UnicodeLossy(FieldText(record.name.data(), record.name.size()));
        Check(std::wstring(device.name) == name);
    }
}

LoopbackSearch& Search()
{
    static LoopbackSearch search;
    return search;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Plan plan = PlanOf(data, size);
    LoopbackSearch& search = Search();
    KzBroadcastPeer& peer = search.Peer();
    g_stats.inputs++;

    // Pass 1: the records.
    search.Queue(plan);
    std::vector<KZ6_SEARCHDEVICE> records;
    Kz6Func func(&peer);
    const int result = func.SearchWifiController(&peer, &records, WindowMs);
    const Collected first = search.Finish(plan);
    CheckRecords(plan, first, result, records);
    if (!records.empty())
        g_stats.parsed++;

    // Pass 2: the stations, after an element listed before the pass when the input asks.
    std::vector<KZ_ONLINE_DEVICE> devices;
    std::wstring listedBarcode;
    if (plan.listedBefore) {
        listedBarcode = ListedBarcode(plan);
        devices.emplace_back();
        PutText(devices.back().barcode, listedBarcode);
    }
    const size_t listed = devices.size();
    search.Queue(plan);
    KzSensor::SearchWifiController(peer, WindowMs, devices);
    const Collected second = search.Finish(plan);
    CheckDevices(devices, listed, listedBarcode, second.kept.size());
    if (first.kept == second.kept)
        CheckAgainstRecords(devices, listed, records);
    if (devices.size() > listed)
        g_stats.added++;
    return 0;
}
