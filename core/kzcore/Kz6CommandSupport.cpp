/*
 * Wraps Kz6Command::Exchange in two read shapes. PassThroughRead fills a caller's buffer, whose
 * capacity arrives in *replyLength, and writes back the count received. FixedRead fills a zeroed
 * 1,024-byte FixedReply owned by the caller.
 */
#include "Kz6CommandSupport.h"

#include "Kz6Command.h"
#include "KzResult.h"

namespace Kz6CommandSupport {

int PassThroughRead(Kz6Command& command, uint8_t group, uint8_t code, const void* data,
                    uint32_t length, uint8_t* reply, uint16_t* replyLength)
{
    if (replyLength == nullptr || (reply == nullptr && *replyLength > 0))
        return KzResult::LocalFailure;
    uint16_t received = 0;
    // Receives into a local count, so the caller's capacity in *replyLength is overwritten only
    // after Ok.
    const int result =
        command.Exchange(group, code, data, length, reply, *replyLength, &received);
    if (result == KzResult::Ok)
        *replyLength = received;
    return result;
}

int FixedRead(Kz6Command& command, uint8_t group, uint8_t code, const void* data,
              uint32_t length, FixedReply& reply, uint16_t* replyLength)
{
    reply.fill(0);
    *replyLength = 0;
    // The capacity is always FixedReplyBytes, so one FixedReply holds any reply this path accepts.
    return command.Exchange(group, code, data, length, reply.data(), FixedReplyBytes,
                            replyLength);
}

}  // namespace Kz6CommandSupport
