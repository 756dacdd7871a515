#pragma once
// The local IPv4 adapters, read from the system's interface list (getifaddrs). An adapter is
// an interface that is up and running and has an IPv4 address; loopback is left out. An
// interface with several IPv4 addresses gives one entry per address, its first one first.

#include "KzPlatformResult.h"

#include <cstdint>
#include <string>
#include <vector>

struct ifaddrs;

namespace kzplatform {

struct Adapter {
    std::string name;         // the interface name, e.g. "eth0"
    std::string description;  // the interface name too: this system keeps no other description
    std::string address;      // dotted texts, e.g. "10.77.0.1", "255.255.255.0", "10.77.0.255"
    std::string mask;
    std::string broadcast;    // as the system reports it; address | ~mask without IFF_BROADCAST
    uint32_t addressValue = 0;  // the same three in host byte order
    uint32_t maskValue = 0;
    uint32_t broadcastValue = 0;
};

// The adapters in the system's order; a failure result when the list cannot be read.
Result<std::vector<Adapter>> ListAdapters();

// The selection step of ListAdapters on a list as getifaddrs gives it (null: empty result).
std::vector<Adapter> AdaptersFromList(const ifaddrs* list);

}  // namespace kzplatform
