#pragma once
// The device facade: the one entry through which the sensor model reaches a device. Made on
// the caller's stack around a transport for one operation; the caller fills in the target's
// barcode, the communication password and its mode flag, the serial screen number and the
// controller type, then calls one method.
//
// Shape of a facade method:
//   1. a Kz6Command on the method's own stack with peer and the 5-second reply time-out;
//   2. PrepareCommand: the protocol-3 controller query on the same transport, then the
//      command configured from its answer, the transport kind and the facade's fields; a
//      non-zero result is returned and nothing is sent;
//   3. the command method; its result is the method's result.
// So every method costs one protocol-3 exchange more than its commands (on the broadcast
// transport the query takes its whole 3000 ms window).

#include "Kz6ControllerStatus.h"
#include "Kz6SearchDevice.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Kz6Command;
class KzBroadcastPeer;
class KzPeer;

class Kz6Func {
public:
    static constexpr uint32_t DefaultCommandTimeout = 5;  // seconds
    static constexpr int DefaultQueryTimeout = 3;          // seconds (broadcast: 3000 ms window)

    explicit Kz6Func(KzPeer* peer);
    ~Kz6Func();
    Kz6Func(const Kz6Func&) = delete;
    Kz6Func& operator=(const Kz6Func&) = delete;

    // Asks the controller for its protocol fields (Kz3Query) and configures the command: on
    // the broadcast transport with the barcode (when one is set), on a serial transport
    // addressed to screenNo, on TCP and UDP to 0xFFFE without barcode. 0, the query's result
    // (the command then stays unconfigured), or -1 when the password is longer than the key.
    int PrepareCommand(Kz6Command& command);

    // Sensor commands (group 167); each returns the command's result.
    int SetSensorPara(uint8_t address, uint32_t baudRate);
    int SetSensorProtocol(uint16_t protocol);
    int SetSensorTiming(bool enable, uint32_t value);
    // The live data into reply, which holds replyCapacity bytes; their count to *replyLength
    // (written only on success with data; start it at 0).
    int ReadSensorData(void* reply, uint32_t replyCapacity, uint16_t* replyLength);

    // One controller search pass through an opened broadcast transport; every controller
    // found is appended to list. No query is made and no protocol-6 request is sent.
    int SearchWifiController(KzBroadcastPeer* broadcast, std::vector<KZ6_SEARCHDEVICE>* list,
                             uint32_t windowMs);

    // ---- Device files and firmware ----
    // Writes data (size bytes) as the device file named by the first four UTF-8 bytes of
    // name, in chunks of chunkSize; "F001" (controller firmware) is begun under a 15-second
    // time-out and then activated. totalBytes, percent and speed report the progress.
    // 8041 for "F001" once written (whatever the activation answered), 0 for other names,
    // else the preparation's or the write's code; -1, nothing sent, for null data, a size
    // below 4 or a chunk size of 0.
    int WriteConfigFile(const std::wstring& name, uint8_t kind, const uint8_t* data, uint32_t size,
                        uint32_t chunkSize);
    // Reads the history file "SENS" into buffer (capacity bytes; the sensor model passes
    // 1,048,576); *length receives the bytes stored (also after an error). Codes as
    // Kz6Command::ReadFileInfo and Kz6Command::ReadFileData.
    int ReadSensorHIData(void* buffer, uint32_t capacity, uint32_t* length);
    // Firmware update from a file on disk: the controller's status read and type check (8005,
    // when controllerType is set), the file's model code (u16 at 8) against the controller's
    // type (8048) and its version's last two characters (offsets 16, 17) against the
    // controller's (8049), then written as "F001", activated, 8041. -1, nothing sent, when the
    // file cannot be read or is shorter than its 18-byte header.
    int UpdateFirmwareFile(const std::wstring& path, uint32_t chunkSize);
    // (162,4): the firmware code, version and modify time as wide texts (each up to its first
    // zero byte); on failure the three keep their values.
    int CheckFirmware(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                      std::wstring& modifyTime);

    // ---- Password commands and the status record (Kz6FuncPassword.cpp) ----
    // The key of each is the facade's password, not the argument. Texts go out as their UTF-8
    // bytes (Unicode2Utf8, which may throw).
    // (162,0): reply data into reply (replyCapacity bytes; the sensor model passes 1,024).
    int CheckPassword(uint8_t* reply, uint32_t replyCapacity, uint16_t* replyLength);
    int ReadControllerStatus(KZ6_CONTROLLERSTATUS* status);
    int ChangePassword(std::wstring oldPassword, std::wstring newPassword);
    int DeletePassword(std::wstring password);
    int ChangeLongPassword(std::wstring oldPassword, std::wstring newPassword);
    int DeleteLongPassword(std::wstring password);

    // ---- Wi-Fi and access-point settings record, group 243 (Kz6FuncWifi.cpp) ----
    // The writers build the 117-byte record and send it with (243,2). -1, nothing sent, when a
    // text does not fit its field (name 32 bytes, password 63 bytes, after UTF-8 conversion).
    // An address text that is not an IPv4 address is stored as 255.255.255.255.
    int WifiWriteDevice(std::wstring ssid, std::wstring password, uint8_t staticIp,
                        std::wstring ip, std::wstring mask, std::wstring gateway, uint16_t port);
    int APWriteDevice(std::wstring ssid, std::wstring password, int security, int channel,
                      std::wstring ip, uint16_t port, uint32_t duration);
    // (243,5) and the record unpacked; the out-values (each may be null) are written only on 0.
    // Bytes the device did not send read as zero.
    int ReadWifiConfig(int* mode, std::wstring* ssid, std::wstring* password, int* security,
                       int* channel, std::wstring* ip, int* port, int* staticIp,
                       std::wstring* mask, std::wstring* gateway, uint32_t* duration);
    int WifiCommand3();
    int WifiCommand4();

    KzPeer* peer;                                  // not owned
    std::wstring password;                         // empty: no encryption
    std::wstring barcode;                          // the target device's barcode
    uint16_t screenNo = 0xFFFE;                    // destination on a serial transport
    uint16_t controllerType = 0xFFFE;              // compared by the file-transfer methods
    uint64_t totalBytes = 0;                       // bytes a file-transfer method writes
    std::atomic<float>* percent = nullptr;         // file write: percentage after each chunk
    std::atomic<float>* speed = nullptr;           // file write: MB/s of the last chunk
    std::atomic<int>* stopFlag = nullptr;          // the program upload ends when it is 1
    bool useDigest = false;                        // with a password: mode 3, else mode 2
    uint32_t timeout = DefaultCommandTimeout;      // for the file-transfer methods that take it

    // The reply time-outs of every other method and of the controller query, in seconds;
    // the defaults are the protocol's, tests shorten them.
    uint32_t commandTimeout = DefaultCommandTimeout;
    int queryTimeout = DefaultQueryTimeout;
};
