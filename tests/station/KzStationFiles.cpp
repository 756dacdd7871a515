/*
 * Serves the station's device files from the name-to-bytes map in the station state. File info and
 * chunked reads answer from that map. A two-step upload (a begin record, then ordered chunks)
 * collects bytes in fileStore.upload and stores the file only once every byte and the announced
 * tail check out. The fileStore settings chunkBytes, chunkHead and chunkFault shape the read
 * replies, so a client can be fed faulty answers. HistoryFile and HistoryRecords build the history
 * file that DefaultFiles stores under "SENS", and AddFileCommands installs every handler in the
 * table.
 */
#include "KzStationFiles.h"

#include "KzStationFileStore.h"

#include <algorithm>
#include <array>
#include <string>

namespace KzStationFiles {

namespace {

// Every file is named by exactly 4 bytes, taken raw from the start of a request.
constexpr size_t NameLength = 4;
constexpr size_t ReadRequestLength = 8;
// Both a read reply's head and a write chunk's head are 9 bytes: one flag byte, then the name and
// a u32 offset.
constexpr size_t ChunkHead = 9;
// Begin record layout: name 4, kind 1, size 4, flag 1, tail 4.
constexpr size_t BeginRecordLength = 14;
constexpr size_t TailLength = 4;
constexpr size_t FirmwareCodeLength = 4;
constexpr size_t FirmwareVersionLength = 8;
constexpr size_t ModifyTimeLength = 19;
constexpr uint16_t DefaultHeaderWord = 0x0102;
constexpr size_t DefaultHistoryRecords = 60;

// Little-endian, low byte first: 0x0102 appends 0x02, then 0x01.
void Append16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

// Overwrites 4 bytes in place, low byte first; the vector must already hold offset to offset+3.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// Walks the 4 bytes from the highest address down, so the byte at offset ends up lowest: bytes 78
// 56 34 12 give 0x12345678.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;)
        value = (value << 8) | bytes[offset + i];
    return value;
}

// Always writes exactly width bytes: longer text is cut at width, and shorter text is padded with
// zero bytes.
void AppendText(std::vector<uint8_t>& bytes, const std::string& text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        bytes.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// The caller must already have checked that data holds at least NameLength bytes.
std::string NameOf(const std::vector<uint8_t>& data)
{
    return std::string(data.begin(), data.begin() + static_cast<long>(NameLength));
}

const std::vector<uint8_t>* FindFile(const KzStationState& state, const std::string& name)
{
    const auto it = state.files.find(name);
    return it != state.files.end() ? &it->second : nullptr;
}

// Echoes the 4 name bytes, then the stored size, then the chunk size that reads will use. An
// unknown name gets size 0, so an absent file looks empty.
KzStationAnswer FileInfo(KzStationContext& context)
{
    const auto& data = context.request.data;
    if (data.size() != NameLength)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    const std::vector<uint8_t>* file = FindFile(context.state, NameOf(data));
    std::vector<uint8_t> reply(data.begin(), data.end());
    Append32(reply, file != nullptr ? static_cast<uint32_t>(file->size()) : 0);
    Append32(reply, context.state.fileStore.chunkBytes);
    return KzStationAnswer::Reply(reply);
}

KzStationAnswer FileRead(KzStationContext& context)
{
    const auto& data = context.request.data;
    if (data.size() != ReadRequestLength)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    const KzStationFileStore& store = context.state.fileStore;
    const std::string name = NameOf(data);
    const uint32_t offset = Read32(data, NameLength);
    static const std::vector<uint8_t> none;
    const std::vector<uint8_t>* found = FindFile(context.state, name);
    const std::vector<uint8_t>& file = found != nullptr ? *found : none;

    // A chunk size of 0 is treated as 1 so that reads always advance. An offset past the end is
    // clamped, so a missing file or too large an offset yields no bytes and the last flag set.
    // Example: a 10-byte file, chunkBytes 4, offset 8 gives start 8, count 2, last 1.
    const size_t chunk = std::max<uint32_t>(store.chunkBytes, 1);
    const size_t start = std::min<size_t>(offset, file.size());
    const size_t count = std::min(chunk, file.size() - start);
    // Byte 0 is the last flag and bytes 1 to 8 are the head. They start as zeros, which is all the
    // Zeros case needs.
    std::vector<uint8_t> reply(ChunkHead, 0);
    const auto head = reply.begin() + 1;
    switch (store.chunkHead) {
    case KzStationFileStore::ChunkHead::Inverted:
        // Each of the 8 request bytes (name and offset) is written inverted into the head.
        std::transform(data.begin(), data.end(), head,
                       [](uint8_t b) { return static_cast<uint8_t>(~b); });
        break;
    case KzStationFileStore::ChunkHead::Echo:
        std::copy(data.begin(), data.end(), head);
        break;
    case KzStationFileStore::ChunkHead::AnotherFile:
        // The head names the same file with its first byte's 0x20 bit flipped. It carries the
        // offset just past this chunk instead of the requested one.
        std::copy(data.begin(), data.begin() + static_cast<long>(NameLength), head);
        reply[1] = static_cast<uint8_t>(reply[1] ^ 0x20);  // "SENS" -> "sENS"
        Put32(reply, 1 + NameLength, static_cast<uint32_t>(start + count));
        break;
    case KzStationFileStore::ChunkHead::Zeros:
        break;
    }

    // Each fault returns its own reply in place of the normal body; only None goes on to send the
    // real chunk.
    switch (store.chunkFault) {
    case KzStationFileStore::ChunkFault::Empty:
        return KzStationAnswer::Reply(reply);  // last 0, no byte
    case KzStationFileStore::ChunkFault::Endless:
        // The file's bytes over and over (0x55 for an empty file), never the last chunk.
        for (size_t i = 0; i < chunk; ++i)
            reply.push_back(file.empty() ? 0x55 : file[(offset + i) % file.size()]);
        return KzStationAnswer::Reply(reply);
    case KzStationFileStore::ChunkFault::CutHead:
        // The reply is cut to 5 bytes: last flag 1 and the name only, with no offset and no data.
        reply.resize(1 + NameLength);
        reply[0] = 1;
        return KzStationAnswer::Reply(reply);
    case KzStationFileStore::ChunkFault::None:
        break;
    }

    // The last flag is 1 when this chunk reaches the end of the file. The head cases start at byte
    // 1, so none of them touches this byte.
    reply[0] = start + count >= file.size() ? 1 : 0;
    reply.insert(reply.end(), file.begin() + static_cast<long>(start),
                 file.begin() + static_cast<long>(start + count));
    return KzStationAnswer::Reply(reply);
}

KzStationAnswer WriteBegin(KzStationContext& context)
{
    const auto& data = context.request.data;
    if (data.size() != BeginRecordLength)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    // Starts a new upload from the 14-byte record and replaces any upload still in progress. The
    // stored files are untouched until the final chunk.
    KzStationFileStore::Upload upload;
    upload.name = NameOf(data);
    upload.kind = data[4];
    upload.size = Read32(data, 5);
    upload.flag = data[9];
    // Bytes 10 to 13 are the tail that the finished file's last 4 bytes must equal.
    std::copy(data.begin() + 10, data.end(), upload.tail.begin());
    context.state.fileStore.upload = std::move(upload);
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer WriteChunk(KzStationContext& context)
{
    const auto& data = context.request.data;
    KzStationState& state = context.state;
    auto& upload = state.fileStore.upload;
    // Every refusal also drops the pending upload. One bad chunk therefore ends the whole write,
    // which must start again with a begin record.
    const auto refuse = [&state, &upload] {
        upload.reset();
        return KzStationAnswer::Refuse(state.statusBadData);
    };
    if (data.size() < ChunkHead || !upload || NameOf(data) != upload->name)
        return refuse();
    // Chunk layout: name 0 to 3, last flag 4, offset 5 to 8, data from 9.
    const bool last = data[NameLength] != 0;
    const uint32_t offset = Read32(data, NameLength + 1);
    const size_t count = data.size() - ChunkHead;
    // Chunks must arrive in order with no gap or repeat: the offset must equal the bytes already
    // taken, and the data must fit in what remains of the announced size. Example: for size 10,
    // send a 6-byte chunk at offset 0, then 4 bytes at offset 6.
    if (offset != upload->bytes.size() || count > upload->size - upload->bytes.size())
        return refuse();
    upload->bytes.insert(upload->bytes.end(), data.begin() + static_cast<long>(ChunkHead),
                         data.end());
    const bool complete = upload->bytes.size() == upload->size;
    // The last flag must be set exactly on the chunk that completes the size. An early chunk that
    // claims to be last, or a final chunk that doesn't, is refused.
    if (last != complete)
        return refuse();
    if (complete) {
        // A file shorter than 4 bytes can never pass, and the final 4 bytes must match the
        // announced tail.
        if (upload->size < TailLength ||
            !std::equal(upload->tail.begin(), upload->tail.end(),
                        upload->bytes.end() - static_cast<long>(TailLength)))
            return refuse();
        // The write is logged with its kind, and the file then replaces any stored file of the
        // same name.
        state.fileStore.written.emplace_back(upload->name, upload->kind);
        state.files[upload->name] = std::move(upload->bytes);
        upload.reset();
    }
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer Activate(KzStationContext& context)
{
    const auto& data = context.request.data;
    // Only a stored file can be activated. Its name is just logged and the file itself is
    // unchanged.
    if (data.size() != NameLength || FindFile(context.state, NameOf(data)) == nullptr)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    context.state.fileStore.activated.push_back(NameOf(data));
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer FirmwareInfo(KzStationContext& context)
{
    const KzStationState& state = context.state;
    // The reply is always 31 bytes: 4 of code, 8 of version and 19 of modify time, each cut or
    // zero-padded.
    std::vector<uint8_t> reply;
    AppendText(reply, state.fileStore.firmwareCode, FirmwareCodeLength);
    AppendText(reply, state.firmwareVersion, FirmwareVersionLength);
    AppendText(reply, state.fileStore.modifyTime, ModifyTimeLength);
    return KzStationAnswer::Reply(reply);
}

}  // namespace

// Layout: 8 fixed bytes, the u16 header word, one count byte, a u16 per type code, a u16 record
// count, then each record's values as u32.
std::vector<uint8_t> HistoryFile(uint16_t headerWord, const std::vector<uint16_t>& types,
                                 const std::vector<std::vector<int32_t>>& records)
{
    std::vector<uint8_t> file = {'K', 'Z', 'H', 'I', 'S', 'T', 0x01, 0x00};
    Append16(file, headerWord);
    // The type count fits in one byte, so at most 255 types are written. The loop uses the same
    // cap so that the count and the codes agree.
    file.push_back(static_cast<uint8_t>(std::min<size_t>(types.size(), 255)));
    for (size_t i = 0; i < std::min<size_t>(types.size(), 255); ++i)
        Append16(file, types[i]);
    // Records are capped at 0xFFFF in the same way. Each record's values are written as they come,
    // with no check against its types.
    Append16(file, static_cast<uint16_t>(std::min<size_t>(records.size(), 0xFFFF)));
    for (size_t r = 0; r < std::min<size_t>(records.size(), 0xFFFF); ++r)
        for (const int32_t value : records[r])
            Append32(file, static_cast<uint32_t>(value));
    return file;
}

std::vector<std::vector<int32_t>> HistoryRecords(const std::vector<uint16_t>& types, size_t count)
{
    // Each record is the default live values of the given types, flattened in type order, with r
    // added to each. Record 0 therefore holds the live values unchanged.
    const std::vector<KzStationLiveType> live = KzStationState::DefaultLive(types);
    std::vector<std::vector<int32_t>> records;
    for (size_t r = 0; r < count; ++r) {
        std::vector<int32_t> record;
        for (const KzStationLiveType& type : live)
            for (const int32_t value : type.values)
                record.push_back(value + static_cast<int32_t>(r));
        records.push_back(std::move(record));
    }
    return records;
}

// Only these six keys are set; other entries in the table are left as they are.
void AddFileCommands(KzStationHandlerTable& table)
{
    table[{GroupFile, CodeFileInfo}] = FileInfo;
    table[{GroupFile, CodeFileRead}] = FileRead;
    table[{GroupFile, CodeWriteBegin}] = WriteBegin;
    table[{GroupFile, CodeWriteChunk}] = WriteChunk;
    table[{KzStationCommands::GroupController, CodeActivate}] = Activate;
    table[{KzStationCommands::GroupController, CodeFirmwareInfo}] = FirmwareInfo;
}

}  // namespace KzStationFiles

std::map<std::string, std::vector<uint8_t>> KzStationFileStore::DefaultFiles()
{
    // The default store holds one file, "SENS": a history of types 1, 2 and 5 with
    // DefaultHistoryRecords records and the default header word.
    const std::vector<uint16_t> types = {1, 2, 5};
    return {{"SENS", KzStationFiles::HistoryFile(
                         KzStationFiles::DefaultHeaderWord, types,
                         KzStationFiles::HistoryRecords(types, KzStationFiles::DefaultHistoryRecords))}};
}
