/*
 * Holds a station's serial line settings and moves them to and from a property tree. The tree
 * constructor reads the keys that Save writes, starting from the defaults, and equality compares
 * all three fields.
 */
#include "KzSerialProerty.h"

#include <stdexcept>
#include <tuple>
#include <utility>

#include <boost/throw_exception.hpp>

#include "KzPropertyTree.h"

using namespace KzPropertyTree;

KzSerialProerty::KzSerialProerty(std::wstring serialport_, int baudrate_)
    : serialport(std::move(serialport_)),
      baudrate(baudrate_)
{
}

// Delegates to the copy constructor, so a null pointer gives screenno 1, an empty port name and
// 57600 baud.
KzSerialProerty::KzSerialProerty(const KzSerialProerty* other)
    : KzSerialProerty(other != nullptr ? *other : KzSerialProerty())
{
}

KzSerialProerty::KzSerialProerty(const Tree& node)
{
    try {
        ForEachLeaf(node, [this](const std::wstring& key, const std::wstring& data) {
            // Keys must match exactly and other keys are ignored. A key seen twice keeps the value
            // read last.
            if (key == L"serialport")
                serialport = data;
            else if (key == L"baudrate")
                baudrate = ToInt(data);
            else if (key == L"screenno")
                screenno = ToInt(data);
        });
    } catch (const std::exception& e) {
        // Rethrows as std::runtime_error with the conversion's message, and BOOST_THROW_EXCEPTION
        // adds this location.
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

void KzSerialProerty::Save(Tree& node) const
{
    PutText(node, L"serialport", serialport);
    PutInt(node, L"baudrate", baudrate);
    PutInt(node, L"screenno", screenno);
}

bool KzSerialProerty::operator==(const KzSerialProerty& other) const
{
    return std::tie(screenno, serialport, baudrate)
        == std::tie(other.screenno, other.serialport, other.baudrate);
}
