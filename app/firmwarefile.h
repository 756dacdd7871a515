#pragma once
// The firmware file functions the firmware pages share: the .REL header reader, the model lookup
// in the firmware list, and small file utilities. None keeps state or shows anything.
//
// A .REL firmware file is sent to the controller whole; only its first 37 bytes are read here, at
// fixed offsets (no signature, no length field):
//   offset  0, 8 bytes   not interpreted
//   offset  8, 2 bytes   model code, unsigned 16-bit little-endian (the controller type code)
//   offset 10, 8 bytes   version: UTF-8 text ending at the first zero byte or after 8 bytes
//   offset 18, 19 bytes  modify time: the same kind of text, at most 19 bytes
//   offset 37            the rest of the image

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The length of the .REL header.
inline constexpr int kRelHeaderSize = 37;

// The interpreted fields of a .REL header.
struct RelHeader {
    uint16_t modelCode = 0;
    std::wstring version;
    std::wstring modifyTime;
};

// Reads the header from the first `size` bytes of a .REL file (more bytes may follow). False,
// with `header` unchanged, when the bytes cannot hold the header or a text field is not text
// (not UTF-8, or holding control characters).
bool ParseRelHeader(const uint8_t* data, size_t size, RelHeader& header);

// Results of ReadRelHeader besides 0 (header read) and -1 (wrong extension, a file shorter than
// the header, or a field that is not text): KzResult::FileNotFound (8002, nothing at the path) and
// KzResult::FileNotReadable (8004, the path cannot be opened for reading, a folder among others).
//
// On 0 it writes modelCode, inserts "version" into fields and assigns modifyTime; on any other
// result it writes none of them. The checks run in this order: existence, opening, the extension
// ("REL" or "rel" exactly), the header's length, the two texts.
int ReadRelHeader(std::wstring path, uint16_t& modelCode, std::map<std::wstring, std::wstring>& fields,
                  std::wstring& modifyTime);

// The text after the last '.' of the whole path; the whole path when it has no '.'.
std::wstring FileExtension(std::wstring path);

// The index in m_vecFirmwareList of the first record whose type is the type text of model 1, 2
// or 3; -1 when none matches, for an empty list and for any other model number.
int ModelIndex(int model);

// True when the path names an existing regular file (or a link to one).
bool IsFile(const QString& path);

// The last part of the text split at every '/' (empty parts kept): "a/b/" gives "", a text
// without '/' is returned whole; '\' is no separator.
QString FileNameFromPath(const QString& path);

// The MD5 digest of the whole file as 32 upper-case hexadecimal digits; an empty text when the
// file cannot be opened.
QString FileMd5(const QString& path);
