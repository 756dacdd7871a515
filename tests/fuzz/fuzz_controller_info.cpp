// Fuzz target: Kz6Command::ParseControllerInfo, the reader of the controller record that every
// search reply carries. The whole input is the record; it lies in an allocation of exactly its
// size, so a read past it is caught by AddressSanitizer. The result is 0 or 5101, and the
// extension's defaults stand for every field E does not reach.

#include "Kz6Command.h"
#include "KzFuzzCheck.h"
#include "KzResult.h"

#include <cstddef>
#include <cstdint>

using kzfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    KZ6_SEARCHDEVICE record;
    const int result =
        Kz6Command::ParseControllerInfo(data, static_cast<uint32_t>(size), &record);
    Check(result == KzResult::Ok || result == KzResult::RecordTooShort);
    if (record.extensionLength < 68)
        Check(record.extLong68 == KZ6_SEARCHDEVICE::NoLong);
    if (record.extensionLength < 66)
        Check(record.extWord64 == KZ6_SEARCHDEVICE::NoWord);
    return 0;
}
