#pragma once
// The station's program upload, configuration file reads and other file commands, on the
// files of KzStationState::files (little-endian):
//   (161,0)  no data                          -> acknowledgement (counted)
//   (161,1)  u16 count, count names[4]        -> acknowledgement; the files are deleted
//   (161,2), (161,3) as (161,11), (161,12), only inside an upload ((161,8) .. (161,9))
//   (161,6)  list kind, 0x20                  -> u16 number of files
//   (161,7)  u16 index                        -> last[1] 0 0 u16 n, n entries of 13 bytes: name,
//            kind (of the file's last write, else 0), 4 zeros, the file's last 4 bytes
//   (161,8), (161,9)                          -> acknowledgement (the upload bracket)
//   (161,10) u16 count, count names[4]        -> acknowledgement (names kept)
//   (161,13), (161,14) as (161,4), (161,5) with program.configChunkBytes per chunk
//   (161,18) no data                          -> u32 value 1, u32 free space
//   (161,19) no data                          -> byte, u32, u32, u32
//   (162,99) bytes and their XOR              -> the bytes and their XOR (statusBadData when
//            the check byte does not match)
// A request of the wrong length is refused with statusBadData.

#include "KzStationCommands.h"
#include "KzStationProgramState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KzStationProgram {

// The 13-byte list entry of a file.
std::vector<uint8_t> ListEntry(const KzStationState& state, const std::string& name);

// Register after the file commands of group 161.
void AddProgramCommands(KzStationHandlerTable& table);

}  // namespace KzStationProgram
