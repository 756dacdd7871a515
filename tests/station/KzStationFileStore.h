#pragma once
// The station's device-file side besides the files themselves (KzStationState::files): how it
// serves a chunked read, the write in progress, what was activated, its firmware information,
// and the fault switches of the chunk replies. Plain data inside KzStationState.
//
//   station.ModifyState([](KzStationState& s) {
//       s.fileStore.chunkBytes = 100;                                    // 100 file bytes a reply
//       s.fileStore.chunkFault = KzStationFileStore::ChunkFault::Endless; // never the last chunk
//   });

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct KzStationFileStore {
    // What the (161,5) chunk replies do wrong; the switch stays until it is set back to None.
    enum class ChunkFault {
        None,
        Empty,    // every chunk reply carries no file byte and is not the last
        Endless,  // never the last chunk: the file's bytes again and again
        CutHead,  // every chunk reply ends inside its 9-byte head (flag and 4 bytes only)
    };

    // What a (161,5) chunk reply carries in its bytes 1-8, which a client does not read. By
    // default neither the file's name nor the offset, so that every read proves it.
    enum class ChunkHead {
        Inverted,     // the request's name and offset with every bit inverted (the default)
        Echo,         // the request's name and offset
        AnotherFile,  // another file's name ("sENS" for "SENS") and the next chunk's offset
        Zeros,        // eight zero bytes
    };

    // File bytes in one (161,5) reply (at least 1). A reply carries 9 bytes more.
    uint32_t chunkBytes = 1024;
    ChunkFault chunkFault = ChunkFault::None;
    ChunkHead chunkHead = ChunkHead::Inverted;

    // A write begun with (161,11) and not finished yet: the begin record's fields and the
    // bytes the (161,12) chunks brought so far. It becomes files[name] when the chunk flagged
    // last completes it (size and the four tail bytes of the begin record must agree).
    struct Upload {
        std::string name;
        uint8_t kind = 0;
        uint32_t size = 0;
        uint8_t flag = 0;
        std::array<uint8_t, 4> tail{};
        std::vector<uint8_t> bytes;
    };
    std::optional<Upload> upload;

    // Completed writes, in order: the name and the kind of each.
    std::vector<std::pair<std::string, uint8_t>> written;
    // Names activated with (162,3), in order.
    std::vector<std::string> activated;

    // Firmware information (162,4): a 4-byte code, the version (KzStationState::firmwareVersion,
    // 8 bytes, the same as in the status record) and a 19-byte modify time.
    std::string firmwareCode = "KZFW";
    std::string modifyTime = "2024-03-01 12:00:00";

    // The files a station holds at start: "SENS", a history of 60 records of dust, noise and
    // temperature-humidity (KzStationFiles::HistoryFile).
    static std::map<std::string, std::vector<uint8_t>> DefaultFiles();
};
