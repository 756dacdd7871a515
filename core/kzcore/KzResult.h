#pragma once
// Result codes of every device operation, grouped by the layer that produces them.
// 0 is success; -1 a local failure; positive numbers name the layer that failed.
// A device that refuses a request answers with its 16-bit status, which becomes the result
// unchanged (20, 22 and 23 among them), so device statuses share the range below 3200.

#include <string>

namespace KzResult {

constexpr int Ok = 0;
constexpr int LocalFailure = -1;       // bad argument, exception caught inside an operation, ...

// Transports: TCP
constexpr int TcpSocket = 3201;          // making the socket failed
constexpr int TcpBind = 3202;            // binding to the local address failed
constexpr int TcpConnect = 3203;         // connect failed, refused or timed out; broadcast: no socket opened
constexpr int TcpSendWait = 3204;        // not ready for sending within 3 s
constexpr int TcpSend = 3205;            // sending failed
constexpr int TcpReceive = 3206;         // reading failed, peer closed, buffer full without 0x5A
// A wait of the time-out brought nothing (no reply at all, or none of the rest of one), or the
// exchange's time (the time-out plus the line time of the bytes received; see
// KzTcpPeer::Communicate) was over before the reply was complete: a reply still arriving then,
// or one that stopped part-way and stayed silent until then.
constexpr int TcpReceiveTimeout = 3207;

// Transports: adapters, UDP and broadcast
constexpr int AdapterList = 3301;        // reading the local adapters failed
constexpr int UdpSocket = 3302;
constexpr int UdpSend = 3303;
constexpr int UdpReceiveTimeout = 3304;
constexpr int NoLocalAddress = 3309;     // no local address chosen to send from
constexpr int NoSocketOpened = 3203;     // broadcast: no socket opened on any chosen address

// Transports: serial and the layers above
constexpr int SerialTimeout = 8024;      // no 0x5A within the time-out, or a read failed
constexpr int NoBroadcastReply = 8026;
constexpr int NoTransport = 8027;        // null transport, or none could be made

// Protocol
constexpr int RecordTooShort = 5101;     // a reply or record too short for what is read from it
constexpr int ReplyTooLarge = 5102;      // a reply or file larger than the buffer that receives it
constexpr int BadHeaderXor = 5200;       // wrong header check byte
constexpr int BadCrc = 5201;             // wrong CRC over the application data
constexpr int UnexpectedReply = 5202;    // a reply that does not answer the request
constexpr int BadFrame = 5203;           // not opened by 0xA5 / closed by 0x5A, or body too short

// Device files and firmware
constexpr int WrongFile = 8002;          // a file information that names another file
// Local firmware files (the .REL header reader): nothing at the path (the same number as
// WrongFile), and a path that exists but cannot be opened for reading.
constexpr int FileNotFound = 8002;
constexpr int FileNotReadable = 8004;
constexpr int WrongControllerType = 8005;
constexpr int FirmwareActivated = 8041;  // firmware written and its activation sent (success)
constexpr int FirmwareWrongModel = 8048;
constexpr int FirmwareWrongVersion = 8049;

// Configuration files, program upload and the pass-through command
constexpr int ConfigFileEmpty = 6;          // a configuration file's information reports no content
constexpr int PassThroughException = 254;   // a standard exception caught in the pass-through
constexpr int ScanSourceUnreadable = 8020;  // scan configuration source unreadable or incomplete
constexpr int ScanConfigEmpty = 8021;       // the controller's "S000" reports no content
constexpr int TooManyScanEntries = 8023;    // more than 6,144 scan entries
constexpr int ControllerConfigEmpty = 8050; // the controller's "C000" reports no content
constexpr int NotEnoughSpace = 9013;        // the program files need more than the free space

// Device statuses of the key check, which the pages react to (20 and 23: the device wants the
// communication password; 22: the program keys its requests but the device has no password).
constexpr int DevicePasswordRequired = 20;  // the device has a password, the request is not keyed
constexpr int DevicePasswordNotSet = 22;    // the request is keyed, the device has no password
constexpr int DevicePasswordRejected = 23;  // the key does not match the device's password

// Platform errors: Windows Sockets numbers for socket errors (10000 and up), 20000 + errno
// where Windows Sockets has none. A raw errno never leaves the platform layer.
constexpr int PlatformErrorBase = 20000;

inline bool IsSuccess(int code) { return code == Ok || code == FirmwareActivated; }
inline bool IsTransportFailure(int code)
{
    return (code >= 3201 && code <= 3207) || (code >= 3301 && code <= 3309) ||
           code == SerialTimeout || code == NoBroadcastReply || code == NoTransport ||
           code >= 10000;
}
inline bool IsProtocolFailure(int code)
{
    return code == RecordTooShort || code == ReplyTooLarge || (code >= 5200 && code <= 5203);
}
// A status a device sent back in a refusal (group 0xA0, code 1).
inline bool IsDeviceStatus(int code) { return code > 0 && code < 3200; }

// A short English description, for logs and test failure messages.
std::string ResultText(int code);

}  // namespace KzResult
