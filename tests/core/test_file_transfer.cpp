// Device file transfer through the facade over TCP against the simulated station on
// 127.0.0.1: the history file "SENS" read in chunks, files written in chunks ("F001" then
// activated), the firmware update from a file on disk with its checks, and the firmware
// information. The station keeps what was written byte for byte, logs every request and has
// fault switches for its chunk replies; after each fault a fresh operation succeeds.

#include "Kz6Command.h"
#include "Kz6Func.h"
#include "KzFacadeStationTest.h"
#include "KzHex.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzStationFiles.h"
#include "KzTcpPeer.h"
#include "KzTempFile.h"
#include "KzTestClock.h"
#include "KzTimeoutLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using KzHex::ToHex;
using kztest::MsSince;
using kztest::TempFile;

namespace {

constexpr uint8_t GroupFile = 0xA1;
constexpr uint8_t GroupController = 0xA2;
constexpr uint32_t HistoryBuffer = 1048576;  // what the sensor model passes
constexpr uint16_t StationType = 0x5262;

struct Options {
    int secondMs = 1000;  // the TCP transport's second
    int queryTimeout = Kz6Func::DefaultQueryTimeout;
    uint16_t controllerType = 0xFFFE;
    std::atomic<float>* percent = nullptr;
    std::atomic<float>* speed = nullptr;

    void Apply(Kz6Func& func) const
    {
        func.queryTimeout = queryTimeout;
        func.controllerType = controllerType;
        func.percent = percent;
        func.speed = speed;
    }
};

// Test names from the cases' own names.
struct CaseNameFn {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const
    {
        return param.param.name;
    }
};
constexpr CaseNameFn CaseName{};

// Bytes 0, 1, 2, ... that never need an escape on the wire (no 5A, 5B, A5, A6), so any chunk
// size fits one frame.
Bytes Pattern(size_t size, uint8_t seed = 0)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        auto b = static_cast<uint8_t>((i * 7 + seed) & 0xFF);
        if (b == 0x5A || b == 0x5B || b == 0xA5 || b == 0xA6)
            b = 0x11;
        bytes[i] = b;
    }
    return bytes;
}

uint32_t U32At(const Bytes& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8) |
                                 (bytes.at(offset + 2) << 16) |
                                 (static_cast<uint32_t>(bytes.at(offset + 3)) << 24));
}

std::string NameAt(const Bytes& bytes, size_t offset)
{
    return std::string(bytes.begin() + static_cast<long>(offset),
                       bytes.begin() + static_cast<long>(offset + 4));
}

// A firmware file: 8 bytes, the model code (u16 at 8), the version (10-17), then the image.
Bytes FirmwareFile(uint16_t model, const std::string& version, size_t size)
{
    Bytes bytes = Pattern(size, 3);
    bytes[8] = static_cast<uint8_t>(model & 0xFF);
    bytes[9] = static_cast<uint8_t>(model >> 8);
    for (size_t i = 0; i < 8; ++i)
        bytes[10 + i] = i < version.size() ? static_cast<uint8_t>(version[i]) : 0;
    return bytes;
}

class FileTransfer : public KzFacadeStationTest<Options> {
protected:
    void SetUp() override
    {
        config.state.controllerType = StationType;
        config.state.firmwareVersion = "V1.00.01";
    }

    int ReadHistory(Bytes& data, uint32_t capacity = HistoryBuffer,
                    const Options& options = Options())
    {
        Bytes buffer(capacity);
        uint32_t length = 0;
        const int result = Run(
            [&](Kz6Func& f) { return f.ReadSensorHIData(buffer.data(), capacity, &length); },
            options);
        data.assign(buffer.begin(), buffer.begin() + length);
        return result;
    }

    int Write(const std::wstring& name, const Bytes& data, uint32_t chunk,
              const Options& options = Options())
    {
        return Run(
            [&](Kz6Func& f) {
                return f.WriteConfigFile(name, 4, data.data(), static_cast<uint32_t>(data.size()),
                                         chunk);
            },
            options);
    }

    // The protocol-6 requests since the last call (the controller queries left out).
    std::vector<KzStationRequest> TakeCommands()
    {
        std::vector<KzStationRequest> commands;
        for (KzStationRequest& request : Station().Requests())
            if (request.protocol == 6)
                commands.push_back(std::move(request));
        Station().ClearRequests();
        return commands;
    }

    static std::vector<KzStationRequest> Only(const std::vector<KzStationRequest>& log,
                                              uint8_t group, uint8_t code)
    {
        std::vector<KzStationRequest> out;
        for (const KzStationRequest& request : log)
            if (request.group == group && request.code == code)
                out.push_back(request);
        return out;
    }

    Bytes StoredFile(const std::string& name)
    {
        const KzStationState state = Station().State();
        const auto it = state.files.find(name);
        return it != state.files.end() ? it->second : Bytes();
    }
};

}  // namespace

// ---- The history read ----

TEST_F(FileTransfer, HistoryArrivesWholeAfterItsInformation)
{
    const Bytes expected = StoredFile("SENS");
    ASSERT_GT(expected.size(), 2048u) << "the default history spans several chunks";
    Bytes data;
    ASSERT_EQ(ReadHistory(data), KzResult::Ok);
    EXPECT_EQ(ToHex(data), ToHex(expected));

    const auto log = TakeCommands();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].group, GroupFile);
    EXPECT_EQ(log[0].code, 4);
    EXPECT_EQ(ToHex(log[0].data), ToHex(Bytes{'S', 'E', 'N', 'S'}));
    const auto reads = Only(log, GroupFile, 5);
    EXPECT_EQ(reads.size(), (expected.size() + 1023) / 1024);
    EXPECT_EQ(reads.size() + 1, log.size());
}

struct ChunkCase {
    const char* name;
    size_t fileSize;
    uint32_t chunkBytes;
    std::vector<uint32_t> offsets;  // of the (161,5) requests
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

class HistoryChunks : public FileTransfer, public testing::WithParamInterface<ChunkCase> {};

TEST_P(HistoryChunks, OffsetsCountTheBytesReceived)
{
    const ChunkCase& c = GetParam();
    const Bytes file = Pattern(c.fileSize);
    config.state.files["SENS"] = file;
    config.state.fileStore.chunkBytes = c.chunkBytes;
    Bytes data;
    ASSERT_EQ(ReadHistory(data), KzResult::Ok);
    EXPECT_EQ(ToHex(data), ToHex(file));
    std::vector<uint32_t> offsets;
    for (const KzStationRequest& read : Only(TakeCommands(), GroupFile, 5)) {
        ASSERT_EQ(read.data.size(), 8u);
        EXPECT_EQ(NameAt(read.data, 0), "SENS");
        offsets.push_back(U32At(read.data, 4));
    }
    EXPECT_EQ(offsets, c.offsets);
}

// Replies of 109, 109 and 50 data bytes carry 100 + 100 + 41 file bytes.
INSTANTIATE_TEST_SUITE_P(Reads, HistoryChunks,
                         testing::Values(ChunkCase{"three_replies", 241, 100, {0, 100, 200}},
                                         ChunkCase{"last_at_once", 241, 1024, {0}},
                                         ChunkCase{"exact_multiple", 200, 100, {0, 100}},
                                         ChunkCase{"empty_file", 0, 100, {0}}),
                         CaseName);

// Bytes 1-8 of a chunk reply are not read: whatever a station puts there, the file arrives.
// (The station's default, used by every other test, is neither the name nor the offset.)
struct HeadCase {
    const char* name;
    KzStationFileStore::ChunkHead head;
};

void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

class ChunkHeads : public FileTransfer, public testing::WithParamInterface<HeadCase> {};

TEST_P(ChunkHeads, AreNotRead)
{
    const Bytes file = Pattern(241);
    config.state.files["SENS"] = file;
    config.state.fileStore.chunkBytes = 100;
    config.state.fileStore.chunkHead = GetParam().head;
    Bytes data;
    ASSERT_EQ(ReadHistory(data), KzResult::Ok);
    EXPECT_EQ(ToHex(data), ToHex(file));
    EXPECT_EQ(Only(TakeCommands(), GroupFile, 5).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ChunkHeads,
    testing::Values(HeadCase{"inverted_name_and_offset", KzStationFileStore::ChunkHead::Inverted},
                    HeadCase{"echo_of_the_request", KzStationFileStore::ChunkHead::Echo},
                    HeadCase{"another_file_and_next_offset",
                             KzStationFileStore::ChunkHead::AnotherFile},
                    HeadCase{"zeros", KzStationFileStore::ChunkHead::Zeros}),
    CaseName);

// The station's default chunk head carries neither the file's name nor the offset asked for,
// so that every read of the other tests proves that the client does not read it.
TEST_F(FileTransfer, StationChunkHeadIsNeitherNameNorOffset)
{
    const Bytes file = Pattern(241);
    config.state.files["SENS"] = file;
    config.state.fileStore.chunkBytes = 100;
    Bytes reply(Kz6Command::FileReadReplyBytes);
    uint16_t replyLength = 0;
    const Bytes request{'S', 'E', 'N', 'S', 100, 0, 0, 0};
    ASSERT_EQ(Run([&](Kz6Func& f) {
                  Kz6Command command(f.peer, 5);
                  const int prepared = f.PrepareCommand(command);
                  if (prepared != KzResult::Ok)
                      return prepared;
                  return command.Exchange(GroupFile, 5, request.data(),
                                          static_cast<uint32_t>(request.size()), reply.data(),
                                          static_cast<uint32_t>(reply.size()), &replyLength);
              }),
              KzResult::Ok);
    ASSERT_EQ(replyLength, 9u + 100u);
    EXPECT_NE(NameAt(reply, 1), "SENS");
    EXPECT_NE(U32At(reply, 5), 100u);
    EXPECT_EQ(ToHex(Bytes(reply.begin() + 9, reply.begin() + 109)),
              ToHex(Bytes(file.begin() + 100, file.begin() + 200)));
}

struct ReadFault {
    const char* name;
    std::function<void(KzStation&)> apply;  // set on the running station
    uint32_t capacity;
    int expected;
    size_t storedLength;
    bool silent = false;  // the outcome is the station's silence
};

void PrintTo(const ReadFault& c, std::ostream* os) { *os << c.name; }

class HistoryFaults : public FileTransfer, public testing::WithParamInterface<ReadFault> {};

// How long a read may take to end at all. The endless station's 256 chunks of 4 KB fill the
// buffer in well under a second on a quiet machine; a read that went on past the full buffer, or
// past a chunk without bytes, would never end. At this deadline the test stops the station,
// which ends such a read with a receive error, and fails.
constexpr auto ReadEndsWithin = 20s;

// The silent station's case waits out the chunk's reply time-out: the command's five seconds,
// of 200 ms each here (the controller query gets five of them too, so that its answer has a
// whole second). The read lasts at least those 1000 ms from before the call, and ends well
// within one slack after them; a chunk time-out three times as long (3000 ms) or a third as
// long (333 ms) falls outside.
constexpr int SilentSecondMs = 200;
constexpr int SilentTimeoutMs = 5 * SilentSecondMs;

TEST_P(HistoryFaults, EndWithTheirCodeThenAFreshReadSucceeds)
{
    const ReadFault& c = GetParam();
    config.state.files["SENS"] = Pattern(241);
    config.state.fileStore.chunkBytes = 100;
    c.apply(Station());

    // Every answer a case expects must arrive within the transport's time-out, so the second
    // stays a real one except where the station's silence is the outcome.
    Options options;
    if (c.silent) {
        options.secondMs = SilentSecondMs;
        options.queryTimeout = 5;
    }
    Bytes data;
    const auto start = std::chrono::steady_clock::now();
    auto read = std::async(std::launch::async,
                           [&] { return ReadHistory(data, c.capacity, options); });
    if (read.wait_for(ReadEndsWithin) != std::future_status::ready) {
        Station().Stop();
        read.wait();
        FAIL() << "the read did not end within " << ReadEndsWithin.count() << " s";
    }
    const long long elapsed = MsSince(start);
    EXPECT_EQ(read.get(), c.expected) << KzResult::ResultText(c.expected);
    if (c.silent) {
        EXPECT_GE(elapsed, SilentTimeoutMs) << "the chunk's wait is the command's time-out";
        EXPECT_LT(elapsed, SilentTimeoutMs + kztest::TimeoutSlackMs)
            << "the chunk's wait is the command's time-out";
    }
    EXPECT_EQ(data.size(), c.storedLength);
    if (c.storedLength > 0 && c.storedLength <= 241) {
        const Bytes file = Pattern(241);
        EXPECT_EQ(ToHex(data), ToHex(Bytes(file.begin(),
                                           file.begin() + static_cast<long>(c.storedLength))));
    }

    Station().ClearFaults();
    Station().ModifyState([](KzStationState& s) {
        s.fileStore.chunkFault = KzStationFileStore::ChunkFault::None;
        s.fileStore.chunkBytes = 100;
        s.files["SENS"] = Pattern(241);
    });
    ASSERT_EQ(ReadHistory(data), KzResult::Ok);
    EXPECT_EQ(ToHex(data), ToHex(Pattern(241)));
}

void SetChunkFault(KzStation& station, KzStationFileStore::ChunkFault fault)
{
    station.ModifyState([fault](KzStationState& s) { s.fileStore.chunkFault = fault; });
}

using Fault = KzStationFileStore::ChunkFault;

INSTANTIATE_TEST_SUITE_P(
    Reads, HistoryFaults,
    testing::Values(
        ReadFault{"chunk_without_bytes", [](KzStation& s) { SetChunkFault(s, Fault::Empty); },
                  HistoryBuffer, KzResult::RecordTooShort, 0},
        // Never the last chunk: the read stops where the buffer is full.
        ReadFault{"endless_chunks",
                  [](KzStation& s) {
                      SetChunkFault(s, Fault::Endless);
                      s.ModifyState([](KzStationState& st) { st.fileStore.chunkBytes = 4096; });
                  },
                  HistoryBuffer, KzResult::ReplyTooLarge, HistoryBuffer},
        ReadFault{"file_larger_than_buffer", [](KzStation&) {}, 150, KzResult::ReplyTooLarge,
                  100},
        ReadFault{"chunk_larger_than_reply_buffer",
                  [](KzStation& s) {
                      s.ModifyState([](KzStationState& st) {
                          st.files["SENS"] = Pattern(20000);
                          st.fileStore.chunkBytes = 16000;
                      });
                  },
                  HistoryBuffer, KzResult::ReplyTooLarge, 0},
        ReadFault{"chunk_acknowledged_only",
                  [](KzStation& s) { s.AddFault(KzStationFault::AcknowledgeOnly().On(GroupFile, 5)); },
                  HistoryBuffer, KzResult::RecordTooShort, 0},
        ReadFault{"information_acknowledged_only",
                  [](KzStation& s) { s.AddFault(KzStationFault::AcknowledgeOnly().On(GroupFile, 4)); },
                  HistoryBuffer, KzResult::RecordTooShort, 0},
        ReadFault{"information_longer_than_its_layout",
                  [](KzStation& s) { s.AddFault(KzStationFault::Oversize(13).On(GroupFile, 4)); },
                  HistoryBuffer, KzResult::UnexpectedReply, 0},
        ReadFault{"chunk_cut_before_its_head",
                  [](KzStation& s) { SetChunkFault(s, Fault::CutHead); },
                  HistoryBuffer, KzResult::RecordTooShort, 0},
        ReadFault{"chunk_refused",
                  [](KzStation& s) { s.AddFault(KzStationFault::Refuse(31).On(GroupFile, 5)); },
                  HistoryBuffer, 31, 0},
        ReadFault{"silent_station",
                  [](KzStation& s) { s.AddFault(KzStationFault::Silence().On(GroupFile, 5)); },
                  HistoryBuffer, KzResult::TcpReceiveTimeout, 0, true}),
    CaseName);

// ---- Writing files ----

struct WriteCase {
    const char* name;
    const wchar_t* fileName;
    size_t size;
    uint32_t chunk;
    // (offset, length, last flag) of each chunk
    std::vector<std::tuple<uint32_t, uint32_t, uint8_t>> chunks;
    int expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteFiles : public FileTransfer, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteFiles, ArriveByteForByteInTheirChunks)
{
    const WriteCase& c = GetParam();
    const Bytes data = Pattern(c.size, 9);
    std::atomic<float> percent{0.0f};
    std::atomic<float> speed{0.0f};
    Options options;
    options.percent = &percent;
    options.speed = &speed;
    ASSERT_EQ(Write(c.fileName, data, c.chunk, options), c.expected);

    const std::string name(c.fileName, c.fileName + 4);
    const Bytes stored = StoredFile(name);
    EXPECT_EQ(stored.size(), data.size());
    EXPECT_TRUE(stored == data) << "the station holds the file byte for byte";
    EXPECT_EQ(percent.load(), 100.0f);
    EXPECT_GT(speed.load(), 0.0f);

    const auto log = TakeCommands();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].group, GroupFile);
    EXPECT_EQ(log[0].code, 11);
    // Begin record: name, kind 4, size, flag 1, the last four bytes.
    Bytes begin(name.begin(), name.end());
    begin.push_back(4);
    for (int shift = 0; shift < 32; shift += 8)
        begin.push_back(static_cast<uint8_t>((c.size >> shift) & 0xFF));
    begin.push_back(1);
    begin.insert(begin.end(), data.end() - 4, data.end());
    EXPECT_EQ(ToHex(log[0].data), ToHex(begin));

    const auto chunks = Only(log, GroupFile, 12);
    ASSERT_EQ(chunks.size(), c.chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        const auto& [offset, length, last] = c.chunks[i];
        EXPECT_EQ(NameAt(chunks[i].data, 0), name) << "chunk " << i;
        EXPECT_EQ(chunks[i].data[4], last) << "chunk " << i;
        EXPECT_EQ(U32At(chunks[i].data, 5), offset) << "chunk " << i;
        EXPECT_EQ(chunks[i].data.size(), 9u + length) << "chunk " << i;
    }
    const auto activations = Only(log, GroupController, 3);
    if (c.expected == KzResult::FirmwareActivated) {
        ASSERT_EQ(activations.size(), 1u);
        EXPECT_EQ(ToHex(activations[0].data), ToHex(Bytes{'F', '0', '0', '1'}));
        EXPECT_EQ(log.back().code, 3) << "the activation follows the last chunk";
        EXPECT_EQ(Station().State().fileStore.activated, std::vector<std::string>{"F001"});
    } else {
        EXPECT_TRUE(activations.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteFiles,
    testing::Values(
        WriteCase{"firmware_in_one_chunk", L"F001", 4, 768, {{0, 4, 1}}, KzResult::FirmwareActivated},
        WriteCase{"firmware_two_full_chunks", L"F001", 1536, 768, {{0, 768, 0}, {768, 768, 1}},
                  KzResult::FirmwareActivated},
        WriteCase{"configuration_uneven", L"C000", 1537, 768,
                  {{0, 768, 0}, {768, 768, 0}, {1536, 1, 1}}, KzResult::Ok},
        WriteCase{"chunk_size_capped", L"C000", 60000, 100000,
                  {{0, 49152, 0}, {49152, 10848, 1}}, KzResult::Ok}),
    CaseName);

TEST_F(FileTransfer, FirmwareCountsAsSentWhenTheActivationIsRefused)
{
    Station().AddFault(KzStationFault::Refuse(40).On(GroupController, 3));
    EXPECT_EQ(Write(L"F001", Pattern(2000), 768), KzResult::FirmwareActivated);
    EXPECT_EQ(StoredFile("F001").size(), 2000u);
    EXPECT_TRUE(Station().State().fileStore.activated.empty());
}

TEST_F(FileTransfer, RefusedThirdChunkEndsTheWriteAfterItsProgress)
{
    auto chunks = std::make_shared<int>(0);
    Station().SetHandler(GroupFile, 12, [chunks](KzStationContext&) {
        return ++*chunks == 3 ? KzStationAnswer::Refuse(33) : KzStationAnswer::Acknowledge();
    });
    std::atomic<float> percent{0.0f};
    std::atomic<float> speed{0.0f};
    Options options;
    options.percent = &percent;
    options.speed = &speed;
    EXPECT_EQ(Write(L"F001", Pattern(768 * 5), 768, options), 33);
    const auto log = TakeCommands();
    EXPECT_EQ(Only(log, GroupFile, 12).size(), 3u) << "no chunk after the refused one";
    EXPECT_TRUE(Only(log, GroupController, 3).empty()) << "no activation";
    EXPECT_EQ(percent.load(), 60.0f) << "the refused chunk's progress was reported";
    EXPECT_GT(speed.load(), 0.0f);
}

TEST_F(FileTransfer, FirmwareBeginWaitsFifteenSecondsTheChunksFive)
{
    // 5 s -> 750 ms, 15 s -> 2250 ms. An answer delayed by 1500 ms lies 750 ms from either
    // time-out, so a busy machine neither makes it late for the fifteen seconds nor brings it
    // in time for the five; the other answers (the controller query's within 450 ms) have
    // hundreds of milliseconds too. The results tell apart a begin time-out below ten seconds
    // (a third as long, or the command's own) and a chunk time-out above ten (three times as
    // long, or the begin's); a longer begin or a shorter chunk time-out gives the same results,
    // and RequestTimeouts pins those.
    Options options;
    options.secondMs = 150;
    Station().AddFault(KzStationFault::Delay(1500ms).On(GroupFile, 11));
    EXPECT_EQ(Write(L"F001", Pattern(100), 768, options), KzResult::FirmwareActivated);
    EXPECT_EQ(Write(L"C000", Pattern(100), 768, options), KzResult::TcpReceiveTimeout)
        << "other files begin under the command's own time-out";
    Station().ClearFaults();
    Station().AddFault(KzStationFault::Delay(1500ms).On(GroupFile, 12));
    EXPECT_EQ(Write(L"F001", Pattern(100), 768, options), KzResult::TcpReceiveTimeout);
}

TEST_F(FileTransfer, WriteWithoutProgressPointers)
{
    EXPECT_EQ(Write(L"F001", Pattern(1000), 768), KzResult::FirmwareActivated);
    EXPECT_EQ(StoredFile("F001"), Pattern(1000));
}

TEST_F(FileTransfer, WriteArgumentsRefusedSendNothing)
{
    const Bytes data = Pattern(100);
    Station();
    EXPECT_EQ(Write(L"F001", Bytes(3, 1), 768), KzResult::LocalFailure) << "no four tail bytes";
    EXPECT_EQ(Write(L"F001", data, 0), KzResult::LocalFailure) << "chunk size 0";
    EXPECT_EQ(Run([](Kz6Func& f) { return f.WriteConfigFile(L"F001", 4, nullptr, 100, 768); }),
              KzResult::LocalFailure);
    EXPECT_EQ(Station().RequestCount(), 0u);
}

// ---- Firmware update from a file ----

struct UpdateCase {
    const char* name;
    uint16_t model;
    const char* version;
    uint16_t facadeType;      // 0xFFFE: not set
    uint16_t extendedType;    // of the station
    int expected;
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdateFromFile : public FileTransfer, public testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateFromFile, ChecksTheFileAgainstTheController)
{
    const UpdateCase& c = GetParam();
    config.state.extendedType = c.extendedType;
    const Bytes bytes = FirmwareFile(c.model, c.version, 3000);
    const TempFile file(bytes);
    std::atomic<float> percent{0.0f};
    Options options;
    options.controllerType = c.facadeType;
    options.percent = &percent;
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.UpdateFirmwareFile(file.Path(), 768); }, options),
              c.expected);
    const auto log = TakeCommands();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].group, GroupController);
    EXPECT_EQ(log[0].code, 0) << "the status read comes first";
    if (c.expected == KzResult::FirmwareActivated) {
        EXPECT_TRUE(StoredFile("F001") == bytes);
        EXPECT_EQ(percent.load(), 100.0f);
        EXPECT_EQ(Only(log, GroupController, 3).size(), 1u);
    } else {
        EXPECT_EQ(log.size(), 1u) << "nothing but the status read";
        EXPECT_TRUE(StoredFile("F001").empty());
    }
}

// The station runs type 0x5262 with version "V1.00.01": only the version's last two
// characters must match.
INSTANTIATE_TEST_SUITE_P(
    Updates, UpdateFromFile,
    testing::Values(
        UpdateCase{"matching_file", StationType, "V1.02.01", 0xFFFE, 0, KzResult::FirmwareActivated},
        UpdateCase{"type_given_and_equal", StationType, "V1.02.01", StationType, 0,
                   KzResult::FirmwareActivated},
        UpdateCase{"type_given_and_other", StationType, "V1.02.01", 0x5062, 0,
                   KzResult::WrongControllerType},
        UpdateCase{"extended_type_counts", StationType, "V1.02.01", 0x6001, 0x6001,
                   KzResult::FirmwareActivated},
        UpdateCase{"extended_type_differs", StationType, "V1.02.01", StationType, 0x6001,
                   KzResult::WrongControllerType},
        UpdateCase{"file_of_another_model", 0x5062, "V1.02.01", 0xFFFE, 0,
                   KzResult::FirmwareWrongModel},
        UpdateCase{"version_ends_otherwise", StationType, "V1.02.02", 0xFFFE, 0,
                   KzResult::FirmwareWrongVersion}),
    CaseName);

TEST_F(FileTransfer, UnusableFirmwareFilesSendNothing)
{
    Station();
    const TempFile shortFile(FirmwareFile(StationType, "V1.02.01", 18));
    const Bytes cut(Pattern(17));
    const TempFile tooShort(cut);
    EXPECT_EQ(Run([](Kz6Func& f) { return f.UpdateFirmwareFile(L"/nonexistent/kz.REL", 768); }),
              KzResult::LocalFailure);
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.UpdateFirmwareFile(tooShort.Path(), 768); }),
              KzResult::LocalFailure);
    EXPECT_EQ(Station().RequestCount(), 0u);
    // 18 bytes hold the header: the update goes through.
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.UpdateFirmwareFile(shortFile.Path(), 768); }),
              KzResult::FirmwareActivated);
}

// ---- The reply time-out of every request ----

struct TimeoutCase {
    const char* name;
    // Set: the facade's commandTimeout 2, queryTimeout 1 and timeout 4, so that each request
    // shows which of them it got, or a fixed time-out of its own. Not set: the defaults.
    bool set;
    std::function<int(Kz6Func&)> operation;
    int expected;
    std::vector<std::string> requests;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

class RequestTimeouts : public FileTransfer, public testing::WithParamInterface<TimeoutCase> {};

// The time-out each request of an operation gets, as the transport receives it. The transport's
// own tests show how long it waits for a time-out of so many seconds; this table shows that each
// request gets the right number: the controller query and the command's time-out of the facade,
// the longer ones of a firmware begin record (15), a program chunk (16) and the (162,55) read
// (16), the Wi-Fi module firmware's begin record (5), and the file-transfer methods' timeout.
// A time-out three times as long or a third as long changes the number.
TEST_P(RequestTimeouts, EachRequestGetsItsOwn)
{
    const TimeoutCase& c = GetParam();
    config.state.files["SENS"] = Pattern(241);
    config.state.fileStore.chunkBytes = 100;
    KzTcpPeer connection;
    ASSERT_EQ(connection.Connect("127.0.0.1", Station().TcpPort(), 3), KzResult::Ok);
    KzTimeoutLog log(connection);
    Kz6Func func(&log);
    if (c.set) {
        func.commandTimeout = 2;
        func.queryTimeout = 1;
        func.timeout = 4;
    }
    EXPECT_EQ(c.operation(func), c.expected);
    EXPECT_EQ(log.entries, c.requests);
}

const auto ReadHistoryFile = [](Kz6Func& f) {
    Bytes buffer(HistoryBuffer);
    uint32_t length = 0;
    return f.ReadSensorHIData(buffer.data(), HistoryBuffer, &length);
};
const auto WriteFile = [](const wchar_t* name) {
    return [name](Kz6Func& f) {
        const Bytes data = Pattern(1000);
        return f.WriteConfigFile(name, 4, data.data(), 1000, 768);
    };
};
const auto UpdateFirmware = [](Kz6Func& f) {
    const TempFile file(FirmwareFile(StationType, "V1.02.01", 1000));
    return f.UpdateFirmwareFile(file.Path(), 768);
};
const auto WriteModuleFile = [](const wchar_t* name) {
    return [name](Kz6Func& f) {
        const Bytes data = Pattern(1000);
        return f.WriteWifi6File(name, 1, data.data(), 1000, 768);
    };
};
// One program file of 2000 bytes in chunks of 1024, which the station does not hold yet.
const auto SendProgramFile = [](Kz6Func& f) {
    Bytes file = Pattern(2000, 5);
    file[0] = 3;
    std::copy_n("P001", 4, file.begin() + 1);
    return f.SendProgram({{file.data(), static_cast<int32_t>(file.size())}}, 1024, false);
};
const auto ReadFreeSpace = [](Kz6Func& f) {
    uint32_t value1 = 0, freeSpace = 0;
    return f.ReadFreeSpace(&value1, &freeSpace);
};
const auto ReadController55 = [](Kz6Func& f) {
    uint32_t number = 0, b74 = 0, b75 = 0, b76 = 0;
    std::wstring f2, f22, f37, f52, f63, f77;
    return f.ControllerRead55(&number, f2, f22, f37, f52, f63, &b74, &b75, &b76, f77);
};
const auto QueryController = [](Kz6Func& f) {
    KZ6_SEARCHDEVICE record;
    return f.QueryControllerInfo(&record);
};

INSTANTIATE_TEST_SUITE_P(
    Operations, RequestTimeouts,
    testing::Values(
        // The defaults: a query of 3 s, commands of 5 s.
        TimeoutCase{"history_read_defaults", false, ReadHistoryFile, KzResult::Ok,
                    {"p3 162,0:3", "161,4:5", "161,5:5", "161,5:5", "161,5:5"}},
        TimeoutCase{"firmware_write_defaults", false, WriteFile(L"F001"),
                    KzResult::FirmwareActivated,
                    {"p3 162,0:3", "161,11:15", "161,12:5", "161,12:5", "162,3:5"}},
        TimeoutCase{"module_firmware_write_defaults", false, WriteModuleFile(L"W001"),
                    KzResult::Ok, {"p3 162,0:3", "245,11:5", "245,12:5", "245,12:5", "244,1:5"}},
        TimeoutCase{"program_upload_defaults", false, SendProgramFile, KzResult::Ok,
                    {"p3 162,0:3", "161,8:5", "161,6:5", "161,7:5", "161,18:5", "161,2:5",
                     "161,3:16", "161,3:16", "161,9:5"}},
        TimeoutCase{"controller_read_55_defaults", false, ReadController55, KzResult::Ok,
                    {"p3 162,0:3", "162,55:16"}},
        TimeoutCase{"controller_query_defaults", false, QueryController, KzResult::Ok,
                    {"p3 162,43:5"}},
        // Set: the query gets queryTimeout (1), the commands commandTimeout (2), the upload,
        // the free-space read and the protocol-3 record read timeout (4).
        TimeoutCase{"history_read", true, ReadHistoryFile, KzResult::Ok,
                    {"p3 162,0:1", "161,4:2", "161,5:2", "161,5:2", "161,5:2"}},
        TimeoutCase{"firmware_write", true, WriteFile(L"F001"), KzResult::FirmwareActivated,
                    {"p3 162,0:1", "161,11:15", "161,12:2", "161,12:2", "162,3:2"}},
        TimeoutCase{"configuration_write", true, WriteFile(L"C000"), KzResult::Ok,
                    {"p3 162,0:1", "161,11:2", "161,12:2", "161,12:2"}},
        TimeoutCase{"firmware_update", true, UpdateFirmware, KzResult::FirmwareActivated,
                    {"p3 162,0:1", "162,0:2", "161,11:15", "161,12:2", "161,12:2", "162,3:2"}},
        TimeoutCase{"module_firmware_write", true, WriteModuleFile(L"W001"), KzResult::Ok,
                    {"p3 162,0:1", "245,11:5", "245,12:2", "245,12:2", "244,1:2"}},
        TimeoutCase{"module_other_file_write", true, WriteModuleFile(L"W002"), KzResult::Ok,
                    {"p3 162,0:1", "245,11:2", "245,12:2", "245,12:2"}},
        TimeoutCase{"program_upload", true, SendProgramFile, KzResult::Ok,
                    {"p3 162,0:1", "161,8:4", "161,6:4", "161,7:4", "161,18:4", "161,2:4",
                     "161,3:16", "161,3:16", "161,9:4"}},
        TimeoutCase{"free_space_read", true, ReadFreeSpace, KzResult::Ok,
                    {"p3 162,0:1", "161,18:4"}},
        TimeoutCase{"controller_read_55", true, ReadController55, KzResult::Ok,
                    {"p3 162,0:1", "162,55:16"}},
        TimeoutCase{"controller_query", true, QueryController, KzResult::Ok, {"p3 162,43:4"}}),
    CaseName);

// ---- Firmware information ----

struct InfoCase {
    const char* name;
    Bytes reply;
    std::wstring code, version, time;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class FirmwareInfo : public FileTransfer, public testing::WithParamInterface<InfoCase> {};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST_P(FirmwareInfo, ThreeTextsUpToTheirFirstZero)
{
    const InfoCase& c = GetParam();
    const Bytes reply = c.reply;
    Station().SetHandler(GroupController, 4,
                         [reply](KzStationContext&) { return KzStationAnswer::Reply(reply); });
    std::wstring code = L"x", version = L"y", time = L"z";
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.CheckFirmware(code, version, time); }),
              KzResult::Ok);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(time, c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Info, FirmwareInfo,
    testing::Values(
        InfoCase{"full_fields", Text("KZFWV1.00.012024-03-01 12:00:00tail"), L"KZFW", L"V1.00.01",
                 L"2024-03-01 12:00:00"},
        InfoCase{"zero_code", Text(std::string(4, '\0') + "V1.00.012024-03-01 12:00:00"), L"",
                 L"V1.00.01", L"2024-03-01 12:00:00"},
        InfoCase{"version_ends_early", Text(std::string("KZFWV1.00") + '\0' + "XX2024-03-01 12:00:00"),
                 L"KZFW", L"V1.00", L"2024-03-01 12:00:00"},
        InfoCase{"reply_shorter_than_fields", Text("KZFWV1.00."), L"KZFW", L"V1.00.", L""}),
    CaseName);

TEST_F(FileTransfer, FirmwareInformationFromTheStationAndRefused)
{
    std::wstring code, version, time;
    ASSERT_EQ(Run([&](Kz6Func& f) { return f.CheckFirmware(code, version, time); }),
              KzResult::Ok);
    EXPECT_EQ(code, L"KZFW");
    EXPECT_EQ(version, L"V1.00.01");
    EXPECT_EQ(time, L"2024-03-01 12:00:00");

    Station().AddFault(KzStationFault::Refuse(22).On(GroupController, 4));
    code = L"a", version = L"b", time = L"c";
    EXPECT_EQ(Run([&](Kz6Func& f) { return f.CheckFirmware(code, version, time); }), 22);
    EXPECT_EQ(code + version + time, L"abc") << "outputs unchanged";
}
