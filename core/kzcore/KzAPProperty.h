#pragma once
// The access point that a station opens: its name, security, password, channel, address and
// port, as sent by the access-point settings command.

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

class KzAPProperty {
public:
    // The defaults: the default access-point name, open security, channel 1, port 5005,
    // 57600 baud, enabled, duration 0; apip as given.
    explicit KzAPProperty(std::wstring apip);

    // A copy of *other, or for a null pointer the defaults with apip "192.168.1.1".
    explicit KzAPProperty(const KzAPProperty* other);

    // Reads the direct leaf children of node whose keys are field names. The texts start
    // empty and every other field at its default; a key that is missing keeps that value.
    // An integer that cannot be read fails with a std::exception (also a boost::exception
    // carrying this constructor's signature, file and line) whose what() is the conversion's.
    explicit KzAPProperty(const boost::property_tree::wptree& node);

    // Writes every field under its key; "baudrate" only when it is greater than 0.
    void Save(boost::property_tree::wptree& node) const;

    bool operator==(const KzAPProperty& other) const;
    bool operator!=(const KzAPProperty& other) const { return !(*this == other); }

    std::wstring apssid;      // name of the access point
    int apsecret = 0;         // security mode code
    std::wstring appassword;  // access-point password
    int apchannel = 1;        // radio channel
    std::wstring apip;        // the access point's IPv4 address, dotted text
    int apport = 5005;
    int baudrate = 57600;
    int apenable = 1;         // enable flag
    int duration = 0;         // how long the access point stays open, in minutes
};
