/*
 * Sets SIGPIPE to SIG_IGN with sigaction and an empty mask; failure gives the mapped number.
 */
#include "KzProcess.h"

#include "KzPlatformError.h"

#include <csignal>

namespace kzplatform {

int StartUp()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGPIPE, &action, nullptr) == 0 ? 0 : LastError();
}

}  // namespace kzplatform
