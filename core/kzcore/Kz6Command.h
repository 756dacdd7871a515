#pragma once
// The protocol-6 command object: everything one request needs (transport, reply time-out,
// the controller's protocol fields, destination address, target barcode, communication key,
// encryption mode, header flag) and one method per device command. Each command method fills
// its data bytes and calls Exchange or ExchangeDiscardReply with its group and code. A command
// object lives on the stack of one Kz6Func method: constructed, configured once (by
// Kz6Func::PrepareCommand), used for one or more exchanges, destroyed with the method.

#include "Kz6ControllerStatus.h"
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

    // ---- Device files (group 161), firmware activation (162,3), firmware information (162,4) ----
    // A device file is named by four ASCII bytes ("F001", "SENS", ...), sent without terminator.
    using FileName = std::array<uint8_t, 4>;
    static constexpr uint32_t FileReadReplyBytes = 15360;  // reply buffer of one chunk read
    static constexpr uint32_t MaxWriteChunk = 49152;       // larger chunk sizes are cut to it
    // No read stores more than this, whatever the caller's buffer holds (a history file stays
    // far below it).
    static constexpr uint32_t MaxReadFileBytes = 16u * 1048576u;

    // (161,4) with the name. On success the name the device returned replaces name, and the
    // two values of the reply go to *value1 and *value2 (nothing is written on failure). A
    // reply of fewer than 12 data bytes (an acknowledgement included) gives 5101, of more 5202.
    int ReadFileInfo(FileName& name, uint32_t* value1, uint32_t* value2);
    // Reads the whole file with (161,5) chunks into buffer (capacity bytes); *length receives
    // the bytes stored, also when the read ends on an error. A chunk reply is: last-chunk flag,
    // the file name, the chunk's offset (u32), then the file bytes. Ends with 0 after the last
    // chunk; 5101 on a reply shorter than its 9-byte head or a chunk that brings no byte and is
    // not the last; 8002 on a chunk of another file; 5102 when the file outgrows the buffer or
    // MaxReadFileBytes (the chunk that does not fit is not stored); -1 on bad arguments.
    int ReadFileData(const FileName& name, uint8_t* buffer, uint32_t capacity, uint32_t* length);
    // Writes size bytes of data as the named file: the (161,11) begin record (under
    // beginTimeout seconds when above 0), then (161,12) chunks of at most chunkSize bytes
    // (MaxWriteChunk at most), each under the command's own time-out. After every chunk,
    // whatever its result, the chunk's speed goes to *speed and the percentage of totalBytes
    // to *percent (when set). -1, nothing sent, when data is null, size is below 4 (the begin
    // record carries the last four bytes) or chunkSize is 0.
    int WriteFileConf(const FileName& name, uint8_t kind, uint32_t size, uint8_t writeFlag,
                      const uint8_t* data, uint32_t chunkSize, int beginTimeout);
    // (162,3) with the given bytes (the file name); reply discarded.
    int ActivateFirmware(const uint8_t* data, int length);
    // (162,4): on success the 4-byte firmware code, 8-byte version and 19-byte modify time of
    // the reply (bytes 0-3, 4-11, 12-30; missing bytes read as 0), without terminators, go to
    // the three buffers of those sizes; on failure they are not touched.
    int CheckFirmware(char* firmwareCode, char* firmwareVersion, char* modifyTime);

    // ---- Password commands and the status record (group 162; Kz6CommandPassword.cpp) ----
    // A short password travels in 6 bytes, a long one in 32, each byte XOR the mask byte at
    // its index (KzProtocolTables::PasswordMask6/32); positions past the password's end carry
    // the mask byte itself. The key of each request is the command's own (Configure).
    static constexpr uint8_t GroupController = 0xA2;
    static constexpr uint8_t CodeControllerStatus = 0;
    static constexpr uint8_t CodeChangePassword = 16;
    static constexpr uint8_t CodeDeletePassword = 17;
    static constexpr uint8_t CodeChangeLongPassword = 65;
    static constexpr uint8_t CodeDeleteLongPassword = 66;
    static constexpr uint32_t ShortPasswordBytes = 6;
    static constexpr uint32_t LongPasswordBytes = 32;
    // Status record: the extent the reply must cover (49 bytes; 309 when the reply is longer
    // than 260 bytes, whose extended type lies at 307-308).
    static constexpr uint32_t StatusRecordBytes = 49;
    static constexpr uint32_t StatusLongReply = 260;
    static constexpr uint32_t StatusLongRecordBytes = 309;

    // (162,0) without data; the reply data into reply (replyCapacity bytes), their count to
    // *replyLength. Sent with a candidate key, its result tells whether the key is right.
    int CheckPassword(uint8_t* reply, uint32_t replyCapacity, uint16_t* replyLength);
    // (162,0) into a zero-filled 1,024-byte buffer, parsed into *status on success. 5101 (the
    // record unchanged) when the reply ends before the record's extent; -1 without a record.
    int ReadControllerStatus(KZ6_CONTROLLERSTATUS* status);
    // (162,16): old and new password (first 6 bytes each, shorter ones zero-completed), masked;
    // reply discarded. Null texts count as empty.
    int ChangePassword(const char* oldPassword, const char* newPassword);
    // (162,17): the password's first 6 bytes, masked; reply discarded.
    int DeletePassword(const char* password);
    // (162,65): length byte (low 8 bits) and 32 masked bytes for the old, then the new password;
    // only the first 32 bytes of each are sent. -1 on a negative length or a null text with a
    // length. Reply discarded.
    int ChangeLongPassword(const char* oldPassword, int oldLength, const char* newPassword,
                           int newLength);
    // (162,66): length byte and 32 masked bytes; reply discarded.
    int DeleteLongPassword(const char* password, int length);

    // ---- Wi-Fi and access-point settings record (group 243; Kz6CommandWifi.cpp) ----
    static constexpr uint8_t GroupWifi = 0xF3;
    static constexpr uint8_t CodeSetWifiConfig = 2;
    static constexpr uint8_t CodeWifiCommand3 = 3;
    static constexpr uint8_t CodeWifiCommand4 = 4;
    static constexpr uint8_t CodeGetWifiConfig = 5;
    // (243,2) with length bytes of record (the 117-byte KZ6_WIFICONFIG); reply discarded.
    int SetWifiConfig(const uint8_t* record, uint32_t length);
    // (243,3) and (243,4) without data; reply discarded.
    int WifiCommand3();
    int WifiCommand4();
    // (243,5) without data; the record into reply (replyCapacity bytes), its length to
    // *replyLength.
    int GetWifiConfig(uint8_t* reply, uint32_t replyCapacity, uint16_t* replyLength);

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
