// Firmware information of the facade (162,4): the controller's firmware code, version and
// modify time as wide texts.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <array>
#include <string>
#include <utility>

int Kz6Func::CheckFirmware(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                           std::wstring& modifyTime)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;

    // One byte more than each field: a field without a zero byte still ends.
    std::array<char, 5> code{};
    std::array<char, 9> version{};
    std::array<char, 20> time{};
    const int result = command.CheckFirmware(code.data(), version.data(), time.data());
    if (result != KzResult::Ok)
        return result;
    // Converted first, assigned together: a text that fails to convert changes none of them.
    std::wstring codeText = Utf82Unicode(std::string(code.data()));
    std::wstring versionText = Utf82Unicode(std::string(version.data()));
    std::wstring timeText = Utf82Unicode(std::string(time.data()));
    firmwareCode = std::move(codeText);
    firmwareVersion = std::move(versionText);
    modifyTime = std::move(timeText);
    return result;
}
