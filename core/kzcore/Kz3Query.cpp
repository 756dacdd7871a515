#include "Kz3Query.h"

#include "Kz3Packet.h"
#include "KzBroadcastPeer.h"
#include "KzPeer.h"
#include "KzResult.h"

#include <array>
#include <cstddef>
#include <vector>

namespace {

constexpr int MillisecondsPerSecond = 1000;

// Packs the query into request; its length, 0 when it could not be packed.
uint32_t PackQuery(std::array<uint8_t, Kz3Query::RequestBufferSize>& request)
{
    uint32_t length = static_cast<uint32_t>(request.size());
    Kz3Packet().Pack(Kz3Packet::CommandQuery, Kz3Packet::SubCommandQuery, request.data(), &length);
    return length;
}

}  // namespace

Kz3Query::Kz3Query(KzPeer* peer_) : peer(peer_) {}

int Kz3Query::Query(uint8_t* kind, uint8_t* controllerByte, uint16_t* controllerWord,
                    uint8_t* controllerFlag)
{
    if (peer == nullptr)
        return KzResult::NoTransport;

    std::array<uint8_t, RequestBufferSize> request{};
    const uint32_t requestLength = PackQuery(request);
    if (requestLength == 0)
        return KzResult::LocalFailure;
    std::vector<uint8_t> reply(ReplyBufferSize, 0);
    unsigned int replyLength = ReplyBufferSize;
    const auto* requestBytes = reinterpret_cast<const char*>(request.data());
    auto* replyBytes = reinterpret_cast<char*>(reply.data());
    Kz3Packet packet;

    if (peer->GetPeerType() != KzPeer::Broadcast) {
        const int result = peer->Communicate(requestBytes, static_cast<int>(requestLength),
                                              replyBytes, &replyLength, timeout);
        if (result != KzResult::Ok)
            return result;
        if (replyLength > ReplyBufferSize)
            return KzResult::ReplyTooLarge;
        return packet.ParseReply(reply.data(), static_cast<int16_t>(replyLength), kind,
                                 controllerByte, controllerWord, controllerFlag);
    }

    // Broadcast: every answer of the window lies in reply, one after the other.
    auto* broadcast = static_cast<KzBroadcastPeer*>(peer);
    const int collected =
        broadcast->Collect(requestBytes, static_cast<int>(requestLength), replyBytes,
                           &replyLength, timeout * MillisecondsPerSecond, false);
    if (collected != KzResult::Ok)
        return collected;
    const size_t total = replyLength < ReplyBufferSize ? replyLength : ReplyBufferSize;
    int result = KzResult::NoBroadcastReply;
    size_t offset = 0;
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

    std::array<uint8_t, RequestBufferSize> request{};
    const uint32_t requestLength = PackQuery(request);
    if (requestLength == 0)
        return KzResult::LocalFailure;
    std::vector<uint8_t> reply(ReplyBufferSize, 0);
    unsigned int received = ReplyBufferSize;
    const int result = peer->Communicate(reinterpret_cast<const char*>(request.data()),
                                         static_cast<int>(requestLength),
                                         reinterpret_cast<char*>(reply.data()), &received,
                                         timeout);
    if (result != KzResult::Ok)
        return result;
    if (received > ReplyBufferSize)
        return KzResult::ReplyTooLarge;
    return Kz3Packet().ParseReplyAs6(reply.data(), static_cast<int16_t>(received),
                                     Kz3Packet::CommandQuery, Kz3Packet::SubCommandQuery,
                                     replyData, replyCapacity, replyLength);
}
