// Frame, escape and checksum functions, and the protocol constant tables.
// Expected bytes come from tests/vectors/gen_vectors.py (KzVectors.h); they are compared as hex.

#include <gtest/gtest.h>

#include "KzFrame.h"
#include "KzHex.h"
#include "KzProtocolTables.h"
#include "KzVectors.h"
#include "Sha256.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using KzHex::FromHex;
using KzHex::ToHex;

namespace KzVectors {
// Gtest finds these PrintTo overloads by argument-dependent lookup because they sit in the rows'
// own namespace, so a failing parameterised test prints only the row's name rather than a dump of
// its fields.
void PrintTo(const ChecksumRow& row, std::ostream* os) { *os << row.name; }
void PrintTo(const FrameRow& row, std::ostream* os) { *os << row.name; }
void PrintTo(const UnescapeRow& row, std::ostream* os) { *os << row.name; }
void PrintTo(const UnframeRow& row, std::ostream* os) { *os << row.name; }
void PrintTo(const DigestRow& row, std::ostream* os) { *os << row.name; }
}  // namespace KzVectors

namespace {

// Serves as the name generator for every INSTANTIATE_TEST_SUITE_P over vector rows. Gtest needs
// each generated name to be unique within the suite and made only of letters, digits and
// underscores, so every row name in the vectors must meet that.
template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// Fill value for output buffers. Any byte that still holds it after a call is taken as never
// written, so a function that happens to write this exact value at that spot would go unnoticed.
constexpr uint8_t Sentinel = 0xEE;

// A buffer of exactly the capacity the interface documents, so AddressSanitizer catches any
// write past it; the bytes after outLength must stay untouched.
std::vector<uint8_t> Buffer(size_t capacity)
{
    return std::vector<uint8_t>(capacity, Sentinel);
}

// Checks that every byte from index `from` to the end still holds Sentinel. `from` is clamped to
// the buffer size so an oversized outLength cannot move the iterator past end(). For example, a
// 4-byte buffer with from = 10 clamps to 4, giving an empty range and a true result.
bool UntouchedFrom(const std::vector<uint8_t>& buffer, size_t from)
{
    return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(std::min(from, buffer.size())),
                       buffer.end(), [](uint8_t b) { return b == Sentinel; });
}

// Clamps the length so a bogus outLength larger than the buffer cannot read past it. Such an
// outLength then shows up as a hex mismatch instead of a crash.
std::string Prefix(const std::vector<uint8_t>& buffer, size_t length)
{
    return ToHex(buffer.data(), std::min(length, buffer.size()));
}

// ---- Checksums ----

class ChecksumTest : public testing::TestWithParam<KzVectors::ChecksumRow> {};

// Each row holds one input together with the independent results for every checksum. XorSum is
// called through both its uint32_t and int32_t length overloads, and the two must agree.
TEST_P(ChecksumTest, MatchesIndependentValues)
{
    const auto& row = GetParam();
    const std::vector<uint8_t> data = FromHex(row.data);
    const auto n = static_cast<uint32_t>(data.size());
    EXPECT_EQ(Crc16(data.data(), n), row.crc16);
    EXPECT_EQ(Crc16Modbus(data.data(), n), row.crc16Modbus);
    EXPECT_EQ(Crc32(data.data(), n), row.crc32);
    EXPECT_EQ(XorSum(data.data(), n), row.xorSum);
    EXPECT_EQ(XorSum(data.data(), static_cast<int32_t>(n)), row.xorSum);
}

INSTANTIATE_TEST_SUITE_P(Vectors, ChecksumTest, testing::ValuesIn(KzVectors::Checksums),
                         RowName<KzVectors::ChecksumRow>);

// The literal is ten bytes including its terminator, but only the nine digits are hashed.
TEST(Checksum, PublishedCheckValues)
{
    const auto* check = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(Crc16(check, 9), 0xBB3D);        // CRC-16/ARC
    EXPECT_EQ(Crc16Modbus(check, 9), 0x4B37);  // CRC-16/MODBUS
}

// A null pointer with a non-zero length must give 0 rather than be read. A zero or negative signed
// length to XorSum must also give 0.
TEST(Checksum, EmptyAndNullInputs)
{
    const uint8_t byte = 0x42;
    EXPECT_EQ(Crc32(nullptr, 5), 0u);
    EXPECT_EQ(XorSum(&byte, uint32_t{0}), 0);
    EXPECT_EQ(XorSum(&byte, int32_t{0}), 0);
    EXPECT_EQ(XorSum(&byte, int32_t{-3}), 0);
}

// ---- Escaping and framing against the independent bytes ----

class FrameTest : public testing::TestWithParam<KzVectors::FrameRow> {};

// The capacities encode the documented limits: escaping writes at most two bytes per input byte
// (2n), and a frame adds nine bytes on top. Those nine are the eight-byte start run plus the end
// byte, as the round-trip test counts. Any write past these exact sizes trips AddressSanitizer or
// the sentinel check.
TEST_P(FrameTest, EscapeAndFrameForms)
{
    const auto& row = GetParam();
    const std::vector<uint8_t> body = FromHex(row.body);
    const size_t n = body.size();
    const auto n32 = static_cast<uint32_t>(n);
    const std::string escaped = row.escaped;
    const std::string framed = row.framed;

    {
        auto out = Buffer(2 * n);
        // Preset to junk so the test proves the call overwrites outLength rather than leaving it
        // alone or adding to it.
        uint32_t outLength = 12345;
        EscapeBytes(body.data(), n32, out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), escaped);
        // Hex uses two characters per byte, so this catches an outLength that disagrees with the
        // expected bytes even when Prefix clamps.
        EXPECT_EQ(outLength * 2, escaped.size());
        EXPECT_TRUE(UntouchedFrom(out, outLength));
    }
    {
        auto out = Buffer(2 * n);
        // A negative preset for the signed overload; a call that left it unset would give a huge
        // size_t after the cast, which Prefix clamps and the comparison then rejects.
        int32_t outLength = -7;
        EscapeBytes(body.data(), static_cast<int32_t>(n), out.data(), outLength);
        EXPECT_EQ(Prefix(out, static_cast<size_t>(outLength)), escaped);
    }
    {
        auto out = Buffer(2 * n + 9);
        uint32_t outLength = 0;
        FrameBytes(body.data(), n32, out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), framed);
        EXPECT_TRUE(UntouchedFrom(out, outLength));
    }
    {
        auto out = Buffer(2 * n + 9);
        int32_t outLength = 0;
        // The int32_t overload also returns the frame length, which must equal what it stores in
        // outLength.
        const int32_t total = FrameBytes(body.data(), static_cast<int32_t>(n), out.data(), outLength);
        EXPECT_EQ(total, outLength);
        EXPECT_EQ(Prefix(out, static_cast<size_t>(outLength)), framed);
    }
    {
        // The XOR variants escape the body followed by one check byte, so the worst case is two
        // bytes for each of n + 1 bytes.
        auto out = Buffer(2 * (n + 1));
        uint32_t outLength = 0;
        EscapeBytesWithXor(body.data(), n32, out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), row.escapedXor);
        EXPECT_TRUE(UntouchedFrom(out, outLength));
    }
    {
        auto out = Buffer(2 * (n + 1) + 9);
        uint32_t outLength = 0;
        FrameBytesWithXor(body.data(), n32, out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), row.framedXor);
        EXPECT_TRUE(UntouchedFrom(out, outLength));
    }
}

// The inverse direction: the vectors' framed bytes must unframe to exactly the body. The body
// stays as hex so Prefix can compare it directly. The int16_t cast needs every vector frame to
// stay below 32768 bytes.
TEST_P(FrameTest, UnframeGivesTheBodyBack)
{
    const auto& row = GetParam();
    const std::string body = row.body;
    const std::vector<uint8_t> frame = FromHex(row.framed);
    const std::vector<uint8_t> frameXor = FromHex(row.framedXor);
    const std::vector<uint8_t> escapedXor = FromHex(row.escapedXor);
    {
        auto out = Buffer(frame.size());
        uint16_t outLength = 0;
        UnframeBytes(frame.data(), static_cast<int16_t>(frame.size()), out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), body);
    }
    {
        auto out = Buffer(frame.size());
        uint32_t outLength = 0;
        UnframeBytes(frame.data(), static_cast<uint32_t>(frame.size()), out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), body);
    }
    {
        // The XOR form: the body, then its check byte; xorOut is the XOR of the body alone.
        auto out = Buffer(frameXor.size());
        uint32_t outLength = 0;
        // Preset to a value the call must overwrite.
        uint8_t xorOut = 0x77;
        UnframeBytes(frameXor.data(), static_cast<uint32_t>(frameXor.size()), out.data(), outLength, xorOut);
        // ASSERT rather than EXPECT, so a zero length stops the test before outLength - 1 wraps
        // around.
        ASSERT_GE(outLength, 1u);
        EXPECT_EQ(Prefix(out, outLength - 1), body);
        // The check byte is the last decoded byte and must equal the XOR value reported through
        // xorOut.
        EXPECT_EQ(xorOut, out[outLength - 1]);
    }
    {
        auto out = Buffer(escapedXor.size());
        uint32_t outLength = 0;
        uint8_t xorOut = 0x77;
        UnescapeBytesWithXor(escapedXor.data(), static_cast<uint32_t>(escapedXor.size()), out.data(),
                             outLength, xorOut);
        ASSERT_GE(outLength, 1u);
        EXPECT_EQ(Prefix(out, outLength - 1), body);
        EXPECT_EQ(xorOut, out[outLength - 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, FrameTest, testing::ValuesIn(KzVectors::Frames),
                         RowName<KzVectors::FrameRow>);

// ---- Unescaping and unframing rules ----

class UnescapeTest : public testing::TestWithParam<KzVectors::UnescapeRow> {};

// Each row goes through the int16_t/uint16_t overload, the uint32_t overload and the XOR overload.
// All three must decode the same bytes, and the XOR overload must also report the row's xorOut.
TEST_P(UnescapeTest, AllForms)
{
    const auto& row = GetParam();
    const std::vector<uint8_t> in = FromHex(row.input);
    {
        // The capacity equals the input size, because unescaping never lengthens data; any write
        // beyond in.size() would be an overrun.
        auto out = Buffer(in.size());
        uint16_t outLength = 0;
        UnescapeBytes(in.data(), static_cast<int16_t>(in.size()), out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), row.decoded);
        EXPECT_TRUE(UntouchedFrom(out, outLength));
    }
    {
        auto out = Buffer(in.size());
        uint32_t outLength = 0;
        UnescapeBytes(in.data(), static_cast<uint32_t>(in.size()), out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), row.decoded);
    }
    {
        auto out = Buffer(in.size());
        uint32_t outLength = 0;
        uint8_t xorOut = 0x77;
        UnescapeBytesWithXor(in.data(), static_cast<uint32_t>(in.size()), out.data(), outLength, xorOut);
        EXPECT_EQ(Prefix(out, outLength), row.decoded);
        EXPECT_EQ(xorOut, row.xorOut);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, UnescapeTest, testing::ValuesIn(KzVectors::Unescapes),
                         RowName<KzVectors::UnescapeRow>);

class UnframeTest : public testing::TestWithParam<KzVectors::UnframeRow> {};

TEST_P(UnframeTest, AllForms)
{
    const auto& row = GetParam();
    const std::vector<uint8_t> frame = FromHex(row.frame);
    {
        auto out = Buffer(frame.size());
        // Preset to 0xFFFF so that rows with a short or empty body prove the call resets the
        // length. A stale value would be clamped by Prefix and fail the comparison.
        uint16_t outLength = 0xFFFF;
        UnframeBytes(frame.data(), static_cast<int16_t>(frame.size()), out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), row.body);
        EXPECT_TRUE(UntouchedFrom(out, outLength));
    }
    {
        auto out = Buffer(frame.size());
        uint32_t outLength = 0xFFFF;
        UnframeBytes(frame.data(), static_cast<uint32_t>(frame.size()), out.data(), outLength);
        EXPECT_EQ(Prefix(out, outLength), row.body);
    }
    {
        auto out = Buffer(frame.size());
        uint32_t outLength = 0xFFFF;
        // Only the body is checked here; the reported XOR value is not compared for these rows.
        uint8_t xorOut = 0;
        UnframeBytes(frame.data(), static_cast<uint32_t>(frame.size()), out.data(), outLength, xorOut);
        EXPECT_EQ(Prefix(out, outLength), row.body);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, UnframeTest, testing::ValuesIn(KzVectors::Unframes),
                         RowName<KzVectors::UnframeRow>);

// ---- Round trips on random bodies rich in the four escaped bytes ----

TEST(FrameRoundTrip, RandomBodies)
{
    // A fixed seed makes the same 300 bodies on every run, so a failure reproduces. SCOPED_TRACE
    // attaches the body hex to any failure.
    std::mt19937 rng(20240601);
    // About half of all body bytes are drawn from these six values and the rest are uniform, so
    // runs of bytes that need escaping are common.
    const std::array<uint8_t, 6> specials = {0x5A, 0x5B, 0xA5, 0xA6, 0x01, 0x02};
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 399, so empty bodies occur. The largest frame, 2 * 399 + 9 = 807
        // bytes, stays well inside the int16_t cast used below.
        const size_t n = rng() % 400;
        std::vector<uint8_t> body(n);
        for (auto& b : body)
            b = (rng() % 2) ? specials[rng() % specials.size()] : static_cast<uint8_t>(rng());
        const std::string bodyHex = ToHex(body);
        SCOPED_TRACE(bodyHex);

        auto framed = Buffer(2 * n + 9);
        uint32_t frameLength = 0;
        FrameBytes(body.data(), static_cast<uint32_t>(n), framed.data(), frameLength);
        // Must hold before the resize, since the checks below assume an eight-byte start run and a
        // final end byte.
        ASSERT_GE(frameLength, 9u);
        framed.resize(frameLength);
        // Only the start run holds 0xA5 and only the last byte is 0x5A.
        EXPECT_EQ(std::count(framed.begin(), framed.end(), KzFrameStart), 8);
        EXPECT_EQ(std::find(framed.begin(), framed.end(), KzFrameEnd) - framed.begin(),
                  static_cast<std::ptrdiff_t>(frameLength) - 1);

        auto body16 = Buffer(frameLength);
        uint16_t length16 = 0;
        UnframeBytes(framed.data(), static_cast<int16_t>(frameLength), body16.data(), length16);
        EXPECT_EQ(Prefix(body16, length16), bodyHex);

        auto framedXor = Buffer(2 * (n + 1) + 9);
        uint32_t frameXorLength = 0;
        FrameBytesWithXor(body.data(), static_cast<uint32_t>(n), framedXor.data(), frameXorLength);
        auto bodyXor = Buffer(frameXorLength);
        uint32_t lengthXor = 0;
        uint8_t xorOut = 0;
        // The XOR frame unframes to n + 1 bytes, the body plus its check byte. That byte must
        // equal both the reported xorOut and an independent XorSum of the body.
        UnframeBytes(framedXor.data(), frameXorLength, bodyXor.data(), lengthXor, xorOut);
        ASSERT_EQ(lengthXor, n + 1);
        EXPECT_EQ(Prefix(bodyXor, n), bodyHex);
        EXPECT_EQ(xorOut, XorSum(body.data(), static_cast<uint32_t>(n)));
        EXPECT_EQ(bodyXor[n], xorOut);
    }
}

TEST(FrameRoundTrip, ExtraStartAndEndBytesDecodeToTheSameBody)
{
    // The body contains the start and end byte values themselves, so escaping is exercised inside
    // the padded frame.
    const std::vector<uint8_t> body = {0x5A, 0x10, 0xA5, 0x5B, 0xA6};
    auto framed = Buffer(2 * body.size() + 9);
    uint32_t frameLength = 0;
    FrameBytes(body.data(), static_cast<uint32_t>(body.size()), framed.data(), frameLength);
    framed.resize(frameLength);
    // Filled entirely with end bytes first; the first five are then set to start bytes and the
    // frame is copied at offset 5. This leaves exactly three trailing end bytes after the frame's
    // own end byte.
    std::vector<uint8_t> padded(5 + framed.size() + 3, KzFrameEnd);
    std::fill_n(padded.begin(), 5, KzFrameStart);
    std::copy(framed.begin(), framed.end(), padded.begin() + 5);

    auto out = Buffer(padded.size());
    uint16_t outLength = 0;
    // The body must come back unchanged despite the five extra leading start bytes and three extra
    // trailing end bytes.
    UnframeBytes(padded.data(), static_cast<int16_t>(padded.size()), out.data(), outLength);
    EXPECT_EQ(Prefix(out, outLength), ToHex(body));
}

// ---- Sizes beyond the ones the protocols use: refused, never overrun ----

struct LimitCase {
    // name labels the case; bodyLength bytes of fill form the body; withXor selects the check-byte
    // variants; accepted says whether the escaped size is within the limit.
    const char* name;
    size_t bodyLength;
    uint8_t fill;
    bool withXor;
    bool accepted;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class FrameLimitTest : public testing::TestWithParam<LimitCase> {};

// The limit applies to the escaped size, not the raw size. 65536 plain bytes pass and 65537 fail.
// For a byte that takes two escaped bytes, 32768 pass and 32769 fail. With a check byte, 65535 + 1
// pass and 65536 + 1 fail.
TEST_P(FrameLimitTest, EscapedBodyOverTheLimitIsRefused)
{
    const LimitCase& c = GetParam();
    const std::vector<uint8_t> body(c.bodyLength, c.fill);
    const size_t n = body.size();
    const size_t extra = c.withXor ? 1 : 0;

    auto escaped = Buffer(2 * (n + extra));
    // Preset to 1 so a refusal must write 0 explicitly.
    uint32_t escapedLength = 1;
    if (c.withXor)
        EscapeBytesWithXor(body.data(), static_cast<uint32_t>(n), escaped.data(), escapedLength);
    else
        EscapeBytes(body.data(), static_cast<uint32_t>(n), escaped.data(), escapedLength);

    auto framed = Buffer(2 * (n + extra) + 9);
    uint32_t frameLength = 1;
    if (c.withXor)
        FrameBytesWithXor(body.data(), static_cast<uint32_t>(n), framed.data(), frameLength);
    else
        FrameBytes(body.data(), static_cast<uint32_t>(n), framed.data(), frameLength);

    if (c.accepted) {
        EXPECT_LE(escapedLength, KzMaxEscapedBody);
        // An accepted frame is the escaped body plus the nine bytes of start run and end byte.
        EXPECT_EQ(frameLength, escapedLength + 9);
    } else {
        // A refusal reports zero length and writes no byte at all, not even partial output.
        EXPECT_EQ(escapedLength, 0u);
        EXPECT_EQ(frameLength, 0u);
        EXPECT_TRUE(UntouchedFrom(escaped, 0));
        EXPECT_TRUE(UntouchedFrom(framed, 0));
    }
}

// LimitCase is not one of the KzVectors rows, so a lambda supplies the test names from its name
// field.
INSTANTIATE_TEST_SUITE_P(
    Limits, FrameLimitTest,
    testing::Values(LimitCase{"plain_65536", 65536, 0x11, false, true},
                    LimitCase{"plain_65537", 65537, 0x11, false, false},
                    LimitCase{"escaped_32768x5A", 32768, 0x5A, false, true},
                    LimitCase{"escaped_32769x5A", 32769, 0x5A, false, false},
                    LimitCase{"xor_65535_plus_check", 65535, 0x00, true, true},
                    LimitCase{"xor_65536_plus_check", 65536, 0x00, true, false}),
    [](const testing::TestParamInfo<LimitCase>& p) { return std::string(p.param.name); });

// Each call gets a negative length or a null buffer and must report zero length; the int32_t
// FrameBytes overload must also return 0. The final check proves none of these calls wrote to out.
TEST(FrameLimits, NegativeLengthsAndMissingBuffersAreRefused)
{
    const std::vector<uint8_t> body = {1, 2, 3};
    auto out = Buffer(32);
    int32_t signedLength = 99;
    EscapeBytes(body.data(), int32_t{-1}, out.data(), signedLength);
    EXPECT_EQ(signedLength, 0);
    signedLength = 99;
    EXPECT_EQ(FrameBytes(body.data(), int32_t{-5}, out.data(), signedLength), 0);
    EXPECT_EQ(signedLength, 0);

    uint16_t length16 = 99;
    UnframeBytes(body.data(), int16_t{-1}, out.data(), length16);
    EXPECT_EQ(length16, 0);
    length16 = 99;
    UnescapeBytes(body.data(), int16_t{-2}, out.data(), length16);
    EXPECT_EQ(length16, 0);

    uint32_t length32 = 99;
    FrameBytes(body.data(), 3u, nullptr, length32);
    EXPECT_EQ(length32, 0u);
    length32 = 99;
    EscapeBytes(nullptr, 3u, out.data(), length32);
    EXPECT_EQ(length32, 0u);
    EXPECT_TRUE(UntouchedFrom(out, 0));
}

// A frame of KzMaxReceivedFrame bytes: eight start bytes, filler that needs no unescaping, and an
// end byte. It must unframe to its size minus 9. It goes through the int16_t overload, so the
// constant has to fit in int16_t for the cast to keep its value.
TEST(FrameLimits, LargestReceivedFrameUnframes)
{
    std::vector<uint8_t> frame(KzMaxReceivedFrame, 0x11);
    std::fill_n(frame.begin(), 8, KzFrameStart);
    frame.back() = KzFrameEnd;
    auto out = Buffer(frame.size());
    uint16_t outLength = 0;
    UnframeBytes(frame.data(), static_cast<int16_t>(frame.size()), out.data(), outLength);
    EXPECT_EQ(outLength, KzMaxReceivedFrame - 9);
}

// ---- Bit reversal ----

TEST(ReverseBits, AllWidthsAndInPlace)
{
    // ReverseBits writes the bit-reversed input into its first argument. For example, 0x12 =
    // 00010010 reverses to 01001000 = 0x48, and 0xA5 = 10100101 is its own reversal.
    const uint16_t poly = 0x8005;
    uint16_t r16 = 0;
    ReverseBits(&r16, &poly);
    EXPECT_EQ(r16, 0xA001);

    struct Case8 { uint8_t in, out; };
    for (const Case8 c : {Case8{0x01, 0x80}, Case8{0x12, 0x48}, Case8{0xA5, 0xA5}, Case8{0xF0, 0x0F}}) {
        uint8_t v = c.in;
        ReverseBits(&v, &v);  // out may be the same object
        EXPECT_EQ(v, c.out) << int(c.in);
    }

    uint16_t v16 = 0x0001;
    ReverseBits(&v16, &v16);
    EXPECT_EQ(v16, 0x8000);

    // The 32-bit overload also returns the result. 0x80000001 reverses to itself, which checks the
    // in-place path keeps both end bits.
    const uint32_t crcPoly = 0x04C11DB7;
    uint32_t r32 = 0;
    EXPECT_EQ(ReverseBits(&r32, &crcPoly), 0xEDB88320u);
    EXPECT_EQ(r32, 0xEDB88320u);
    uint32_t v32 = 0x80000001u;
    EXPECT_EQ(ReverseBits(&v32, &v32), 0x80000001u);
}

// ---- Scramblers and the keyed digest ----

TEST(ScrambleBytes, TwiceRestoresTheInputAndTheWindowRepeatsEvery112Bytes)
{
    // The byte pattern is (i * 31 + 7) mod 256 over 300 bytes, longer than the 224 bytes used
    // below. The key indexes include values past 255 and past 511 to reach beyond one header
    // byte's range.
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 7);
    for (const uint32_t keyIndex : {0u, 1u, 37u, 255u, 400u, 511u, 1000u}) {
        SCOPED_TRACE(keyIndex);
        std::vector<uint8_t> once(data.size());
        ScrambleBytes(keyIndex, data.data(), static_cast<int16_t>(data.size()), once.data());
        // Scrambling must change the data, and a second pass must restore it. The second call
        // scrambles in place, with the same buffer as input and output.
        EXPECT_NE(ToHex(once), ToHex(data));
        std::vector<uint8_t> twice = once;
        ScrambleBytes(keyIndex, twice.data(), static_cast<int16_t>(twice.size()), twice.data());
        EXPECT_EQ(ToHex(twice), ToHex(data));

        // Byte i + 112 uses the keystream byte of byte i.
        const std::vector<uint8_t> zeros(224, 0);
        std::vector<uint8_t> stream(zeros.size());
        // With a zero input, the output is the keystream the scrambler applied to each position.
        ScrambleBytes(keyIndex, zeros.data(), static_cast<int16_t>(zeros.size()), stream.data());
        EXPECT_EQ(ToHex(stream.data(), 112), ToHex(stream.data() + 112, 112));
        // For key indexes 0 to 255 the stream equals the table window starting at
        // Keystream[keyIndex]. Reading 112 bytes from index 255 reaches index 366, so the table
        // must hold at least 367 bytes.
        if (keyIndex <= 255) {
            // Key indexes carried in a header byte take their window inside the table.
            EXPECT_EQ(ToHex(stream.data(), 112),
                      ToHex(KzProtocolTables::Keystream.data() + keyIndex, 112));
        }
    }
}

// For each of the eight positions only that key byte varies over 0..255. Seeing 256 distinct
// outputs shows the mapping is a bijection, so it can be undone. Length 3 may touch only the first
// three output bytes, and length 9 must write nothing.
TEST(ScrambleAddXor, MasksEachByteReversiblyAndRefusesMoreThanEight)
{
    // For each position the map key -> out is a permutation of the byte values.
    for (int position = 0; position < 8; ++position) {
        std::array<bool, 256> seen{};
        for (int k = 0; k < 256; ++k) {
            std::array<uint8_t, 8> key{};
            key[static_cast<size_t>(position)] = static_cast<uint8_t>(k);
            std::array<uint8_t, 8> out{};
            ScrambleAddXor(key.data(), 8, out.data());
            EXPECT_FALSE(seen[out[static_cast<size_t>(position)]]) << position << " " << k;
            seen[out[static_cast<size_t>(position)]] = true;
        }
    }

    std::array<uint8_t, 16> key{};
    key.fill(0x33);
    std::array<uint8_t, 16> out{};
    out.fill(Sentinel);
    ScrambleAddXor(key.data(), 3, out.data());
    EXPECT_TRUE(std::all_of(out.begin() + 3, out.end(), [](uint8_t b) { return b == Sentinel; }));
    out.fill(Sentinel);
    ScrambleAddXor(key.data(), 9, out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == Sentinel; }));
}

class Sha256PairTest : public testing::TestWithParam<KzVectors::DigestRow> {};

// Sha256Pair hashes the concatenation of its two parts. Splitting at 0, the middle and n covers an
// empty first part and an empty second part. The output is lowercased so the comparison does not
// depend on ToHex's letter case.
TEST_P(Sha256PairTest, AnySplitGivesTheDigestOfTheWhole)
{
    const auto& row = GetParam();
    const std::vector<uint8_t> msg = FromHex(row.message);
    // The int16_t cast needs every vector message to stay below 32768 bytes.
    const auto n = static_cast<int16_t>(msg.size());
    for (int16_t split : {int16_t{0}, int16_t(n / 2), n}) {
        uint8_t out[32];
        Sha256Pair(msg.data(), split, msg.data() + split, static_cast<int16_t>(n - split), out);
        std::string hex = ToHex(out, 32);
        std::transform(hex.begin(), hex.end(), hex.begin(), ::tolower);
        EXPECT_EQ(hex, row.sha256) << "split " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, Sha256PairTest, testing::ValuesIn(KzVectors::Digests),
                         RowName<KzVectors::DigestRow>);

TEST(Sha256Pair, EmptyFirstPartEqualsTheDigestOfTheSecond)
{
    std::array<uint8_t, 32> key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(0xC0 + i);
    uint8_t pair[32];
    // A null first part with length 0 must be accepted and contribute nothing. The result is
    // compared with a streamed Init/Update/Final digest of the same 32 bytes (0xC0 to 0xDF).
    Sha256Pair(nullptr, 0, key.data(), 32, pair);
    Sha256Context ctx;
    Sha256Init(ctx);
    Sha256Update(ctx, key.data(), 32);
    uint8_t alone[32];
    Sha256Final(ctx, alone);
    EXPECT_EQ(ToHex(pair, 32), ToHex(alone, 32));
}

// ---- Protocol constant tables ----

template <size_t N>
bool HasShorterPeriod(const std::array<uint8_t, N>& table)
{
    // For each p from 1 to N - 1, the table counts as periodic if table[i] == table[i + p]
    // wherever i + p < N. For example, {1,2,1,2} has period 2. At p = N - 1 only the first and
    // last bytes are compared, so a table whose ends match is reported as having a shorter period.
    for (size_t p = 1; p < N; ++p) {
        bool periodic = true;
        for (size_t i = 0; i + p < N && periodic; ++i)
            periodic = table[i] == table[i + p];
        if (periodic)
            return true;
    }
    return false;
}

TEST(ProtocolTables, NotZeroAndNoShorterPeriod)
{
    // Neither table may be all zero or repeat with any shorter period.
    const auto& ks = KzProtocolTables::Keystream;
    const auto& mask = KzProtocolTables::KeyMask;
    EXPECT_TRUE(std::any_of(ks.begin(), ks.end(), [](uint8_t b) { return b != 0; }));
    EXPECT_TRUE(std::any_of(mask.begin(), mask.end(), [](uint8_t b) { return b != 0; }));
    EXPECT_FALSE(HasShorterPeriod(ks));
    EXPECT_FALSE(HasShorterPeriod(mask));
    // Every 112-byte window a header byte can select differs from every other one.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = a + 1; b < 256; ++b)
            ASSERT_NE(0, std::memcmp(ks.data() + a, ks.data() + b, KzProtocolTables::KeystreamWindow)) << a << " " << b;
}

// ---- Packed BCD ----

TEST(Bcd, Conversions)
{
    // The tens digit goes in the high nibble and the units digit in the low one: 59 becomes 5 * 16
    // + 9 = 0x59. BcdToByte undoes it for valid BCD.
    EXPECT_EQ(ByteToBcd(0), 0x00);
    EXPECT_EQ(ByteToBcd(59), 0x59);
    EXPECT_EQ(ByteToBcd(99), 0x99);
    EXPECT_EQ(ByteToBcd(255), 0x95);  // 25 * 16 + 5 = 405, kept to 8 bits
    EXPECT_EQ(BcdToByte(0x00), 0);
    EXPECT_EQ(BcdToByte(0x59), 59);
    EXPECT_EQ(BcdToByte(0x99), 99);

    // Each decimal digit takes one nibble, so 2024 becomes 0x2024 and at most eight digits fit.
    // Negative input gives 0.
    EXPECT_EQ(IntToBcd(0), 0u);
    EXPECT_EQ(IntToBcd(7), 0x7u);
    EXPECT_EQ(IntToBcd(2024), 0x2024u);
    EXPECT_EQ(IntToBcd(99999999), 0x99999999u);
    EXPECT_EQ(IntToBcd(123456789), 0x23456789u);  // a ninth digit is dropped
    EXPECT_EQ(IntToBcd(-5), 0u);

    // Returns the int's bit pattern as unsigned. Positive values keep their hex digits, and -1
    // gives 0xFFFFFFFF.
    EXPECT_EQ(IntToHexNibbles(0), 0u);
    EXPECT_EQ(IntToHexNibbles(0x1234), 0x1234u);
    EXPECT_EQ(IntToHexNibbles(0x7FFFFFFF), 0x7FFFFFFFu);
    EXPECT_EQ(IntToHexNibbles(-1), 0xFFFFFFFFu);
}

}  // namespace
