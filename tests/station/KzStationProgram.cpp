/*
 * Adds the program and listing commands to the file group, plus a pass-through command on the
 * controller group. All of them act on context.state.files and on the counters and fault switches
 * in context.state.program. Program writes and configuration reads reuse the handlers that
 * AddFileCommands installed: one wrapper refuses writes while no begin/end bracket is open, and
 * another swaps the chunk size for the length of a read. AddFileCommands must therefore run first,
 * or those wrappers are silently not installed. ListEntry builds the 13-byte entries that list
 * pages are made of.
 */
#include "KzStationProgram.h"

#include "KzStationFiles.h"

#include <algorithm>

namespace KzStationProgram {

namespace {

using Bytes = std::vector<uint8_t>;
using KzStationFiles::GroupFile;
using ListFault = KzStationProgramState::ListFault;

constexpr size_t NameLength = 4;
// Listing entry layout: name 0 to 3, kind 4, zeros 5 to 8, the file's last bytes 9 to 12.
constexpr size_t EntryBytes = 13;
constexpr uint8_t CodeCommand0 = 0;
constexpr uint8_t CodeDelete = 1;
constexpr uint8_t CodeProgramBegin = 2;
constexpr uint8_t CodeProgramChunk = 3;
constexpr uint8_t CodeListSize = 6;
constexpr uint8_t CodeListPage = 7;
constexpr uint8_t CodeBeginProgram = 8;
constexpr uint8_t CodeEndProgram = 9;
constexpr uint8_t CodeCommand10 = 10;
constexpr uint8_t CodeConfigInfo = 13;
constexpr uint8_t CodeConfigRead = 14;
constexpr uint8_t CodeFreeSpace = 18;
constexpr uint8_t CodeRead19 = 19;
constexpr uint8_t CodePassThrough = 99;  // group 162

void Append16(Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(Bytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

uint16_t Read16(const Bytes& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// u16 count and count names, or nothing when the length does not match the count.
std::optional<std::vector<std::string>> Names(const Bytes& data)
{
    if (data.size() < 2)
        return std::nullopt;
    const size_t count = Read16(data, 0);
    // The length must match exactly: count 2 needs 10 bytes, and a count of 0 with 2 bytes gives
    // an empty list.
    if (data.size() != 2 + NameLength * count)
        return std::nullopt;
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
        names.emplace_back(data.begin() + static_cast<long>(2 + NameLength * i),
                           data.begin() + static_cast<long>(2 + NameLength * (i + 1)));
    return names;
}

std::vector<std::string> FileNames(const KzStationState& state)
{
    std::vector<std::string> names;
    for (const auto& file : state.files)
        names.push_back(file.first);
    return names;
}

KzStationAnswer Command0(KzStationContext& context)
{
    if (!context.request.data.empty())
        return KzStationAnswer::Refuse(context.state.statusBadData);
    ++context.state.program.command0Count;
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer Delete(KzStationContext& context)
{
    const auto names = Names(context.request.data);
    if (!names)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    for (const std::string& name : *names) {
        // Names that are not stored are still logged as deleted and acknowledged.
        context.state.files.erase(name);
        context.state.program.deleted.push_back(name);
    }
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer Command10(KzStationContext& context)
{
    const auto names = Names(context.request.data);
    if (!names)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    // The names are only logged, appended across calls.
    auto& kept = context.state.program.command10Names;
    kept.insert(kept.end(), names->begin(), names->end());
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer Bracket(KzStationContext& context, bool open)
{
    if (!context.request.data.empty())
        return KzStationAnswer::Refuse(context.state.statusBadData);
    KzStationProgramState& program = context.state.program;
    // There is no nesting check: a second begin just counts again, and an end closes whatever is
    // open.
    program.open = open;
    ++(open ? program.begun : program.ended);
    return KzStationAnswer::Acknowledge();
}

KzStationAnswer ListSize(KzStationContext& context)
{
    const Bytes& data = context.request.data;
    // The request is two bytes with the second fixed at 0x20; the first byte is not looked at.
    if (data.size() != 2 || data[1] != 0x20)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    size_t count = context.state.files.size();
    // AnnounceMore reports two files that no page will ever deliver.
    if (context.state.program.listFault == ListFault::AnnounceMore)
        count += 2;
    Bytes reply;
    Append16(reply, static_cast<uint16_t>(count));
    return KzStationAnswer::Reply(reply);
}

KzStationAnswer ListPage(KzStationContext& context)
{
    const Bytes& data = context.request.data;
    if (data.size() != 2)
        return KzStationAnswer::Refuse(context.state.statusBadData);
    const KzStationProgramState& program = context.state.program;
    // Entries come in the order state.files iterates, so a given page index means the same file as
    // long as the store is unchanged.
    const std::vector<std::string> names = FileNames(context.state);
    // The start index is clamped and a page asks for at least one entry. Example: with 5 files and
    // listPageEntries 2, index 4 gives count 1 and last 1, while index 9 clamps to 5 and gives
    // count 0 and last 1.
    const size_t index = std::min<size_t>(Read16(data, 0), names.size());
    const size_t count =
        std::min<size_t>(std::max<uint16_t>(program.listPageEntries, 1), names.size() - index);
    bool last = index + count >= names.size();

    Bytes entries;
    for (size_t i = index; i < index + count; ++i) {
        const Bytes entry = ListEntry(context.state, names[i]);
        entries.insert(entries.end(), entry.begin(), entry.end());
    }
    size_t n = count;
    // The faults act after the real entries are built; n is the value the reply's count field will
    // carry.
    switch (program.listFault) {
    case ListFault::PageTooMany:
        if (last) {
            // On the last page an extra entry is added and counted, so the list yields more
            // entries than ListSize announced.
            const Bytes extra = ListEntry(context.state, "XTRA");
            entries.insert(entries.end(), extra.begin(), extra.end());
            ++n;
        }
        break;
    case ListFault::CutPage:
        // Drops the final entry's last byte while the count stays the same, leaving the page one
        // byte short.
        if (!entries.empty())
            entries.pop_back();
        break;
    case ListFault::Stuck:
        // The page is empty and never marked last, so a client paging forward never finishes.
        entries.clear();
        n = 0;
        last = false;
        break;
    case ListFault::AnnounceMore:
    case ListFault::None:
        break;
    }

    // Reply layout: last flag, two zero bytes, the u16 entry count, then the 13-byte entries.
    Bytes reply{static_cast<uint8_t>(last ? 1 : 0), 0, 0};
    Append16(reply, static_cast<uint16_t>(n));
    reply.insert(reply.end(), entries.begin(), entries.end());
    return KzStationAnswer::Reply(reply);
}

KzStationAnswer FreeSpace(KzStationContext& context)
{
    if (!context.request.data.empty())
        return KzStationAnswer::Refuse(context.state.statusBadData);
    Bytes reply;
    // Two u32 values, freeValue1 first.
    Append32(reply, context.state.program.freeValue1);
    Append32(reply, context.state.program.freeSpace);
    return KzStationAnswer::Reply(reply);
}

KzStationAnswer Read19(KzStationContext& context)
{
    if (!context.request.data.empty())
        return KzStationAnswer::Refuse(context.state.statusBadData);
    const KzStationProgramState& program = context.state.program;
    // One byte, then each configured u32 in order.
    Bytes reply{program.read19Value};
    for (const uint32_t value : program.read19Values)
        Append32(reply, value);
    return KzStationAnswer::Reply(reply);
}

KzStationAnswer PassThrough(KzStationContext& context)
{
    const Bytes& data = context.request.data;
    if (data.empty())
        return KzStationAnswer::Refuse(context.state.statusBadData);
    uint8_t check = 0;
    // The last byte must be the XOR of all the bytes before it: 01 02 03 passes because 01^02 =
    // 03. A single byte passes only when it is 0.
    for (size_t i = 0; i + 1 < data.size(); ++i)
        check = static_cast<uint8_t>(check ^ data[i]);
    if (check != data.back())
        return KzStationAnswer::Refuse(context.state.statusBadData);
    KzStationProgramState& program = context.state.program;
    // Stored without the check byte.
    program.passThroughData.assign(data.begin(), data.end() - 1);
    if (program.passThroughReply)
        return KzStationAnswer::Reply(*program.passThroughReply);
    return KzStationAnswer::Reply(data);  // the bytes and their XOR, as they came
}

}  // namespace

Bytes ListEntry(const KzStationState& state, const std::string& name)
{
    Bytes entry(EntryBytes, 0);
    // A name shorter than 4 bytes leaves zeros in the rest of the name field.
    std::copy_n(name.begin(), std::min(name.size(), NameLength), entry.begin());
    // The kind of the file's last write.
    const auto& written = state.fileStore.written;
    // Searches the write log from the newest entry, so the kind of the latest write wins. A file
    // never written here keeps kind 0.
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (it->first == name) {
            entry[4] = it->second;
            break;
        }
    }
    const auto file = state.files.find(name);
    if (file != state.files.end()) {
        const Bytes& bytes = file->second;
        // Up to 4 final bytes are right-aligned in 9 to 12: a 2-byte file AB fills 11 and 12. An
        // unknown name, such as the PageTooMany extra, gets its name only.
        const size_t tail = std::min<size_t>(bytes.size(), 4);
        std::copy(bytes.end() - static_cast<long>(tail), bytes.end(),
                  entry.begin() + 9 + static_cast<long>(4 - tail));
    }
    return entry;
}

void AddProgramCommands(KzStationHandlerTable& table)
{
    table[{GroupFile, CodeCommand0}] = Command0;
    table[{GroupFile, CodeDelete}] = Delete;
    table[{GroupFile, CodeListSize}] = ListSize;
    table[{GroupFile, CodeListPage}] = ListPage;
    table[{GroupFile, CodeBeginProgram}] = [](KzStationContext& c) { return Bracket(c, true); };
    table[{GroupFile, CodeEndProgram}] = [](KzStationContext& c) { return Bracket(c, false); };
    table[{GroupFile, CodeCommand10}] = Command10;
    table[{GroupFile, CodeFreeSpace}] = FreeSpace;
    table[{GroupFile, CodeRead19}] = Read19;
    table[{KzStationCommands::GroupController, CodePassThrough}] = PassThrough;

    // Program files travel in the write records of (161,11)/(161,12), inside an upload.
    const auto write = [&table](uint8_t code, uint8_t fileCode) {
        // Reuses whatever handler the file code has at this moment. If none is installed yet, the
        // program code stays unset.
        const auto found = table.find({GroupFile, fileCode});
        if (found == table.end())
            return;
        // The inner handler is copied into the wrapper, so later changes to the file code's entry
        // do not reach it.
        const KzStationHandler inner = found->second;
        table[{GroupFile, code}] = [inner](KzStationContext& context) {
            // Refused while no bracket is open. The pending upload is not touched here, because
            // the inner handler never runs.
            if (!context.state.program.open)
                return KzStationAnswer::Refuse(context.state.statusBadData);
            return inner(context);
        };
    };
    write(CodeProgramBegin, KzStationFiles::CodeWriteBegin);
    write(CodeProgramChunk, KzStationFiles::CodeWriteChunk);

    // Configuration files are read with the records of (161,4)/(161,5), in smaller chunks.
    const auto read = [&table](uint8_t code, uint8_t fileCode) {
        const auto found = table.find({GroupFile, fileCode});
        if (found == table.end())
            return;
        const KzStationHandler inner = found->second;
        table[{GroupFile, code}] = [inner](KzStationContext& context) {
            // FileInfo reports chunkBytes and FileRead sizes its chunks by it. It is swapped for
            // configChunkBytes during the call and restored afterwards, so ordinary reads keep
            // their size.
            uint32_t& chunk = context.state.fileStore.chunkBytes;
            const uint32_t saved = chunk;
            chunk = context.state.program.configChunkBytes;
            KzStationAnswer answer = inner(context);
            chunk = saved;
            return answer;
        };
    };
    read(CodeConfigInfo, KzStationFiles::CodeFileInfo);
    read(CodeConfigRead, KzStationFiles::CodeFileRead);
}

}  // namespace KzStationProgram
