// Device file transfer of the command object: the file information (161,4), the chunked read
// (161,5), the chunked write (161,11) and (161,12), and the firmware activation (162,3).
//
// Records on the wire (little-endian):
//   (161,4)  request: name[4]                  reply: name[4] value1[u32] value2[u32]
//   (161,5)  request: name[4] offset[u32]      reply: last[1] 8 bytes not read, bytes...
//   (161,11) request: name[4] kind[1] size[u32] flag[1] the file's last four bytes
//   (161,12) request: name[4] last[1] offset[u32] bytes...
//   (162,3)  request: name[4]
//
// Bytes 1-8 of a chunk reply are not read: a device may put anything there (an echo of the
// request, its own offset and length, zeros), and the file bytes always start at byte 9.
//
// Every loop that waits on the device ends: a read stops on the last-chunk flag, on an error,
// on a reply shorter than its 9-byte head, on a chunk that brings no byte, and when the file
// would outgrow the caller's buffer; a write moves forward by at least one byte per chunk.
//
// The same records travel under other codes for other kinds of file: the configuration reads
// (161,13) and (161,14), the program files (161,2) and (161,3), and the Wi-Fi module's
// firmware (245,11) and (245,12). ReadFileInfoAs, ReadFileDataAs and WriteFileAs carry the
// one implementation; the methods of this file name the codes of the controller's own files.

#include "Kz6Command.h"

#include "KzByteReader.h"
#include "KzResult.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t CodeFileInfo = 4;
constexpr uint8_t CodeFileRead = 5;
constexpr uint8_t CodeWriteBegin = 11;
constexpr uint8_t CodeWriteChunk = 12;
constexpr uint8_t CodeActivate = 3;

constexpr size_t NameLength = 4;
constexpr size_t InfoReplyLength = 12;
constexpr size_t ReadRequestLength = 8;
// The head of a chunk: the write record's last flag, name and offset; the read reply's last
// flag and 8 bytes that are not read.
constexpr size_t ChunkHead = 9;
constexpr size_t BeginRecordLength = 14;
constexpr uint32_t TailLength = 4;

void PutU32(uint8_t* at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// Puts the command's reply time-out back when the begin record has been sent.
class TimeoutOverride {
public:
    TimeoutOverride(uint32_t& timeout, int seconds) : m_timeout(timeout), m_saved(timeout)
    {
        if (seconds > 0)
            m_timeout = static_cast<uint32_t>(seconds);
    }
    ~TimeoutOverride() { m_timeout = m_saved; }
    TimeoutOverride(const TimeoutOverride&) = delete;
    TimeoutOverride& operator=(const TimeoutOverride&) = delete;

private:
    uint32_t& m_timeout;
    uint32_t m_saved;
};

}  // namespace

int Kz6Command::ReadFileInfo(FileName& name, uint32_t* value1, uint32_t* value2)
{
    return ReadFileInfoAs(FileReadCodes{GroupFile, CodeFileInfo, CodeFileRead, FileReadReplyBytes},
                          name, value1, value2);
}

int Kz6Command::ReadFileData(const FileName& name, uint8_t* buffer, uint32_t capacity,
                             uint32_t* length)
{
    return ReadFileDataAs(FileReadCodes{GroupFile, CodeFileInfo, CodeFileRead, FileReadReplyBytes},
                          name, buffer, capacity, length);
}

int Kz6Command::WriteFileConf(const FileName& name, uint8_t kind, uint32_t size,
                              uint8_t writeFlag, const uint8_t* data, uint32_t chunkSize,
                              int beginTimeout)
{
    return WriteFileAs(FileWriteCodes{GroupFile, CodeWriteBegin, CodeWriteChunk}, name, kind, size,
                       writeFlag, data, chunkSize, beginTimeout, 0);
}

int Kz6Command::ReadFileInfoAs(const FileReadCodes& codes, FileName& name, uint32_t* value1,
                               uint32_t* value2)
{
    if (value1 == nullptr || value2 == nullptr)
        return KzResult::LocalFailure;
    std::array<uint8_t, DiscardBufferSize> reply{};
    uint16_t replyLength = 0;
    const int result = Exchange(codes.group, codes.info, name.data(),
                                static_cast<uint32_t>(name.size()), reply.data(),
                                static_cast<uint32_t>(reply.size()), &replyLength);
    if (result != KzResult::Ok)
        return result;
    // The information is exactly 12 bytes: fewer (an acknowledgement without data carries
    // none) cannot be read, more is not the information's layout.
    if (replyLength < InfoReplyLength)
        return KzResult::RecordTooShort;
    if (replyLength > InfoReplyLength)
        return KzResult::UnexpectedReply;
    const KzByteReader reader(reply.data(), replyLength);
    FileName returned{};
    uint32_t first = 0;
    uint32_t second = 0;
    if (!reader.ReadArray(0, returned) || !reader.ReadU32Le(4, first) ||
        !reader.ReadU32Le(8, second))
        return KzResult::RecordTooShort;
    name = returned;
    *value1 = first;
    *value2 = second;
    return KzResult::Ok;
}

int Kz6Command::ReadFileDataAs(const FileReadCodes& codes, const FileName& name, uint8_t* buffer,
                               uint32_t capacity, uint32_t* length)
{
    if (length == nullptr || (buffer == nullptr && capacity > 0) || codes.replyBytes == 0)
        return KzResult::LocalFailure;
    const uint32_t limit = std::min(capacity, MaxReadFileBytes);

    std::vector<uint8_t> reply(codes.replyBytes);
    uint32_t offset = 0;
    uint8_t last = 0;
    int result = KzResult::Ok;
    while (last == 0) {
        std::array<uint8_t, ReadRequestLength> request{};
        std::copy(name.begin(), name.end(), request.begin());
        PutU32(&request[NameLength], offset);
        uint16_t replyLength = 0;
        result = Exchange(codes.group, codes.chunk, request.data(),
                          static_cast<uint32_t>(request.size()), reply.data(), codes.replyBytes,
                          &replyLength);
        if (result != KzResult::Ok)
            break;

        const KzByteReader reader(reply.data(), replyLength);
        if (!reader.Holds(0, ChunkHead) || !reader.ReadU8(0, last)) {
            result = KzResult::RecordTooShort;  // an acknowledgement or a cut head
            break;
        }
        const uint32_t count = static_cast<uint32_t>(reader.Size() - ChunkHead);
        if (count == 0 && last == 0) {
            result = KzResult::RecordTooShort;  // no progress: the read would never end
            break;
        }
        if (count > limit - offset) {
            result = KzResult::ReplyTooLarge;  // the file outgrows the buffer
            break;
        }
        if (!reader.ReadBytes(ChunkHead, buffer + offset, count)) {
            result = KzResult::RecordTooShort;
            break;
        }
        offset += count;
    }
    *length = offset;
    return result;
}

int Kz6Command::WriteFileAs(const FileWriteCodes& codes, const FileName& name, uint8_t kind,
                            uint32_t size, uint8_t writeFlag, const uint8_t* data,
                            uint32_t chunkSize, int beginTimeout, int chunkTimeout)
{
    if (data == nullptr || size < TailLength || chunkSize == 0)
        return KzResult::LocalFailure;
    const uint32_t chunk = std::min(chunkSize, MaxWriteChunk);

    std::array<uint8_t, BeginRecordLength> begin{};
    std::copy(name.begin(), name.end(), begin.begin());
    begin[4] = kind;
    PutU32(&begin[5], size);
    begin[9] = writeFlag;
    std::memcpy(&begin[10], data + (size - TailLength), TailLength);
    {
        const TimeoutOverride longer(timeout, beginTimeout);
        const int result = ExchangeDiscardReply(codes.group, codes.begin, begin.data(),
                                                static_cast<uint32_t>(begin.size()));
        if (result != KzResult::Ok)
            return result;
    }

    // The chunks go under their own time-out when one is given, the command's otherwise.
    const TimeoutOverride chunkWait(timeout, chunkTimeout);
    std::vector<uint8_t> record(ChunkHead + chunk);
    std::copy(name.begin(), name.end(), record.begin());
    uint32_t offset = 0;
    int result = KzResult::Ok;
    while (offset < size) {
        const uint32_t count = std::min(chunk, size - offset);  // at least 1
        record[4] = offset + count == size ? 1 : 0;
        PutU32(&record[5], offset);
        std::memcpy(&record[ChunkHead], data + offset, count);

        const auto start = std::chrono::steady_clock::now();
        result = ExchangeDiscardReply(codes.group, codes.chunk, record.data(),
                                      static_cast<uint32_t>(ChunkHead + count));
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);

        // The progress of this chunk is reported before its result is looked at. A chunk that
        // completes within the clock's resolution counts as one microsecond.
        if (speed != nullptr) {
            const double micros = std::max<double>(1.0, static_cast<double>(elapsed.count()));
            const double mbPerSecond =
                static_cast<double>(count + ChunkHead) * 1000000.0 / 1024.0 / 1024.0 / micros;
            speed->store(static_cast<float>(mbPerSecond), std::memory_order_relaxed);
        }
        sentBytes += count;
        if (percent != nullptr && totalBytes > 0) {
            const double done = static_cast<double>(sentBytes) * 100.0 /
                                static_cast<double>(totalBytes);
            percent->store(static_cast<float>(done), std::memory_order_relaxed);
        }
        offset += count;
        if (result != KzResult::Ok)
            break;
    }
    return result;
}

int Kz6Command::ActivateFirmware(const uint8_t* data, int length)
{
    if (length < 0 || (data == nullptr && length > 0))
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupController, CodeActivate, data,
                                static_cast<uint32_t>(length));
}
