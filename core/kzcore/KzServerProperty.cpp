/*
 * Reads and writes a station's cloud server settings in a property tree and compares them. The
 * tree constructor starts from the defaults (servermode 1, interval 20) and overwrites only the
 * fields whose keys appear as leaves. Save writes all twelve fields under the same keys the
 * constructor reads. A failed integer conversion leaves the constructor as a std::runtime_error.
 */
#include "KzServerProperty.h"

#include <stdexcept>
#include <tuple>

#include <boost/throw_exception.hpp>

#include "KzPropertyTree.h"

using namespace KzPropertyTree;

KzServerProperty::KzServerProperty(const Tree& node)
{
    try {
        ForEachLeaf(node, [this](const std::wstring& key, const std::wstring& data) {
            // Keys are matched exactly. Any other key, a misspelled one included, is skipped
            // without error, and a repeated key keeps the value read last.
            if (key == L"servermode")
                servermode = ToInt(data);
            else if (key == L"webmode")
                webmode = ToInt(data);
            else if (key == L"ip")
                ip = data;
            else if (key == L"port")
                port = ToInt(data);
            else if (key == L"accesspassword")
                accesspassword = data;
            else if (key == L"id")
                id = data;
            else if (key == L"interval")
                interval = ToInt(data);
            else if (key == L"groupnum")
                groupnum = ToInt(data);
            else if (key == L"domainflag")
                domainflag = ToInt(data);
            else if (key == L"domainname")
                domainname = data;
            else if (key == L"controllername")
                controllername = data;
            else if (key == L"cloudusername")
                cloudusername = data;
            // "webuserid" belongs to the record's tree form but has no field: it sets nothing.
        });
    } catch (const std::exception& e) {
        // Wraps any std::exception thrown while reading the leaves, ToInt's included, in a
        // std::runtime_error with the same what(), so callers can catch a single type.
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

// Writes no "webuserid", since the object has no field for it.
void KzServerProperty::Save(Tree& node) const
{
    PutText(node, L"ip", ip);
    PutInt(node, L"port", port);
    PutText(node, L"accesspassword", accesspassword);
    PutText(node, L"id", id);
    PutInt(node, L"interval", interval);
    PutInt(node, L"groupnum", groupnum);
    PutInt(node, L"domainflag", domainflag);
    PutInt(node, L"servermode", servermode);
    PutInt(node, L"webmode", webmode);
    PutText(node, L"domainname", domainname);
    PutText(node, L"controllername", controllername);
    PutText(node, L"cloudusername", cloudusername);
}

bool KzServerProperty::operator==(const KzServerProperty& other) const
{
    // Builds a tuple of references to all twelve fields. A field added to the class must also be
    // added here, or equality will ignore it.
    auto fields = [](const KzServerProperty& p) {
        return std::tie(p.servermode, p.webmode, p.ip, p.port, p.accesspassword, p.id,
                        p.interval, p.groupnum, p.domainflag, p.domainname, p.controllername,
                        p.cloudusername);
    };
    return fields(*this) == fields(other);
}
