#pragma once
// Guard for tests that search, broadcast or use UDP: they may only run inside the private
// network namespace that scripts/netns-run.sh makes, never on the machine's own interfaces.

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace kztest {

// The namespace link of this process, e.g. "net:[4026531992]"; empty when unreadable.
inline std::string CurrentNetns()
{
    char buffer[128] = {};
    const ssize_t n = ::readlink("/proc/self/ns/net", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// True only when the runner made a namespace for this test and the process is inside it.
inline bool InPrivateNetns()
{
    const char* host = std::getenv("KZ_HOST_NETNS");
    const std::string current = CurrentNetns();
    return host != nullptr && *host != '\0' && !current.empty() && current != host;
}

inline std::string NetnsEnv(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string(fallback);
}

}  // namespace kztest

// In a GoogleTest body or SetUp: skip loudly outside a private namespace.
#define KZ_REQUIRE_PRIVATE_NETNS()                                                     \
    do {                                                                               \
        if (!::kztest::InPrivateNetns())                                               \
            GTEST_SKIP() << "not inside a private network namespace; run through "     \
                            "scripts/netns-run.sh (ctest -L net)";                     \
    } while (0)
