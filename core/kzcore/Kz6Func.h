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
