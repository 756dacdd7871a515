#pragma once
// A station's identity and connection choice: identifier and barcode, controller type, screen
// geometry, and how the sensor object reaches it (sendmode, networkadapter, port).

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

class KzBaseProperty {
public:
    // The defaults; "controllertype", "width" and "height" are 0 until the creator sets them.
    KzBaseProperty() = default;

    // Reads the direct leaf children of node whose keys are field names, starting from the
    // defaults; a key that is missing keeps its default. An integer that cannot be read fails
    // with a std::exception (also a boost::exception carrying this constructor's signature,
    // file and line) whose what() is the conversion's.
    explicit KzBaseProperty(const boost::property_tree::wptree& node);

    // Writes "barcode" and "pid" first when withIds is true, then every other field.
    void Save(boost::property_tree::wptree& node, bool withIds) const;

    // Reads an existing record again: resets the connection and screen settings (all but
    // "gray", "controllertype", "width", "height", "pid" and "barcode") to their defaults, then
    // reads every key but "pid" and "barcode". On failure (as the tree constructor) the record
    // keeps the resets and the fields read before the failing one.
    void LoadProperty(const boost::property_tree::wptree& node);

    bool operator==(const KzBaseProperty& other) const;
    bool operator!=(const KzBaseProperty& other) const { return !(*this == other); }

    std::wstring pid;         // identifier text
    std::wstring barcode;     // the device's barcode, 16 characters from the search
    int controllertype = 0;   // controller type code, set by the record's creator
    int screencolor = 0;
    int width = 0;
    int height = 0;
    int language = 0;
    int sendmode = 2;         // transport choice of the sensor object; 0 = TCP
    int networkadapter = 0;   // address record a TCP connection uses; 2 = the access point's
    int encryptiontype = 0;
    int port = 5005;          // TCP port of the station
    int scale = 100;
    int subtype = 0;
    int screenshape = 0;
    int gray = 0;
    int rotation = 0;
    int noproblack = 0;

private:
    // Sets the field named key from data; a key that names no field changes nothing.
    // withIds adds "pid" and "barcode" to the keys recognised.
    void ReadField(const std::wstring& key, const std::wstring& data, bool withIds);
};
