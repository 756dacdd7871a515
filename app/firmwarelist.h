#pragma once
// The firmware list document and the files it names.
//
// The firmware server publishes one JSON document, fetched by an HTTPS POST (empty body, JSON
// headers) to "/upload/download/kzsensor.json" on the server's origin:
//
//   { "result": [                                  array of groups, any number, any order
//       { "list": [                                array of entries of the group, in order
//           { "type": "KZ-USWD", "version": "V1.02.A1",
//             "url": "https://.../KZ-USWD_V1.02.A1.REL", "md5": "0123...ABCD" } ] } ] }
//
// Every other member, at every level, is ignored. A member that is missing gives an empty text
// (or no groups, no entries); a member that is present with another JSON type than the one above
// makes the whole document unusable, so that a broken document never replaces a good list.
//
// The last good document is kept as "kzsensor.json" in the firmware folder (FirmwareFolderPath()).
// A firmware file is stored there under the last "/"-separated segment of its url, once its MD5
// digest equals the record's md5; a download in progress has a temporary name.

#include "firmwarerecord.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The origin ("https://host[:port]") of the firmware server: the build setting
// KZ_FIRMWARE_ORIGIN, unless SetFirmwareServerOrigin replaced it.
QString FirmwareServerOrigin();

// Replaces the origin for the rest of the run (tests point it at a local server); an empty text
// restores the build setting.
void SetFirmwareServerOrigin(const QString& origin);

// The address of the firmware list document: the origin followed by its path.
QString FirmwareListUrl();

// The cached list document: the firmware folder, "/", "kzsensor.json".
QString FirmwareCachePath();

// The most the program takes of a list document (reply or cache); anything longer is not read.
inline constexpr qint64 kMaxFirmwareListBytes = 4 * 1024 * 1024;

// The temporary name of a download made by the firmware file list page (the cloud firmware page
// uses the model table's names).
inline constexpr char kFileListTemporaryName[] = "FIRMWARE-LIST-TEMP.REL";

// One reading of a list document.
struct FirmwareListReading {
    bool ok = false;                // the text is a document of the layout above
    int groups = 0;                 // elements of "result"
    QVector<FirmwareRecord> records; // the entries of every group, in document order
    QString error;                  // why the document was refused (for the debug output)
};

// Reads a list document. Not ok (and no records) when the text is not JSON or a member has the
// wrong JSON type.
FirmwareListReading ReadFirmwareList(const QByteArray& text);

// True when a firmware file may be fetched from `url`: a valid https URL with a host. A document
// may name any URL; plain http (or anything else) is never used.
bool IsAllowedFirmwareUrl(const QString& url);

// True when `name` may be used as a file name in the firmware folder: not empty, not "." or "..",
// no '/', '\\', NUL or other control character, and none of the folder's own names (the cached
// document and the temporary download names).
bool IsSafeFirmwareFileName(const QString& name);

// The name under which the firmware of `record` is stored (the last "/"-separated segment of its
// url), or an empty text when that segment is not a safe name.
QString FirmwareStoreName(const FirmwareRecord& record);

// True when `md5` is 32 hexadecimal digits (either case) equal to the MD5 digest of the file at
// `path`. A record without a usable digest never matches: its files are not trusted.
bool FirmwareMd5Matches(const QString& path, const QString& md5);

// Makes the file `fromName` of the firmware folder the file `toName`, replacing a file of that
// name. Both must be safe names or temporary names. False when it could not be done; the file
// `fromName` is then removed.
bool ReplaceFirmwareFile(const QString& fromName, const QString& toName);
