// One controller search pass: the protocol-3 search sent by UDP broadcast from every local
// adapter (device port 5009, answers to local port 9999), the answers collected for the pass's
// window (KzSensor::SearchWindowMs, 100 ms, in the program), and every controller not yet in
// the list turned into a KZ_ONLINE_DEVICE that owns its four records.
//
// One odd station does not cost the others their place: a name that is not UTF-8 (a station
// named in a legacy code page) is shown with U+FFFD for each bad sequence, and a record whose
// barcode is not UTF-8 (the key of the list, which must stay exact) is skipped with a log
// line; the pass goes on with the next record.

#include "KzSensor.h"

#include "Kz6Func.h"
#include "KzBroadcastPeer.h"
#include "KzLog.h"
#include "KzNetProperty.h"
#include "KzOnlineDevice.h"
#include "KzServerProperty.h"
#include "KzUtility.h"
#include "KzWifiProperty.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned short SearchDevicePort = 5009;
constexpr unsigned short SearchLocalPort = 9999;
constexpr int KindFound = 1;
constexpr int StatusFound = 1;
constexpr uint8_t NoNameByte = 0xFF;
constexpr size_t MaxNameCharacters = 64;

// Closes the broadcast sockets when the pass ends, on every path.
class SocketsCloser {
public:
    explicit SocketsCloser(KzBroadcastPeer& peer) : m_peer(peer) {}
    ~SocketsCloser() { m_peer.Close(); }
    SocketsCloser(const SocketsCloser&) = delete;
    SocketsCloser& operator=(const SocketsCloser&) = delete;

private:
    KzBroadcastPeer& m_peer;
};

std::wstring Dotted(const std::array<uint8_t, 4>& address)
{
    return std::to_wstring(address[0]) + L"." + std::to_wstring(address[1]) + L"." +
           std::to_wstring(address[2]) + L"." + std::to_wstring(address[3]);
}

// A fixed-width text field up to its first zero byte (the whole field when it has none).
template <size_t N>
std::string FieldText(const std::array<char, N>& field)
{
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

// Copies text into a zero-filled wide array, leaving room for the terminating zero.
template <size_t N>
void StoreText(wchar_t (&to)[N], const std::wstring& text)
{
    std::fill(std::begin(to), std::end(to), L'\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), std::begin(to));
}

bool HasBarcode(const std::vector<KZ_ONLINE_DEVICE>& devices, const std::wstring& barcode)
{
    return std::any_of(devices.begin(), devices.end(), [&barcode](const KZ_ONLINE_DEVICE& d) {
        return std::wcsncmp(d.barcode, barcode.c_str(), KZ_ONLINE_DEVICE::BarcodeLength) == 0;
    });
}

// The record's barcode as wide text; none (and a log line) when its bytes are not UTF-8.
std::optional<std::wstring> BarcodeText(const KZ6_SEARCHDEVICE& record)
{
    const std::string bytes = FieldText(record.barcode);
    try {
        return Utf82Unicode(bytes);
    } catch (const std::exception& error) {
        const std::wstring hex = BytesToHex(reinterpret_cast<const uint8_t*>(bytes.data()),
                                            static_cast<uint32_t>(bytes.size()), L" ");
        Log("KzSensor::SearchWifiController: a record whose barcode (" + Unicode2Utf8(hex) +
            ") is not UTF-8 is skipped: " + error.what());
        return std::nullopt;
    }
}

}  // namespace

void KzSensor::SearchWifiController(std::vector<KZ_ONLINE_DEVICE>& devices, uint32_t windowMs)
{
    const auto peer = std::make_unique<KzBroadcastPeer>(SearchDevicePort, SearchLocalPort);
    if (peer->Open() != KzResult::Ok)
        return;
    const SocketsCloser closer(*peer);
    SearchWifiController(*peer, windowMs, devices);
}

void KzSensor::SearchWifiController(KzBroadcastPeer& peer, uint32_t windowMs,
                                    std::vector<KZ_ONLINE_DEVICE>& devices)
{
    try {
        Kz6Func func(&peer);
        std::vector<KZ6_SEARCHDEVICE> records;
        // Whatever the pass collected is used, whatever its result.
        func.SearchWifiController(&peer, &records, windowMs);

        for (const KZ6_SEARCHDEVICE& record : records) {
            const std::optional<std::wstring> converted = BarcodeText(record);
            if (!converted)
                continue;
            const std::wstring& barcode = *converted;
            // Elements appended earlier in this pass count as well.
            if (HasBarcode(devices, barcode))
                continue;

            // The element owns its records from here on: an exception deletes them with it.
            KZ_ONLINE_DEVICE device;
            device.kind = KindFound;
            device.status = StatusFound;
            device.controllerType = record.controllerType;
            device.deviceParam1 = record.deviceParam1;
            device.deviceParam2 = record.deviceParam2;
            device.port = record.port;
            const std::wstring ip = Dotted(record.ipAddress);
            device.netProperty =
                new KzNetProperty(ip, Dotted(record.gateway), Dotted(record.subnetMask));
            device.wifiProperty = new KzWifiProperty(ip);
            device.apProperty = new KzAPProperty(ip);
            device.serverProperty = new KzServerProperty();
            StoreText(device.barcode, barcode);

            const bool noName = std::all_of(record.name.begin(), record.name.end(), [](char c) {
                return static_cast<uint8_t>(c) == NoNameByte;
            });
            if (!noName) {
                const std::wstring name = Utf82UnicodeLossy(FieldText(record.name));
                StoreText(device.name, name.substr(0, MaxNameCharacters));
            }
            devices.push_back(std::move(device));
        }
    } catch (const std::exception& error) {
        LogException("KzSensor::SearchWifiController", __LINE__, error);
    }
}
