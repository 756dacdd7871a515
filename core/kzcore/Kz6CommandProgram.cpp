// The file commands of the program upload (group 161, little-endian):
//   (161,1)  u16 count, count names[4]          -> reply discarded: delete the files
//   (161,2)  the 14-byte begin record of (161,11) ; (161,3) the chunk records of (161,12)
//   (161,6)  list kind, 0x20                    -> u16 announced entry count
//   (161,7)  u16 index of the next wanted entry -> last[1] 2 bytes u16 n, n entries of 13 bytes
//   (161,8)  begin program ; (161,9) end program (no data, replies discarded)
//   (161,18) no data                            -> u32 value 1, u32 free space in bytes
//   (161,10) u16 count, count names[4] (as (161,1)) -> reply discarded
// The list read ends: on the page flagged last, on an error, on a page that brings no entry
// without being the last, and before an entry past the announced count would be stored.

#include "Kz6Command.h"

#include "KzByteReader.h"
#include "KzResult.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr size_t NameLength = 4;
constexpr size_t PageHead = 5;      // last flag, two bytes, u16 entry count
constexpr size_t PageCountOffset = 3;

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// u16 count and count names: the request of (161,1) and (161,10).
std::vector<uint8_t> NamesRequest(int16_t count, const uint8_t* names)
{
    const auto n = static_cast<size_t>(count);
    std::vector<uint8_t> data(2 + NameLength * n);
    PutU16(data.data(), static_cast<uint16_t>(count));
    std::copy(names, names + NameLength * n, data.begin() + 2);
    return data;
}

KZ6_FILEENTRY ParseEntry(const KzByteReader& reader, size_t offset)
{
    KZ6_FILEENTRY entry;
    reader.ReadArray(offset, entry.name);
    reader.ReadU8(offset + 4, entry.kind);
    reader.ReadArray(offset + 5, entry.bytes5);
    reader.ReadU32Le(offset + 9, entry.tail);
    return entry;
}

}  // namespace

int Kz6Command::DeleteFiles(int16_t count, const uint8_t* names)
{
    if (count < 0 || (names == nullptr && count > 0))
        return KzResult::LocalFailure;
    const std::vector<uint8_t> data = NamesRequest(count, names);
    return ExchangeDiscardReply(GroupFile, CodeDeleteFiles, data.data(),
                                static_cast<uint32_t>(data.size()));
}

// (161,10) carries the same count and names as (161,1); what the controller does with them is
// its own business.
int Kz6Command::FileCommand10(int16_t count, const uint8_t* names)
{
    if (count < 0 || (names == nullptr && count > 0))
        return KzResult::LocalFailure;
    const std::vector<uint8_t> data = NamesRequest(count, names);
    return ExchangeDiscardReply(GroupFile, CodeFileCommand10, data.data(),
                                static_cast<uint32_t>(data.size()));
}

int Kz6Command::WriteProgramFile(const FileName& name, uint8_t kind, uint32_t size,
                                 uint8_t writeFlag, const uint8_t* data, uint32_t chunkSize)
{
    return WriteFileAs(FileWriteCodes{GroupFile, CodeProgramFileBegin, CodeProgramFileChunk}, name,
                       kind, size, writeFlag, data, chunkSize, 0, ProgramChunkTimeout);
}

int Kz6Command::ReadFileList(KZ6_FILELIST* list)
{
    if (list == nullptr)
        return KzResult::LocalFailure;
    std::vector<uint8_t> reply(FileReadReplyBytes);
    uint16_t replyLength = 0;
    const std::array<uint8_t, 2> sizeRequest{{list->listKind, FileListFlag}};
    int result = Exchange(GroupFile, CodeFileListSize, sizeRequest.data(),
                          static_cast<uint32_t>(sizeRequest.size()), reply.data(),
                          FileReadReplyBytes, &replyLength);
    if (result != KzResult::Ok)
        return result;
    uint16_t announced = 0;
    if (!KzByteReader(reply.data(), replyLength).ReadU16Le(0, announced))
        return KzResult::RecordTooShort;  // an acknowledgement carries no count
    list->count = announced;
    list->entries.assign(announced, KZ6_FILEENTRY{});

    uint16_t index = 0;
    uint8_t last = 0;
    while (last == 0) {
        std::array<uint8_t, 2> pageRequest{};
        PutU16(pageRequest.data(), index);
        replyLength = 0;
        result = Exchange(GroupFile, CodeFileListPage, pageRequest.data(),
                          static_cast<uint32_t>(pageRequest.size()), reply.data(),
                          FileReadReplyBytes, &replyLength);
        if (result != KzResult::Ok)
            return result;  // the list keeps what it has

        const KzByteReader reader(reply.data(), replyLength);
        uint16_t n = 0;
        if (!reader.Holds(0, PageHead) || !reader.ReadU8(0, last) ||
            !reader.ReadU16Le(PageCountOffset, n))
            return KzResult::RecordTooShort;
        const size_t entryBytes = reader.Size() - PageHead;
        if (entryBytes < size_t{n} * KZ6_FILEENTRY::Bytes)
            return KzResult::RecordTooShort;
        if (entryBytes > size_t{n} * KZ6_FILEENTRY::Bytes)
            return KzResult::UnexpectedReply;
        if (n == 0 && last == 0)
            return KzResult::RecordTooShort;  // no progress: the read would never end
        if (n > announced - index)
            return KzResult::ReplyTooLarge;  // more entries than were announced
        for (size_t i = 0; i < n; ++i)
            list->entries[index + i] = ParseEntry(reader, PageHead + i * KZ6_FILEENTRY::Bytes);
        index = static_cast<uint16_t>(index + n);
    }
    if (index != announced) {
        list->count = index;
        list->entries.resize(index);
    }
    return KzResult::Ok;
}

int Kz6Command::FreeFileList(KZ6_FILELIST* list)
{
    if (list != nullptr) {
        list->entries.clear();
        list->entries.shrink_to_fit();
    }
    return KzResult::Ok;
}

int Kz6Command::BeginProgram()
{
    return ExchangeDiscardReply(GroupFile, CodeBeginProgram, nullptr, 0);
}

int Kz6Command::EndProgram()
{
    return ExchangeDiscardReply(GroupFile, CodeEndProgram, nullptr, 0);
}

int Kz6Command::ReadFreeSpace(uint32_t* value1, uint32_t* freeSpace)
{
    if (value1 == nullptr || freeSpace == nullptr)
        return KzResult::LocalFailure;
    std::array<uint8_t, DiscardBufferSize> reply{};
    uint16_t replyLength = 0;
    const int result = Exchange(GroupFile, CodeReadFreeSpace, nullptr, 0, reply.data(),
                                static_cast<uint32_t>(reply.size()), &replyLength);
    if (result != KzResult::Ok)
        return result;
    const KzByteReader reader(reply.data(), replyLength);
    uint32_t first = 0;
    uint32_t second = 0;
    if (!reader.ReadU32Le(0, first) || !reader.ReadU32Le(4, second))
        return KzResult::RecordTooShort;
    *value1 = first;
    *freeSpace = second;
    return KzResult::Ok;
}
