#pragma once
// The Wi-Fi station settings of a station: the network it joins and the address it takes there.

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

class KzWifiProperty {
public:
    // No network, a fixed address ip with mask "255.255.255.0" and gateway "192.168.100.1",
    // 57600 baud, open.
    explicit KzWifiProperty(std::wstring ip);

    // Reads the direct leaf children of node whose keys are field names. The texts start
    // empty and the flags and baud rate at their defaults; a key that is missing keeps that
    // value. "staticip" takes the words "true" and "false" or an integer (true when not 0);
    // "open" takes only an integer. Data that cannot be read fails with a std::exception (also
    // a boost::exception carrying this constructor's signature, file and line) whose what() is
    // the conversion's.
    explicit KzWifiProperty(const boost::property_tree::wptree& node);

    // Writes every field under its key, the flags as 1 or 0; "baudrate" only when it is
    // greater than 0.
    void Save(boost::property_tree::wptree& node) const;

    bool operator==(const KzWifiProperty& other) const;
    bool operator!=(const KzWifiProperty& other) const { return !(*this == other); }

    std::wstring ssid;        // name of the network to join
    std::wstring password;    // its password
    bool staticip = true;     // a fixed address (true) or one from the network
    std::wstring ip;          // IPv4 address, dotted text
    std::wstring subnetmask;
    std::wstring gateway;
    int baudrate = 57600;
    bool open = true;
};
