// Password commands of the facade: each makes its command, prepares it (controller query,
// keying with the facade's own password) and runs the one password command. The texts go out
// as their UTF-8 bytes.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <climits>

// A failed preparation returns its own code, and the password check is never sent.
int Kz6Func::CheckPassword(uint8_t* reply, uint32_t replyCapacity, uint16_t* replyLength)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.CheckPassword(reply, replyCapacity, replyLength);
}

int Kz6Func::ReadControllerStatus(KZ6_CONTROLLERSTATUS* status)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.ReadControllerStatus(status);
}

int Kz6Func::ChangePassword(std::wstring oldPassword, std::wstring newPassword)
{
    // Both texts are converted before the command is built, so a conversion that throws happens
    // before any preparation exchange.
    const std::string oldBytes = Unicode2Utf8(oldPassword);
    const std::string newBytes = Unicode2Utf8(newPassword);
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.ChangePassword(oldBytes.c_str(), newBytes.c_str());
}

int Kz6Func::DeletePassword(std::wstring passwordToDelete)
{
    const std::string bytes = Unicode2Utf8(passwordToDelete);
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.DeletePassword(bytes.c_str());
}

int Kz6Func::ChangeLongPassword(std::wstring oldPassword, std::wstring newPassword)
{
    const std::string oldBytes = Unicode2Utf8(oldPassword);
    const std::string newBytes = Unicode2Utf8(newPassword);
    // The command takes int lengths, so a text longer than INT_MAX bytes fails locally before any
    // preparation.
    if (oldBytes.size() > INT_MAX || newBytes.size() > INT_MAX)
        return KzResult::LocalFailure;
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    // The lengths are passed explicitly, so each password's extent comes from its byte count and
    // not from a terminating zero byte.
    return command.ChangeLongPassword(oldBytes.c_str(), static_cast<int>(oldBytes.size()),
                                      newBytes.c_str(), static_cast<int>(newBytes.size()));
}

int Kz6Func::DeleteLongPassword(std::wstring passwordToDelete)
{
    const std::string bytes = Unicode2Utf8(passwordToDelete);
    // This applies the same INT_MAX limit as ChangeLongPassword, checked before the command is
    // prepared.
    if (bytes.size() > INT_MAX)
        return KzResult::LocalFailure;
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.DeleteLongPassword(bytes.c_str(), static_cast<int>(bytes.size()));
}
