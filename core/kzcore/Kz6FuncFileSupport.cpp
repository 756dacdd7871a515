/*
 * Free functions with no state of their own, each working on a Kz6Command or a Kz6Func it is
 * given. StartProgress copies the facade's percent and speed pointers into the command, so it runs
 * after the command is made and before the writes it should report on.
 */
#include "Kz6FuncFileSupport.h"

#include "Kz6Func.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <algorithm>
#include <utility>

namespace Kz6FuncFileSupport {

Kz6Command::FileName FileNameOf(const std::wstring& name)
{
    const std::string text = Unicode2Utf8(name);
    Kz6Command::FileName bytes{};
    // A name longer than the buffer is cut at a byte boundary, which can split a multi-byte
    // character; for example, "ABCDE" becomes ABCD.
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
    // An extended type of 0 counts as not reported, so the plain controller type decides.
    const uint16_t actual = status.extendedType != 0 ? status.extendedType : status.controllerType;
    return actual == expected ? KzResult::Ok : KzResult::WrongControllerType;
}

void StartProgress(Kz6Func& func, Kz6Command& command, uint64_t total)
{
    func.totalBytes = total;
    command.sentBytes = 0;
    command.totalBytes = static_cast<int64_t>(total);
    command.percent = func.percent;
    command.speed = func.speed;
}

void FirmwareTexts::AssignTo(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                             std::wstring& modifyTime) const
{
    // data() is read up to the first zero byte, and the extra value-initialised last byte makes
    // sure one exists.
    std::wstring codeText = Utf82Unicode(std::string(code.data()));
    std::wstring versionText = Utf82Unicode(std::string(version.data()));
    std::wstring timeText = Utf82Unicode(std::string(time.data()));
    firmwareCode = std::move(codeText);
    firmwareVersion = std::move(versionText);
    modifyTime = std::move(timeText);
}

}  // namespace Kz6FuncFileSupport
