/*
 * Builds the wired network record from given addresses, from another record or defaults, or from a
 * tree node; writes it back to a node; and compares two records field by field. Reading and
 * writing both go through the KzPropertyTree helpers, so keys and text forms match the other flat
 * records.
 */
#include "KzNetProperty.h"

#include <stdexcept>
#include <tuple>
#include <utility>

#include <boost/throw_exception.hpp>

#include "KzPropertyTree.h"

using namespace KzPropertyTree;

// Members start in declaration order, so ip is filled before customip copies it; customip(ip)
// names the member, not the moved-from parameter ip_.
KzNetProperty::KzNetProperty(std::wstring ip_, std::wstring gateway_, std::wstring subnetmask_)
    : ip(std::move(ip_)),
      subnetmask(std::move(subnetmask_)),
      gateway(std::move(gateway_)),
      dns(DefaultDns),
      customip(ip)
{
}

// For null, a temporary from the value constructor is built and then copied, so both paths end in
// the copy constructor.
KzNetProperty::KzNetProperty(const KzNetProperty* other)
    : KzNetProperty(other != nullptr
                        ? *other
                        : KzNetProperty(L"192.168.1.111", L"192.168.1.1", L"255.255.255.0"))
{
}

KzNetProperty::KzNetProperty(const Tree& node)
{
    try {
        // Keys are matched exactly; unknown keys and children with children of their own are
        // ignored, and a repeated key leaves the last value read.
        ForEachLeaf(node, [this](const std::wstring& key, const std::wstring& data) {
            if (key == L"socketmode")
                socketmode = ToFlag(data);
            else if (key == L"macaddress")
                macaddress = data;
            else if (key == L"ip")
                ip = data;
            else if (key == L"subnetmask")
                subnetmask = data;
            else if (key == L"gateway")
                gateway = data;
            else if (key == L"dns")
                dns = data;
            else if (key == L"port")
                port = ToInt(data);
            else if (key == L"customip")
                customip = data;
            else if (key == L"customport")
                customport = ToInt(data);
        });
    } catch (const std::exception& e) {
        // Only the exception type and location change here; the message of the failed conversion
        // passes through what().
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

void KzNetProperty::Save(Tree& node) const
{
    PutFlag(node, L"socketmode", socketmode);
    PutText(node, L"macaddress", macaddress);
    PutText(node, L"ip", ip);
    PutText(node, L"subnetmask", subnetmask);
    PutText(node, L"gateway", gateway);
    PutInt(node, L"port", port);
    PutText(node, L"dns", dns);
    // A record read from a tree without "customip" keeps it empty, so saving it again omits both
    // custom keys, and a later read leaves customport at 5005.
    if (!customip.empty()) {
        PutText(node, L"customip", customip);
        PutInt(node, L"customport", customport);
    }
}

bool KzNetProperty::operator==(const KzNetProperty& other) const
{
    auto fields = [](const KzNetProperty& p) {
        return std::tie(p.socketmode, p.macaddress, p.ip, p.subnetmask, p.gateway, p.dns, p.port,
                        p.customip, p.customport);
    };
    // std::tie yields tuples of references, so this compares the live fields element by element
    // without copying the strings.
    return fields(*this) == fields(other);
}
