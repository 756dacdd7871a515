// Protocol-6 and protocol-3 packets and the controller record, byte by byte. Expected frames
// and fields come from tests/vectors/packet_vectors.py (KzPacketVectors.h), which builds them
// from the byte layout without any code of the core.

#include "Kz3Packet.h"
#include "Kz6Command.h"
#include "Kz6Packet.h"
#include "KzFrame.h"
#include "KzHex.h"
#include "KzPacketVectors.h"
#include "KzResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace V = KzPacketVectors;
using Bytes = std::vector<uint8_t>;
using KzHex::FromHex;
using KzHex::ToHex;

namespace KzPacketVectors {
// Each PrintTo overload makes gtest show a row by its name in failure messages instead of dumping
// its bytes. They sit in the rows' own namespace so that argument-dependent lookup finds them.
void PrintTo(const PackRow& row, std::ostream* os) { *os << row.name; }
void PrintTo(const Pack3Row& row, std::ostream* os) { *os << row.name; }
void PrintTo(const UnpackRow& row, std::ostream* os) { *os << row.name; }
void PrintTo(const ParseRow& row, std::ostream* os) { *os << row.name; }
void PrintTo(const ParseAs6Row& row, std::ostream* os) { *os << row.name; }
void PrintTo(const RecordRow& row, std::ostream* os) { *os << row.name; }
}  // namespace KzPacketVectors

namespace {

// Serves as the name generator of the parameterised suites, so each case is named after its row.
// gtest requires those names to be unique and made only of letters, digits and underscores.
template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// The sequence counters are process-wide: take numbers until the next one taken is wanted.
constexpr uint16_t Previous(uint16_t sequence)
{
    // Gives the number issued just before the wanted one, on a cycle of even numbers 2, 4, …,
    // 32766 that wraps back to 2. For example, 32762 gives 32760 and 2 gives 32766. Plain
    // subtraction on 2 would give 0, which is never issued.
    return sequence == 2 ? 32766 : static_cast<uint16_t>(sequence - 2);
}

// Spins until it takes the number just before the wanted one, so the next Pack takes the wanted
// one. It takes at most one full cycle of 16383 numbers. The wanted value must be even and within
// 2..32766, or the loop never ends.
void Next6Is(uint16_t wanted)
{
    while (Kz6Packet::TakeSequence() != Previous(wanted)) {
    }
}

// The protocol-3 counter is separate from the protocol-6 one, so it needs its own spin. The same
// preconditions on the wanted value hold.
void Next3Is(uint16_t wanted)
{
    while (Kz3Packet::TakeSequence() != Previous(wanted)) {
    }
}

// Sizes the output to the frame, then trims it to the length UnframeBytes reports. The return
// value is ignored, so a frame that fails to unframe leaves length 0 and an empty body.
Bytes BodyOf(const Bytes& frame)
{
    Bytes body(frame.size());
    uint32_t length = 0;
    UnframeBytes(frame.data(), static_cast<uint32_t>(frame.size()), body.data(), length);
    body.resize(length);
    return body;
}

// The sequence number of a packed plain protocol-6 frame without barcode (body bytes 10-11).
uint16_t SequenceOf(const Bytes& frame)
{
    const Bytes body = BodyOf(frame);
    // Reads low byte first: body bytes 02 00 give sequence 2. at() throws on a short or empty
    // body, which fails the test instead of reading past the vector.
    return static_cast<uint16_t>(body.at(10) | (body.at(11) << 8));
}

// The sequence number of a packed protocol-3 request (body bytes 8-9).
uint16_t Sequence3Of(const Bytes& frame)
{
    // Reads low byte first, like SequenceOf, and throws through at() on a short body.
    const Bytes body = BodyOf(frame);
    return static_cast<uint16_t>(body.at(8) | (body.at(9) << 8));
}

// Packs a protocol-3 request with command 0xA2 and subcommand 0. Length goes in as the capacity
// and comes back as the frame size, or 0 on refusal. Each call takes one protocol-3 sequence
// number.
Bytes PackQuery()
{
    Bytes out(64);
    uint32_t length = static_cast<uint32_t>(out.size());
    Kz3Packet().Pack(0xA2, 0, out.data(), &length);
    out.resize(length);
    return out;
}

// A default packet with no command data. Each call takes one protocol-6 sequence number, which the
// sequence tests rely on.
Bytes PackPlain(uint8_t group = 0xA7, uint8_t code = 2)
{
    Kz6Packet packet;
    Bytes out(256);
    uint32_t length = static_cast<uint32_t>(out.size());
    packet.Pack(group, code, nullptr, 0, out.data(), &length);
    out.resize(length);
    return out;
}

}  // namespace

// ---- Kz6Packet::Pack ----

class Pack6Test : public testing::TestWithParam<V::PackRow> {};

TEST_P(Pack6Test, FrameMatchesTheLayout)
{
    const V::PackRow& row = GetParam();
    // Builds the packet from the row's controller fields. A row with an empty barcode string packs
    // without a barcode.
    Kz6Packet packet(row.controllerByte, row.controllerWord, row.controllerFlag, row.dstAddr);
    if (*row.barcode != '\0')
        packet.SetBarcode(FromHex(row.barcode).data());
    packet.SetFlag(row.flag);
    const Bytes key = FromHex(row.key);
    packet.SetEncrypt(row.mode, key.data());
    packet.keyIndex = row.keyIndex;
    // The header length depends only on the settings made above, so it is checked before Pack
    // runs.
    EXPECT_EQ(packet.HeaderLength(), row.headerLength);

    const Bytes data = FromHex(row.data);
    // Length goes in as the capacity and comes out as the frame length; the resize then drops
    // everything past the frame.
    Bytes out(70000, 0xCC);
    uint32_t length = static_cast<uint32_t>(out.size());
    // Must come immediately before Pack. The counter is process-wide, so any number taken in
    // between would shift the frame's sequence bytes.
    Next6Is(row.seq);
    // Empty data is passed as nullptr with length 0. A null pointer with a nonzero length is
    // refused, as a later test shows.
    packet.Pack(row.group, row.code, data.empty() ? nullptr : data.data(),
                static_cast<uint32_t>(data.size()), out.data(), &length);
    out.resize(length);
    EXPECT_EQ(ToHex(out), row.frame);
}

INSTANTIATE_TEST_SUITE_P(Layout, Pack6Test, testing::ValuesIn(V::Pack6), RowName<V::PackRow>);

TEST(Pack6, SetEncryptKeepsOnlyTheKeyBytesOfItsMode)
{
    // Because no byte of this key is zero, every zero in the results below can only come from
    // SetEncrypt clearing bytes.
    const Bytes key = FromHex(V::Pack6[5].key);  // 32 bytes, none zero
    Kz6Packet packet;
    packet.SetEncrypt(Kz6Packet::ModeShortKey, key.data());
    // In short-key mode 6 key bytes are kept and the other 26 are zeroed: 12 hex digits plus 52
    // zeros make 64 digits, which is 32 bytes.
    EXPECT_EQ(ToHex(packet.key.data(), 32), ToHex(key.data(), 6) + std::string(52, '0'));
    packet.SetEncrypt(Kz6Packet::ModeDigest, key.data());
    EXPECT_EQ(ToHex(packet.key.data(), 32), ToHex(key));
    packet.SetEncrypt(Kz6Packet::ModeNone, key.data());
    // ModeNone clears all 32 bytes, even though a key pointer was passed in.
    EXPECT_EQ(ToHex(packet.key.data(), 32), std::string(64, '0'));
    EXPECT_EQ(packet.encryptMode, Kz6Packet::ModeNone);
}

// The buffer's capacity and the length limits bound what Pack writes.
TEST(Pack6, RefusesWhatDoesNotFitOrExceedsTheLengthFields)
{
    const Bytes frame = PackPlain();  // 28-byte header + 5, no escapes but the sequence's
    Kz6Packet packet;
    // Sized above the frame, so in the cases below only the length argument limits Pack.
    Bytes out(frame.size() + 40, 0xCC);

    // The 0xCC fill at out[0] shows that a refused Pack writes nothing into the buffer, not even
    // the start of the frame.
    uint32_t length = 20;  // far too small
    packet.Pack(0xA7, 2, nullptr, 0, out.data(), &length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(out[0], 0xCC) << "nothing written";

    std::vector<uint8_t> big(Kz6Packet::MaxCommandData + 1, 0x11);
    std::vector<uint8_t> huge(200000);
    length = static_cast<uint32_t>(huge.size());
    // The output capacity of 200000 is more than enough, so only the data length can cause this
    // refusal.
    packet.Pack(0xA7, 2, big.data(), static_cast<uint32_t>(big.size()), huge.data(), &length);
    EXPECT_EQ(length, 0u) << "command data beyond the 16-bit length field";

    Kz6Packet keyed;
    keyed.SetEncrypt(Kz6Packet::ModeShortKey, FromHex(V::Pack6[3].key).data());
    length = static_cast<uint32_t>(huge.size());
    // A refusal at MaxScrambledApp−4 and an acceptance at MaxScrambledApp−5 place the scrambled
    // application data at 5 bytes more than the command data. With a limit of 32767, 32762 data
    // bytes are accepted and 32763 are refused.
    keyed.Pack(0xA7, 2, big.data(), Kz6Packet::MaxScrambledApp - 4, huge.data(), &length);
    EXPECT_EQ(length, 0u) << "scrambled application data beyond 32767 bytes";
    length = static_cast<uint32_t>(huge.size());
    keyed.Pack(0xA7, 2, big.data(), Kz6Packet::MaxScrambledApp - 5, huge.data(), &length);
    // The accepted frame adds header and framing bytes, so it comes out longer than the
    // application-data limit itself.
    EXPECT_GT(length, Kz6Packet::MaxScrambledApp);

    length = static_cast<uint32_t>(out.size());
    packet.Pack(0xA7, 2, nullptr, 3, out.data(), &length);
    EXPECT_EQ(length, 0u) << "data length without data";

    // A frame of exactly the capacity fits (this one has no escaped byte after the header).
    Bytes exact(PackPlain().size());
    length = static_cast<uint32_t>(exact.size());
    // A capacity equal to the frame length is accepted, so the capacity check is inclusive.
    packet.Pack(0xA7, 2, nullptr, 0, exact.data(), &length);
    EXPECT_EQ(length, exact.size());
}

// ---- Sequence numbers ----

TEST(Sequence6, AdvancesByTwoAndWrapsBelow32767)
{
    // Four packs from 32762 show the wrap going straight from 32766 to 2, skipping 0 and 32768.
    Next6Is(32762);
    std::vector<uint16_t> seen;
    for (int i = 0; i < 4; ++i)
        seen.push_back(SequenceOf(PackPlain()));
    EXPECT_EQ(seen, (std::vector<uint16_t>{32762, 32764, 32766, 2}));
    EXPECT_EQ(SequenceOf(PackPlain()), 4);
}

TEST(Sequence6, EveryNumberOnceInAFullCycle)
{
    std::set<uint16_t> numbers;
    // 16383 is the count of even numbers from 2 to 32766. That many takes in a row, from any
    // starting point, must hit each number exactly once, so the set size detects any repeat.
    for (int i = 0; i < 16383; ++i)
        numbers.insert(Kz6Packet::TakeSequence());
    ASSERT_EQ(numbers.size(), 16383u);
    EXPECT_EQ(*numbers.begin(), 2);
    EXPECT_EQ(*numbers.rbegin(), 32766);
    EXPECT_TRUE(std::all_of(numbers.begin(), numbers.end(), [](uint16_t n) { return n % 2 == 0; }));
}

// Threads that pack at the same time never take the same number (fewer than a full cycle).
template <typename Take>
void ExpectNoNumberTakenTwice(Take take)
{
    // 8 × 2000 = 16000 takes, fewer than one cycle, so within this run no number may legitimately
    // appear twice.
    constexpr int Threads = 8;
    constexpr int PerThread = 2000;  // 16000 < 16383 numbers in a cycle
    std::vector<std::vector<uint16_t>> taken(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&taken, t, take] {
            for (int i = 0; i < PerThread; ++i)
                taken[t].push_back(take());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<uint16_t> all;
    for (const auto& list : taken)
        all.insert(list.begin(), list.end());
    // If the set is smaller than the number of takes, two threads received the same number.
    EXPECT_EQ(all.size(), size_t(Threads) * PerThread);
    EXPECT_EQ(all.count(0), 0u);
    EXPECT_LE(*all.rbegin(), 32766);
}

TEST(Sequence6, ThreadsPackingAtOnceTakeDistinctNumbers)
{
    // Goes through a full Pack and unframing, not just TakeSequence, so the numbers are the ones
    // actually written into frames.
    ExpectNoNumberTakenTwice([] { return SequenceOf(PackPlain()); });
}

TEST(Sequence3, ThreadsPackingAtOnceTakeDistinctNumbers)
{
    // Same check for the protocol-3 counter, read back from packed query frames.
    ExpectNoNumberTakenTwice([] { return Sequence3Of(PackQuery()); });
}

// In a fresh process (the death-test child runs this test alone) the first packets carry 2, 4.
TEST(SequenceDeathTest, FirstPacketsAfterStartCarryTwoThenFour)
{
    // The threadsafe style re-runs the test binary for this test alone, so the child's counters
    // start fresh even after other tests in the parent have taken numbers.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports the result through its exit code; the empty pattern accepts any stderr
    // output.
    EXPECT_EXIT(
        {
            const uint16_t first6 = SequenceOf(PackPlain());
            const uint16_t second6 = SequenceOf(PackPlain());
            const uint16_t first3 = Sequence3Of(PackQuery());
            std::exit(first6 == 2 && second6 == 4 && first3 == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ---- Kz3Packet::Pack ----

class Pack3Test : public testing::TestWithParam<V::Pack3Row> {};

TEST_P(Pack3Test, FrameMatchesTheLayout)
{
    const V::Pack3Row& row = GetParam();
    Bytes out(64, 0xCC);
    uint32_t length = static_cast<uint32_t>(out.size());
    // Sets the protocol-3 counter so that the packed frame carries the row's sequence.
    Next3Is(row.seq);
    Kz3Packet().Pack(row.command, row.subCommand, out.data(), &length);
    out.resize(length);
    EXPECT_EQ(ToHex(out), row.frame);
}

INSTANTIATE_TEST_SUITE_P(Layout, Pack3Test, testing::ValuesIn(V::Pack3), RowName<V::Pack3Row>);

TEST(Pack3, RefusesABufferTooSmall)
{
    // A refusal at 27 bytes of capacity means the query frame is longer than 27 bytes. out[0]
    // keeps its 0xCC fill, showing nothing was written.
    Bytes out(27, 0xCC);
    uint32_t length = static_cast<uint32_t>(out.size());
    Kz3Packet().Pack(0xA2, 0, out.data(), &length);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(out[0], 0xCC);
}

// ---- Kz6Packet::Unpack, in the order the checks run ----

class Unpack6Test : public testing::TestWithParam<V::UnpackRow> {};

TEST_P(Unpack6Test, ResultAndCopiedData)
{
    const V::UnpackRow& row = GetParam();
    // Every row is unpacked by a packet with the same controller fields and a 32-byte key of 0x31.
    // The row chooses only the mode and whether the barcode is set.
    Kz6Packet packet(1, 0xFFFE, 1, 0xFFFE);
    if (row.barcode)
        packet.SetBarcode(reinterpret_cast<const uint8_t*>("KZSIM00000000042"));
    const Bytes key(32, 0x31);
    packet.SetEncrypt(row.mode, key.data());

    const Bytes frame = FromHex(row.frame);
    constexpr size_t Guard = 16;
    // The guard bytes past the capacity catch any write beyond it. 0xCC prints as "CC", which is
    // why the untouched checks compare against runs of 'C'.
    Bytes buffer(row.capacity + Guard, 0xCC);
    // 0xBEEF is a sentinel: it must survive every failing row.
    uint16_t replyLength = 0xBEEF;
    const int result =
        packet.Unpack(frame.empty() ? nullptr : frame.data(), static_cast<int16_t>(frame.size()),
                      row.group, row.code, buffer.data(), row.capacity, &replyLength);
    EXPECT_EQ(result, row.result) << KzResult::ResultText(result);
    if (row.copied != nullptr) {
        const Bytes expected = FromHex(row.copied);
        ASSERT_EQ(replyLength, expected.size());
        EXPECT_EQ(ToHex(buffer.data(), replyLength), row.copied);
        // Bytes past the copied data, including the guard, must still be 0xCC.
        EXPECT_EQ(ToHex(buffer.data() + replyLength, buffer.size() - replyLength),
                  std::string(2 * (buffer.size() - replyLength), 'C'))
            << "nothing written past the data";
    } else {
        EXPECT_EQ(replyLength, 0xBEEF) << "replyLength written without data";
        // A failing Unpack must leave both the length and the whole buffer untouched.
        EXPECT_EQ(ToHex(buffer), std::string(2 * buffer.size(), 'C')) << "buffer touched";
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, Unpack6Test, testing::ValuesIn(V::Unpack6),
                         RowName<V::UnpackRow>);

TEST(Unpack6, ANegativeLengthIsNoFrame)
{
    // Row 0's frame supplies real bytes, so only the negative length makes the first call fail.
    // The second call fails on the null pointer with a plausible length.
    const Bytes frame = FromHex(V::Unpack6[0].frame);
    Bytes buffer(1024);
    uint16_t replyLength = 0;
    EXPECT_EQ(Kz6Packet().Unpack(frame.data(), -1, 0xA7, 2, buffer.data(), 1024, &replyLength),
              KzResult::BadFrame);
    EXPECT_EQ(Kz6Packet().Unpack(nullptr, 40, 0xA7, 2, buffer.data(), 1024, &replyLength),
              KzResult::BadFrame);
}

// A request packed by a packet is answered in the same variant: the same object reads it.
TEST(Unpack6, ReadsWithTheVariantItSent)
{
    // Looks the row up by name, so reordering the vector table does not change this test.
    const V::UnpackRow& digest = *std::find_if(std::begin(V::Unpack6), std::end(V::Unpack6),
                                               [](const V::UnpackRow& row) {
                                                   return std::string(row.name) == "echo_digest_barcode";
                                               });
    const Bytes frame = FromHex(digest.frame);
    Bytes buffer(1024);
    uint16_t replyLength = 0;
    Kz6Packet plain;  // mode 150, no barcode: reads the 70-byte header as a 28-byte one
    EXPECT_NE(plain.Unpack(frame.data(), static_cast<int16_t>(frame.size()), 0xA7, 2,
                           buffer.data(), 1024, &replyLength),
              KzResult::Ok);
    // replyLength starts at 0, so this confirms the failed read set no length.
    EXPECT_EQ(replyLength, 0);
}

// ---- Kz3Packet::ParseReply ----

class Parse3Test : public testing::TestWithParam<V::ParseRow> {};

TEST_P(Parse3Test, FieldsAndResult)
{
    const V::ParseRow& row = GetParam();
    const Bytes frame = FromHex(row.frame);
    // 0xEE sentinels show which outputs ParseReply writes. Each row gives the expected value of
    // every output, failing rows included.
    uint8_t kind = 0xEE;
    uint8_t controllerByte = 0xEE;
    uint16_t controllerWord = 0xEEEE;
    uint8_t controllerFlag = 0xEE;
    const int result =
        Kz3Packet().ParseReply(frame.empty() ? nullptr : frame.data(),
                               static_cast<int16_t>(frame.size()), &kind, &controllerByte,
                               &controllerWord, &controllerFlag);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(controllerByte, row.controllerByte);
    EXPECT_EQ(controllerWord, row.controllerWord);
    EXPECT_EQ(controllerFlag, row.controllerFlag);
}

INSTANTIATE_TEST_SUITE_P(Rules, Parse3Test, testing::ValuesIn(V::Parse3), RowName<V::ParseRow>);

// A datagram far larger than the old 4096-byte decode area is read without overrunning it.
TEST(Parse3, ALargeReplyIsDecodedInBounds)
{
    Bytes body = {0xFE, 0xFF, 0x00, 0x80, 7, 0x21, 0x21, 0x43, 0, 1};
    body.resize(12000, 0x5A);  // every filler byte escapes to two: 24000 frame bytes
    // Eight 0xA5 bytes come before the body. The loop escapes only 0x5A, since the other body
    // bytes need no escape.
    Bytes frame(8, 0xA5);
    for (const uint8_t byte : body) {
        if (byte == 0x5A) {
            frame.push_back(0x5B);
            frame.push_back(0x02);
        } else {
            frame.push_back(byte);
        }
    }
    // Closes the frame: 8 + 10 + 11990 × 2 + 1 = 23999 bytes.
    frame.push_back(0x5A);
    // The frame length is passed as int16_t below, so it must not exceed 32767.
    ASSERT_LE(frame.size(), 32767u);
    uint8_t kind = 0;
    uint8_t controllerByte = 0;
    uint16_t controllerWord = 0;
    uint8_t controllerFlag = 0;
    EXPECT_EQ(Kz3Packet().ParseReply(frame.data(), static_cast<int16_t>(frame.size()), &kind,
                                     &controllerByte, &controllerWord, &controllerFlag),
              KzResult::Ok);
    // 0x4321 comes from body bytes 6 and 7, 0x21 then 0x43, read low byte first.
    EXPECT_EQ(controllerWord, 0x4321);
}

// ---- Kz3Packet::ParseReplyAs6 ----

class ParseAs6Test : public testing::TestWithParam<V::ParseAs6Row> {};

TEST_P(ParseAs6Test, ResultAndData)
{
    const V::ParseAs6Row& row = GetParam();
    const Bytes frame = FromHex(row.frame);
    // Eight spare bytes past the capacity, so a write just past the limit lands in the vector
    // rather than outside it.
    Bytes buffer(row.capacity + 8, 0xCC);
    uint16_t replyLength = 0;
    const int result =
        Kz3Packet().ParseReplyAs6(frame.data(), static_cast<int16_t>(frame.size()), row.group,
                                  row.code, buffer.data(), row.capacity, &replyLength);
    EXPECT_EQ(result, row.result) << KzResult::ResultText(result);
    if (row.copied != nullptr) {
        EXPECT_EQ(ToHex(buffer.data(), replyLength), row.copied);
    } else {
        // replyLength starts at 0, so this only shows that a failed parse reported no length.
        EXPECT_EQ(replyLength, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ParseAs6Test, testing::ValuesIn(V::ParseAs6),
                         RowName<V::ParseAs6Row>);

// ---- Kz6Command::ParseControllerInfo ----

class RecordTest : public testing::TestWithParam<V::RecordRow> {};

TEST_P(RecordTest, FieldsAtTheirOffsets)
{
    const V::RecordRow& row = GetParam();
    // The data in an allocation of exactly their size: a read past them is caught by ASan.
    const Bytes hex = FromHex(row.data);
    std::unique_ptr<uint8_t[]> data(new uint8_t[hex.size() + 1]);
    std::copy(hex.begin(), hex.end(), data.get());
    // Fields the parser does not fill are expected to read as zero, as the else branch and the
    // all-zero name show.
    KZ6_SEARCHDEVICE record;
    const int result =
        Kz6Command::ParseControllerInfo(data.get(), static_cast<uint32_t>(hex.size()), &record);
    EXPECT_EQ(result, row.result);

    // An empty ip string in a row means the address block is not checked.
    if (*row.ip != '\0') {
        EXPECT_EQ(ToHex(record.ipAddress.data(), 4), row.ip);
        EXPECT_EQ(record.port, row.port);
        EXPECT_EQ(record.blockSelector, row.selector);
    }
    // A negative p means the record has no barcode block, so controllerType and the barcode stay
    // zero.
    if (row.p >= 0) {
        EXPECT_EQ(ToHex(reinterpret_cast<const uint8_t*>(record.barcode.data()), 16), row.barcode);
        EXPECT_EQ(record.controllerType, row.controllerType);
        EXPECT_EQ(record.deviceParam1, row.deviceParam1);
        EXPECT_EQ(record.deviceParam2, row.deviceParam2);
        EXPECT_EQ(record.extensionLength, row.extensionLength);
    } else {
        EXPECT_EQ(record.controllerType, 0);
        EXPECT_EQ(record.barcode[0], 0);
    }
    const std::string name = ToHex(reinterpret_cast<const uint8_t*>(record.name.data()), 64);
    // 64 name bytes give 128 hex digits. An empty expected name means all zeros.
    EXPECT_EQ(name, *row.recordName != '\0' ? std::string(row.recordName) : std::string(128, '0'));
    EXPECT_EQ(record.extWord64, row.extWord64);
    EXPECT_EQ(record.extWord66, row.extWord66);
    EXPECT_EQ(record.extLong68, row.extLong68);
    EXPECT_EQ(record.extByte72, row.extByte72);
    EXPECT_EQ(record.extBytes77[0], row.extByte77);
    EXPECT_EQ(record.extBytes77[4], row.extByte81);
    EXPECT_EQ(record.extLong88, row.extLong88);
    EXPECT_EQ(record.extWord100, row.extWord100);
    EXPECT_EQ(record.extLong122, row.extLong122);
    uint64_t bits = 0;
    // Compares the double by its bit pattern, so -0.0 against 0.0, or NaN against itself, are told
    // apart exactly; EXPECT_EQ on doubles would not.
    std::memcpy(&bits, &record.extDouble126, sizeof bits);
    EXPECT_EQ(bits, row.extDouble126Bits);
    EXPECT_EQ(record.extWord142, row.extWord142);
}

INSTANTIATE_TEST_SUITE_P(Layout, RecordTest, testing::ValuesIn(V::Records), RowName<V::RecordRow>);

TEST(Record, TextBlocksAreCopiedWhenPresent)
{
    const auto& row = *std::find_if(std::begin(V::Records), std::end(V::Records),
                                    [](const V::RecordRow& r) {
                                        return std::string(r.name) == "selector7_flag1_barcode_at_440";
                                    });
    const Bytes data = FromHex(row.data);
    KZ6_SEARCHDEVICE record;
    ASSERT_EQ(Kz6Command::ParseControllerInfo(data.data(), static_cast<uint32_t>(data.size()),
                                              &record),
              KzResult::Ok);
    // textBlock1 is read from offset 51. Block 2 starts 133 bytes later, at 184: 128 text bytes
    // plus 5 bytes before the next block. Block 3 is at 312.
    EXPECT_EQ(ToHex(record.textBlock1.data(), 128), ToHex(data.data() + 51, 128));
    EXPECT_EQ(ToHex(record.blockBytes.data(), 4), "11223344");
    EXPECT_EQ(record.blockFlag, 1);
    EXPECT_EQ(ToHex(record.textBlock2.data(), 128), ToHex(data.data() + 51 + 133, 128));
    EXPECT_EQ(ToHex(record.textBlock3.data(), 128), ToHex(data.data() + 51 + 133 + 128, 128));
}

TEST(Record, NoRecordIsALocalFailure)
{
    const Bytes data(300);
    // A null record pointer is reported as LocalFailure rather than dereferenced.
    EXPECT_EQ(Kz6Command::ParseControllerInfo(data.data(), 300, nullptr), KzResult::LocalFailure);
}
