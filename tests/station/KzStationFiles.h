#pragma once
// The station's device files: the history file "SENS" as a station keeps it, and the handlers
// of the file commands, the firmware activation and the firmware information.
//
// Wire records (little-endian):
//   (161,4)  name[4]                     -> name[4] size[u32] chunkBytes[u32]
//            (a file the station does not have reports size 0)
//   (161,5)  name[4] offset[u32]         -> last[1] 8 bytes file bytes...
//            (the 8 bytes as KzStationFileStore::chunkHead says: by default the request's
//            name and offset inverted bit by bit, neither of them)
//   (161,11) name[4] kind[1] size[u32] flag[1] tail[4]          -> acknowledgement
//   (161,12) name[4] last[1] offset[u32] file bytes...          -> acknowledgement
//            (a chunk out of order, of another file or past the announced size is refused
//            with statusBadData and ends the write)
//   (162,3)  name[4] of a stored file    -> acknowledgement (statusBadData for another name)
//   (162,4)  no data                     -> code[4] version[8] modify time[19]

#include "KzStationCommands.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KzStationFiles {

constexpr uint8_t GroupFile = 0xA1;
constexpr uint8_t CodeFileInfo = 4;
constexpr uint8_t CodeFileRead = 5;
constexpr uint8_t CodeWriteBegin = 11;
constexpr uint8_t CodeWriteChunk = 12;
constexpr uint8_t CodeActivate = 3;      // group 162
constexpr uint8_t CodeFirmwareInfo = 4;  // group 162

// The history file: 8 header bytes, the header word, the type count and codes, the record
// count, then the records (each the value runs of all types in order), all little-endian.
// Each record must hold the values its types carry (9, 1, 1, 1, 2, 4 for types 1 to 6).
std::vector<uint8_t> HistoryFile(uint16_t headerWord, const std::vector<uint16_t>& types,
                                 const std::vector<std::vector<int32_t>>& records);
// A history of count records of the given types: the default live values, drifting a little
// from record to record (record r adds r to every value).
std::vector<std::vector<int32_t>> HistoryRecords(const std::vector<uint16_t>& types, size_t count);

// (161,4), (161,5), (161,11), (161,12), (162,3), (162,4).
void AddFileCommands(KzStationHandlerTable& table);

}  // namespace KzStationFiles
