// Fuzz target: the live-data and history layouts of the sensor object's reads. The first byte
// chooses the layout; the rest is the reply data or the history file. Checks that a parse
// either succeeds with runs that match the type codes or gives 5101 with nothing kept.

#include "KzFuzzCheck.h"
#include "KzResult.h"
#include "KzSensorDataLayout.h"
#include "KzString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using kzfuzz::Check;

namespace {

size_t Values(const std::vector<uint16_t>& types)
{
    size_t count = 0;
    for (const uint16_t type : types)
        count += static_cast<size_t>(ItemCount(type));
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint16_t> types;
    if ((data[0] & 1) == 0) {
        std::vector<int> values;
        int address = -1;
        const int result =
            KzSensorDataLayout::ParseLive(data + 1, size - 1, types, values, &address);
        if (result == KzResult::Ok) {
            Check(address >= 0 && address <= 255);
            Check(values.size() == Values(types));
        } else {
            Check(result == KzResult::RecordTooShort && types.empty() && values.empty() &&
                  address == -1);
        }
    } else {
        std::vector<std::vector<int>> records;
        uint16_t word = 0;
        const int result =
            KzSensorDataLayout::ParseHistory(data + 1, size - 1, types, records, &word);
        if (result == KzResult::Ok) {
            for (const std::vector<int>& record : records)
                Check(record.size() == Values(types));
        } else {
            Check(result == KzResult::RecordTooShort && types.empty() && records.empty());
        }
    }
    return 0;
}
