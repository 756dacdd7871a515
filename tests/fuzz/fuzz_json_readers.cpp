// Fuzz target: the two JSON readers. The input is one document, read by both:
//  - LoadJsonFile (the file lies in memory, named through /proc/self/fd), then every device
//    property record built from the tree's root and from each of its direct children that
//    has children of its own. A refused document leaves the tree as it was; a record read
//    from a tree that Save wrote comes back the same through Save and the reader. The records' readers throw the documented conversion error
//    (a std::exception) for an integer text that does not convert.
//  - ReadFirmwareList, the firmware server's list document: a reading that is not ok carries
//    no records.

#include "Kz4GDTUProperty.h"
#include "KzAPProperty.h"
#include "KzBaseProperty.h"
#include "KzFuzzCheck.h"
#include "KzNetProperty.h"
#include "KzNormalProperty.h"
#include "KzSerialProerty.h"
#include "KzServerProperty.h"
#include "KzUtility.h"
#include "KzWifiProperty.h"
#include "firmwarelist.h"

#include <QByteArray>

#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using kzfuzz::Check;
using Tree = boost::property_tree::wptree;

namespace {

// The document as a file: one memory file for the whole run, rewritten for every input.
class MemoryFile {
public:
    MemoryFile() : m_fd(memfd_create("kzfuzzjson", MFD_CLOEXEC))
    {
        Check(m_fd >= 0);
        m_path = L"/proc/self/fd/" + std::to_wstring(m_fd);
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::wstring& Write(const uint8_t* data, size_t size)
    {
        Check(::ftruncate(m_fd, 0) == 0);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
            Check(n > 0);
            done += static_cast<size_t>(n);
        }
        return m_path;
    }

private:
    int m_fd;
    std::wstring m_path;
};

// Reads the record from node; when the node gives it something to read, saves it and reads
// it back twice: a record read from a tree that Save wrote is saved and read back as itself.
// (The first save may drop what Save leaves out by rule, such as a baud rate of 0 or less,
// so the first record need not come back.) A node the reader refuses is passed over.
template <class Record, class Read, class Save>
void RoundTrip(const Tree& node, bool saveToo, Read&& read, Save&& save)
{
    try {
        const Record first = read(node);
        if (!saveToo)
            return;
        Tree once;
        save(first, once);
        const Record second = read(once);
        Tree twice;
        save(second, twice);
        Check(read(twice) == second);
    } catch (const std::exception&) {
        // The documented failure of a record's reader: an integer text that does not convert.
    }
}

template <class Record>
void RoundTripPlain(const Tree& node)
{
    RoundTrip<Record>(
        node, true, [](const Tree& n) { return Record(n); },
        [](const Record& r, Tree& n) { r.Save(n); });
}

// The schedule record reads a few nested keys; its Save builds a large tree, so the round
// trip runs only for a node that holds one of them.
bool HoldsSchedule(const Tree& node)
{
    for (const wchar_t* key : {L"power", L"light", L"volume", L"volumetiming"})
        if (node.count(key) > 0)
            return true;
    return false;
}

void ReadRecords(const Tree& node, uint32_t scheduleType)
{
    RoundTripPlain<KzAPProperty>(node);
    RoundTripPlain<KzNetProperty>(node);
    RoundTripPlain<KzSerialProerty>(node);
    RoundTripPlain<KzServerProperty>(node);
    RoundTripPlain<KzWifiProperty>(node);
    RoundTripPlain<Kz4GDTUProperty>(node);
    RoundTrip<KzBaseProperty>(
        node, true, [](const Tree& n) { return KzBaseProperty(n); },
        [](const KzBaseProperty& r, Tree& n) { r.Save(n, true); });
    RoundTrip<KzNormalProperty>(
        node, HoldsSchedule(node),
        [scheduleType](const Tree& n) { return KzNormalProperty(n, scheduleType); },
        [](const KzNormalProperty& r, Tree& n) { r.Save(n); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile file;
    Tree tree;
    tree.put(L"kept", L"yes");
    if (LoadJsonFile(file.Write(data, size), tree)) {
        // The type only chooses the schedule's built-in step table.
        const uint32_t type = size % 2 == 0 ? 0 : KzNormalProperty::LevelStepType;
        ReadRecords(tree, type);
        for (const auto& child : tree)
            if (!child.second.empty())  // a leaf child holds no record
                ReadRecords(child.second, type);
    } else {
        Check(tree.size() == 1 && tree.get<std::wstring>(L"kept") == L"yes");
    }

    const FirmwareListReading reading =
        ReadFirmwareList(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    if (!reading.ok)
        Check(reading.records.isEmpty() && reading.groups == 0);
    else
        Check(reading.groups >= 0);
    return 0;
}
