// The settings operations of the sensor object. The access-point and Wi-Fi settings record
// (group 243) always goes out over a broadcast transport of the operation's own, whatever
// transport the object otherwise uses (the station is reached by its barcode in the request
// header); the sensor parameters (group 167) use the object's own transport.
//
//   operation        device port  local port  request
//   APWriteDevice    5009         9999        (243,2) access-point record of m_apProperty
//   APReadDevice     5009         9999        (243,5), stored into m_apProperty
//   WifiWriteDevice  13769        14769       (243,2) station record of m_wifiProperty
//   WifiReadDevice   5009         9999        (243,5), stored into m_wifiProperty
//
// Both records are sent with the port 5005. A read stores only on result 0.

#include "KzSensor.h"

#include "KzUtility.h"

namespace {

constexpr uint16_t RecordDevicePort = 5009;
constexpr uint16_t RecordLocalPort = 9999;
constexpr uint16_t StationDevicePort = 13769;
constexpr uint16_t StationLocalPort = 14769;
constexpr uint16_t RecordPort = 5005;

// The access-point name and password reach the station as zero-terminated texts in their
// 32- and 63-byte fields: at most 31 and 62 bytes of text.
constexpr size_t ApNameMaxBytes = 31;
constexpr size_t ApPasswordMaxBytes = 62;

}  // namespace

int KzSensor::APWriteDevice()
{
    OperationOptions options;
    options.broadcastRemotePort = RecordDevicePort;
    options.broadcastLocalPort = RecordLocalPort;
    return RunOperation("KzSensor::APWriteDevice", options, [&](KzPeer&, Kz6Func& func) {
        const KzAPProperty& ap = *m_apProperty;
        if (Unicode2Utf8(ap.apssid).size() > ApNameMaxBytes ||
            Unicode2Utf8(ap.appassword).size() > ApPasswordMaxBytes)
            return KzResult::LocalFailure;
        return func.APWriteDevice(ap.apssid, ap.appassword, ap.apsecret, ap.apchannel, ap.apip,
                                  RecordPort, static_cast<uint32_t>(ap.duration));
    });
}

int KzSensor::APReadDevice()
{
    OperationOptions options;
    options.broadcastRemotePort = RecordDevicePort;
    options.broadcastLocalPort = RecordLocalPort;
    return RunOperation("KzSensor::APReadDevice", options, [&](KzPeer&, Kz6Func& func) {
        std::wstring ssid;
        std::wstring password;
        std::wstring ip;
        int security = 0;
        int channel = 0;
        uint32_t duration = 0;
        const int result = func.ReadWifiConfig(nullptr, &ssid, &password, &security, &channel,
                                               &ip, nullptr, nullptr, nullptr, nullptr,
                                               &duration);
        if (result == KzResult::Ok) {
            m_apProperty->apip = ip;
            m_apProperty->apssid = ssid;
            m_apProperty->appassword = password;
            m_apProperty->apsecret = security;
            m_apProperty->apchannel = channel;
            m_apProperty->duration = static_cast<int>(duration);
        }
        return result;
    });
}

int KzSensor::WifiWriteDevice()
{
    OperationOptions options;
    options.broadcastRemotePort = StationDevicePort;
    options.broadcastLocalPort = StationLocalPort;
    return RunOperation("KzSensor::WifiWriteDevice", options, [&](KzPeer&, Kz6Func& func) {
        const KzWifiProperty& wifi = *m_wifiProperty;
        return func.WifiWriteDevice(wifi.ssid, wifi.password, wifi.staticip ? 1 : 0, wifi.ip,
                                    wifi.subnetmask, wifi.gateway, RecordPort);
    });
}

int KzSensor::WifiReadDevice()
{
    OperationOptions options;
    options.broadcastRemotePort = RecordDevicePort;
    options.broadcastLocalPort = RecordLocalPort;
    return RunOperation("KzSensor::WifiReadDevice", options, [&](KzPeer&, Kz6Func& func) {
        std::wstring ssid;
        std::wstring password;
        std::wstring ip;
        std::wstring mask;
        std::wstring gateway;
        const int result = func.ReadWifiConfig(nullptr, &ssid, &password, nullptr, nullptr, &ip,
                                               nullptr, nullptr, &mask, &gateway, nullptr);
        if (result == KzResult::Ok) {
            m_wifiProperty->ip = ip;
            m_wifiProperty->subnetmask = mask;
            m_wifiProperty->gateway = gateway;
            m_wifiProperty->ssid = ssid;
            m_wifiProperty->password = password;
        }
        return result;
    });
}

int KzSensor::SetSensorPara(int address, int baudrate)
{
    return RunOperation("KzSensor::SetSensorPara", [&](KzPeer&, Kz6Func& func) {
        return func.SetSensorPara(static_cast<uint8_t>(address & 0xFF),
                                  static_cast<uint32_t>(baudrate));
    });
}

int KzSensor::SetSensorProtocol(int protocol)
{
    return RunOperation("KzSensor::SetSensorProtocol", [&](KzPeer&, Kz6Func& func) {
        return func.SetSensorProtocol(static_cast<uint16_t>(protocol & 0xFFFF));
    });
}

int KzSensor::SetSensorTiming(uint8_t enable, int value)
{
    return RunOperation("KzSensor::SetSensorTiming", [&](KzPeer&, Kz6Func& func) {
        return func.SetSensorTiming(enable != 0, static_cast<uint32_t>(value));
    });
}
