/*
 * Holds the sensor's own setup and the operations that need no extra layout code. The constructor
 * gives the five property records their defaults and the destructor deletes them. CreatePeer turns
 * the base record's send mode and adapter into an opened transport, which MakeOperationPeer can
 * override with a broadcast transport. FillFunc and KeyFits supply the parts RunOperation combines
 * for each operation. The password operations go through RunOperation and change m_password and
 * m_longPassword only when the device answers 0.
 */
#include "KzSensor.h"

#include "KzBroadcastPeer.h"
#include "KzLog.h"
#include "KzRs232Peer.h"
#include "KzTcpPeer.h"
#include "KzUtility.h"

#include <string>

namespace {

// The transports the object makes.
constexpr int SendModeTcp = 0;
constexpr int SendModeNone = 1;
constexpr int SendModeBroadcast = 2;
constexpr int SendModeSerial = 3;

constexpr int AdapterWired = 0;
constexpr int AdapterWifi = 1;
constexpr int AdapterAccessPoint = 2;

constexpr int ConnectTimeoutSeconds = 3;
constexpr unsigned short BroadcastDevicePort = 5007;
constexpr unsigned short BroadcastLocalPort = 9999;
constexpr uint32_t SerialTimeoutSeconds = 2;

// The reply data of the password test are not used; they land in a scratch buffer.
constexpr size_t CheckPasswordReplySize = 1024;

}  // namespace

KzSensor::KzSensor()
    : m_apProperty(new KzAPProperty(L"192.168.100.1")),
      m_baseProperty(new KzBaseProperty()),
      m_serialProperty(new KzSerialProerty(L"", 57600)),
      m_netProperty(new KzNetProperty(L"192.168.1.100", L"192.168.1.1", L"255.255.255.0")),
      m_wifiProperty(new KzWifiProperty(L"192.168.100.1"))
{
}

KzSensor::~KzSensor()
{
    delete m_baseProperty;
    delete m_serialProperty;
    delete m_netProperty;
    delete m_wifiProperty;
    delete m_apProperty;
}

void KzSensor::ReplaceApProperty(KzAPProperty* record)
{
    // Deleting the held record and then storing it again would leave a dangling pointer, so the
    // same record is ignored. The caller hands ownership over.
    if (record == nullptr || record == m_apProperty)
        return;
    delete m_apProperty;
    m_apProperty = record;
}

// ---- Transport choice ----------------------------------------------------------------------

std::wstring KzSensor::SerialOpenName(const std::wstring& serialport)
{
    // Any name without "COM" gives an empty string, which CreatePeer never reaches because it
    // makes the same check first.
    if (serialport.find(L"COM") == std::wstring::npos)
        return std::wstring();
    // The number after the last 'M' (std::stoi throws std::invalid_argument when there is
    // none: "COM" alone). Windows opens COM10 and above only by their device-namespace name.
    const size_t m = serialport.rfind(L'M');
    // For "COM12" the last 'M' is at index 2, so "12" is parsed and 12 > 9 gives "\\.\COM12".
    // "COM3" comes back unchanged.
    const int number = std::stoi(serialport.substr(m + 1));
    // compare on a string shorter than four characters compares what exists and does not throw.
    const bool alreadyPrefixed = serialport.compare(0, 4, L"\\\\.\\") == 0;
    const bool devicePath = !serialport.empty() && serialport[0] == L'/';
    if (number > 9 && !alreadyPrefixed && !devicePath)
        return L"\\\\.\\" + serialport;
    return serialport;
}

KzPeer* KzSensor::CreatePeer()
{
    const int sendmode = m_baseProperty->sendmode;
    switch (sendmode) {
    case SendModeTcp: {
        std::wstring address;
        // The port is cut to its low 16 bits at the connect call, so 70000 becomes 4464.
        int port = m_baseProperty->port;
        switch (m_baseProperty->networkadapter) {
        case AdapterWired:
            address = m_netProperty->ip;
            break;
        case AdapterWifi:
            address = m_wifiProperty->ip;
            break;
        case AdapterAccessPoint:
            address = m_apProperty->apip;
            break;
        default:
            // Any adapter value other than 0, 1 or 2 uses the custom address and port from the
            // wired record.
            address = m_netProperty->customip;
            port = m_netProperty->customport;
            break;
        }
        const std::string narrow = Unicode2Utf8(address);
        // A failed connect returns while the unique_ptr still owns the peer, so it is deleted.
        // Only a connected peer is released to the caller.
        auto peer = std::make_unique<KzTcpPeer>();
        peer->SetSecondMsForTests(m_testTiming.secondMs);
        if (peer->Connect(narrow.c_str(), static_cast<unsigned short>(port & 0xFFFF),
                          ConnectTimeoutSeconds) != KzResult::Ok)
            return nullptr;
        return peer.release();
    }
    case SendModeBroadcast: {
        auto peer = std::make_unique<KzBroadcastPeer>(BroadcastDevicePort, BroadcastLocalPort);
        peer->SetSecondMsForTests(m_testTiming.secondMs);
        return peer.release();
    }
    case SendModeSerial: {
        if (m_serialProperty->serialport.find(L"COM") == std::wstring::npos)
            return nullptr;
        auto peer = std::make_unique<KzRs232Peer>();
        // If SerialOpenName throws, the unique_ptr frees the peer and the exception reaches
        // RunOperation's catch, which gives -1.
        const std::wstring name = SerialOpenName(m_serialProperty->serialport);  // may throw
        if (!peer->Open(name.c_str()))
            return nullptr;
        // A negative baud rate wraps to a large unsigned value.
        if (!peer->SetBaud(static_cast<uint32_t>(m_serialProperty->baudrate)))
            return nullptr;
        if (!peer->SetTimeouts(SerialTimeoutSeconds))
            return nullptr;
        peer->SetSecondMsForTests(m_testTiming.secondMs);
        return peer.release();
    }
    case SendModeNone:
    default:
        return nullptr;
    }
}

// ---- The shape of an operation -------------------------------------------------------------

KzPeer* KzSensor::MakeOperationPeer(const OperationOptions& options)
{
    // The broadcast override needs both ports. One port alone falls back to CreatePeer.
    if (options.broadcastRemotePort != 0 && options.broadcastLocalPort != 0) {
        auto peer = std::make_unique<KzBroadcastPeer>(options.broadcastRemotePort,
                                                      options.broadcastLocalPort);
        peer->SetSecondMsForTests(m_testTiming.secondMs);
        return peer.release();
    }
    return CreatePeer();
}

void KzSensor::FillFunc(Kz6Func& func, const OperationOptions& options) const
{
    func.barcode = m_baseProperty->barcode;
    func.screenNo = static_cast<uint16_t>(m_serialProperty->screenno & 0xFFFF);
    func.controllerType = static_cast<uint16_t>(
        (options.controllerType ? *options.controllerType : m_baseProperty->controllertype) &
        0xFFFF);
    // An option overrides the stored key and digest flag for this operation only. The stored
    // values are not changed.
    func.password = options.password ? *options.password : m_password;
    func.useDigest = options.useDigest ? *options.useDigest : m_longPassword;
    func.commandTimeout = m_testTiming.commandTimeout;
    func.queryTimeout = m_testTiming.queryTimeout;
}

bool KzSensor::KeyFits(const std::wstring& password)
{
    // The limit counts UTF-8 bytes, not characters: 32 ASCII characters fit, but 11 three-byte
    // characters (33 bytes) do not.
    return Unicode2Utf8(password).size() <= MaxPasswordBytes;
}

void KzSensor::LogException(const char* name, int line, const std::exception& error)
{
    Log(std::string(name) + ":line:" + std::to_string(line) + " " + error.what());
}

// ---- Passwords -----------------------------------------------------------------------------

int KzSensor::CheckPassword(const std::wstring& password, bool longPassword)
{
    OperationOptions options;
    options.password = password;
    options.useDigest = longPassword;
    // A check with an explicit key never changes m_password, whatever the device answers.
    return RunOperation("KzSensor::CheckPassword", options, [](KzPeer&, Kz6Func& func) {
        std::vector<uint8_t> scratch(CheckPasswordReplySize, 0);
        uint16_t replyLength = 0;
        return func.CheckPassword(scratch.data(), static_cast<uint32_t>(scratch.size()),
                                  &replyLength);
    });
}

int KzSensor::ChangePassword(std::wstring oldPassword, std::wstring newPassword,
                             std::wstring confirmPassword)
{
    // A mismatch is refused before any transport is made.
    if (newPassword != confirmPassword)
        return KzResult::LocalFailure;
    // The new password becomes the key of every later operation: one that does not fit the
    // key is refused before anything is made or sent, so device and sensor keep the old one.
    try {
        if (!KeyFits(newPassword))
            return KzResult::LocalFailure;
    } catch (const std::exception& error) {
        LogException("KzSensor::ChangePassword", __LINE__, error);
        return KzResult::LocalFailure;
    }
    // The default options key this exchange with the current stored password and digest flag.
    // After success the new key is used with the digest flag off.
    return RunOperation("KzSensor::ChangePassword", [&](KzPeer&, Kz6Func& func) {
        const int result = func.ChangePassword(oldPassword, newPassword);
        if (result == KzResult::Ok) {
            m_password = newPassword;
            m_longPassword = false;
        }
        return result;
    });
}

int KzSensor::DeletePassword(std::wstring password)
{
    OperationOptions options;
    options.password = password;
    options.useDigest = false;
    // Passing the given password as the key lets the delete succeed even when the stored key
    // differs. On success every later operation runs with an empty key.
    return RunOperation("KzSensor::DeletePassword", options, [&](KzPeer&, Kz6Func& func) {
        const int result = func.DeletePassword(password);
        if (result == KzResult::Ok) {
            m_password.clear();
            m_longPassword = false;
        }
        return result;
    });
}

std::wstring KzSensor::GetPassword() { return m_password; }

void KzSensor::SetPassword(const std::wstring& password, bool longPassword)
{
    // No size check is made here. A key longer than 32 UTF-8 bytes makes every keyed operation
    // return -1 before anything is sent.
    m_password = password;
    m_longPassword = longPassword;
}
