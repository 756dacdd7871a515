// Firmware information of the facade (162,4): the controller's firmware code, version and
// modify time as wide texts.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncFileSupport.h"
#include "KzResult.h"

#include <string>

int Kz6Func::CheckFirmware(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                           std::wstring& modifyTime)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;

    Kz6FuncFileSupport::FirmwareTexts texts;
    const int result =
        command.CheckFirmware(texts.code.data(), texts.version.data(), texts.time.data());
    if (result != KzResult::Ok)
        return result;
    texts.AssignTo(firmwareCode, firmwareVersion, modifyTime);
    return KzResult::Ok;
}
