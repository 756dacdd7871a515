#pragma once
// The serial line over which a station can be reached: its address on the line, the port name
// and the speed.

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

class KzSerialProerty {
public:
    // screenno 1, no port, 57600 baud.
    KzSerialProerty() = default;

    // screenno 1 with the given port name and speed.
    KzSerialProerty(std::wstring serialport, int baudrate);

    // A copy of *other, or the defaults for a null pointer.
    explicit KzSerialProerty(const KzSerialProerty* other);

    // Reads the direct leaf children of node whose keys are field names, starting from the
    // defaults; a key that is missing keeps its default. An integer that cannot be read fails
    // with a std::exception (also a boost::exception carrying this constructor's signature,
    // file and line) whose what() is the conversion's.
    explicit KzSerialProerty(const boost::property_tree::wptree& node);

    // Writes "serialport", "baudrate" and "screenno".
    void Save(boost::property_tree::wptree& node) const;

    bool operator==(const KzSerialProerty& other) const;
    bool operator!=(const KzSerialProerty& other) const { return !(*this == other); }

    int screenno = 1;         // the station's address on the serial line
    std::wstring serialport;  // name of the COM port
    int baudrate = 57600;     // serial speed in baud
};
