#pragma once
// What the station keeps for its display-controller command set (KzStationDisplay.h): the
// records written, the replies of the reads, and the screen it captures into "E000".

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct KzStationDisplayState {
    using Key = std::pair<uint8_t, uint8_t>;  // (group, code)
    std::map<Key, std::vector<uint8_t>> written;
    std::map<Key, std::vector<uint8_t>> replies = DefaultReplies();
    // (162,23) replies by selector.
    std::map<uint8_t, std::vector<uint8_t>> read23{{1, {0x12, 0x34, 0x56}},
                                                    {2, {0x78, 0x56, 0x34, 0x12}}};
    uint8_t serverStatus = 1;                        // status byte of the (162,92) reply
    uint8_t headByte12 = 0x5A;                       // byte 12 of the (162,97) reply
    uint16_t captureWidth = 100;                     // picture width in the "E000" head
    std::vector<uint8_t> capturePicture;             // empty: 256 bytes 0, 1, 2, ...
    int captureCount = 0;

    // The read replies a station has at start.
    static std::map<Key, std::vector<uint8_t>> DefaultReplies();
};
