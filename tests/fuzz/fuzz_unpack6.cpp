// Fuzz target: Kz6Packet::Unpack, the reading of every protocol-6 reply. The first byte chooses
// the request's header variant (mode 150, 2 or 3; with or without barcode), the second the
// capacity of the reply buffer; the rest is the received frame. The buffer is an allocation of
// exactly that capacity, so a copy past it is caught by AddressSanitizer. Beyond memory safety
// it checks that the result is one of the codes Unpack may give and that a reply length is
// written only on success and never exceeds the capacity.

#include "Kz6Packet.h"
#include "KzFuzzCheck.h"
#include "KzPeer.h"
#include "KzResult.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

using kzfuzz::Check;

namespace {

bool AllowedResult(int result)
{
    return result == KzResult::Ok || result == KzResult::BadFrame ||
           result == KzResult::BadHeaderXor || result == KzResult::BadCrc ||
           result == KzResult::UnexpectedReply || result == KzResult::RecordTooShort ||
           result == KzResult::ReplyTooLarge || (result > 0 && result <= 0xFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const uint8_t Modes[] = {Kz6Packet::ModeNone, Kz6Packet::ModeShortKey,
                                    Kz6Packet::ModeDigest};
    static const uint32_t Capacities[] = {0, 1, 16, 1024, 65536};
    const uint8_t mode = Modes[(data[0] & 0x03) % 3];
    const bool barcode = (data[0] & 0x04) != 0;
    const uint8_t code = static_cast<uint8_t>((data[0] >> 3) & 0x1F);
    const uint32_t capacity = Capacities[data[1] % 5];
    const uint8_t* frame = data + 2;
    const size_t length = std::min<size_t>(size - 2, KzPeer::MaxFrameBytes);

    Kz6Packet packet(1, 0xFFFE, 1, 0xFFFE);
    if (barcode)
        packet.SetBarcode(reinterpret_cast<const uint8_t*>("KZSIM00000000042"));
    const uint8_t key[32] = {'1', '2', '3', '4', '5', '6'};
    packet.SetEncrypt(mode, key);

    std::unique_ptr<uint8_t[]> reply(capacity > 0 ? new uint8_t[capacity] : nullptr);
    uint16_t replyLength = 0xBEEF;
    const int result = packet.Unpack(length > 0 ? frame : nullptr, static_cast<int16_t>(length),
                                     0xA7, code, reply.get(), capacity, &replyLength);
    Check(AllowedResult(result));
    if (result != KzResult::Ok)
        Check(replyLength == 0xBEEF);
    if (replyLength != 0xBEEF)
        Check(replyLength <= capacity);
    return 0;
}
