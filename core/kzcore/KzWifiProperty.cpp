/*
 * Holds a station's Wi-Fi settings, built either from an address alone or from the leaves of a
 * property-tree node, written back with Save and compared field by field. The node constructor and
 * Save use the same eight keys. A Save followed by the node constructor gives an equal object
 * except when baudrate is 0 or less: Save leaves that key out, so the reader keeps 57600.
 */
#include "KzWifiProperty.h"

#include <stdexcept>
#include <tuple>
#include <utility>

#include <boost/throw_exception.hpp>

#include "KzPropertyTree.h"

using namespace KzPropertyTree;

KzWifiProperty::KzWifiProperty(std::wstring ip_)
    : ip(std::move(ip_)),
      subnetmask(L"255.255.255.0"),
      gateway(L"192.168.100.1")
{
}

// Fields whose key is missing keep their in-class defaults, so ip, subnetmask and gateway stay
// empty here, unlike in the address constructor.
KzWifiProperty::KzWifiProperty(const Tree& node)
{
    try {
        // Unknown keys are ignored; a key met twice keeps the value seen last, since each match
        // overwrites the field.
        ForEachLeaf(node, [this](const std::wstring& key, const std::wstring& data) {
            if (key == L"ssid")
                ssid = data;
            else if (key == L"password")
                password = data;
            else if (key == L"staticip")
                staticip = ToFlagOrWord(data);
            else if (key == L"ip")
                ip = data;
            else if (key == L"subnetmask")
                subnetmask = data;
            else if (key == L"gateway")
                gateway = data;
            else if (key == L"baudrate")
                baudrate = ToInt(data);
            else if (key == L"open")
                open = ToFlag(data);
        });
    } catch (const std::exception& e) {
        // The original exception type is lost; only its what() text is carried on, now with the
        // throw site attached.
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

void KzWifiProperty::Save(Tree& node) const
{
    PutText(node, L"ssid", ssid);
    PutText(node, L"password", password);
    PutFlag(node, L"staticip", staticip);
    PutText(node, L"ip", ip);
    PutText(node, L"subnetmask", subnetmask);
    PutText(node, L"gateway", gateway);
    // A rate of 0 or below is left out; reading such a node back yields the default 57600.
    if (baudrate > 0)
        PutInt(node, L"baudrate", baudrate);
    PutFlag(node, L"open", open);
}

bool KzWifiProperty::operator==(const KzWifiProperty& other) const
{
    // std::tie builds tuples of references that compare member by member; a field left out here is
    // ignored by == and !=.
    auto fields = [](const KzWifiProperty& p) {
        return std::tie(p.ssid, p.password, p.staticip, p.ip, p.subnetmask, p.gateway,
                        p.baudrate, p.open);
    };
    return fields(*this) == fields(other);
}
