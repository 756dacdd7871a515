// Fuzz target: the .REL firmware header reader. The input is the start of a firmware file. Beyond
// memory safety it checks that a header is taken only from at least 37 bytes, that the texts fit
// their fields (a version of at most 8 and a modify time of at most 19 characters, no control
// characters), that a refused input leaves the output as it was, and that the model code is
// bytes 8 and 9, little-endian.

#include "KzFuzzCheck.h"
#include "firmwarefile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

using kzfuzz::Check;

namespace {

bool PlainText(const std::wstring& text)
{
    return std::none_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RelHeader header;
    header.modelCode = 0x1234;
    header.version = L"unchanged";
    const bool ok = ParseRelHeader(data, size, header);
    if (!ok) {
        Check(header.modelCode == 0x1234 && header.version == L"unchanged" && header.modifyTime.empty());
        return 0;
    }
    Check(size >= static_cast<size_t>(kRelHeaderSize));
    Check(header.modelCode == static_cast<uint16_t>(data[8] | (data[9] << 8)));
    Check(header.version.size() <= 8 && header.modifyTime.size() <= 19);
    Check(PlainText(header.version) && PlainText(header.modifyTime));
    return 0;
}
