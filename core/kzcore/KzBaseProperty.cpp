/*
 * Loads, reloads, saves and compares a station record kept in a wide property tree. The
 * constructor and LoadProperty share ReadField for the mapping from key to field. The constructor
 * also accepts pid and barcode, while LoadProperty refreshes an existing record in place and
 * leaves its identity as it was. Save writes under the same key names, with the ids only on
 * request.
 */
#include "KzBaseProperty.h"

#include <stdexcept>
#include <tuple>

#include <boost/throw_exception.hpp>

#include "KzPropertyTree.h"

using namespace KzPropertyTree;

KzBaseProperty::KzBaseProperty(const Tree& node)
{
    try {
        ForEachLeaf(node, [this](const std::wstring& key, const std::wstring& data) {
            // true: pid and barcode are read here, unlike in LoadProperty.
            ReadField(key, data, true);
        });
    } catch (const std::exception& e) {
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

void KzBaseProperty::LoadProperty(const Tree& node)
{
    // Resetting before reading means a key missing from node leaves the default rather than the
    // old value; gray, controllertype, width and height are not reset and keep their current
    // values when their key is missing.
    screencolor = 0;
    language = 0;
    sendmode = 2;
    networkadapter = 0;
    encryptiontype = 0;
    port = 5005;
    scale = 100;
    subtype = 0;
    screenshape = 0;
    rotation = 0;
    noproblack = 0;
    try {
        ForEachLeaf(node, [this](const std::wstring& key, const std::wstring& data) {
            // false: any "pid" or "barcode" in node is ignored, so the record keeps the identity
            // it already has.
            ReadField(key, data, false);
        });
    } catch (const std::exception& e) {
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

void KzBaseProperty::ReadField(const std::wstring& key, const std::wstring& data, bool withIds)
{
    // The withIds test comes first in the first two conditions, so with withIds false a "pid" or
    // "barcode" key falls through every branch and changes nothing.
    if (withIds && key == L"pid")
        pid = data;
    else if (withIds && key == L"barcode")
        barcode = data;
    else if (key == L"controllertype")
        controllertype = ToInt(data);
    else if (key == L"screencolor")
        screencolor = ToInt(data);
    else if (key == L"width")
        width = ToInt(data);
    else if (key == L"height")
        height = ToInt(data);
    else if (key == L"language")
        language = ToInt(data);
    else if (key == L"sendmode")
        sendmode = ToInt(data);
    else if (key == L"networkadapter")
        networkadapter = ToInt(data);
    else if (key == L"encryptiontype")
        encryptiontype = ToInt(data);
    else if (key == L"port")
        port = ToInt(data);
    else if (key == L"scale")
        scale = ToInt(data);
    else if (key == L"subtype")
        subtype = ToInt(data);
    else if (key == L"screenshape")
        screenshape = ToInt(data);
    else if (key == L"gray")
        gray = ToInt(data);
    else if (key == L"rotation")
        rotation = ToInt(data);
    else if (key == L"noproblack")
        noproblack = ToInt(data);
}

void KzBaseProperty::Save(Tree& node, bool withIds) const
{
    if (withIds) {
        PutText(node, L"barcode", barcode);
        PutText(node, L"pid", pid);
    }
    PutInt(node, L"controllertype", controllertype);
    PutInt(node, L"screencolor", screencolor);
    PutInt(node, L"width", width);
    PutInt(node, L"height", height);
    PutInt(node, L"language", language);
    PutInt(node, L"sendmode", sendmode);
    PutInt(node, L"networkadapter", networkadapter);
    PutInt(node, L"encryptiontype", encryptiontype);
    PutInt(node, L"port", port);
    PutInt(node, L"scale", scale);
    PutInt(node, L"subtype", subtype);
    PutInt(node, L"screenshape", screenshape);
    PutInt(node, L"gray", gray);
    PutInt(node, L"rotation", rotation);
    PutInt(node, L"noproblack", noproblack);
}

bool KzBaseProperty::operator==(const KzBaseProperty& other) const
{
    auto fields = [](const KzBaseProperty& p) {
        // All seventeen fields take part, the identity included: two records that differ only in
        // pid or barcode are unequal.
        return std::tie(p.pid, p.barcode, p.controllertype, p.screencolor, p.width, p.height,
                        p.language, p.sendmode, p.networkadapter, p.encryptiontype, p.port,
                        p.scale, p.subtype, p.screenshape, p.gray, p.rotation, p.noproblack);
    };
    return fields(*this) == fields(other);
}
