#pragma once
// The one object through which the pages reach a sensor. It keeps no connection open: every
// operation makes its own transport from the connection settings in its property records,
// runs one device command through a Kz6Func facade, deletes the transport and returns an int
// result code (0 success, -1 local failure or caught exception, 8027 no transport, otherwise
// the code of the layer that failed or the device's refusal status).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "KzAPProperty.h"
#include "KzBaseProperty.h"
#include "KzNetProperty.h"
#include "KzSerialProerty.h"
#include "KzWifiProperty.h"

class KzPeer;
struct KZ_ONLINE_DEVICE;

class KzSensor {
public:
    KzSensor();
    virtual ~KzSensor();
    KzSensor(const KzSensor&) = delete;
    KzSensor& operator=(const KzSensor&) = delete;

    // Virtual operations, in slot order.
    virtual KzPeer* CreatePeer();
    virtual int ChangePassword(std::wstring oldPassword, std::wstring newPassword,
                               std::wstring confirmPassword);
    virtual int DeletePassword(std::wstring password);
    virtual int APWriteDevice();
    virtual int APReadDevice();
    virtual int WifiWriteDevice();
    virtual int WifiReadDevice();
    virtual int SetSensorPara(int address, int baudrate);
    virtual int SetSensorProtocol(int protocol);
    virtual int SetSensorTiming(uint8_t enable, int value);
    virtual int ReadSensorData(std::vector<uint16_t>& types, std::vector<int>& values,
                               int* address);
    virtual int ReadSensorHIData(std::vector<uint16_t>& types,
                                 std::vector<std::vector<int>>& records, uint16_t* headerWord);
    virtual int CheckFirmware(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                              std::wstring& modifyTime);
    virtual int UpdateFirmware(std::wstring file, int controllerType);
    virtual int SetId(int address, int baudrate);
    virtual int SetProtocol(int protocol);
    virtual int SetSensorType(const std::vector<uint16_t>& types);
    virtual int IMediate();
    virtual int SetLightTransmittance(float transmittance);

    // One broadcast search pass; appends every answering controller not yet in devices.
    static void SearchWifiController(std::vector<KZ_ONLINE_DEVICE>& devices);

    int CheckPassword(const std::wstring& password, bool longPassword);
    std::wstring GetPassword();
    void SetPassword(const std::wstring& password, bool longPassword);

    // Replaces the access-point record, deleting the one it held; the sensor owns the new one.
    void ReplaceApProperty(KzAPProperty* record);

    std::wstring m_password;
    bool m_longPassword = false;
    KzAPProperty* m_apProperty;
    KzBaseProperty* m_baseProperty;
    KzSerialProerty* m_serialProperty;
    KzNetProperty* m_netProperty;
    KzWifiProperty* m_wifiProperty;
    int m_modbusAddress = 1;
    int m_modbusBaudrate = 4800;
    // Written by the firmware-update thread, read by the GUI thread: whole 32-bit values.
    std::atomic<float> m_progress{0.0f};
    std::atomic<float> m_speed{0.0f};
};
