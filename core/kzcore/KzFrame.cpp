/*
 * Implements the byte-level helpers declared in KzFrame.h. Every public escape, frame, unescape
 * and unframe form converts its length type and forwards to one of three internal workers,
 * EscapeChecked, FrameChecked and UnescapeChecked; the unframe forms first let FindFrameBody cut
 * off the start and end runs. The escaping workers measure the escaped size before writing, so a
 * refused body leaves the output untouched. The checksums, bit reversals, scramblers, pair digest
 * and BCD conversions stand alone; Crc16Modbus calls ReverseBits, and the scramblers read fixed
 * tables from KzProtocolTables.
 */
#include "KzFrame.h"

#include "KzProtocolTables.h"
#include "Sha256.h"

#include <cstddef>

namespace {

constexpr uint8_t EscapeEndByte = 0x5B;    // stands for 0x5A (…02) or itself (…01)
constexpr uint8_t EscapeStartByte = 0xA6;  // stands for 0xA5 (…02) or itself (…01)
constexpr uint8_t EscapeSelf = 0x01;
constexpr uint8_t EscapeSpecial = 0x02;

inline bool NeedsEscape(uint8_t b)
{
    // These four bytes get a two-byte escape. The frame markers are escaped so they never appear
    // inside a body, and the escape bytes themselves so a literal one cannot be taken for the
    // start of a pair.
    return b == KzFrameEnd || b == EscapeEndByte || b == KzFrameStart || b == EscapeStartByte;
}

// Escaped length of n bytes plus an optional check byte.
size_t EscapedLength(const uint8_t* in, size_t n)
{
    // Each byte that needs an escape adds one byte to its own; for example 41 5A 5B gives 3 + 2 =
    // 5.
    size_t total = n;
    for (size_t i = 0; i < n; ++i)
        total += NeedsEscape(in[i]) ? 1 : 0;
    return total;
}

inline size_t PutEscaped(uint8_t b, uint8_t* out)
{
    // Writes one or two bytes at out and returns how many, so callers advance their write position
    // by the result; out must have room for two.
    switch (b) {
    case KzFrameEnd:      out[0] = EscapeEndByte;   out[1] = EscapeSpecial; return 2;
    case EscapeEndByte:   out[0] = EscapeEndByte;   out[1] = EscapeSelf;    return 2;
    case KzFrameStart:    out[0] = EscapeStartByte; out[1] = EscapeSpecial; return 2;
    case EscapeStartByte: out[0] = EscapeStartByte; out[1] = EscapeSelf;    return 2;
    default:              out[0] = b;                                       return 1;
    }
}

// Escapes n bytes (and, when withXor, their XOR as one more byte) into out. Returns the number
// of bytes written, or 0 without writing anything when the escaped body would exceed
// KzMaxEscapedBody or a pointer is missing. out must hold 2 * (n + withXor) bytes.
size_t EscapeChecked(const uint8_t* in, size_t n, uint8_t* out, bool withXor)
{
    // A null input is accepted only when there is nothing to read.
    if (n > 0 && in == nullptr)
        return 0;
    uint8_t check = 0;
    for (size_t i = 0; i < n; ++i)
        check = static_cast<uint8_t>(check ^ in[i]);
    // The whole escaped size, check byte included, is known before anything is written, so a
    // refusal writes nothing. Example with withXor: input 5A 01 has check 5B; 2 + 1 for the bytes
    // and 2 for the escaped check give 5, written as 5B 02 01 5B 01.
    size_t total = EscapedLength(in, n);
    if (withXor)
        total += NeedsEscape(check) ? 2 : 1;
    // out may be null only when the result is empty, that is, with no bytes and no check byte.
    if (total > KzMaxEscapedBody || (total > 0 && out == nullptr))
        return 0;

    size_t w = 0;
    for (size_t i = 0; i < n; ++i)
        w += PutEscaped(in[i], out + w);
    if (withXor)
        w += PutEscaped(check, out + w);
    return w;
}

// Frames n bytes into out: the start run, the escaped body (with check byte when withXor),
// the end byte. Returns the total, or 0 when the escaping was refused.
size_t FrameChecked(const uint8_t* body, size_t n, uint8_t* out, bool withXor)
{
    if (out == nullptr || (n > 0 && body == nullptr))
        return 0;
    // Measure first, so that a refused body leaves the caller's buffer untouched.
    size_t escaped = EscapedLength(body, n);
    // The check byte's own escape counts toward the limit too.
    if (withXor) {
        uint8_t check = 0;
        for (size_t i = 0; i < n; ++i)
            check = static_cast<uint8_t>(check ^ body[i]);
        escaped += NeedsEscape(check) ? 2 : 1;
    }
    if (escaped > KzMaxEscapedBody)
        return 0;

    for (size_t i = 0; i < KzFrameStartLength; ++i)
        out[i] = KzFrameStart;
    // EscapeChecked repeats the same measurement and cannot refuse here, so written equals the
    // escaped length found above.
    const size_t written = EscapeChecked(body, n, out + KzFrameStartLength, withXor);
    // An empty body without check byte gives eight A5 and one 5A, 9 bytes; with check byte it
    // gives 10, since the XOR of no bytes is 0.
    out[KzFrameStartLength + written] = KzFrameEnd;
    return KzFrameStartLength + written + 1;
}

// Reverses the escapes of n bytes into out (at most n bytes written). When xorOut is given it
// receives the XOR of every decoded byte whose last encoding byte lies before position n - 1.
size_t UnescapeChecked(const uint8_t* in, size_t n, uint8_t* out, uint8_t* xorOut)
{
    uint8_t check = 0;
    size_t w = 0;
    if (in != nullptr && out != nullptr) {
        size_t i = 0;
        while (i < n) {
            uint8_t decoded = in[i];
            size_t used = 1;
            // An escape byte forms a pair only with a following 01 or 02 inside the buffer; at the
            // end, or before another byte, it stands for itself.
            if (i + 1 < n && (in[i] == EscapeEndByte || in[i] == EscapeStartByte)) {
                if (in[i + 1] == EscapeSpecial) {
                    decoded = in[i] == EscapeEndByte ? KzFrameEnd : KzFrameStart;
                    used = 2;
                } else if (in[i + 1] == EscapeSelf) {
                    used = 2;
                }
            }
            out[w++] = decoded;
            // The decoded byte whose encoding ends on the last input byte is the check byte and
            // stays out of the XOR. Example: 41 5B 01 decodes to 41 5B; the pair ends at index 2 =
            // n - 1, so xorOut is 41. The loop runs only for n > 0, so n - 1 cannot wrap.
            if (i + used - 1 < n - 1)
                check = static_cast<uint8_t>(check ^ decoded);
            i += used;
        }
    }
    // With a null buffer nothing is decoded, and a requested xorOut still receives 0.
    if (xorOut != nullptr)
        *xorOut = check;
    return w;
}

// The bytes of a frame between its leading 0xA5 run and its trailing 0x5A run.
struct FrameBody {
    // Points into the caller's frame; the body is not copied.
    const uint8_t* data;
    // 0 when the frame holds only start and end bytes.
    size_t size;
};

FrameBody FindFrameBody(const uint8_t* frame, size_t n)
{
    // A null frame yields a null body, which UnescapeChecked decodes to nothing.
    if (frame == nullptr)
        return {nullptr, 0};
    size_t begin = 0;
    while (begin < n && frame[begin] == KzFrameStart)
        ++begin;
    size_t end = n;
    while (end > 1 && frame[end - 1] == KzFrameEnd)  // never steps over byte 0
        --end;
    // Example: A5 A5 41 5A 5A gives begin 2, end 3 and the body 41. A5 A5 alone gives begin = end
    // = 2 and an empty body. A frame whose only byte is 5A keeps that byte as its body.
    if (begin >= end)
        return {frame, 0};
    return {frame + begin, end - begin};
}

}  // namespace

// ---- Checksums ----

uint16_t Crc16(const uint8_t* data, uint32_t length)
{
    uint16_t crc = 0;
    if (data == nullptr)
        return crc;
    // Bitwise reflected CRC: each byte is XORed into the low bits, then eight right shifts follow,
    // each applying 0xA001 when the bit shifted out is 1.
    for (uint32_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint16_t Crc16Modbus(const uint8_t* data, uint32_t length)
{
    // The forward polynomial is reflected at run time so that the loop below can shift right like
    // Crc16's.
    const uint16_t forward = 0x8005;
    uint16_t poly = 0;
    ReverseBits(&poly, &forward);  // 0xA001

    uint16_t crc = 0xFFFF;
    // A null pointer returns the initial value 0xFFFF, the same as an empty buffer.
    if (data == nullptr)
        return crc;
    for (uint32_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ poly) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint32_t Crc32(const uint8_t* data, uint32_t length)
{
    uint32_t crc = 0;
    if (data == nullptr)
        return crc;
    for (uint32_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

uint8_t XorSum(const uint8_t* data, uint32_t length)
{
    uint8_t sum = 0;
    if (data == nullptr)
        return sum;
    for (uint32_t i = 0; i < length; ++i)
        sum = static_cast<uint8_t>(sum ^ data[i]);
    return sum;
}

uint8_t XorSum(const uint8_t* data, int32_t length)
{
    uint8_t sum = 0;
    if (data == nullptr)
        return sum;
    // A negative length skips the loop, giving 0.
    for (int32_t i = 0; i < length; ++i)
        sum = static_cast<uint8_t>(sum ^ data[i]);
    return sum;
}

// ---- Bit reversal ----

void ReverseBits(uint8_t* out, const uint8_t* in)
{
    if (out == nullptr || in == nullptr)
        return;
    // The input is read once before the output is written, which lets out and in be the same
    // variable.
    const uint8_t v = *in;
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (v & (1u << i))
            r = static_cast<uint8_t>(r | (1u << (7 - i)));
    *out = r;
}

void ReverseBits(uint16_t* out, const uint16_t* in)
{
    if (out == nullptr || in == nullptr)
        return;
    const uint16_t v = *in;
    uint16_t r = 0;
    for (int i = 0; i < 16; ++i)
        if (v & (1u << i))
            r = static_cast<uint16_t>(r | (1u << (15 - i)));
    *out = r;
}

uint32_t ReverseBits(uint32_t* out, const uint32_t* in)
{
    if (in == nullptr)
        return 0;
    const uint32_t v = *in;
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
        if (v & (1u << i))
            r |= 1u << (31 - i);
    // out is optional here because the value is also returned; a null input returns 0 before out
    // is touched.
    if (out != nullptr)
        *out = r;
    return r;
}

// ---- Framing and escaping ----

void EscapeBytes(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength)
{
    outLength = static_cast<uint32_t>(EscapeChecked(in, length, out, false));
}

void EscapeBytes(const uint8_t* in, int32_t length, uint8_t* out, int32_t& outLength)
{
    // A negative length is reported as 0 before any escaping, since converting it to size_t would
    // give a huge size.
    outLength = length < 0 ? 0 : static_cast<int32_t>(EscapeChecked(in, static_cast<size_t>(length), out, false));
}

void FrameBytes(const uint8_t* body, uint32_t length, uint8_t* out, uint32_t& outLength)
{
    outLength = static_cast<uint32_t>(FrameChecked(body, length, out, false));
}

int32_t FrameBytes(const uint8_t* body, int32_t length, uint8_t* out, int32_t& outLength)
{
    outLength = length < 0 ? 0 : static_cast<int32_t>(FrameChecked(body, static_cast<size_t>(length), out, false));
    return outLength;
}

void UnescapeBytes(const uint8_t* in, int16_t length, uint8_t* out, uint16_t& outLength)
{
    // The result never exceeds the input length, at most 32767, so it fits in uint16_t.
    outLength = length < 0 ? 0 : static_cast<uint16_t>(UnescapeChecked(in, static_cast<size_t>(length), out, nullptr));
}

void UnescapeBytes(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength)
{
    outLength = static_cast<uint32_t>(UnescapeChecked(in, length, out, nullptr));
}

void UnframeBytes(const uint8_t* frame, int16_t length, uint8_t* out, uint16_t& outLength)
{
    // Cleared first, so that a negative length also reports 0.
    outLength = 0;
    if (length < 0)
        return;
    const FrameBody body = FindFrameBody(frame, static_cast<size_t>(length));
    outLength = static_cast<uint16_t>(UnescapeChecked(body.data, body.size, out, nullptr));
}

void UnframeBytes(const uint8_t* frame, uint32_t length, uint8_t* out, uint32_t& outLength)
{
    const FrameBody body = FindFrameBody(frame, length);
    outLength = static_cast<uint32_t>(UnescapeChecked(body.data, body.size, out, nullptr));
}

void UnframeBytes(const uint8_t* frame, uint32_t length, uint8_t* out, uint32_t& outLength,
                  uint8_t& xorOut)
{
    const FrameBody body = FindFrameBody(frame, length);
    outLength = static_cast<uint32_t>(UnescapeChecked(body.data, body.size, out, &xorOut));
}

void EscapeBytesWithXor(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength)
{
    outLength = static_cast<uint32_t>(EscapeChecked(in, length, out, true));
}

void FrameBytesWithXor(const uint8_t* body, uint32_t length, uint8_t* out, uint32_t& outLength)
{
    outLength = static_cast<uint32_t>(FrameChecked(body, length, out, true));
}

void UnescapeBytesWithXor(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t& outLength,
                          uint8_t& xorOut)
{
    outLength = static_cast<uint32_t>(UnescapeChecked(in, length, out, &xorOut));
}

// ---- Scramblers and keyed digest ----

void ScrambleBytes(uint32_t keyIndex, const uint8_t* in, int16_t length, uint8_t* out)
{
    if (in == nullptr || out == nullptr || length <= 0)
        return;
    const auto& table = KzProtocolTables::Keystream;
    // The start is reduced into the table once. Each index then adds i modulo KeystreamWindow, so
    // after KeystreamWindow bytes the keystream repeats from start, and the outer modulo wraps
    // past the table's end.
    const uint32_t start = keyIndex % KzProtocolTables::KeystreamSize;
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t k = (start + static_cast<uint32_t>(i) % KzProtocolTables::KeystreamWindow) %
                           KzProtocolTables::KeystreamSize;
        // XOR is its own inverse, so the same call also unscrambles; each output byte depends only
        // on in[i], so in may equal out.
        out[i] = static_cast<uint8_t>(in[i] ^ table[k]);
    }
}

void ScrambleAddXor(const uint8_t* key, int16_t count, uint8_t* out)
{
    // The count is bounded by KeyMaskSize because mask is indexed by i.
    if (key == nullptr || out == nullptr || count <= 0 ||
        count > static_cast<int16_t>(KzProtocolTables::KeyMaskSize))
        return;
    const auto& mask = KzProtocolTables::KeyMask;
    // The inner cast keeps the sum to 8 bits before the XOR. Example: mask F0 and key 20 sum to
    // 110, which is cut to 10; 10 XOR F0 gives E0.
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint8_t>(mask[i] + key[i]) ^ mask[i]);
}

void Sha256Pair(const uint8_t* first, int16_t firstLength, const uint8_t* second,
                int16_t secondLength, uint8_t* out)
{
    // Without an output nothing is hashed.
    if (out == nullptr)
        return;
    Sha256Context ctx;
    Sha256Init(ctx);
    // A part with a null pointer or a length of 0 or less is left out of the hash.
    if (first != nullptr && firstLength > 0)
        Sha256Update(ctx, first, static_cast<uint32_t>(firstLength));
    if (second != nullptr && secondLength > 0)
        Sha256Update(ctx, second, static_cast<uint32_t>(secondLength));
    Sha256Final(ctx, out);
}

// ---- Packed BCD ----

uint8_t ByteToBcd(uint8_t value)
{
    // Example: 45 gives 4 * 16 + 5 = 0x45.
    return static_cast<uint8_t>((value / 10) * 16 + value % 10);
}

uint8_t BcdToByte(uint8_t bcd)
{
    // Example: 0x45 gives 4 * 10 + 5 = 45.
    return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
}

uint32_t IntToBcd(int32_t value)
{
    uint32_t result = 0;
    // Each pass places the lowest remaining decimal digit in the next nibble. Example: 1234 puts
    // 4, 3, 2 and 1 at shifts 0, 4, 8 and 12, giving 0x1234. A value of 0 or below skips the loop
    // and gives 0.
    for (unsigned shift = 0; value > 0 && shift < 32; shift += 4) {
        result |= static_cast<uint32_t>(value % 10) << shift;
        value /= 10;
    }
    return result;
}

uint32_t IntToHexNibbles(int32_t value)
{
    // Reinterpreted as unsigned, so a negative value is split by its bits: -1 gives 0xFFFFFFFF.
    auto rest = static_cast<uint32_t>(value);
    uint32_t result = 0;
    for (unsigned shift = 0; rest != 0 && shift < 32; shift += 4) {
        result |= (rest & 0x0F) << shift;
        rest >>= 4;
    }
    return result;
}
