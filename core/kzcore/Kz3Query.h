#pragma once
// The controller query: one protocol-3 request (0xA2, 0) over a transport, whose reply tells
// the protocol kind and the three controller fields that every protocol-6 header repeats.
// Kz6Func runs it before every protocol-6 command.
//
// On the broadcast transport the query collects every answer within the window (timeout
// seconds, 3000 ms by default) and takes the first that parses; on every other transport it
// is one KzPeer::Communicate exchange with timeout as the reply time-out.

#include <cstdint>

class KzPeer;

class Kz3Query {
public:
    static constexpr int DefaultTimeout = 3;  // seconds; on the broadcast transport 3000 ms
    static constexpr uint32_t RequestBufferSize = 1024;
    static constexpr uint32_t ReplyBufferSize = 4096;

    explicit Kz3Query(KzPeer* peer);

    // 0 with the fields delivered (kind 5 leaves controllerFlag as it was), 8027 without a
    // transport, the transport's code when the exchange or collection failed (8026 when no
    // broadcast answer came), -1 when the reply is not a protocol-3 reply of kind 5 or 7
    // (on the broadcast transport: the result of the last answer tried). A failed query
    // leaves the out-values as they were.
    int Query(uint8_t* kind, uint8_t* controllerByte, uint16_t* controllerWord,
              uint8_t* controllerFlag);

    // The same request, its reply read as a protocol-6 reply of group 0xA2, code 0 into
    // replyData of replyCapacity bytes (Kz3Packet::ParseReplyAs6). Uses Communicate on every
    // transport.
    int QueryAs6(void* replyData, uint32_t replyCapacity, uint16_t* replyLength);

    KzPeer* peer;                 // not owned
    int timeout = DefaultTimeout;  // seconds; settable (tests shorten it)
};
