#pragma once
// The shape of a facade method as one template (an internal header of the core): a command on
// the method's own stack with the facade's transport and reply time-out, PrepareCommand (its
// non-zero result is returned and nothing is sent), then the command step(s) given as a
// callable on the prepared command, whose result is returned.

#include "Kz6Command.h"
#include "Kz6Func.h"
#include "KzResult.h"

namespace Kz6FuncSupport {

template <typename Step>
int RunPrepared(Kz6Func& func, Step&& step)
{
    Kz6Command command(func.peer, func.commandTimeout);
    const int prepared = func.PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return step(command);
}

}  // namespace Kz6FuncSupport
