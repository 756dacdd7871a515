// The controller's two configuration files through the facade: "C000", the controller
// configuration (kind 1, 94 bytes), and "S000", the scan configuration (kind 2) built from a
// JSON source; both written in chunks, read back with (161,13) and (161,14), and the scan
// record (176,11)/(176,12) that goes with "S000".
//
// "C000" (16-bit values little-endian):
//   0 1 | 1-64 name (UTF-8, a zero byte, spaces to the end; cut to 63 bytes) | 65 u16 value 65
//   | 67 baud-rate code (1 9600, 2 57600, 3 115200, 4 230400, 5 460800) | 68 u16 | 70 u16
//   | 72 gray level value (1, 3, 7, 255) | 73 | 74 | 75 flag 1/0 | 76 rotation / 90 | 77
//   | 78-80 0 | 81 0x11 | 82-86 0 | 87 value 87 | 88-91 0 | 92 CRC-16/ARC of bytes 0-91
//
// "S000": 2, 0, u16 Conf_Num, u16 M_Width, four argument bytes, u16 ETABLE_LEN, three argument
// bytes, the colour order (blue << 4 | green << 2 | red), u16 RowsPerChn, u16 Fold_Num, u16 scan
// byte count, one u16 per scan entry (its ScanYQ_Pos - 1), u16 empty byte count, the empty
// bitmap (entry 8j+k in bit k of byte j), u16 2, the trailer byte, the trailer flag, and the
// CRC-16/ARC of every byte before it.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncFileSupport.h"
#include "KzByteReader.h"
#include "KzFrame.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Kz6FuncFileSupport::CheckControllerType;
using Kz6FuncFileSupport::FileNameOf;

namespace {

// ---- "C000" ----
const std::wstring ControllerConfigName = L"C000";
const std::wstring ScanConfigName = L"S000";
constexpr uint8_t ControllerConfigKind = 1;
constexpr uint8_t ScanConfigKind = 2;
constexpr uint32_t ControllerConfigChunk = 768;
constexpr size_t ControllerConfigBytes = 94;
constexpr size_t NameOffset = 1;
constexpr size_t NameField = 64;
constexpr size_t DegreesPerQuarter = 90;

struct BaudCode {
    int rate;
    uint8_t code;
};
constexpr std::array<BaudCode, 5> BaudCodes{
    {{9600, 1}, {57600, 2}, {115200, 3}, {230400, 4}, {460800, 5}}};
constexpr uint8_t OtherRateCode = 2;

uint8_t CodeOfRate(int rate)
{
    for (const BaudCode& entry : BaudCodes)
        if (entry.rate == rate)
            return entry.code;
    return OtherRateCode;
}

// 0 for a code outside the table.
int RateOfCode(uint8_t code)
{
    for (const BaudCode& entry : BaudCodes)
        if (entry.code == code)
            return entry.rate;
    return 0;
}

void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void AppendU16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

struct ControllerConfig {
    std::string name;  // UTF-8
    uint16_t value65;
    int baudRate;
    uint16_t value68;
    uint16_t value70;
    int grayCode;
    uint8_t value73;
    uint8_t value74;
    uint8_t value87;
    int rotation;
    int flag75;
    uint8_t value77;
};

std::vector<uint8_t> ControllerConfigImage(const ControllerConfig& c)
{
    std::vector<uint8_t> image(ControllerConfigBytes, 0);
    image[0] = 1;
    // The name, a zero byte, then spaces to the field's end; 64 bytes or more are cut to 63.
    const size_t length = std::min(c.name.size(), NameField - 1);
    std::fill(image.begin() + NameOffset, image.begin() + NameOffset + NameField, uint8_t{0x20});
    std::copy_n(c.name.begin(), length, image.begin() + NameOffset);
    image[NameOffset + length] = 0;
    PutU16(image, 65, c.value65);
    image[67] = CodeOfRate(c.baudRate);
    PutU16(image, 68, c.value68);
    PutU16(image, 70, c.value70);
    image[72] = static_cast<uint8_t>(GrayCodeToValue(c.grayCode));
    image[73] = c.value73;
    image[74] = c.value74;
    image[75] = c.flag75 == 1 ? 1 : 0;
    image[76] = static_cast<uint8_t>(c.rotation / static_cast<int>(DegreesPerQuarter));
    image[77] = c.value77;
    image[81] = 0x11;
    image[87] = c.value87;
    PutU16(image, 92, Crc16(image.data(), 92));
    return image;
}

// ---- "S000" ----
constexpr size_t MaxScanEntries = 6144;
constexpr size_t MaxEmptyEntries = 1024;
constexpr uint16_t TrailerWord = 2;

struct ScanArguments {
    std::array<uint8_t, 4> bytes1to4;
    std::array<uint8_t, 3> bytes5to7;
    int colourOrder;
    uint8_t trailerByte;
    int trailerFlag;
};

// (red, green, blue) positions of the colour-order argument 0 to 5.
constexpr std::array<std::array<int, 3>, 6> ColourOrders{
    {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};

using Tree = boost::property_tree::wptree;

// A member read as an int; missing or not a number: the fallback.
int Member(const Tree& node, const wchar_t* key, int fallback)
{
    return node.get<int>(key, fallback);
}

int ScanConfigImage(const Tree& source, const ScanArguments& a, std::vector<uint8_t>& image)
{
    const auto mpara = source.get_child_optional(L"MPARA");
    const auto scanTable = source.get_child_optional(L"SCAN_TABLEYQ");
    if (!mpara || !scanTable)
        return KzResult::ScanSourceUnreadable;
    const auto emptyTable = source.get_child_optional(L"EMPTY_TABLE");
    if (scanTable->size() > MaxScanEntries)
        return KzResult::TooManyScanEntries;
    if (emptyTable && emptyTable->size() > MaxEmptyEntries)
        return KzResult::TooManyScanEntries;

    const auto u16 = [](int value) { return static_cast<uint16_t>(value); };
    image.clear();
    image.push_back(2);
    image.push_back(0);
    AppendU16(image, u16(Member(*mpara, L"Conf_Num", 0)));
    AppendU16(image, u16(Member(*mpara, L"M_Width", 0)));
    image.insert(image.end(), a.bytes1to4.begin(), a.bytes1to4.end());
    AppendU16(image, u16(Member(*mpara, L"ETABLE_LEN", 0)));
    image.insert(image.end(), a.bytes5to7.begin(), a.bytes5to7.end());

    int red = 0;
    int green = 0;
    int blue = 0;
    if (a.colourOrder >= 0 && static_cast<size_t>(a.colourOrder) < ColourOrders.size()) {
        const auto& order = ColourOrders[static_cast<size_t>(a.colourOrder)];
        red = order[0];
        green = order[1];
        blue = order[2];
    } else {
        red = Member(*mpara, L"Red_MUX", 0);
        green = Member(*mpara, L"Green_MUX", 1);
        blue = Member(*mpara, L"Blue_MUX", 2);
    }
    // Combined as they are, without masking; the byte keeps the low 8 bits. The shifts work
    // on the two's-complement bits, so a negative or very large member gives its low bits
    // too.
    const auto bits = [](int value) { return static_cast<uint32_t>(value); };
    const uint32_t order = (bits(blue) << 4) | (bits(green) << 2) | bits(red);
    image.push_back(static_cast<uint8_t>(order & 0xFF));
    AppendU16(image, u16(Member(*mpara, L"RowsPerChn", 0)));
    AppendU16(image, u16(Member(*mpara, L"Fold_Num", 0)));

    AppendU16(image, u16(static_cast<int>(2 * scanTable->size())));
    // The low 16 bits of each position less one (worked out unsigned: INT_MIN has no int
    // below it).
    for (const auto& entry : *scanTable)
        AppendU16(image,
                  static_cast<uint16_t>(bits(Member(entry.second, L"ScanYQ_Pos", 0)) - 1u));

    if (emptyTable) {
        const size_t count = emptyTable->size();
        const size_t bytes = (count + 7) / 8;
        AppendU16(image, u16(static_cast<int>(bytes)));
        const size_t bitmap = image.size();
        image.resize(bitmap + bytes, 0);
        size_t index = 0;
        for (const auto& entry : *emptyTable) {
            if (Member(entry.second, L"EMPTY_DATA", 0) > 0)
                image[bitmap + index / 8] |= static_cast<uint8_t>(1u << (index % 8));
            ++index;
        }
    } else {
        AppendU16(image, 0);
    }

    AppendU16(image, TrailerWord);
    image.push_back(a.trailerByte);
    image.push_back(a.trailerFlag == 1 ? 1 : 0);
    AppendU16(image, Crc16(image.data(), static_cast<uint32_t>(image.size())));
    return KzResult::Ok;
}

// Scan ratio codes by rows per channel / fold number.
struct RatioCode {
    uint32_t quotient;
    uint32_t code;
};
constexpr std::array<RatioCode, 6> RatioCodes{
    {{32, 6}, {16, 5}, {8, 4}, {4, 3}, {2, 2}, {1, 1}}};

template <typename T>
void Put(T* out, T value)
{
    if (out != nullptr)
        *out = value;
}

// The information of the named configuration file, then its data into buffer (zero-filled
// first). 0 with *dataRead telling whether the data read succeeded; the information's code;
// emptyCode when it reports no content.
int ReadConfigImage(Kz6Command& command, const std::wstring& name, int emptyCode,
                    std::vector<uint8_t>& buffer, bool* dataRead)
{
    Kz6Command::FileName fileName = FileNameOf(name);
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    const int info = command.ReadConfigFileInfo(fileName, &value1, &value2);
    if (info != KzResult::Ok)
        return info;
    if (value1 == 0)
        return emptyCode;
    std::fill(buffer.begin(), buffer.end(), 0);
    uint32_t length = 0;
    *dataRead = command.ReadConfigFileData(fileName, buffer.data(),
                                           static_cast<uint32_t>(buffer.size()),
                                           &length) == KzResult::Ok;
    return KzResult::Ok;
}

}  // namespace

int Kz6Func::ReadConfigFile(const std::wstring& name, uint8_t* buffer, uint32_t capacity,
                            int* length, bool checkName)
{
    if (length == nullptr || (buffer == nullptr && capacity > 0))
        return KzResult::LocalFailure;
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;

    const Kz6Command::FileName asked = FileNameOf(name);
    Kz6Command::FileName returned = asked;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    const int info = command.ReadConfigFileInfo(returned, &value1, &value2);
    if (info != KzResult::Ok)
        return info;
    if (checkName && returned != asked)
        return KzResult::WrongFile;
    if (value1 == 0)
        return KzResult::ConfigFileEmpty;
    uint32_t stored = 0;
    const int result = command.ReadConfigFileData(returned, buffer, capacity, &stored);
    *length = static_cast<int>(stored);
    return result;
}

int Kz6Func::WriteControllerConfig(std::wstring name, uint16_t value65, int baudRate,
                                   uint16_t value68, uint16_t value70, int grayCode,
                                   uint8_t value73, uint8_t value74, uint8_t value87,
                                   int rotation, int flag75, uint8_t value77)
{
    {
        Kz6Command command(peer, commandTimeout);
        const int prepared = PrepareCommand(command);
        if (prepared != KzResult::Ok)
            return prepared;
        const int checked = CheckControllerType(command, controllerType);
        if (checked != KzResult::Ok)
            return checked;
    }
    const std::vector<uint8_t> image = ControllerConfigImage(
        ControllerConfig{Unicode2Utf8(name), value65, baudRate, value68, value70, grayCode,
                         value73, value74, value87, rotation, flag75, value77});
    return WriteConfigFile(ControllerConfigName, ControllerConfigKind, image.data(),
                           static_cast<uint32_t>(image.size()), ControllerConfigChunk);
}

int Kz6Func::ReadScreenConfig(std::wstring& name, uint32_t* value65, uint32_t* baudRate,
                              uint32_t* value68, uint32_t* value70, uint32_t* grayCode,
                              uint32_t* value73, uint32_t* value74, uint32_t* value87,
                              uint32_t* rotation, uint32_t* flag75, uint32_t* value77,
                              uint32_t* scanByte14, uint32_t* scanByte13, uint32_t* scanRatio,
                              uint32_t* scanCount, uint32_t* setup1, uint32_t* setup2,
                              uint32_t* setup3, uint32_t* setup4, uint32_t* setup5)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    const int checked = CheckControllerType(command, controllerType);
    if (checked != KzResult::Ok)
        return checked;

    // Both files are read into the same zero-filled buffer: fields past a short file read 0.
    std::vector<uint8_t> buffer(Kz6Command::ConfigFileMaxBytes, 0);
    const KzByteReader reader(buffer.data(), buffer.size());
    const auto byteAt = [&reader](size_t offset) {
        uint8_t value = 0;
        reader.ReadU8(offset, value);
        return value;
    };
    const auto wordAt = [&reader](size_t offset) {
        uint16_t value = 0;
        reader.ReadU16Le(offset, value);
        return value;
    };

    bool read = false;
    int result = ReadConfigImage(command, ControllerConfigName, KzResult::ControllerConfigEmpty,
                                 buffer, &read);
    if (result != KzResult::Ok)
        return result;
    if (read) {
        const char* field = reinterpret_cast<const char*>(buffer.data() + NameOffset);
        name = Utf82Unicode(std::string(field, strnlen(field, NameField)));
        Put<uint32_t>(value65, wordAt(65));
        const int rate = RateOfCode(byteAt(67));
        if (rate != 0)
            Put<uint32_t>(baudRate, static_cast<uint32_t>(rate));
        Put<uint32_t>(value68, wordAt(68));
        Put<uint32_t>(value70, wordAt(70));
        Put<uint32_t>(grayCode, static_cast<uint32_t>(GrayValueToCode(byteAt(72))));
        Put<uint32_t>(value73, byteAt(73));
        Put<uint32_t>(value74, byteAt(74));
        Put<uint32_t>(value87, byteAt(87));
        Put<uint32_t>(rotation, byteAt(76) * static_cast<uint32_t>(DegreesPerQuarter));
        Put<uint32_t>(flag75, byteAt(75) == 1 ? 1 : 0);
        Put<uint32_t>(value77, byteAt(77));
    }

    read = false;
    result = ReadConfigImage(command, ScanConfigName, KzResult::ScanConfigEmpty, buffer, &read);
    if (result != KzResult::Ok)
        return result;
    if (read) {
        Put<uint32_t>(scanByte14, byteAt(14));
        Put<uint32_t>(scanByte13, byteAt(13));
        Put<uint32_t>(scanCount, wordAt(2));
        const uint32_t fold = std::max<uint32_t>(wordAt(18), 1);
        const uint32_t quotient = wordAt(16) / fold;
        for (const RatioCode& entry : RatioCodes)
            if (entry.quotient == quotient)
                Put<uint32_t>(scanRatio, entry.code);
    }

    return command.ScreenSetup12(setup1, setup2, setup3, setup4, setup5);
}

int Kz6Func::WriteScanConfig(const std::wstring& path, uint8_t byte1, uint8_t byte2,
                             uint8_t byte3, uint8_t byte4, uint8_t byte5, uint8_t byte6,
                             uint8_t byte7, int colourOrder, uint8_t trailerByte,
                             int trailerFlag, uint8_t valueC, uint16_t valueD, uint8_t valueE,
                             uint32_t chunkSize)
{
    // A chunk size the write would refuse is refused before the device is asked anything.
    if (chunkSize == 0)
        return KzResult::LocalFailure;
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    const int checked = CheckControllerType(command, controllerType);
    if (checked != KzResult::Ok)
        return checked;

    Tree source;
    if (!LoadJsonFile(path, source))
        return KzResult::ScanSourceUnreadable;
    std::vector<uint8_t> image;
    const int built = ScanConfigImage(
        source,
        ScanArguments{{byte1, byte2, byte3, byte4}, {byte5, byte6, byte7}, colourOrder,
                      trailerByte, trailerFlag},
        image);
    if (built != KzResult::Ok)
        return built;

    const auto size = static_cast<uint32_t>(image.size());
    Kz6FuncFileSupport::StartProgress(*this, command, size);
    const int written = command.WriteFileConf(FileNameOf(ScanConfigName), ScanConfigKind, size, 1,
                                              image.data(), chunkSize, 0);
    if (written != KzResult::Ok)
        return written;
    return command.ScreenSetup11(0, 0, valueC, valueD, valueE);
}
