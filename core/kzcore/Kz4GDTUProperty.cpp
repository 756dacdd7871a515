/*
 * Holds the settings of a 4G data terminal unit, loads them from and saves them to a property
 * tree, and writes them out as the 535-byte binary "gprs.cfg" image. The Field table fixes each
 * value's offset and width, and a compile-time check confirms that the fields tile the image.
 * BuildGprsConfig fills a zeroed image field by field, appends a byte-sum checksum and copies the
 * image out. SendToUSB builds that image and writes it into a "veskokz" folder under the given
 * path through a temporary file that is renamed into place.
 */
#include "Kz4GDTUProperty.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <boost/filesystem.hpp>
#include <boost/throw_exception.hpp>

#include "KzLog.h"
#include "KzPropertyTree.h"
#include "KzResult.h"
#include "KzUtility.h"

using namespace KzPropertyTree;

namespace {

namespace fs = boost::filesystem;

// ---- the "gprs.cfg" image ---------------------------------------------------------------

struct Field {
    // Byte offset of the field from the start of the image.
    size_t offset;
    size_t size;
};

constexpr Field Magic{0, 4};
constexpr Field TotalLength{4, 4};
constexpr Field GprsMode{8, 1};
constexpr Field ServerMode{9, 1};
constexpr Field Reserved{10, 1};
constexpr Field Heartbeat{11, 1};
constexpr Field ServerIp{12, 16};
constexpr Field DomainName{28, 128};
constexpr Field ServerPort{156, 6};
constexpr Field ApnName{162, 32};
constexpr Field DtuNum{194, 12};
constexpr Field WebUserId{206, 128};
constexpr Field ControllerName{334, 128};
constexpr Field GroupNum{462, 4};
constexpr Field ApnProt{466, 1};
constexpr Field ApnUserName{467, 32};
constexpr Field ApnPassword{499, 32};
constexpr Field Checksum{531, 4};

// Listed in image order. LayoutIsContiguous walks them in this order, so a new field must be
// inserted at the position of its offset.
constexpr std::array<Field, 18> Layout{
    Magic, TotalLength, GprsMode, ServerMode, Reserved, Heartbeat, ServerIp, DomainName,
    ServerPort, ApnName, DtuNum, WebUserId, ControllerName, GroupNum, ApnProt, ApnUserName,
    ApnPassword, Checksum};

// The fields follow each other without gaps and fill the image exactly, so no write below can
// leave it.
constexpr bool LayoutIsContiguous()
{
    size_t next = 0;
    for (const Field& field : Layout) {
        if (field.offset != next)
            return false;
        next += field.size;
    }
    // Example: Checksum begins at 531 and is 4 bytes wide, so it ends at 535, which must equal
    // GprsConfigSize.
    return next == Kz4GDTUProperty::GprsConfigSize;
}
static_assert(LayoutIsContiguous(), "the gprs.cfg fields must tile the 535-byte image");
static_assert(Checksum.offset + Checksum.size == Kz4GDTUProperty::GprsConfigSize,
              "the checksum closes the image");

using Image = std::array<uint8_t, Kz4GDTUProperty::GprsConfigSize>;

// Keeps only the low byte: a heartbeat of 300 is stored as 44.
void PutU8(Image& image, Field field, int value)
{
    image[field.offset] = static_cast<uint8_t>(value & 0xFF);
}

// Least significant byte first: 535 (0x217) is stored as 17 02 00 00.
void PutU32Le(Image& image, Field field, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        image[field.offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// The bytes of text, cut at the field's width; the rest of the field stays zero.
void PutTextField(Image& image, Field field, const std::string& text)
{
    // No terminator is added. A 16-byte ServerIp text fills its field with no zero after it, and a
    // 20-byte text loses its last 4 bytes.
    const size_t count = text.size() < field.size ? text.size() : field.size;
    std::memcpy(image.data() + field.offset, text.data(), count);
}

// ---- writing the file -------------------------------------------------------------------

struct FileCloser {
    // The fclose result is ignored here; WriteReplacing closes the file explicitly where it needs
    // that result.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : m_path(std::move(path)) {}
    // Removal errors go into the error_code, so the destructor never throws, even while an
    // exception is unwinding.
    ~TemporaryFile()
    {
        if (!m_kept) {
            boost::system::error_code ignored;
            fs::remove(m_path, ignored);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const fs::path& Path() const { return m_path; }
    void Keep() { m_kept = true; }

private:
    fs::path m_path;
    bool m_kept = false;
};

// Writes bytes to target, replacing whatever entry of that name the folder holds. The bytes
// go to a new file beside the target (created exclusively: never an existing file or a link)
// which is then renamed over the target, so a link named like the target is replaced rather
// than followed, and a failed write leaves the previous file in place.
void WriteReplacing(const fs::path& target, const uint8_t* bytes, size_t count)
{
    const fs::path folder = target.parent_path();
    // unique_path replaces each % with a random hex digit. The temporary file gets a fresh name in
    // the target's own folder, so the later rename stays within that folder.
    TemporaryFile temporary(folder / fs::unique_path(target.filename().string() +
                                                     ".%%%%-%%%%-%%%%.tmp"));
    {
        // The "x" mode makes fopen fail when the name already exists in any form, including as a
        // link.
        FileHandle file(std::fopen(temporary.Path().c_str(), "wbx"));
        if (!file)
            throw std::runtime_error("cannot create " + temporary.Path().string());
        if (std::fwrite(bytes, 1, count, file.get()) != count)
            throw std::runtime_error("cannot write " + temporary.Path().string());
        // release hands the FILE straight to fclose, so the close error can be checked and
        // FileCloser does not close the file a second time.
        if (std::fclose(file.release()) != 0)
            throw std::runtime_error("cannot close " + temporary.Path().string());
    }
    // If the rename throws, Keep is never reached and the destructor deletes the temporary file.
    fs::rename(temporary.Path(), target);  // throws fs::filesystem_error
    temporary.Keep();
}

}  // namespace

Kz4GDTUProperty::Kz4GDTUProperty(const Tree& node)
{
    try {
        // Keys are matched exactly. Unknown keys are ignored, and fields whose key is absent keep
        // their current values.
        ForEachLeaf(node, [this](const std::wstring& key, const std::wstring& data) {
            if (key == L"usb")
                usb = data;
            else if (key == L"gprsmode")
                gprsmode = ToInt(data);
            else if (key == L"servermode")
                servermode = ToInt(data);
            else if (key == L"domainflag")
                domainflag = ToInt(data);
            else if (key == L"serverip")
                serverip = data;
            else if (key == L"domainname")
                domainname = data;
            else if (key == L"serverport")
                serverport = ToInt(data);
            else if (key == L"heartbeatinterval")
                heartbeatinterval = ToInt(data);
            else if (key == L"groupnum")
                groupnum = ToInt(data);
            else if (key == L"webuserid")
                webuserid = data;
            else if (key == L"controllername")
                controllername = data;
            else if (key == L"apnname")
                apnname = data;
            else if (key == L"dtunum")
                dtunum = data;
            else if (key == L"apnprot")
                apnprot = ToInt(data);
            else if (key == L"apnusername")
                apnusername = data;
            else if (key == L"apnpassword")
                apnpassword = data;
            else if (key == L"cloudusername")
                cloudusername = data;
            else if (key == L"apn") {
                // The operator's access point by number; read in tree order with "apnname",
                // so whichever of the two comes last decides.
                switch (ToInt(data)) {
                case 1: apnname = L"CMNET"; break;
                case 2: apnname = L"UNINET"; break;
                case 3: apnname = L"CTNET"; break;
                // Any other number leaves apnname as it was.
                default: break;
                }
            }
        });
    } catch (const std::exception& e) {
        // Rethrown as std::runtime_error with the same message; BOOST_THROW_EXCEPTION adds the
        // throwing location.
        BOOST_THROW_EXCEPTION(std::runtime_error(e.what()));
    }
}

void Kz4GDTUProperty::Save(Tree& node) const
{
    // Every field is written back, but there is no "apn" key, so a reload takes the resolved
    // apnname text directly.
    PutText(node, L"usb", usb);
    PutInt(node, L"gprsmode", gprsmode);
    PutInt(node, L"servermode", servermode);
    PutInt(node, L"domainflag", domainflag);
    PutText(node, L"serverip", serverip);
    PutText(node, L"domainname", domainname);
    PutInt(node, L"serverport", serverport);
    PutInt(node, L"heartbeatinterval", heartbeatinterval);
    PutText(node, L"apnname", apnname);
    PutText(node, L"dtunum", dtunum);
    PutInt(node, L"apnprot", apnprot);
    PutText(node, L"apnusername", apnusername);
    PutText(node, L"apnpassword", apnpassword);
    PutInt(node, L"groupnum", groupnum);
    PutText(node, L"webuserid", webuserid);
    PutText(node, L"controllername", controllername);
    PutText(node, L"cloudusername", cloudusername);
}

int Kz4GDTUProperty::BuildGprsConfig(uint8_t* buffer, uint32_t* length) const
{
    // Precondition: buffer holds at least GprsConfigSize (535) bytes. *length is only written,
    // never read as a capacity.
    if (buffer == nullptr || length == nullptr)
        return KzResult::LocalFailure;

    // Built whole before anything reaches the caller's buffer: a text without a UTF-8 form
    // throws here and leaves the buffer untouched.
    Image image{};
    PutTextField(image, Magic, "G000");
    PutU32Le(image, TotalLength, GprsConfigSize);
    PutU8(image, GprsMode, gprsmode);
    PutU8(image, ServerMode, servermode);
    PutU8(image, Reserved, 0);
    PutU8(image, Heartbeat, heartbeatinterval);
    // Only domainflag 0 fills ServerIp and only domainflag 1 fills DomainName; any other value
    // leaves both fields zero.
    if (domainflag == 0)
        PutTextField(image, ServerIp, Unicode2Utf8(serverip));
    if (domainflag == 1)
        PutTextField(image, DomainName, Unicode2Utf8(domainname));
    // Written as decimal text: port 8080 becomes "8080", four bytes of the six-byte field.
    PutTextField(image, ServerPort, std::to_string(serverport));
    PutTextField(image, ApnName, Unicode2Utf8(apnname));
    PutTextField(image, DtuNum, Unicode2Utf8(dtunum));
    PutTextField(image, WebUserId, Unicode2Utf8(webuserid));
    PutTextField(image, ControllerName, Unicode2Utf8(controllername));
    PutU32Le(image, GroupNum, static_cast<uint32_t>(groupnum));
    PutU8(image, ApnProt, apnprot);
    PutTextField(image, ApnUserName, Unicode2Utf8(apnusername));
    PutTextField(image, ApnPassword, Unicode2Utf8(apnpassword));

    // Sums bytes 0-530 as unsigned values, wrapping modulo 2^32. For example, "G000" alone adds
    // 0x47 + 3 × 0x30 = 215, and the length field adds 0x17 + 0x02 = 25.
    uint32_t sum = 0;
    for (size_t i = 0; i < Checksum.offset; ++i)
        sum += image[i];
    PutU32Le(image, Checksum, sum);

    // Copies exactly 535 bytes, whatever *length held on entry.
    std::memcpy(buffer, image.data(), image.size());
    *length = GprsConfigSize;
    return KzResult::Ok;
}

int Kz4GDTUProperty::SendToUSB(const std::wstring& folder) const
{
    try {
        // A zero character would end the name early and name another folder.
        if (folder.empty() || folder.find(L'\0') != std::wstring::npos)
            return KzResult::LocalFailure;
        // The given folder must already exist; only the "veskokz" folder inside it is created.
        if (!fs::exists(fs::path(Unicode2Utf8(folder))))
            return KzResult::LocalFailure;

        std::wstring target = folder;
        // Adds a slash unless the name already ends with one, so "/media/usb" becomes
        // "/media/usb/veskokz/".
        if (target.rfind(L'/') != target.size() - 1)
            target += L'/';
        target += L"veskokz/";

        fs::path dir(Unicode2Utf8(target));
        dir.remove_trailing_separator();  // so that a link named "veskokz" is seen as a link
        // symlink_status does not follow a link, so a link named veskokz is refused rather than
        // written through.
        const fs::file_status status = fs::symlink_status(dir);
        if (status.type() == fs::symlink_file)
            throw std::runtime_error(dir.string() + " is a link, not a folder");
        // The type test uses the status already fetched, with no second lookup of the path.
        if (!fs::exists(status))
            fs::create_directory(dir);
        else if (!fs::is_directory(status))
            throw std::runtime_error(dir.string() + " is not a folder");

        // 1024 bytes, which covers the 535 that BuildGprsConfig writes.
        std::array<uint8_t, 1024> buffer{};
        uint32_t length = 0;
        if (BuildGprsConfig(buffer.data(), &length) != KzResult::Ok)
            return KzResult::LocalFailure;
        WriteReplacing(dir / "gprs.cfg", buffer.data(), length);
        return KzResult::Ok;
    } catch (const std::exception& e) {
        // Every exception, whether from text conversion, the file system or the write, is logged
        // and reported as -1.
        Log("Kz4GDTUProperty::SendToUSB:line:" + std::to_string(__LINE__) + " " + e.what());
        return KzResult::LocalFailure;
    }
}

bool Kz4GDTUProperty::operator==(const Kz4GDTUProperty& other) const
{
    auto fields = [](const Kz4GDTUProperty& p) {
        return std::tie(p.usb, p.gprsmode, p.servermode, p.domainflag, p.serverip,
                        p.domainname, p.serverport, p.heartbeatinterval, p.groupnum,
                        p.webuserid, p.controllername, p.apnname, p.dtunum, p.apnprot,
                        p.apnusername, p.apnpassword, p.cloudusername);
    };
    // std::tie compares all 17 fields in order, and the objects are equal only when every field
    // matches.
    return fields(*this) == fields(other);
}
