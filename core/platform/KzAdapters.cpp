/*
 * Turns the system's interface list into Adapter records. ListAdapters fetches the list with
 * getifaddrs, hands it to AdaptersFromList for selection, and frees it on return. AdaptersFromList
 * keeps an entry only when it is up, running, not loopback, named and has an IPv4 address. It
 * fills the numeric fields first and derives the dotted texts from them.
 */
#include "KzAdapters.h"

#include "KzPlatformError.h"

#include <memory>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace kzplatform {

namespace {

// Host-order value of an IPv4 socket address; false when it is none.
bool Ipv4Value(const sockaddr* address, uint32_t& value)
{
    if (address == nullptr || address->sa_family != AF_INET)
        return false;
    // s_addr is in network byte order; ntohl makes the value usable for the mask arithmetic below.
    value = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    return true;
}

std::string DottedText(uint32_t value)
{
    in_addr address = {};
    address.s_addr = htonl(value);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

std::vector<Adapter> AdaptersFromList(const ifaddrs* list)
{
    std::vector<Adapter> adapters;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
            continue;
        Adapter adapter;
        if (entry->ifa_name == nullptr || !Ipv4Value(entry->ifa_addr, adapter.addressValue))
            continue;
        if (!Ipv4Value(entry->ifa_netmask, adapter.maskValue))
            adapter.maskValue = 0xFFFFFFFFu;
        // ifa_broadaddr shares its storage with the point-to-point peer address: only valid
        // with IFF_BROADCAST.
        if (!(flags & IFF_BROADCAST) || !Ipv4Value(entry->ifa_broadaddr, adapter.broadcastValue))
            adapter.broadcastValue = adapter.addressValue | ~adapter.maskValue;
        adapter.name = entry->ifa_name;
        adapter.description = adapter.name;
        adapter.address = DottedText(adapter.addressValue);
        adapter.mask = DottedText(adapter.maskValue);
        adapter.broadcast = DottedText(adapter.broadcastValue);
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

Result<std::vector<Adapter>> ListAdapters()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return Failure<std::vector<Adapter>>(LastError());
    // The list is freed when owner goes out of scope. AdaptersFromList has already copied
    // everything into strings and numbers, so no Adapter points into it.
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
    return Result<std::vector<Adapter>>{AdaptersFromList(list), 0};
}

}  // namespace kzplatform
