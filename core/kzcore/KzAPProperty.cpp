/*
 * Converts an access-point record to and from a wide property tree and compares two records field
 * by field. The tree constructor and Save use the same nine keys. Save leaves out a baudrate of 0
 * or less, so reading that tree back gives the default 57600 instead.
 */
#include "KzAPProperty.h"

#include <stdexcept>
#include <tuple>
#include <utility>

#include <boost/throw_exception.hpp>

#include "KzPropertyTree.h"
#include "KzUtility.h"

using namespace KzPropertyTree;

KzAPProperty::KzAPProperty(std::wstring apip_)
    : apip(std::move(apip_))
{
    // Only this constructor fills apssid with the default name; the tree constructor leaves it
    // empty until an "apssid" key is read.
    DefaultApName(apssid);
}

KzAPProperty::KzAPProperty(const KzAPProperty* other)
    : KzAPProperty(other != nullptr ? *other : KzAPProperty(L"192.168.1.1"))
{
}

KzAPProperty::KzAPProperty(const Tree& node)
{
    try {
        // Keys that name no field are ignored; a key that appears more than once is assigned at
        // each appearance, so the last value read stays.
        ForEachLeaf(node, [this](const std::wstring& key, const std::wstring& data) {
            if (key == L"apssid")
                apssid = data;
            else if (key == L"apsecret")
                apsecret = ToInt(data);
            else if (key == L"appassword")
                appassword = data;
            else if (key == L"apchannel")
                apchannel = ToInt(data);
            else if (key == L"apip")
                apip = data;
            else if (key == L"apport")
                apport = ToInt(data);
            else if (key == L"baudrate")
                baudrate = ToInt(data);
            else if (key == L"apenable")
                apenable = ToInt(data);
            else if (key == L"duration")
                duration = ToInt(data);
        });
    } catch (const std::exception& e) {
        // Rethrows the conversion's message as a runtime_error; BOOST_THROW_EXCEPTION adds the
        // function, file and line.
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

void KzAPProperty::Save(Tree& node) const
{
    PutText(node, L"apssid", apssid);
    PutInt(node, L"apsecret", apsecret);
    PutText(node, L"appassword", appassword);
    PutInt(node, L"apchannel", apchannel);
    PutText(node, L"apip", apip);
    PutInt(node, L"apport", apport);
    if (baudrate > 0)
        PutInt(node, L"baudrate", baudrate);
    PutInt(node, L"apenable", apenable);
    PutInt(node, L"duration", duration);
}

bool KzAPProperty::operator==(const KzAPProperty& other) const
{
    auto fields = [](const KzAPProperty& p) {
        // std::tie builds tuples of references, so the nine fields are compared in order without
        // copies; a field added to the class but not listed here is ignored by equality.
        return std::tie(p.apssid, p.apsecret, p.appassword, p.apchannel, p.apip, p.apport,
                        p.baudrate, p.apenable, p.duration);
    };
    return fields(*this) == fields(other);
}
