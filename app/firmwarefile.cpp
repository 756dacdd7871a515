/*
 * Reads and checks the fixed 37-byte .REL header and offers small helpers for firmware files.
 * ReadRelHeader checks the path with QFileInfo, opens it, checks the extension, reads at most the
 * header's bytes and hands them to ParseRelHeader. ParseRelHeader reads the model code through
 * KzByteReader and the two text fields through ReadTextField. ModelIndex maps a model number to a
 * record of m_vecFirmwareList by its type text, and FileMd5 hashes a whole file for the digest
 * checks.
 */
#include "firmwarefile.h"

#include "KzByteReader.h"
#include "KzResult.h"
#include "KzUtility.h"
#include "firmwarerecord.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <exception>

namespace {

// These are the offsets and sizes within the header. The assertion below ties the last field's end
// to kRelHeaderSize, so moving a field without changing the length fails the build.
constexpr size_t kModelCodeOffset = 8;
constexpr size_t kVersionOffset = 10;
constexpr size_t kVersionSize = 8;
constexpr size_t kModifyTimeOffset = 18;
constexpr size_t kModifyTimeSize = 19;
static_assert(kModifyTimeOffset + kModifyTimeSize == static_cast<size_t>(kRelHeaderSize),
              "the modify time ends the header");

// A header text field: its bytes up to the first zero byte (or all of them), as wide text. False
// when the field lies outside the data, is not UTF-8, or holds control characters: such a file
// is not a firmware file.
bool ReadTextField(const KzByteReader& reader, size_t offset, size_t size, std::wstring& out)
{
    if (!reader.Holds(offset, size))
        return false;
    const uint8_t* begin = reader.Data() + offset;
    // A field of 8 bytes holding "V1.02" followed by zeros gives "V1.02"; "V1.02.A1" with no zero
    // byte takes all 8 bytes.
    const uint8_t* end = std::find(begin, begin + size, uint8_t{0});
    std::wstring text;
    // Any std::exception thrown by the conversion rejects the field and does not leave the
    // function.
    try {
        text = Utf82Unicode(std::string(begin, end));
    } catch (const std::exception&) {
        return false;
    }
    const bool control = std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
    if (control)
        return false;
    out = std::move(text);
    return true;
}

} // namespace

bool ParseRelHeader(const uint8_t* data, size_t size, RelHeader& header)
{
    const KzByteReader reader(data, size);
    if (!reader.Holds(0, static_cast<size_t>(kRelHeaderSize)))
        return false;
    // The fields are read into a local copy and assigned only after all three reads succeed, which
    // keeps `header` unchanged on failure.
    RelHeader read;
    if (!reader.ReadU16Le(kModelCodeOffset, read.modelCode) ||
        !ReadTextField(reader, kVersionOffset, kVersionSize, read.version) ||
        !ReadTextField(reader, kModifyTimeOffset, kModifyTimeSize, read.modifyTime))
        return false;
    header = std::move(read);
    return true;
}

std::wstring FileExtension(std::wstring path)
{
    // rfind searches the whole path, folders included: "fw.v2/image" gives "v2/image", which then
    // fails the extension check.
    const std::wstring::size_type dot = path.rfind(L'.');
    return dot == std::wstring::npos ? path : path.substr(dot + 1);
}

int ReadRelHeader(std::wstring path, uint16_t& modelCode, std::map<std::wstring, std::wstring>& fields,
                  std::wstring& modifyTime)
{
    const QString name = QString::fromStdWString(path);
    const QFileInfo info(name);
    if (name.isEmpty() || !info.exists())
        return KzResult::FileNotFound;
    QFile file(name);
    // The folder test comes after the existence test and before the extension test, so a folder
    // named "x.REL" reports FileNotReadable rather than LocalFailure.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return KzResult::FileNotReadable;

    const std::wstring extension = FileExtension(path);
    if (extension != L"REL" && extension != L"rel")
        return KzResult::LocalFailure;

    // Never more than the header, whatever the file's size.
    const QByteArray bytes = file.read(kRelHeaderSize);
    file.close();
    RelHeader header;
    if (!ParseRelHeader(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), header))
        return KzResult::LocalFailure; // shorter than its header, or not a firmware file

    modelCode = header.modelCode;
    fields[L"version"] = header.version;
    modifyTime = header.modifyTime;
    return KzResult::Ok;
}

int ModelIndex(int model)
{
    const FirmwareModel* entry = FirmwareModelByNumber(model);
    if (entry == nullptr)
        return -1;
    const QString type = QString::fromLatin1(entry->type);
    for (int i = 0; i < m_vecFirmwareList.size(); ++i) {
        if (m_vecFirmwareList.at(i).type == type)
            return i;
    }
    return -1;
}

bool IsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString FileNameFromPath(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::KeepEmptyParts).last();
}

QString FileMd5(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex().toUpper());
}
