#pragma once
// The controller's list of device files as the program upload reads it with (161,6) and
// (161,7): one 13-byte entry per file (name, kind, four bytes not read, the last four bytes of
// the file on the device). A device file equals a program file when name, kind and tail agree.

#include <array>
#include <cstdint>
#include <vector>

struct KZ6_FILEENTRY {
    static constexpr uint32_t Bytes = 13;

    std::array<uint8_t, 4> name{};
    uint8_t kind = 0;
    std::array<uint8_t, 4> bytes5{};  // not read by the upload
    uint32_t tail = 0;                // bytes 9-12, little-endian
};

struct KZ6_FILELIST {
    uint8_t listKind = 0;  // sent in the list request; the upload uses 0
    uint16_t count = 0;    // number of entries held
    std::vector<KZ6_FILEENTRY> entries;  // the device's order; released by FreeFileList
};
