#include "Kz6FuncFileSupport.h"

#include "KzResult.h"
#include "KzUtility.h"

#include <algorithm>

namespace Kz6FuncFileSupport {

Kz6Command::FileName FileNameOf(const std::wstring& name)
{
    const std::string text = Unicode2Utf8(name);
    Kz6Command::FileName bytes{};
    std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
    return bytes;
}

int CheckControllerType(Kz6Command& command, uint16_t expected)
{
    if (expected == AnyControllerType)
        return KzResult::Ok;
    KZ6_CONTROLLERSTATUS status;
    const int read = command.ReadControllerStatus(&status);
    if (read != KzResult::Ok)
        return read;
    const uint16_t actual = status.extendedType != 0 ? status.extendedType : status.controllerType;
    return actual == expected ? KzResult::Ok : KzResult::WrongControllerType;
}

}  // namespace Kz6FuncFileSupport
