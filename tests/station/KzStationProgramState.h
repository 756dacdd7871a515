#pragma once
// What the station keeps for the program upload and the other file commands
// (KzStationProgram.h): the upload bracket, the free space it reports, how it pages its file
// list and the list's fault switches, what the other commands received, and the pass-through
// command's last request. The files themselves are KzStationState::files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KzStationProgramState {
    // (161,8) opens an upload and (161,9) closes it; (161,2) is refused outside one.
    bool open = false;
    int begun = 0;
    int ended = 0;

    // (161,18): value 1 and the free space in bytes.
    uint32_t freeValue1 = 0x00800000;
    uint32_t freeSpace = 4u * 1048576u;

    // (161,6)/(161,7): entries per page, and what the list does wrong.
    uint16_t listPageEntries = 4;
    enum class ListFault {
        None,
        AnnounceMore,   // (161,6) announces two entries more than the pages bring
        PageTooMany,    // the last page brings one entry more than was announced
        CutPage,        // every page's entry bytes are one short of its count
        Stuck,          // every page brings no entry and is not the last
    };
    ListFault listFault = ListFault::None;

    // (161,1) deleted names, (161,10) names, (161,0) count, in order.
    std::vector<std::string> deleted;
    std::vector<std::string> command10Names;
    int command0Count = 0;

    // (161,19): the byte and the three values.
    uint8_t read19Value = 7;
    std::array<uint32_t, 3> read19Values{{100, 0x01020304, 0xFFFFFFFF}};

    // (161,14): file bytes in one configuration chunk reply (the client's buffer is 1,024).
    uint32_t configChunkBytes = 500;

    // (162,99): the last request's bytes (without the check byte) and, when set, the reply
    // data in place of the default (the request's bytes followed by their XOR).
    std::vector<uint8_t> passThroughData;
    std::optional<std::vector<uint8_t>> passThroughReply;
};
