#pragma once
// What the firmware pages share: the record of one published firmware, the program-wide list of
// them, the table of the three firmware models and the local firmware folder.

#include <QString>
#include <QVector>

#include <array>
#include <cstdint>

// One firmware as the firmware list document publishes it.
struct FirmwareRecord {
    QString type;    // model type text; the model table below names the ones the pages know
    QString version; // version text as published; shown, never compared
    QString url;     // download URL; its last "/"-separated segment names the local file
    QString md5;     // digest text as published; kept, not used
};

// The records of the last firmware list document read, in document order; empty at start-up.
// GUI thread only.
extern QVector<FirmwareRecord> m_vecFirmwareList;

// One firmware model: its number, the type text of its records (compared exactly,
// case-sensitively), the controller type code of its sensors and of its .REL headers, and the
// name of a download in progress in the firmware folder.
struct FirmwareModel {
    int number;
    const char* type;
    uint16_t controllerType;
    const char* temporaryName;
};

inline constexpr std::array<FirmwareModel, 3> kFirmwareModels = {{
    {1, "VU-DO(Ruz.E)", 0x5062, "RA-DO-TEMP.REL"},
    {2, "KZ-USMW(Rev.C)", 0x5162, "KZ-USMW-TEMP.REL"},
    {3, "KZ-USWD", 0x5262, "KZ-USWD-TEMP.REL"},
}};

// The model with the given number (1 to 3), or null.
const FirmwareModel* FirmwareModelByNumber(int number);

// The model whose sensors have the given controller type, or null.
const FirmwareModel* FirmwareModelByControllerType(uint16_t controllerType);

// The firmware folder: the program's folder followed by "/firmware". It holds the cached firmware
// list "kzsensor.json" and the downloaded firmware files.
QString FirmwareFolderPath();

// Makes the firmware folder when it is missing. False when it cannot be made (or something that
// is not a folder has its name); the caller reports that to the user.
bool EnsureFirmwareFolder();
