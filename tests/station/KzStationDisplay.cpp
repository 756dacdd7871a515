/*
 * Carries out the display-controller commands against state.display. AddDisplayCommands fills the
 * handler table: first every length-ruled write gets PlainWrite, then some codes get a handler
 * that does more. A write is validated, either against FixedWrites or against a count inside its
 * own data. It is then copied into the read-back entries of Mirrors and stored in display.written
 * under its (group, code), all before the acknowledge. Reads only look up display.replies or
 * display.read23, so a read returns whatever the last matching write or the defaults put there.
 * Network, server-address, head-record and capture writes also rebuild a reply, the MAC or the
 * "E000" file in the shared state.
 */
#include "KzStationDisplay.h"

#include "KzStationProtocol.h"

#include <algorithm>
#include <optional>

namespace KzStationDisplay {

namespace {

using Bytes = std::vector<uint8_t>;
using KzStationCommands::GroupController;

// Sentinel meaning no length check; SIZE_MAX cannot equal a real data size, and PlainWrite tests
// for it before comparing.
constexpr size_t AnyLength = SIZE_MAX;

// The record lengths of the writes. A function of the data where the record has a count.
struct WriteRule {
    uint8_t group;
    uint8_t code;
    size_t length;  // AnyLength: any; otherwise exact
};

// A listed (group, code) gets PlainWrite unless a later registration replaces it, as (162,90) and
// (162,96) are; their lengths 149 and 12 still apply because those handlers call PlainWrite first.
constexpr WriteRule FixedWrites[] = {
    // group 162
    {GroupController, 1, 0},    {GroupController, 2, 8},    {GroupController, 5, 1},
    {GroupController, 7, 49},   {GroupController, 8, 0},    {GroupController, 13, 2},
    {GroupController, 14, 11},  {GroupController, 18, 2},   {GroupController, 20, 11},
    {GroupController, 27, 2},   {GroupController, 28, 64},  {GroupController, 29, 1},
    {GroupController, 33, AnyLength}, {GroupController, 35, AnyLength},
    {GroupController, 36, 0},   {GroupController, 41, 1},
    {GroupController, 58, AnyLength}, {GroupController, 59, AnyLength},
    {GroupController, 62, 1},   {GroupController, 63, AnyLength},
    {GroupController, 73, AnyLength}, {GroupController, 74, AnyLength},
    {GroupController, 76, AnyLength}, {GroupController, 78, AnyLength},
    {GroupController, 80, AnyLength}, {GroupController, 87, AnyLength},
    {GroupController, 89, 1},   {GroupController, 90, 149}, {GroupController, 93, 0},
    {GroupController, 94, 9},   {GroupController, 96, 12},
    // group 161
    {GroupFile, 84, 1},
    // group 176
    {GroupScreen, 0, 2},   {GroupScreen, 1, 2},  {GroupScreen, 2, 20}, {GroupScreen, 3, 4},
    {GroupScreen, 4, 4},   {GroupScreen, 5, 4},  {GroupScreen, 6, 5},  {GroupScreen, 7, 5},
    {GroupScreen, 8, 4},   {GroupScreen, 9, 4},  {GroupScreen, 10, 11},
    {GroupScreen, 11, 15}, {GroupScreen, 18, 0},
};

// Writes whose read-back answers with the record as written (or with one byte more).
struct Mirror {
    uint8_t group;
    uint8_t writeCode;
    uint8_t readCode;
};
// Each write code's data become the paired read code's reply, applied through UpdateMirror;
// (162,37) and (176,16) have counted-write handlers and reach it through CountedWrite.
constexpr Mirror Mirrors[] = {
    {GroupController, 37, 38}, {GroupController, 74, 75}, {GroupController, 76, 77},
    {GroupController, 78, 79}, {GroupController, 94, 95}, {GroupScreen, 11, 12},
    {GroupScreen, 16, 17},
};

// Group-162 codes answered by Read from display.replies; codes with no default entry, such as 75
// or 92, are refused until their paired write has filled them.
constexpr uint8_t ReadCodes162[] = {10, 11, 15, 22, 25, 38, 39, 42, 55, 60, 61,
                                    75, 77, 79, 81, 88, 92, 95, 97};

// Capture file.
constexpr size_t CaptureHead = 28;
constexpr size_t CaptureWidthOffset = 21;
constexpr size_t CaptureTail = 4;
constexpr size_t DefaultPictureBytes = 256;

// Counted records.
constexpr size_t PeriodBytes = 4;
constexpr size_t TimedHead = 5;
constexpr size_t TimedEntry = 7;
constexpr size_t TimedSingle = 13;
constexpr size_t PairsHead = 3;
constexpr size_t ThresholdHead = 4;
constexpr size_t ThresholdEntry = 32;
constexpr size_t ListHead = 14;
constexpr size_t ListEntry = 8;
constexpr size_t NetConfigShort = 316;
constexpr size_t NetConfigLong = 444;
constexpr size_t NetDomainFlag = 176;
constexpr size_t Command30Text = 16;

// (164,2) reply offsets and the record fields they come from.
constexpr size_t NetReplyBytes = 28;
constexpr size_t NetReplyAddresses = 8;  // address, mask, gateway, port: 14 bytes
constexpr size_t NetRecordAddresses = 1;
constexpr size_t NetAddressBytes = 14;
constexpr size_t NetReplyMac = 22;

// Replaces any earlier write to the same (group, code) and acknowledges; a handler that refuses
// returns before reaching it.
KzStationAnswer Store(KzStationContext& context)
{
    const KzStationRequest& request = context.request;
    context.state.display.written[{request.group, request.code}] = request.data;
    return KzStationAnswer::Acknowledge();
}

// Linear search of FixedWrites; nullopt for an unlisted code, which PlainWrite then accepts at any
// length, as with the (162,45) capture request.
std::optional<size_t> FixedLength(uint8_t group, uint8_t code)
{
    for (const WriteRule& rule : FixedWrites)
        if (rule.group == group && rule.code == code)
            return rule.length;
    return std::nullopt;
}

void UpdateMirror(KzStationContext& context)
{
    const KzStationRequest& request = context.request;
    KzStationDisplayState& display = context.state.display;
    for (const Mirror& mirror : Mirrors)
        if (mirror.group == request.group && mirror.writeCode == request.code)
            display.replies[{mirror.group, mirror.readCode}] = request.data;
}

// A write of a fixed length (or any length) that is stored and mirrored.
KzStationAnswer PlainWrite(KzStationContext& context)
{
    const KzStationRequest& request = context.request;
    const std::optional<size_t> length = FixedLength(request.group, request.code);
    // Example: (162,2) needs exactly 8 bytes, so 7 or 9 are refused with statusBadData and nothing
    // is stored or mirrored; AnyLength skips the comparison.
    if (length && *length != AnyLength && request.data.size() != *length)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    UpdateMirror(context);
    return Store(context);
}

// A write whose length follows from a count in its data.
KzStationAnswer CountedWrite(KzStationContext& context, bool valid)
{
    // Validity comes from the record's own count, computed by the caller; on failure neither the
    // mirror nor display.written changes.
    if (!valid)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    UpdateMirror(context);
    return Store(context);
}

KzStationAnswer SetTimePeriods(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    // Byte 0 counts 4-byte periods: d[0]=2 needs 1+2*4=9 bytes. The empty test keeps d[0] from
    // being read on empty data.
    return CountedWrite(context, !d.empty() && d.size() == 1 + PeriodBytes * d[0]);
}

KzStationAnswer SetTimedValues(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    // Two shapes: 13 bytes with byte 3 zero, or byte 3 nonzero and byte 4 counting 7-byte entries
    // after a 5-byte head, e.g. d[4]=3 needs 5+21=26 bytes. Size tests come first, so bytes 3 and
    // 4 are read only when present.
    const bool single = d.size() == TimedSingle && d[3] == 0;
    const bool list = d.size() >= TimedHead && d[3] != 0 && d.size() == TimedHead + TimedEntry * d[4];
    return CountedWrite(context, single || list);
}

KzStationAnswer SetPairs(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    // Byte 2 counts 2-byte pairs after a 3-byte head: d[2]=4 needs 11 bytes.
    return CountedWrite(context, d.size() >= PairsHead && d.size() == PairsHead + 2u * d[2]);
}

KzStationAnswer SetThresholds(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    // Byte 3 counts 32-byte entries after a 4-byte head: d[3]=2 needs 4+64=68 bytes.
    return CountedWrite(context,
                        d.size() >= ThresholdHead && d.size() == ThresholdHead + ThresholdEntry * d[3]);
}

KzStationAnswer ScreenList(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    if (d.size() < ListHead)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    // Bytes 12-13 hold a signed little-endian count; a positive n means n+1 eight-byte entries,
    // zero or negative means none. Count 2 needs 14+3*8=38 bytes; 0xFFFF reads as -1 and needs
    // exactly 14.
    const auto count = static_cast<int16_t>(d[12] | (d[13] << 8));
    const size_t entries = count > 0 ? static_cast<size_t>(count) + 1 : 0;
    return CountedWrite(context, d.size() == ListHead + ListEntry * entries);
}

KzStationAnswer Command30(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    if (d.size() != Command30Text + 2)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    // Bytes 16-17 carry, low byte first, the KzStationProtocol::Crc16 of the first 16 bytes; a
    // mismatch refuses the whole record.
    const uint16_t crc = static_cast<uint16_t>(d[Command30Text] | (d[Command30Text + 1] << 8));
    return CountedWrite(context, crc == KzStationProtocol::Crc16(d.data(), Command30Text));
}

KzStationAnswer WriteServerAddress(KzStationContext& context)
{
    KzStationAnswer answer = PlainWrite(context);
    // Only an accepted 149-byte record updates (162,92): the 150-byte reply is the record plus
    // serverStatus as it is now, so a later serverStatus change shows only after the next write.
    if (answer.kind == KzStationAnswer::Kind::Acknowledge) {
        Bytes reply = context.request.data;
        reply.push_back(context.state.display.serverStatus);
        context.state.display.replies[{GroupController, 92}] = reply;
    }
    return answer;
}

KzStationAnswer WriteHeadRecord(KzStationContext& context)
{
    KzStationAnswer answer = PlainWrite(context);
    if (answer.kind == KzStationAnswer::Kind::Acknowledge) {
        Bytes reply = context.request.data;
        reply.push_back(context.state.display.headByte12);
        context.state.display.replies[{GroupController, 97}] = reply;
    }
    return answer;
}

// (164,2): what (164,1) set and the MAC address.
Bytes NetReply(const KzStationState& state)
{
    // Starts from 28 zero bytes: bytes 1-14 of the stored (164,1) record land at 8-21 and the MAC
    // starts at 22. Without a stored record of at least 15 bytes the address area stays zero.
    Bytes reply(NetReplyBytes, 0);
    const auto written = state.display.written.find({GroupNet, 1});
    if (written != state.display.written.end() &&
        written->second.size() >= NetRecordAddresses + NetAddressBytes)
        std::copy_n(written->second.begin() + NetRecordAddresses, NetAddressBytes,
                    reply.begin() + NetReplyAddresses);
    std::copy(state.mac.begin(), state.mac.end(), reply.begin() + NetReplyMac);
    return reply;
}

KzStationAnswer SetMac(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    if (d.size() != context.state.mac.size())
        return KzStationAnswer::Refuse(context.state.statusBadData);
    // The MAC is copied in before NetReply runs, so the rebuilt (164,2) reply carries it next to
    // any stored (164,1) addresses.
    std::copy(d.begin(), d.end(), context.state.mac.begin());
    context.state.display.replies[{GroupNet, 2}] = NetReply(context.state);
    return Store(context);
}

KzStationAnswer SetNetConfig(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    // The domain name is present only when the sender's flag was 1; a flag whose low byte is 1
    // (257) sends the flag byte 1 without it, so the length decides.
    const bool flagOne = d.size() > NetDomainFlag && d[NetDomainFlag] == 1;
    // Only 316 bytes, or 444 bytes when byte 176 is 1, are accepted; 444 bytes with any other flag
    // byte are refused.
    if (d.size() != NetConfigShort && !(flagOne && d.size() == NetConfigLong))
        return KzStationAnswer::Refuse(context.state.statusBadData);
    // Store must come first because NetReply reads the (164,1) record from display.written; its
    // acknowledge is discarded and a fresh one returned.
    Store(context);
    context.state.display.replies[{GroupNet, 2}] = NetReply(context.state);
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer RequestCapture(KzStationContext& context)
{
    KzStationAnswer answer = PlainWrite(context);
    if (answer.kind == KzStationAnswer::Kind::Acknowledge) {
        // The file is rebuilt from the display state as it is now, replacing any earlier "E000";
        // captureCount counts accepted requests only.
        context.state.files["E000"] = CaptureFile(context.state.display);
        ++context.state.display.captureCount;
    }
    return answer;
}

KzStationAnswer Read(KzStationContext& context)
{
    const KzStationRequest& request = context.request;
    const auto& replies = context.state.display.replies;
    const auto found = replies.find({request.group, request.code});
    if (found == replies.end())
        return KzStationAnswer::Refuse(context.state.statusUnsupported);
    return KzStationAnswer::Reply(found->second);
}

KzStationAnswer ReadWithSelector(KzStationContext& context)
{
    const Bytes& d = context.request.data;
    // The selector is exactly one byte; with the defaults 1 answers 3 bytes, 2 answers 4, any
    // other value statusBadData.
    if (d.size() != 1)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    const auto found = context.state.display.read23.find(d[0]);
    if (found == context.state.display.read23.end())
        return KzStationAnswer::Refuse(context.state.statusBadData);
    return KzStationAnswer::Reply(found->second);
}

KzStationAnswer Exchange86(KzStationContext& context)
{
    // The data are stored, but the answer is the separate (162,86) reply entry, not an echo of
    // them.
    Store(context);
    return Read(context);
}

KzStationAnswer ControllerInfo(KzStationContext& context)
{
    // Fills the search reply's controller record with the address and port of the station's TCP
    // listener from the context.
    return KzStationAnswer::Reply(
        KzStationCommands::SearchRecord(context.state, context.tcpAddress, context.tcpPort));
}

}  // namespace

std::vector<uint8_t> CaptureFile(const KzStationDisplayState& display)
{
    // A copy, so the default can be filled in without touching the state: 256 bytes counting 0 to
    // 255.
    Bytes picture = display.capturePicture;
    if (picture.empty())
        for (size_t i = 0; i < DefaultPictureBytes; ++i)
            picture.push_back(static_cast<uint8_t>(i));
    // Every byte starts as 0xEE and the head is then zeroed, so only the 4 tail bytes keep 0xEE;
    // with the defaults the file is 28+256+4=288 bytes.
    Bytes file(CaptureHead + picture.size() + CaptureTail, 0xEE);
    std::fill_n(file.begin(), CaptureHead, 0);
    // Width is little-endian at bytes 21-22: 100 gives 100 and 0, 300 gives 44 and 1.
    file[CaptureWidthOffset] = static_cast<uint8_t>(display.captureWidth & 0xFF);
    file[CaptureWidthOffset + 1] = static_cast<uint8_t>(display.captureWidth >> 8);
    std::copy(picture.begin(), picture.end(), file.begin() + CaptureHead);
    return file;
}

void AddDisplayCommands(KzStationHandlerTable& table)
{
    // Runs first so the assignments below override PlainWrite for codes also listed in
    // FixedWrites.
    for (const WriteRule& rule : FixedWrites)
        table[{rule.group, rule.code}] = PlainWrite;
    table[{GroupController, 6}] = SetTimePeriods;
    table[{GroupController, 53}] = SetTimedValues;
    table[{GroupController, 30}] = Command30;
    table[{GroupController, 37}] = SetPairs;
    table[{GroupController, 45}] = RequestCapture;
    table[{GroupController, 86}] = Exchange86;
    table[{GroupController, 90}] = WriteServerAddress;
    table[{GroupController, 91}] = SetThresholds;
    table[{GroupController, 96}] = WriteHeadRecord;
    for (const uint8_t code : ReadCodes162)
        table[{GroupController, code}] = Read;
    table[{GroupController, 23}] = ReadWithSelector;
    table[{GroupController, 43}] = ControllerInfo;
    table[{GroupFile, 85}] = Read;
    table[{GroupNet, 0}] = SetMac;
    table[{GroupNet, 1}] = SetNetConfig;
    table[{GroupNet, 2}] = Read;
    table[{GroupScreen, 12}] = Read;
    table[{GroupScreen, 16}] = ScreenList;
    table[{GroupScreen, 17}] = Read;
}

}  // namespace KzStationDisplay

std::map<KzStationDisplayState::Key, std::vector<uint8_t>> KzStationDisplayState::DefaultReplies()
{
    using KzStationCommands::GroupController;
    using namespace KzStationDisplay;
    std::map<Key, std::vector<uint8_t>> replies;
    // Copies s into exactly width zero-filled bytes, stopping at the terminator or at width, so
    // longer text is cut and shorter text zero-padded.
    auto text = [](const char* s, size_t width) {
        std::vector<uint8_t> bytes(width, 0);
        for (size_t i = 0; i < width && s[i] != '\0'; ++i)
            bytes[i] = static_cast<uint8_t>(s[i]);
        return bytes;
    };
    replies[{GroupController, 10}] = text("KZ-DISPLAY", 10);
    replies[{GroupController, 11}] = text("display controller", 18);
    replies[{GroupController, 15}] = {0x01, 0x02, 0x03, 0x04};
    replies[{GroupController, 22}] = {0x20, 0x19, 0x12, 0x31};
    replies[{GroupController, 25}] = {0x34, 0x12, 0x00, 0x00};
    replies[{GroupController, 38}] = {0x00, 0x00, 0x00};
    replies[{GroupController, 39}] = {0x39};
    replies[{GroupController, 42}] = {0x42, 0x42};
    // (162,55): 85 bytes.
    std::vector<uint8_t> info(85, 0);
    info[1] = 3;
    // No bounds check; the fields placed below end with the 8 bytes at 77, filling the 85-byte
    // record exactly.
    const auto put = [&info](size_t at, const std::vector<uint8_t>& bytes) {
        std::copy(bytes.begin(), bytes.end(), info.begin() + static_cast<long>(at));
    };
    put(2, text("KZ display station", 20));
    put(22, text("HW-2.1", 15));
    put(37, text("SW-3.4.5", 15));
    put(52, text("2024-01-01", 11));
    put(63, text("LINE-A", 11));
    info[74] = 74;
    info[75] = 75;
    info[76] = 76;
    put(77, text("12345678", 8));
    replies[{GroupController, 55}] = info;
    replies[{GroupController, 60}] = {0x60};
    replies[{GroupController, 61}] = {0x61};
    replies[{GroupController, 81}] = {0x81};
    replies[{GroupController, 86}] = {0x86, 0x00};
    replies[{GroupController, 88}] = {0x88};
    replies[{GroupFile, 85}] = {0x55};
    return replies;
}
