// Fuzz target: the receiving side of the frame functions. The first byte chooses the function,
// the rest is the received frame or escaped body. Output buffers have exactly the capacity the
// functions document (the input length), so any write past it is caught by AddressSanitizer.
// Beyond memory safety it checks that nothing decodes to more bytes than it read, that the
// check byte of the XOR forms is the XOR of the bytes before it, and that escaping the decoded
// bytes and unescaping them again gives them back.

#include "KzFrame.h"
#include "KzFuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using kzfuzz::Check;

namespace {

void CheckReescape(const uint8_t* decoded, size_t length)
{
    std::vector<uint8_t> escaped(2 * length);
    uint32_t escapedLength = 0;
    EscapeBytes(decoded, static_cast<uint32_t>(length), escaped.data(), escapedLength);
    if (escapedLength == 0 && length > 0)
        return;  // longer than an escaped body may be
    Check(escapedLength >= length && escapedLength <= 2 * length);
    Check(std::find(escaped.begin(), escaped.begin() + escapedLength, KzFrameStart) ==
          escaped.begin() + escapedLength);
    Check(std::find(escaped.begin(), escaped.begin() + escapedLength, KzFrameEnd) ==
          escaped.begin() + escapedLength);
    std::vector<uint8_t> back(escapedLength);
    uint32_t backLength = 0;
    UnescapeBytes(escaped.data(), escapedLength, back.data(), backLength);
    Check(backLength == length && std::equal(back.begin(), back.begin() + backLength, decoded));
}

void CheckXor(const std::vector<uint8_t>& out, uint32_t outLength, uint8_t xorOut)
{
    if (outLength == 0) {
        Check(xorOut == 0);
        return;
    }
    Check(xorOut == XorSum(out.data(), outLength - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int selector = data[0] % 5;
    const uint8_t* body = data + 1;
    // The 16-bit forms take at most the largest frame a transport hands on.
    const bool form16 = selector == 0 || selector == 3;
    const size_t n = form16 ? std::min<size_t>(size - 1, KzMaxReceivedFrame) : size - 1;
    std::vector<uint8_t> out(n);

    switch (selector) {
    case 0: {  // the packets' form: signed 16-bit length in, unsigned 16-bit length out
        uint16_t outLength = 0;
        UnframeBytes(body, static_cast<int16_t>(n), out.data(), outLength);
        Check(outLength <= n);
        CheckReescape(out.data(), outLength);
        break;
    }
    case 1: {
        uint32_t outLength = 0;
        UnframeBytes(body, static_cast<uint32_t>(n), out.data(), outLength);
        Check(outLength <= n);
        CheckReescape(out.data(), outLength);
        break;
    }
    case 2: {
        uint32_t outLength = 0;
        uint8_t xorOut = 0;
        UnframeBytes(body, static_cast<uint32_t>(n), out.data(), outLength, xorOut);
        Check(outLength <= n);
        CheckXor(out, outLength, xorOut);
        break;
    }
    case 3: {
        uint16_t outLength = 0;
        UnescapeBytes(body, static_cast<int16_t>(n), out.data(), outLength);
        Check(outLength <= n);
        CheckReescape(out.data(), outLength);
        break;
    }
    default: {
        uint32_t outLength = 0;
        uint8_t xorOut = 0;
        UnescapeBytesWithXor(body, static_cast<uint32_t>(n), out.data(), outLength, xorOut);
        Check(outLength <= n);
        CheckXor(out, outLength, xorOut);
        CheckReescape(out.data(), outLength);
        break;
    }
    }
    return 0;
}
