/*
 * Turns a result code into a short English text: named codes get fixed phrases, and the rest fall
 * through range checks into a generic label with the number. Aliases that share a value, such as
 * NoSocketOpened with TcpConnect and FileNotFound with WrongFile, get the text of the case listed
 * here, because a switch can list each value only once.
 */
#include "KzResult.h"

namespace KzResult {

std::string ResultText(int code)
{
    switch (code) {
    case Ok: return "ok";
    case LocalFailure: return "local failure";
    case TcpSocket: return "TCP: making the socket failed";
    case TcpBind: return "TCP: binding failed";
    case TcpConnect: return "TCP: connect failed, refused or timed out";
    case TcpSendWait: return "TCP: socket not ready for sending";
    case TcpSend: return "TCP: send failed";
    case TcpReceive: return "TCP: receive failed or connection closed";
    case TcpReceiveTimeout: return "TCP: receive timed out";
    case AdapterList: return "reading the local adapters failed";
    case UdpSocket: return "UDP: making the socket failed";
    case UdpSend: return "UDP: send failed";
    case UdpReceiveTimeout: return "UDP: no reply within the time-out";
    case NoLocalAddress: return "no local address to send from";
    case SerialTimeout: return "serial: no complete reply within the time-out";
    case NoBroadcastReply: return "broadcast: no reply";
    case NoTransport: return "no transport";
    case RecordTooShort: return "reply record too short";
    case ReplyTooLarge: return "reply larger than its buffer";
    case BadHeaderXor: return "wrong header check byte";
    case BadCrc: return "wrong CRC";
    case UnexpectedReply: return "unexpected reply";
    case BadFrame: return "malformed frame";
    case WrongFile: return "reply for another file, or no such local file";
    case FileNotReadable: return "local file cannot be opened";
    case WrongControllerType: return "wrong controller type";
    case FirmwareActivated: return "firmware written and activated";
    case FirmwareWrongModel: return "firmware of another model";
    case FirmwareWrongVersion: return "firmware of another version";
    case ScanSourceUnreadable: return "scan configuration source unreadable";
    case ScanConfigEmpty: return "scan configuration file empty";
    case TooManyScanEntries: return "too many scan configuration entries";
    case ControllerConfigEmpty: return "controller configuration file empty";
    case NotEnoughSpace: return "not enough free space on the device";
    default: break;
    }
    // The range checks run from the highest bound down, so a platform code such as 20013 reads
    // "system error 13" and is not caught by the socket test below.
    if (code >= PlatformErrorBase)
        return "system error " + std::to_string(code - PlatformErrorBase);
    // Codes 10000 through 19999 are Windows Sockets numbers and are shown unchanged, e.g. "socket
    // error 10061".
    if (code >= 10000)
        return "socket error " + std::to_string(code);
    // Statuses from 1 to 3199 without a case of their own end here. That includes ConfigFileEmpty
    // and PassThroughException, which print as "device status 6" and "device status 254".
    if (IsDeviceStatus(code))
        return "device status " + std::to_string(code);
    // Whatever is left gets this label: 0 and -1 have cases, so this covers other negatives and
    // gaps such as 3200 or 3208, e.g. "result 3200".
    return "result " + std::to_string(code);
}

}  // namespace KzResult
