#pragma once
// The cloud server settings of a station.

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

class KzServerProperty {
public:
    // servermode 1, interval 20, every other number 0 and every text empty.
    KzServerProperty() = default;

    // Reads the direct leaf children of node whose keys are field names, starting from the
    // defaults; a key that is missing keeps its default. The key "webuserid" is known and
    // sets nothing. An integer that cannot be read fails with a std::exception (also a
    // boost::exception carrying this constructor's signature, file and line) whose what() is
    // the conversion's.
    explicit KzServerProperty(const boost::property_tree::wptree& node);

    // Writes all twelve fields.
    void Save(boost::property_tree::wptree& node) const;

    bool operator==(const KzServerProperty& other) const;
    bool operator!=(const KzServerProperty& other) const { return !(*this == other); }

    int servermode = 1;
    int webmode = 0;
    std::wstring ip;              // server address
    int port = 0;                 // server port
    std::wstring accesspassword;  // access password for the server
    std::wstring id;
    int interval = 20;
    int groupnum = 0;
    int domainflag = 0;
    std::wstring domainname;      // server domain name
    std::wstring controllername;
    std::wstring cloudusername;
};
