#include "KzSensorDataLayout.h"

#include "KzByteReader.h"
#include "KzResult.h"
#include "KzString.h"

namespace {

constexpr size_t ValueBytes = 4;
constexpr size_t HistoryHeaderBytes = 8;

// count type codes from offset; false when they do not all lie in the data.
bool ReadTypes(const KzByteReader& reader, size_t offset, size_t count,
               std::vector<uint16_t>& types)
{
    if (!reader.Holds(offset, 2 * count))
        return false;
    types.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint16_t type = 0;
        reader.ReadU16Le(offset + 2 * i, type);
        types.push_back(type);
    }
    return true;
}

// The number of values one record of these types carries.
size_t ValuesPerRecord(const std::vector<uint16_t>& types)
{
    size_t count = 0;
    for (const uint16_t type : types)
        count += static_cast<size_t>(ItemCount(type));
    return count;
}

// count values from offset, appended to values; false when they do not all lie in the data.
bool ReadValues(const KzByteReader& reader, size_t offset, size_t count, std::vector<int>& values)
{
    if (!reader.Holds(offset, ValueBytes * count))
        return false;
    values.reserve(values.size() + count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t raw = 0;
        reader.ReadU32Le(offset + ValueBytes * i, raw);
        values.push_back(static_cast<int>(static_cast<int32_t>(raw)));
    }
    return true;
}

}  // namespace

int KzSensorDataLayout::ParseLive(const uint8_t* data, size_t length,
                                  std::vector<uint16_t>& types, std::vector<int>& values,
                                  int* address)
{
    types.clear();
    values.clear();
    const KzByteReader reader(data, length);
    uint8_t addressByte = 0;
    uint8_t count = 0;
    const bool whole = reader.ReadU8(0, addressByte) && reader.ReadU8(1, count) &&
                       ReadTypes(reader, 2, count, types) &&
                       ReadValues(reader, 2 + 2 * size_t{count}, ValuesPerRecord(types), values);
    if (!whole) {
        types.clear();
        values.clear();
        return KzResult::RecordTooShort;
    }
    if (address != nullptr)
        *address = addressByte;
    return KzResult::Ok;
}

int KzSensorDataLayout::ParseHistory(const uint8_t* data, size_t length,
                                     std::vector<uint16_t>& types,
                                     std::vector<std::vector<int>>& records, uint16_t* headerWord)
{
    types.clear();
    records.clear();
    const KzByteReader reader(data, length);
    uint16_t word = 0;
    uint8_t count = 0;
    uint16_t recordCount = 0;
    bool whole = reader.ReadU16Le(HistoryHeaderBytes, word) &&
                 reader.ReadU8(HistoryHeaderBytes + 2, count) &&
                 ReadTypes(reader, HistoryHeaderBytes + 3, count, types) &&
                 reader.ReadU16Le(HistoryHeaderBytes + 3 + 2 * size_t{count}, recordCount);
    const size_t perRecord = ValuesPerRecord(types);
    size_t offset = HistoryHeaderBytes + 5 + 2 * size_t{count};
    // The whole record area must lie in the data before anything is stored (m records of up
    // to 9 x 4 x 255 bytes can describe far more than any buffer holds).
    whole = whole && reader.Holds(offset, size_t{recordCount} * perRecord * ValueBytes);
    if (!whole) {
        types.clear();
        return KzResult::RecordTooShort;
    }
    records.reserve(recordCount);
    for (size_t r = 0; r < recordCount; ++r) {
        std::vector<int> record;
        ReadValues(reader, offset, perRecord, record);
        records.push_back(std::move(record));
        offset += perRecord * ValueBytes;
    }
    if (headerWord != nullptr)
        *headerWord = word;
    return KzResult::Ok;
}
