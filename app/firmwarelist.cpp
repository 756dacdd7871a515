/*
 * Reads the firmware list document, builds its address, and checks the names and digests of files
 * kept in the firmware folder. ReadFirmwareList walks "result", then each group's "list", then
 * each entry, and fills records only when every member has its expected type. The name checks
 * decide what may be written to the folder, FirmwareMd5Matches checks a stored file against its
 * record, and ReplaceFirmwareFile moves a finished download onto its final name.
 */
#include "firmwarelist.h"

#include "firmwarefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>

#include <filesystem>
#include <system_error>

#ifndef KZ_FIRMWARE_ORIGIN
#error "KZ_FIRMWARE_ORIGIN (the firmware server's origin) comes from the build"
#endif

namespace {

const char kListPath[] = "/upload/download/kzsensor.json";
const char kCacheName[] = "kzsensor.json";

QString& OriginOverride()
{
    static QString origin;
    return origin;
}

// A member that must be a string when present: true and the text (empty when missing), or false
// when it has another type.
bool ReadText(const QJsonObject& object, const char* key, QString& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        out.clear();
        return true;
    }
    // JSON null is present but is not a string, so "version": null refuses the whole document
    // rather than reading as empty.
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// A member that must be an array when present; missing gives an empty array.
bool ReadArray(const QJsonObject& object, const char* key, QJsonArray& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        out = QJsonArray();
        return true;
    }
    if (!value.isArray())
        return false;
    out = value.toArray();
    return true;
}

// A name without any separator or control character, and not a name of the folder itself.
bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // NUL and the other codes below 0x20, and 0x7F, are refused along with both separators, so
        // a name can neither climb out of the folder nor be cut short.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

std::filesystem::path FolderFile(const QString& name)
{
    return std::filesystem::path(QFile::encodeName(FirmwareFolderPath() + QLatin1Char('/') + name).toStdString());
}

} // namespace

QString FirmwareServerOrigin()
{
    const QString& origin = OriginOverride();
    return origin.isEmpty() ? QStringLiteral(KZ_FIRMWARE_ORIGIN) : origin;
}

void SetFirmwareServerOrigin(const QString& origin)
{
    OriginOverride() = origin;
}

QString FirmwareListUrl()
{
    QString origin = FirmwareServerOrigin();
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin + QLatin1String(kListPath);
}

QString FirmwareCachePath()
{
    return FirmwareFolderPath() + QLatin1Char('/') + QLatin1String(kCacheName);
}

FirmwareListReading ReadFirmwareList(const QByteArray& text)
{
    FirmwareListReading reading;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (document.isNull() || parseError.error != QJsonParseError::NoError) {
        reading.error = QStringLiteral("not JSON: ") + parseError.errorString();
        return reading;
    }
    if (!document.isObject()) {
        reading.error = QStringLiteral("the top level is not an object");
        return reading;
    }
    QJsonArray groups;
    if (!ReadArray(document.object(), "result", groups)) {
        reading.error = QStringLiteral("\"result\" is not an array");
        return reading;
    }
    // Records collect in a local vector and reach the reading only after the last entry, so every
    // early return leaves ok false and records empty.
    QVector<FirmwareRecord> records;
    for (const QJsonValue& groupValue : groups) {
        if (!groupValue.isObject()) {
            reading.error = QStringLiteral("a group is not an object");
            return reading;
        }
        QJsonArray entries;
        if (!ReadArray(groupValue.toObject(), "list", entries)) {
            reading.error = QStringLiteral("\"list\" is not an array");
            return reading;
        }
        for (const QJsonValue& entryValue : entries) {
            if (!entryValue.isObject()) {
                reading.error = QStringLiteral("an entry is not an object");
                return reading;
            }
            const QJsonObject entry = entryValue.toObject();
            FirmwareRecord record;
            if (!ReadText(entry, "type", record.type) || !ReadText(entry, "version", record.version) ||
                !ReadText(entry, "url", record.url) || !ReadText(entry, "md5", record.md5)) {
                reading.error = QStringLiteral("an entry's member is not a string");
                return reading;
            }
            records.append(std::move(record));
        }
    }
    reading.ok = true;
    // This counts every element of "result", including groups whose list is missing or empty.
    reading.groups = static_cast<int>(groups.size());
    reading.records = std::move(records);
    return reading;
}

bool IsAllowedFirmwareUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

bool IsSafeFirmwareFileName(const QString& name)
{
    // The cache document and every temporary download name are refused, so a url in the document
    // cannot make a download overwrite them.
    if (!IsPlainName(name) || name == QLatin1String(kCacheName) || name == QLatin1String(kFileListTemporaryName))
        return false;
    for (const FirmwareModel& model : kFirmwareModels) {
        if (name == QLatin1String(model.temporaryName))
            return false;
    }
    return true;
}

QString FirmwareStoreName(const FirmwareRecord& record)
{
    const QString name = FileNameFromPath(record.url);
    return IsSafeFirmwareFileName(name) ? name : QString();
}

bool FirmwareMd5Matches(const QString& path, const QString& md5)
{
    const QString expected = md5.trimmed();
    // The digest's form is checked before hashing, so a record without a 32-digit digest costs no
    // file read.
    if (expected.size() != 32)
        return false;
    for (const QChar c : expected) {
        const char16_t u = c.unicode();
        const bool hex = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return false;
    }
    const QString actual = FileMd5(path);
    // FileMd5 gives upper-case digits, so the case-insensitive compare also accepts a lower-case
    // digest from the document.
    return !actual.isEmpty() && actual.compare(expected, Qt::CaseInsensitive) == 0;
}

bool ReplaceFirmwareFile(const QString& fromName, const QString& toName)
{
    // The check uses IsPlainName, not IsSafeFirmwareFileName, so the temporary names are allowed
    // at either end.
    if (!IsPlainName(fromName) || !IsPlainName(toName))
        return false;
    const std::filesystem::path from = FolderFile(fromName);
    std::error_code error;
    // rename() replaces a file of the new name in one step; it refuses to replace a folder.
    std::filesystem::rename(from, FolderFile(toName), error);
    if (!error)
        return true;
    // The same error_code is reused and a failed removal is not reported; the result is false
    // either way.
    std::filesystem::remove(from, error);
    return false;
}
