// Configuration file reads: (161,13) the file information and (161,14) its chunks, with the
// records of (161,4) and (161,5); one chunk reply fits a 1,024-byte buffer and a whole file
// at most 15,360 bytes.

#include "Kz6Command.h"

#include <algorithm>

namespace {

constexpr Kz6Command::FileReadCodes ConfigCodes{Kz6Command::GroupFile,
                                                Kz6Command::CodeConfigFileInfo,
                                                Kz6Command::CodeConfigFileRead,
                                                Kz6Command::ConfigReplyBytes};

}  // namespace

int Kz6Command::ReadConfigFileInfo(FileName& name, uint32_t* value1, uint32_t* value2)
{
    return ReadFileInfoAs(ConfigCodes, name, value1, value2);
}

int Kz6Command::ReadConfigFileData(const FileName& name, uint8_t* buffer, uint32_t capacity,
                                   uint32_t* length)
{
    return ReadFileDataAs(ConfigCodes, name, buffer, std::min(capacity, ConfigFileMaxBytes),
                          length);
}
