#pragma once
// The settings of a 4G data terminal unit (a cellular modem): the access point (APN) and its
// login, the server address and port, the heartbeat interval, the unit's number and the names
// that identify the unit to the server.
//
// Besides the flat tree form of the device property records, the record writes itself as the
// modem's configuration image "gprs.cfg" (535 bytes) into a "veskokz/" folder below a folder
// the caller names, such as a USB drive:
//
//   offset size content
//        0    4 "G000"
//        4    4 total length of the image, 535, unsigned 32-bit little-endian
//        8    1 gprsmode, low byte
//        9    1 servermode, low byte
//       10    1 0
//       11    1 heartbeatinterval, low byte
//       12   16 serverip when domainflag is 0, else zero
//       28  128 domainname when domainflag is 1, else zero
//      156    6 serverport as decimal text (a minus sign first when negative)
//      162   32 apnname
//      194   12 dtunum
//      206  128 webuserid
//      334  128 controllername
//      462    4 groupnum, 32-bit little-endian
//      466    1 apnprot, low byte
//      467   32 apnusername
//      499   32 apnpassword
//      531    4 the sum of bytes 0 to 530 (each unsigned), unsigned 32-bit little-endian
//
// A text field holds the UTF-8 form of its text without a terminating zero; a text longer
// than its field is cut at the field's width (in bytes), the rest of the field is zero.

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

class Kz4GDTUProperty {
public:
    // Size of the "gprs.cfg" image in bytes.
    static constexpr uint32_t GprsConfigSize = 535;

    // The server address a new record carries. A placeholder from the documentation range
    // (TEST-NET-3) until the maker's server address is configured here.
    static constexpr const wchar_t* DefaultServerIp = L"203.0.113.10";

    // The defaults: no USB name, modes 0, server by address (DefaultServerIp) on port 8001,
    // heartbeat 30, group 0, APN "UNINET" with protocol 2 and no login, unit "KZ-4G000002".
    Kz4GDTUProperty() = default;

    // Starts from the defaults, then reads the direct leaf children of node whose keys are
    // field names, in tree order (the last of repeated keys wins). The key "apn" selects an
    // APN name by number: 1 "CMNET", 2 "UNINET", 3 "CTNET", any other number leaves apnname
    // unchanged. An integer that cannot be read ("apn" included) fails with a std::exception
    // (also a boost::exception carrying this constructor's signature, file and line) whose
    // what() is the conversion's.
    explicit Kz4GDTUProperty(const boost::property_tree::wptree& node);

    // Writes every field under its key ("apn" never), without conditions.
    void Save(boost::property_tree::wptree& node) const;

    // Writes the image into <folder>/veskokz/gprs.cfg, replacing any file of that name.
    // <folder> must exist; "veskokz" is created below it when missing (one level). Returns 0,
    // or -1 when the folder does not exist, "veskokz" cannot be created or is no real folder
    // of its own (a link to elsewhere is refused), the file cannot be written, or a text has
    // no UTF-8 form; the reason goes to the core's log. The file is written beside its final
    // name and then renamed over it, so a link named "gprs.cfg" is replaced, never followed.
    int SendToUSB(const std::wstring& folder) const;

    // Writes the 535-byte image to buffer (which must hold at least GprsConfigSize bytes;
    // every one of those bytes is written, bytes past them are not touched) and stores 535
    // where length points. Returns 0, or -1 for a null buffer or length. A text without a
    // UTF-8 form throws std::runtime_error from the text conversion, and nothing is written.
    int BuildGprsConfig(uint8_t* buffer, uint32_t* length) const;

    bool operator==(const Kz4GDTUProperty& other) const;
    bool operator!=(const Kz4GDTUProperty& other) const { return !(*this == other); }

    std::wstring usb;                           // kept and saved; nothing reads it
    int gprsmode = 0;                           // mode byte of the image
    int servermode = 0;                         // server mode byte of the image
    int domainflag = 0;                         // 0: server by serverip, 1: by domainname, else neither
    std::wstring serverip = DefaultServerIp;    // server address, dotted text
    std::wstring domainname;                    // server domain name
    int serverport = 8001;                      // server port
    int heartbeatinterval = 30;                 // heartbeat interval byte of the image
    int groupnum = 0;                           // group number
    std::wstring webuserid;                     // user identity on the server
    std::wstring controllername;                // name of the controller on the server
    std::wstring apnname = L"UNINET";           // name of the cellular access point
    std::wstring dtunum = L"KZ-4G000002";       // number of the unit
    int apnprot = 2;                            // authentication protocol byte of the APN
    std::wstring apnusername;                   // APN login name
    std::wstring apnpassword;                   // APN login password
    std::wstring cloudusername;                 // kept and saved; not part of the image
};
