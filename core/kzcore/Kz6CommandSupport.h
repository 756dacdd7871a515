#pragma once
// Exchange shapes shared by the command families of the display controller (an internal header
// of the core):
//  - a pass-through read: the caller's buffer and a 16-bit length, in the capacity, out the
//    reply data bytes copied (unchanged on failure; 5102 and nothing copied when the reply
//    is larger than the capacity);
//  - a fixed-layout read: the reply into a zero-filled 1,024-byte buffer; the caller decodes
//    it through a KzByteReader bounded by the bytes that arrived.

#include <array>
#include <cstdint>

class Kz6Command;

namespace Kz6CommandSupport {

constexpr uint32_t FixedReplyBytes = 1024;
using FixedReply = std::array<uint8_t, FixedReplyBytes>;

// -1 (nothing sent) without a length, or with a capacity but no buffer.
int PassThroughRead(Kz6Command& command, uint8_t group, uint8_t code, const void* data,
                    uint32_t length, uint8_t* reply, uint16_t* replyLength);

// reply is zero-filled first; *replyLength receives the bytes that arrived (0 for an
// acknowledgement without data).
int FixedRead(Kz6Command& command, uint8_t group, uint8_t code, const void* data,
              uint32_t length, FixedReply& reply, uint16_t* replyLength);

}  // namespace Kz6CommandSupport
