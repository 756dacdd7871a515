#pragma once
// The wired network settings of a station: address, mask, gateway, name server, port, and the
// custom address a TCP connection uses when no address record is selected.

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

class KzNetProperty {
public:
    // The defaults, with customip = ip.
    KzNetProperty(std::wstring ip, std::wstring gateway, std::wstring subnetmask);

    // A copy of *other, or for a null pointer the defaults with ip and customip
    // "192.168.1.111", gateway "192.168.1.1" and subnetmask "255.255.255.0".
    explicit KzNetProperty(const KzNetProperty* other);

    // Reads the direct leaf children of node whose keys are field names. The texts start
    // empty and every other field at its default; a key that is missing keeps that value.
    // An integer that cannot be read fails with a std::exception (also a boost::exception
    // carrying this constructor's signature, file and line) whose what() is the conversion's.
    explicit KzNetProperty(const boost::property_tree::wptree& node);

    // Writes every field under its key ("socketmode" as 1 or 0); "customip" and "customport"
    // only when customip is not empty.
    void Save(boost::property_tree::wptree& node) const;

    bool operator==(const KzNetProperty& other) const;
    bool operator!=(const KzNetProperty& other) const { return !(*this == other); }

    bool socketmode = false;
    std::wstring macaddress;  // MAC address text
    std::wstring ip;          // IPv4 address, dotted text
    std::wstring subnetmask;  // dotted text
    std::wstring gateway;     // dotted text
    std::wstring dns;         // name server, dotted text
    int port = 5005;
    std::wstring customip;    // address of a TCP connection when no address record is selected
    int customport = 5005;    // port that goes with customip

    // The name server of a record made by the value constructor: a public resolver.
    static constexpr const wchar_t* DefaultDns = L"8.8.8.8";
};
