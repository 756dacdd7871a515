#pragma once
// The protocol-6 command object: everything one request needs (transport, reply time-out,
// the controller's protocol fields, destination address, target barcode, communication key,
// encryption mode, header flag) and one method per device command. Each command method fills
// its data bytes and calls Exchange or ExchangeDiscardReply with its group and code. A command
// object lives on the stack of one Kz6Func method: constructed, configured once (by
// Kz6Func::PrepareCommand), used for one or more exchanges, destroyed with the method.

#include "Kz6SearchDevice.h"
#include "KzCommand.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class KzBroadcastPeer;
class KzPeer;

class Kz6Command : public KzCommand {
public:
    static constexpr int CommandKind = 2;
    static constexpr uint32_t ExchangeBufferSize = 65536;  // send buffer and receive buffer
    static constexpr uint32_t DiscardBufferSize = 1024;    // scratch of ExchangeDiscardReply
    static constexpr uint32_t SearchBufferSize = 65536;

    // Sensor commands, group 167.
    static constexpr uint8_t GroupSensor = 0xA7;
    static constexpr uint8_t CodeSetSensorPara = 1;
    static constexpr uint8_t CodeReadSensorData = 2;
    static constexpr uint8_t CodeSetSensorTiming = 3;
    static constexpr uint8_t CodeSetSensorProtocol = 6;

    // timeout: reply time-out in seconds given to KzPeer::Communicate.
    Kz6Command(KzPeer* peer, uint32_t timeout);
    ~Kz6Command() override;

    int GetCommandKind() override;

    // Stores the protocol fields and the destination; the barcode as UTF-8, its first 16
    // bytes, zero-padded; the key zeroed, then: empty password -> mode 150; otherwise mode 3
    // when useDigest is non-zero, else mode 2, with the password's UTF-8 bytes at the start
    // of the key. 0, or -1 (nothing changed) when the password's UTF-8 form is longer than
    // the 32-byte key. The text conversions may throw (std::runtime_error).
    int Configure(uint8_t controllerByte, uint16_t controllerWord, uint8_t controllerFlag,
                  uint8_t useBarcode, uint16_t dstAddr, const std::wstring& barcode,
                  const std::wstring& password, uint8_t useDigest);

    // One request and its reply. The reply data (when the reply carries any) go to reply,
    // which holds replyCapacity bytes, and their count to *replyLength (written only then;
    // callers start it at 0). 8027 without a transport; -1 when the request cannot be packed
    // (nothing sent); the transport's code; 5102 when the transport hands back more than a
    // frame may hold; otherwise the result of Kz6Packet::Unpack.
    int Exchange(uint8_t group, uint8_t code, const void* data, uint32_t length, void* reply,
                 uint32_t replyCapacity, uint16_t* replyLength);
    // Exchange into a 1024-byte scratch buffer whose content is dropped (a reply carrying more
    // data than that gives 5102).
    int ExchangeDiscardReply(uint8_t group, uint8_t code, const void* data, uint32_t length);

    // Fills out from a controller record (the search reply data). 0; 5101 when the data end
    // before a fixed part or a text block ends, or when the extension length E reaches past
    // the data (the fields that lie whole in the data are filled, the others keep their
    // defaults). Uses nothing of the command object.
    static int ParseControllerInfo(const uint8_t* data, uint32_t length, KZ6_SEARCHDEVICE* out);

    // One search pass on an opened broadcast transport: the protocol-3 search (0xA4, 3) sent
    // with KzBroadcastPeer::CollectLogged for windowMs, every reply that decodes appended to
    // list in arrival order. The result of the last reply's decoding (0 when none arrived);
    // 8027 without a transport, -1 without a list.
    int SearchControllers(KzBroadcastPeer* broadcast, std::vector<KZ6_SEARCHDEVICE>* list,
                          uint32_t windowMs);

    // ---- Sensor commands (group 167) ----
    // (167,1) data: address, baud rate (u32); reply discarded.
    int SetSensorPara(uint8_t address, uint32_t baudRate);
    // (167,6) data: protocol (u16); reply discarded.
    int SetSensorProtocol(uint16_t protocol);
    // (167,3) data: 1 if enable else 0, then the low 16 bits of value; reply discarded.
    int SetSensorTiming(bool enable, uint32_t value);
    // (167,2) no data; the reply data (live values) into reply of replyCapacity bytes.
    int ReadSensorData(void* reply, uint32_t replyCapacity, uint16_t* replyLength);

    KzPeer* peer;                       // not owned
    uint32_t timeout;                   // seconds
    uint8_t controllerByte = 0;
    uint16_t controllerWord = 0xFFFE;
    uint8_t controllerFlag = 0;
    uint8_t useBarcode = 0;
    uint8_t encryptMode = 150;
    uint16_t dstAddr = 0xFFFE;
    std::array<uint8_t, 16> barcode{};  // UTF-8, zero-padded
    std::array<uint8_t, 32> key{};
    // Device file transfer: bytes written so far, bytes that make 100 percent, and where the
    // percentage and the speed (MB/s) of the last chunk are reported (read by another thread).
    int64_t sentBytes = 0;
    int64_t totalBytes = 0;
    std::atomic<float>* percent = nullptr;
    std::atomic<float>* speed = nullptr;
};
