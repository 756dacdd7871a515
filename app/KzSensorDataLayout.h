#pragma once
// The byte layouts of the two measurement reads, read only through the bounded reader. Each
// sensor type code carries a run of signed 32-bit little-endian values: 9, 1, 1, 1, 2, 4 for
// types 1 to 6 (ItemCount), none for any other code.
//
// Live-data reply:  address (u8), n (u8), n type codes (u16), then the runs in type order.
// History "SENS":   8 header bytes, header word (u16), n (u8), n type codes (u16), m (u16),
//                   then m records, each the runs of all n types in type order.
//
// A layout shorter than its own counts say gives 5101 with both vectors empty and the
// address or header-word target untouched; bytes after the layout are ignored.

#include <cstddef>
#include <cstdint>
#include <vector>

class KzSensorDataLayout {
public:
    static int ParseLive(const uint8_t* data, size_t length, std::vector<uint16_t>& types,
                         std::vector<int>& values, int* address);
    static int ParseHistory(const uint8_t* data, size_t length, std::vector<uint16_t>& types,
                            std::vector<std::vector<int>>& records, uint16_t* headerWord);
};
