// The sensor's history read end to end against the simulated station over TCP on 127.0.0.1:
// a "SENS" file of N records, read in many chunks, comes back as N entries of the values the
// station holds, whatever the chunk replies carry in the bytes that are not read; a chunk
// fault ends the read with its code and empty outputs.

#include "KzResult.h"
#include "KzSensor.h"
#include "KzSensorTestSupport.h"
#include "KzStation.h"
#include "KzStationFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct HistoryCase {
    const char* name;
    std::vector<uint16_t> types;
    size_t records;
    uint32_t chunkBytes;  // file bytes in one chunk reply of the station
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

class HistoryRead : public testing::TestWithParam<HistoryCase> {
protected:
    void SetUp() override
    {
        station = std::make_unique<KzStation>();
        station->Start();
        sensor = std::make_unique<KzSensor>();
        KzSensorTest::PointAtStation(*sensor, *station);
    }

    std::unique_ptr<KzStation> station;
    std::unique_ptr<KzSensor> sensor;
};

}  // namespace

TEST_P(HistoryRead, NRecordsBecomeNEntries)
{
    const HistoryCase& c = GetParam();
    const auto expected = KzStationFiles::HistoryRecords(c.types, c.records);
    station->ModifyState([&](KzStationState& s) {
        s.files["SENS"] = KzStationFiles::HistoryFile(0x0C0D, c.types, expected);
        s.fileStore.chunkBytes = c.chunkBytes;
    });
    std::vector<uint16_t> types;
    std::vector<std::vector<int>> records;
    uint16_t word = 0;
    ASSERT_EQ(sensor->ReadSensorHIData(types, records, &word), KzResult::Ok);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(word, 0x0C0D);
    ASSERT_EQ(records.size(), c.records);
    for (size_t r = 0; r < records.size(); ++r)
        ASSERT_EQ(records[r], std::vector<int>(expected[r].begin(), expected[r].end()))
            << "record " << r;
}

// The station's default history; every type for many records (about 150 KB, 150 chunks);
// records that end inside a chunk.
INSTANTIATE_TEST_SUITE_P(
    Sensor, HistoryRead,
    testing::Values(HistoryCase{"station_default", {1, 2, 5}, 60, 1024},
                    HistoryCase{"all_types_2000_records", {1, 2, 3, 4, 5, 6}, 2000, 1024},
                    HistoryCase{"odd_chunks", {5, 6}, 37, 50}),
    [](const testing::TestParamInfo<HistoryCase>& p) { return std::string(p.param.name); });

// Bytes 1-8 of a chunk reply are not read: a station that names another file there (and the
// next chunk's offset) is read as any other.
TEST(HistoryReadHeads, ChunkNamingAnotherFileIsReadAsAnyOther)
{
    KzStation station;
    station.Start();
    KzSensor sensor;
    KzSensorTest::PointAtStation(sensor, station);
    station.ModifyState([](KzStationState& s) {
        s.fileStore.chunkHead = KzStationFileStore::ChunkHead::AnotherFile;
        s.fileStore.chunkBytes = 100;
    });
    std::vector<uint16_t> types{9};
    std::vector<std::vector<int>> records{{1}};
    uint16_t word = 9;
    ASSERT_EQ(sensor.ReadSensorHIData(types, records, &word), KzResult::Ok);
    EXPECT_EQ(types, (std::vector<uint16_t>{1, 2, 5}));
    const auto expected = KzStationFiles::HistoryRecords(types, 60);
    ASSERT_EQ(records.size(), 60u) << "the station's default history";
    for (size_t r = 0; r < records.size(); ++r)
        ASSERT_EQ(records[r], std::vector<int>(expected[r].begin(), expected[r].end()))
            << "record " << r;
}

// A chunk fault still ends the read with its code and empty outputs.
TEST(HistoryReadFaults, ChunkWithoutBytesEndsTheReadEmpty)
{
    KzStation station;
    station.Start();
    KzSensor sensor;
    KzSensorTest::PointAtStation(sensor, station);
    station.ModifyState([](KzStationState& s) {
        s.fileStore.chunkFault = KzStationFileStore::ChunkFault::Empty;
    });
    std::vector<uint16_t> types{1};
    std::vector<std::vector<int>> records{{1}};
    uint16_t word = 9;
    EXPECT_EQ(sensor.ReadSensorHIData(types, records, &word), KzResult::RecordTooShort);
    EXPECT_TRUE(types.empty());
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(word, 9);

    station.ModifyState([](KzStationState& s) {
        s.fileStore.chunkFault = KzStationFileStore::ChunkFault::None;
    });
    EXPECT_EQ(sensor.ReadSensorHIData(types, records, &word), KzResult::Ok);
    EXPECT_EQ(records.size(), 60u) << "the station's default history";
}
