// Fuzz target: the protocol-3 reply readers. The first byte chooses Kz3Packet::ParseReply or
// Kz3Packet::ParseReplyAs6 (with the search's group and code) and the capacity of the reply
// buffer; the rest is the received frame, up to the largest frame a transport hands on. A
// failed parse must leave the caller's out-values untouched; a kind-5 reply never sets the flag.

#include "Kz3Packet.h"
#include "KzFuzzCheck.h"
#include "KzPeer.h"
#include "KzResult.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

using kzfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t* frame = data + 1;
    const size_t length = std::min<size_t>(size - 1, KzPeer::MaxFrameBytes);
    const int16_t count = static_cast<int16_t>(length);
    Kz3Packet packet;

    if ((data[0] & 1) == 0) {
        uint8_t kind = 0xEE, controllerByte = 0xEE, controllerFlag = 0xEE;
        uint16_t controllerWord = 0xEEEE;
        const int result = packet.ParseReply(length > 0 ? frame : nullptr, count, &kind,
                                             &controllerByte, &controllerWord, &controllerFlag);
        if (result == KzResult::Ok) {
            Check(kind == 5 || kind == 7);
            Check(kind == 7 ? controllerFlag <= 1 : controllerFlag == 0xEE);
        } else {
            Check(result == KzResult::LocalFailure);
            Check(kind == 0xEE && controllerByte == 0xEE && controllerWord == 0xEEEE &&
                  controllerFlag == 0xEE);
        }
        return 0;
    }

    static const uint32_t Capacities[] = {0, 8, 200, 65536};
    const uint32_t capacity = Capacities[(data[0] >> 1) % 4];
    std::unique_ptr<uint8_t[]> reply(capacity > 0 ? new uint8_t[capacity] : nullptr);
    uint16_t replyLength = 0xBEEF;
    const int result = packet.ParseReplyAs6(length > 0 ? frame : nullptr, count,
                                            Kz3Packet::CommandSearch, Kz3Packet::SubCommandSearch,
                                            reply.get(), capacity, &replyLength);
    if (result != KzResult::Ok)
        Check(replyLength == 0xBEEF);
    else if (replyLength != 0xBEEF)
        Check(replyLength <= capacity);
    return 0;
}
