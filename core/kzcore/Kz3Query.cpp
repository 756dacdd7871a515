/*
 * Sends the controller query and reads its answer. PackQuery frames the request into a 1024-byte
 * buffer. On an ordinary transport, ExchangeQuery makes one Communicate call and ParseReply reads
 * the single reply. On the broadcast transport, Collect gathers every answer into one buffer, and
 * Query walks them with the transport's list of answer lengths until one parses. QueryAs6 always
 * uses the single exchange and reads the reply as protocol 6.
 */
#include "Kz3Query.h"

#include "Kz3Packet.h"
#include "KzBroadcastPeer.h"
#include "KzPeer.h"
#include "KzResult.h"

#include <cstddef>
#include <vector>

namespace {

constexpr int MillisecondsPerSecond = 1000;

// The framed query request; empty when it could not be packed.
std::vector<uint8_t> PackQuery()
{
    std::vector<uint8_t> request(Kz3Query::RequestBufferSize);
    uint32_t length = static_cast<uint32_t>(request.size());
    Kz3Packet().Pack(Kz3Packet::CommandQuery, Kz3Packet::SubCommandQuery, request.data(), &length);
    // Pack leaves length at 0 when the frame did not fit, so a failure yields an empty vector.
    request.resize(length);
    return request;
}

// The query as one Communicate exchange: Ok with what arrived in reply (at most
// ReplyBufferSize bytes), -1 when the request could not be packed, the transport's code, or
// 5102 for a longer reply.
int ExchangeQuery(KzPeer& peer, int timeout, std::vector<uint8_t>& reply)
{
    const std::vector<uint8_t> request = PackQuery();
    if (request.empty())
        return KzResult::LocalFailure;
    reply.assign(Kz3Query::ReplyBufferSize, 0);
    // In-out value: the reply buffer's capacity going in, the number of bytes received coming out.
    unsigned int received = Kz3Query::ReplyBufferSize;
    const int result = peer.Communicate(reinterpret_cast<const char*>(request.data()),
                                        static_cast<int>(request.size()),
                                        reinterpret_cast<char*>(reply.data()), &received, timeout);
    if (result != KzResult::Ok)
        return result;
    // Checked before the resize, which would otherwise grow reply past the bytes the transport
    // wrote.
    if (received > Kz3Query::ReplyBufferSize)
        return KzResult::ReplyTooLarge;
    reply.resize(received);
    return KzResult::Ok;
}

}  // namespace

Kz3Query::Kz3Query(KzPeer* peer_) : peer(peer_) {}

int Kz3Query::Query(uint8_t* kind, uint8_t* controllerByte, uint16_t* controllerWord,
                    uint8_t* controllerFlag)
{
    if (peer == nullptr)
        return KzResult::NoTransport;
    std::vector<uint8_t> reply;
    Kz3Packet packet;
    if (peer->GetPeerType() != KzPeer::Broadcast) {
        const int result = ExchangeQuery(*peer, timeout, reply);
        if (result != KzResult::Ok)
            return result;
        return packet.ParseReply(reply.data(), static_cast<int16_t>(reply.size()), kind,
                                 controllerByte, controllerWord, controllerFlag);
    }

    // Broadcast: every answer of the window lies in reply, one after the other.
    const std::vector<uint8_t> request = PackQuery();
    if (request.empty())
        return KzResult::LocalFailure;
    reply.assign(ReplyBufferSize, 0);
    unsigned int replyLength = ReplyBufferSize;
    // The cast relies on GetPeerType having reported Broadcast.
    auto* broadcast = static_cast<KzBroadcastPeer*>(peer);
    // Collect takes milliseconds, so the default of 3 seconds becomes 3000.
    const int collected = broadcast->Collect(
        reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()),
        reinterpret_cast<char*>(reply.data()), &replyLength, timeout * MillisecondsPerSecond,
        false);
    if (collected != KzResult::Ok)
        return collected;
    // Collect may report more bytes than the buffer holds; only the bytes that are actually in the
    // buffer are walked.
    const size_t total = replyLength < ReplyBufferSize ? replyLength : ReplyBufferSize;
    // Stays 8026 when the transport lists no answer lengths or the first length does not fit.
    int result = KzResult::NoBroadcastReply;
    size_t offset = 0;
    // Example: with lengths {30, 25} and a total of 55, the answer at bytes 0-29 is tried first,
    // and if it fails, the one at 30-54. A third length of 10 would exceed the 0 bytes left and
    // end the walk.
    for (const int length : broadcast->m_vecRecvLen) {
        if (length <= 0 || static_cast<size_t>(length) > total - offset)
            break;  // the lengths no longer describe the buffer
        result = packet.ParseReply(reply.data() + offset, static_cast<int16_t>(length), kind,
                                   controllerByte, controllerWord, controllerFlag);
        if (result == KzResult::Ok)
            return result;
        offset += static_cast<size_t>(length);
    }
    return result;
}

int Kz3Query::QueryAs6(void* replyData, uint32_t replyCapacity, uint16_t* replyLength)
{
    if (peer == nullptr)
        return KzResult::NoTransport;
    std::vector<uint8_t> reply;
    const int result = ExchangeQuery(*peer, timeout, reply);
    if (result != KzResult::Ok)
        return result;
    // The reply is matched against the query's own command and sub-command, passed as group and
    // code.
    return Kz3Packet().ParseReplyAs6(reply.data(), static_cast<int16_t>(reply.size()),
                                     Kz3Packet::CommandQuery, Kz3Packet::SubCommandQuery,
                                     replyData, replyCapacity, replyLength);
}
