#pragma once
// The one object through which the pages reach a sensor. It keeps no connection open: every
// operation makes its own transport from the connection settings in its property records,
// runs one device command through a Kz6Func facade, deletes the transport and returns an int
// result code (0 success, -1 local failure or caught exception, 8027 no transport, otherwise
// the code of the layer that failed or the device's refusal status).

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kz6Func.h"
#include "KzAPProperty.h"
#include "KzBaseProperty.h"
#include "KzNetProperty.h"
#include "KzSerialProerty.h"
#include "KzWifiProperty.h"
#include "KzPeer.h"
#include "KzResult.h"

class KzBroadcastPeer;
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

    // The program's collection window of one search pass (ms). The search thread
    // (AsyncSearchControllers) takes its window from its caller and starts no pass sooner than
    // that window after the start of the one before; the window is this one only for the
    // program's thread (the search dialog's with its default times, or a thread made without a
    // window). Tests give theirs a longer one.
    static constexpr uint32_t SearchWindowMs = 100;

    // One broadcast search pass that collects answers for windowMs; appends every answering
    // controller not yet in devices. A name that is not UTF-8 is kept with U+FFFD for each bad
    // sequence; a record whose barcode is not UTF-8 is skipped (and logged). The program always
    // searches with SearchWindowMs; a longer window serves tests whose stations must all answer
    // within one pass on a busy machine.
    static void SearchWifiController(std::vector<KZ_ONLINE_DEVICE>& devices,
                                     uint32_t windowMs = SearchWindowMs);
    // The same pass on a broadcast transport the caller has opened (and closes): all of the
    // function above but the making, opening and closing of its transport, for a caller that
    // brings sockets of its own.
    static void SearchWifiController(KzBroadcastPeer& peer, uint32_t windowMs,
                                     std::vector<KZ_ONLINE_DEVICE>& devices);

    int CheckPassword(const std::wstring& password, bool longPassword);
    std::wstring GetPassword();
    void SetPassword(const std::wstring& password, bool longPassword);

    // The name CreatePeer opens for the serial record's port name: empty when the name does
    // not contain "COM" (no transport); COM10 and above get the device-namespace prefix
    // "\\.\" (not a device path or a name that has it already). Throws
    // std::invalid_argument when no number follows the last 'M' ("COM" alone).
    static std::wstring SerialOpenName(const std::wstring& serialport);

    // Replaces the access-point record, deleting the one it held; the sensor owns the new one.
    // A null record or the record already held changes nothing.
    void ReplaceApProperty(KzAPProperty* record);

    // For tests only: the waits of every operation. secondMs is the length of one second of
    // the transports' waits; commandTimeout and queryTimeout (seconds) go to the facade. The
    // defaults are the protocol's.
    struct TestTiming {
        int secondMs = 1000;
        uint32_t commandTimeout = Kz6Func::DefaultCommandTimeout;
        int queryTimeout = Kz6Func::DefaultQueryTimeout;
    };
    TestTiming m_testTiming;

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

    // The longest communication password: the protocol-6 key holds 32 bytes of its UTF-8 form.
    static constexpr size_t MaxPasswordBytes = 32;

private:
    // How one operation differs from the common shape. Unset fields take the sensor's own
    // values: the key m_password, the digest flag m_longPassword, the base record's controller
    // type, the transport from CreatePeer.
    struct OperationOptions {
        std::optional<std::wstring> password;
        std::optional<bool> useDigest;
        std::optional<int> controllerType;
        // Both set: a broadcast transport of the operation's own to this device port from this
        // local port, in place of CreatePeer.
        uint16_t broadcastRemotePort = 0;
        uint16_t broadcastLocalPort = 0;
        // False for requests that carry no protocol-6 key (the Modbus-RTU frames).
        bool keyed = true;
    };

    // The shape of every device operation:
    //   1. a keyed operation whose key does not fit the 32-byte protocol key gives -1 at once
    //      (nothing is made, nothing is sent);
    //   2. the transport (CreatePeer through its virtual slot, or the broadcast transport of
    //      the options); none: 8027;
    //   3. a Kz6Func on it with barcode, screen number, controller type, key and digest flag;
    //   4. body(peer, func) runs the one command and applies the operation's effect on 0;
    //   5. the transport is deleted on every path; body's result is returned.
    // A standard exception anywhere in 1-5 is caught: its text (without any password) goes to
    // the log as "<name>:line:<line> <message>", the transport is deleted, -1 is returned.
    template <typename Body>
    int RunOperation(const char* name, Body&& body)
    {
        return RunOperation(name, OperationOptions(), std::forward<Body>(body));
    }
    template <typename Body>
    int RunOperation(const char* name, const OperationOptions& options, Body&& body);

    // One Modbus-RTU write of registers from start over the serial transport (the shape above,
    // unkeyed): 0 when the answer is the request's echo, -1 when it is not.
    int WriteRegisters(const char* name, uint16_t start, const std::vector<uint16_t>& registers);

    KzPeer* MakeOperationPeer(const OperationOptions& options);
    void FillFunc(Kz6Func& func, const OperationOptions& options) const;
    static bool KeyFits(const std::wstring& password);
    static void LogException(const char* name, int line, const std::exception& error);
};

template <typename Body>
int KzSensor::RunOperation(const char* name, const OperationOptions& options, Body&& body)
{
    try {
        if (options.keyed && !KeyFits(options.password ? *options.password : m_password))
            return KzResult::LocalFailure;
        std::unique_ptr<KzPeer> peer(MakeOperationPeer(options));
        if (!peer)
            return KzResult::NoTransport;
        Kz6Func func(peer.get());
        FillFunc(func, options);
        return body(*peer, func);
    } catch (const std::exception& error) {
        LogException(name, __LINE__, error);
        return KzResult::LocalFailure;
    }
}
