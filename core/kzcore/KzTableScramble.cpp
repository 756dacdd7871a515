#include "KzTableScramble.h"

#include "KzProtocolTables.h"

#include <cstddef>

namespace {

constexpr size_t BlockBytes = 128;
constexpr int HighOffsets = 128;

}  // namespace

bool TableScramble(int offset, uint8_t* data, uint32_t length)
{
    using KzProtocolTables::ScrambleTable;
    if (offset < 0 || static_cast<size_t>(offset) >= ScrambleTable.size())
        return false;
    if (data == nullptr)
        return length == 0;
    const size_t o = static_cast<size_t>(offset);
    const bool high = offset >= HighOffsets;
    const uint8_t extra = high ? KzProtocolTables::ScrambleXorHigh : KzProtocolTables::ScrambleXorLow;
    // The window index depends only on the offset and the position within the block, so every
    // block (and a last partial one) uses the same window, whatever the length.
    for (size_t k = 0; k < length; ++k) {
        const size_t i = k % BlockBytes;
        const uint32_t entry = high ? ScrambleTable[o - i] : ScrambleTable[o + i];
        data[k] = static_cast<uint8_t>(data[k] ^ static_cast<uint8_t>(entry & 0xFF) ^ extra);
    }
    return true;
}
