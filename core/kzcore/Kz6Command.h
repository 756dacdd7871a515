#pragma once
// The protocol-6 command object: everything one request needs (transport, reply time-out,
// the controller's protocol fields, destination address, target barcode, communication key,
// encryption mode, header flag) and one method per device command. Each command method fills
// its data bytes and calls Exchange or ExchangeDiscardReply with its group and code. A command
// object lives on the stack of one Kz6Func method: constructed, configured once (by
// Kz6Func::PrepareCommand), used for one or more exchanges, destroyed with the method.

#include "Kz6ControllerStatus.h"
#include "Kz6FileList.h"
#include "Kz6SearchDevice.h"
#include "Kz6Threshold.h"
#include "Kz6WifiModule.h"
#include "KzClock.h"
#include "KzCommand.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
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
    // 8 bytes that are not read (whatever the device puts there), then the file bytes. Ends
    // with 0 after the last chunk; 5101 on a reply shorter than its 9-byte head or a chunk that
    // brings no byte and is not the last; 5102 when the file outgrows the buffer or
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

    // ==== Display-controller command set (Kz6CommandClock.cpp, Kz6CommandSettings.cpp,
    // Kz6CommandController.cpp, Kz6CommandNet.cpp, Kz6CommandScreen.cpp) ====
    // Conventions: multi-byte numbers little-endian; a flag goes out as 1 or 0. A pass-through
    // read takes the caller's buffer and a 16-bit length: in, the buffer's capacity; out, the
    // reply data bytes copied (5102 and nothing copied when the reply is larger; the length
    // stays as it was on any failure). Fixed-layout reads receive into a zero-filled
    // 1,024-byte buffer, need the reply to hold every byte they read (else 5101) and write
    // their out-values only on success. -1: an argument out of range, nothing sent.

    // -- Clock, schedules and BCD values (group 162; Kz6CommandClock.cpp) --
    static constexpr uint8_t CodeSetDateTime = 2;
    static constexpr uint8_t CodeSetTimePeriods = 6;
    static constexpr uint8_t CodeControllerRead22 = 22;
    static constexpr uint8_t CodeControllerRead23 = 23;
    static constexpr uint8_t CodeSetTimedValues = 53;
    static constexpr uint32_t DateTimeBytes = 8;
    static constexpr uint32_t MaxTimePeriods = 14;   // 60-byte request: count + 4 per period
    static constexpr uint32_t MaxTimedValues = 6;    // 49-byte request: 5 + 7 per entry
    // The 8 bytes of (162,2) for a calendar time: BCD year mod 100, BCD year div 100, BCD
    // month, day, hour, minute, second, then the weekday 1 (Monday) to 7 (Sunday).
    static std::array<uint8_t, DateTimeBytes> DateTimeData(const kzplatform::CalendarTime& time);
    // (162,2) with the PC's local time now; reply discarded. -1 when the local time is unknown.
    int SetDateTime();
    // (162,6): bytes are the plain hours and minutes of each period (start h, start m, end h,
    // end m); sent as the period count, then every byte in BCD. -1 when bytes is not a whole
    // number of periods, holds more than 14 periods or a value above 99.
    int SetTimePeriods(const std::vector<uint8_t>& bytes);
    // (162,53): 1, 0, 0, mode; mode 0: eight zeros and the first entry's value (13 bytes);
    // otherwise the entry count and per entry BCD h, m, s of its time text, three zeros and the
    // value's low 8 bits. The time texts are read with duration_from_string, which throws on a
    // text it cannot read (nothing is sent). -1 for more than 6 entries, mode 0 without an
    // entry, or a time whose hours are negative or above 99.
    int SetTimedValues(int mode, std::vector<std::pair<std::wstring, int>> entries);
    // (162,22): reply bytes 0-3 decoded from BCD as two digits each; the 8 characters (no
    // terminator) go to text, which holds 8 bytes.
    int ControllerRead22(char* text);
    // (162,23) with the selector: every reply byte decoded from BCD into values; *valuesLength
    // in: the capacity of values, out: the count (as a pass-through read).
    int ControllerRead23Bcd(uint8_t selector, uint8_t* values, uint16_t* valuesLength);
    // (162,23) with the selector: reply bytes 0-3 as a u32.
    int ControllerRead23Value(uint8_t selector, uint32_t* value);

    // -- Controller settings records (group 162; Kz6CommandSettings.cpp) --
    static constexpr uint8_t CodeSetBaudRate = 29;
    static constexpr uint8_t CodeReadControllerInfo = 43;
    static constexpr uint8_t CodeControllerRead55 = 55;
    static constexpr uint8_t CodeWriteServerAddress = 90;
    static constexpr uint8_t CodeSetThresholds = 91;
    static constexpr uint8_t CodeReadServerAddress = 92;
    static constexpr uint8_t CodeSetSerialConfig = 94;
    static constexpr uint8_t CodeReadSerialConfig = 95;
    static constexpr uint8_t CodeControllerCommand96 = 96;
    static constexpr uint8_t CodeControllerRead97 = 97;
    static constexpr uint32_t ServerAddressRecordBytes = 149;  // (162,90); the reply adds status
    static constexpr uint32_t HeadRecordBytes = 12;            // (162,96); the reply adds byte 12
    static constexpr uint32_t SerialConfigBytes = 9;
    static constexpr uint32_t MaxThresholds = 31;
    static constexpr uint32_t ControllerRead55Timeout = 16;    // seconds
    // Baud-rate codes: (162,29) knows 9600 1, 57600 2, 115200 3, 230400 4, 460800 5, else 0;
    // (162,94/95) 460800 0, 230400 1, 115200 2, 57600 3, 38400 4, 19200 5, 9600 6, 4800 7,
    // 2400 8, 1200 9, else 2 (a code above 9 reads as 115200).
    static uint8_t BaudRateCode(int rate);
    static uint8_t SerialConfigCode(int rate);
    static int SerialConfigRate(uint8_t code);
    // (162,29) with the code byte; reply discarded.
    int SetBaudRate(uint8_t code);
    // (162,94): eight zeros and the rate's code; reply discarded.
    int SetSerialConfig(int rate);
    // (162,95): reply byte 8 mapped back to a rate (the reply may hold at most 16 bytes).
    int ReadSerialConfig(int* rate);
    // (162,90): the 149-byte server address record; the domain name's first 127 bytes, the
    // address text as inet_addr reads it (255.255.255.255 when it is no address), the port at
    // 141 and at 147.
    int WriteServerAddress(uint8_t mode, uint32_t value1, uint32_t value2, uint8_t addressKind,
                           std::wstring domainName, std::wstring ipAddress, uint16_t port,
                           uint16_t value3);
    // (162,92) pass-through read of the server address record (150 bytes).
    int ReadServerAddress(uint8_t* reply, uint16_t* replyLength);
    // (162,96): mode, value1, value2, a zero byte, value3 (12 bytes); reply discarded.
    int ControllerCommand96(uint8_t mode, uint32_t value1, uint32_t value2, uint16_t value3);
    // (162,97) pass-through read of the head record (13 bytes).
    int ControllerRead97(uint8_t* reply, uint16_t* replyLength);
    // (162,91): first, MapCode(code), MapSubCode(code, subCode), the entry count, then 32 bytes
    // per entry (limits, the first 4 bytes of name, 1/2/4/8 for kind 0-3 else 0, 16 zeros).
    // -1 for more than 31 entries.
    int SetThresholds(uint8_t first, int code, uint32_t subCode,
                      const std::vector<THRESHOLD6>& entries);
    // (162,43): the controller record parsed into *info (Kz6Command::ParseControllerInfo); the
    // parser's 5101 for a record the reply does not hold whole is passed on (the fields that
    // arrived are filled).
    int ReadControllerInfo(KZ6_SEARCHDEVICE* info);
    // (162,55) under a 16-second reply time-out; pass-through read (85 bytes).
    int ControllerRead55(uint8_t* reply, uint16_t* replyLength);

    // -- Simple controller commands and the screen capture request (Kz6CommandController.cpp) --
    static constexpr uint8_t CodeControllerCommand1 = 1;
    static constexpr uint8_t CodeControllerCommand5 = 5;
    static constexpr uint8_t CodeControllerCommand7 = 7;
    static constexpr uint8_t CodeControllerCommand8 = 8;
    static constexpr uint8_t CodeControllerRead10 = 10;
    static constexpr uint8_t CodeControllerRead11 = 11;
    static constexpr uint8_t CodeControllerCommand13 = 13;
    static constexpr uint8_t CodeControllerCommand14 = 14;
    static constexpr uint8_t CodeControllerRead15 = 15;
    static constexpr uint8_t CodeControllerCommand18 = 18;
    static constexpr uint8_t CodeControllerCommand20 = 20;
    static constexpr uint8_t CodeControllerRead25 = 25;
    static constexpr uint8_t CodeControllerCommand27 = 27;
    static constexpr uint8_t CodeControllerCommand28 = 28;
    static constexpr uint8_t CodeControllerCommand30 = 30;
    static constexpr uint8_t CodeControllerWrite33 = 33;
    static constexpr uint8_t CodeControllerWrite35 = 35;
    static constexpr uint8_t CodeControllerCommand36 = 36;
    static constexpr uint8_t CodeControllerCommand37 = 37;
    static constexpr uint8_t CodeControllerRead38 = 38;
    static constexpr uint8_t CodeControllerRead39 = 39;
    static constexpr uint8_t CodeControllerCommand41 = 41;
    static constexpr uint8_t CodeControllerRead42 = 42;
    static constexpr uint8_t CodeRequestScreenCapture = 45;
    static constexpr uint8_t CodeControllerWrite58 = 58;
    static constexpr uint8_t CodeControllerWrite59 = 59;
    static constexpr uint8_t CodeControllerRead60 = 60;
    static constexpr uint8_t CodeControllerRead61 = 61;
    static constexpr uint8_t CodeControllerCommand62 = 62;
    static constexpr uint8_t CodeControllerWrite63 = 63;
    static constexpr uint8_t CodeControllerWrite73 = 73;
    static constexpr uint8_t CodeControllerWrite74 = 74;
    static constexpr uint8_t CodeControllerRead75 = 75;
    static constexpr uint8_t CodeControllerWrite76 = 76;
    static constexpr uint8_t CodeControllerRead77 = 77;
    static constexpr uint8_t CodeControllerWrite78 = 78;
    static constexpr uint8_t CodeControllerRead79 = 79;
    static constexpr uint8_t CodeControllerWrite80 = 80;
    static constexpr uint8_t CodeControllerRead81 = 81;
    static constexpr uint8_t CodeControllerExchange86 = 86;
    static constexpr uint8_t CodeControllerWrite87 = 87;
    static constexpr uint8_t CodeControllerRead88 = 88;
    static constexpr uint8_t CodeControllerCommand89 = 89;
    static constexpr uint8_t CodeControllerCommand93 = 93;
    static constexpr uint8_t GroupFile = 0xA1;
    static constexpr uint8_t CodeFileCommand84 = 84;
    static constexpr uint8_t CodeFileRead85 = 85;
    static constexpr uint32_t ControllerCommand7Entries = 48;
    static constexpr uint32_t ControllerRead10Bytes = 16;      // text of (162,10)
    static constexpr uint32_t ControllerRead11Bytes = 1024;    // text buffer of (162,11)
    static constexpr uint32_t ControllerCommand28Bytes = 64;   // text field, at most 63 bytes
    static constexpr uint32_t ControllerCommand30Bytes = 16;   // text, then its CRC-16/ARC
    static constexpr uint32_t ControllerCommand20Bytes = 11;
    static constexpr uint32_t MaxControllerPairs = 28;         // (162,37)
    static constexpr uint32_t ScreenCaptureRequestBytes = 18;
    int ControllerCommand1();
    int ControllerCommand5(bool on);
    // (162,7): mode and table entries 0-47 (49 bytes); -1 for a table of fewer than 48.
    int ControllerCommand7(uint8_t mode, const std::vector<uint8_t>& table);
    int ControllerCommand8();
    // (162,10): the reply text's first 16 bytes (at most) to text, which holds 16 bytes; the
    // bytes past the reply are left as they were.
    int ControllerRead10(uint8_t* text);
    // (162,11): the zero-filled 1,024-byte reply buffer copied whole to text (1,024 bytes).
    int ControllerRead11(uint8_t* text);
    int ControllerCommand13(bool first, bool second);
    // (162,14): flag, flag, the first 4 bytes of name (zero-filled), value, number (11 bytes).
    int ControllerCommand14(bool first, bool second, const char* name, uint8_t value,
                            uint32_t number);
    int ControllerRead15(uint8_t* reply, uint16_t* replyLength);
    int ControllerCommand18(uint16_t value);
    // (162,20): 11 bytes copied from data.
    int ControllerCommand20(const uint8_t* data);
    // (162,25): value = reply bytes 0-1 when reply byte 3 is not 1; left as it was when it is.
    int ControllerRead25(uint32_t* value);
    int ControllerCommand27(uint16_t value);
    // (162,28): the text's first 63 bytes, zero-filled to 64.
    int ControllerCommand28(const char* text);
    // (162,30): the text's first 16 bytes (zero-filled), then their CRC-16/ARC.
    int ControllerCommand30(const char* text);
    int ControllerWrite33(const uint8_t* data, uint16_t length);
    // -1 when length does not fit the 16-bit application data length.
    int ControllerWrite35(const uint8_t* data, uint32_t length);
    int ControllerCommand36();
    // (162,37): 0, 0, the pair count, the pairs; -1 for more than 28 pairs.
    int ControllerCommand37(const std::vector<std::pair<uint8_t, uint8_t>>& pairs);
    // (162,38): reply byte 2 is the pair count, the pairs follow from byte 3 and are appended
    // to *pairs (not cleared first).
    int ControllerRead38(std::vector<std::pair<uint8_t, uint8_t>>* pairs);
    int ControllerRead39(uint8_t* reply, uint16_t* replyLength);
    int ControllerCommand41(bool on);
    int ControllerRead42(uint8_t* reply, uint16_t* replyLength);
    // (162,45): eight zeros, mode, the four areas (u16), a zero (18 bytes); reply discarded.
    int RequestScreenCapture(uint8_t mode, uint16_t area1, uint16_t area2, uint16_t area3,
                             uint16_t area4);
    int ControllerWrite58(const uint8_t* data, uint16_t length);
    int ControllerWrite59(const uint8_t* data, uint16_t length);
    int ControllerRead60(uint8_t* reply, uint16_t* replyLength);
    int ControllerRead61(uint8_t* reply, uint16_t* replyLength);
    int ControllerCommand62(uint8_t value);
    int ControllerWrite63(const uint8_t* data, uint16_t length);
    int ControllerWrite73(const uint8_t* data, uint16_t length);
    int ControllerWrite74(const uint8_t* data, uint16_t length);
    int ControllerRead75(uint8_t* reply, uint16_t* replyLength);
    int ControllerWrite76(const uint8_t* data, uint16_t length);
    int ControllerRead77(uint8_t* reply, uint16_t* replyLength);
    int ControllerWrite78(const uint8_t* data, uint16_t length);
    int ControllerRead79(uint8_t* reply, uint16_t* replyLength);
    int ControllerWrite80(const uint8_t* data, uint16_t length);
    int ControllerRead81(uint8_t* reply, uint16_t* replyLength);
    int ControllerExchange86(const uint8_t* data, uint16_t length, uint8_t* reply,
                             uint16_t* replyLength);
    int ControllerWrite87(const uint8_t* data, uint16_t length);
    int ControllerRead88(uint8_t* reply, uint16_t* replyLength);
    int ControllerCommand89(uint8_t value);
    int ControllerCommand93();
    // (161,84) one byte; reply discarded. (161,85): *value = reply byte 0.
    int FileCommand84(uint8_t value);
    int FileRead85(uint32_t* value);

    // -- Wired network settings, MAC address, file activation by name (Kz6CommandNet.cpp) --
    static constexpr uint8_t GroupNet = 0xA4;
    static constexpr uint8_t CodeSetMacAddress = 0;
    static constexpr uint8_t CodeSetNetConfig = 1;
    static constexpr uint8_t CodeGetNetConfig = 2;
    static constexpr uint8_t CodeActivateFile = 3;
    static constexpr uint32_t NetConfigBytes = 316;            // 444 with the domain name
    static constexpr uint32_t NetConfigDomainBytes = 444;
    static constexpr uint32_t NetConfigMinReply = 20;          // through the gateway
    // (164,0) with the 6 bytes at mac; reply discarded.
    int SetMacAddress(const uint8_t* mac);
    // (164,1): KZ6_NETCONFIG from the arguments in field order (address texts through
    // inet_addr; the domain name only when domainFlag is 1). -1 when a text does not fit its
    // field (8, 12, 128 bytes) or a pointer is null.
    int SetNetConfig(uint8_t netMode, const char* ip, const char* mask, const char* gateway,
                     uint16_t port, uint8_t serverMode, const char* serverIp,
                     uint16_t serverPort, const char* text8, uint16_t value16,
                     const char* text12, const char* textA, uint32_t value32, int domainFlag,
                     const char* domainName, const char* textB, const char* lastIp);
    // (164,2): address, mask, gateway (4 raw bytes each, in text order), port and MAC from a
    // reply of at least 20 bytes (bytes 20-27 the device did not send read as zero).
    int GetNetConfig(uint32_t* ip, uint32_t* mask, uint32_t* gateway, uint16_t* port,
                     uint8_t* mac);
    // (162,3) with the first 4 bytes of name; -1 for a name shorter than 4 bytes.
    int ActivateFile(const char* name);

    // -- Screen set-up, group 176 (Kz6CommandScreen.cpp) --
    static constexpr uint8_t GroupScreen = 0xB0;
    static constexpr uint32_t ScreenSetup16MaxEntries = 30;    // 256-byte request
    // Colour of (176,5): RGB565 from the low 5, 6 and 5 bits of red, green and blue.
    static uint16_t PackRgb565(int red, int green, int blue);
    int ScreenSetup0();
    int ScreenSetup1();
    // (176,2): a, b, c-h, i, the gray level value, 7 zeros (20 bytes).
    int ScreenSetup2(uint16_t a, uint16_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f,
                     uint8_t g, uint8_t h, uint16_t i, uint8_t grayValue);
    int ScreenSetup3(uint8_t v);
    int ScreenSetup4(uint8_t v);
    int ScreenSetup5(int red, int green, int blue);
    int ScreenSetup6(uint16_t v);
    int ScreenSetup7(uint16_t v);
    int ScreenSetup8(uint16_t v);
    int ScreenSetup9(uint16_t v);
    int ScreenSetup10(uint8_t a, uint8_t b, uint8_t c);
    // (176,11): a, b, c, d, the fixed words 7, 0, 0, 1, e (15 bytes).
    int ScreenSetup11(uint16_t a, uint8_t b, uint8_t c, uint16_t d, uint8_t e);
    // (176,12): the five values set to 0, then on success a, b, c, d and e (1 when the reply's
    // version word at 12-13 is 0, else byte 14).
    int ScreenSetup12(uint32_t* value1, uint32_t* value2, uint32_t* value3, uint32_t* value4,
                      uint32_t* value5);
    // (176,16): a, b, 6 zeros, c, d, count, then the entries (u16 value, 6 zeros). A count
    // n above 0 sends n + 1 entries (values[0..n]), 0 or below none. -1 when values holds
    // fewer than that or more than 30 entries would be sent.
    int ScreenSetup16(uint16_t a, uint16_t b, uint8_t c, uint8_t d, int count,
                      std::vector<int> values);
    // (176,17): a, b, c, d, the count, and count + 1 entry values (count above 0) appended to
    // *values; 5101 (nothing written) when the reply does not hold the entries it announces.
    int ScreenSetup17(uint16_t* a, uint16_t* b, uint32_t* c, uint32_t* d, int* count,
                      std::vector<int>* values);
    int ScreenSetup18();
    // ==== end of the display-controller command set ====

    // ==== Wi-Fi module, configuration files, program upload and other file commands
    // (Kz6CommandAt.cpp, Kz6CommandWifiModule.cpp, Kz6CommandConfig.cpp,
    // Kz6CommandProgram.cpp, Kz6CommandOther.cpp; the shared transfer in Kz6CommandFile.cpp) ====

    // -- Chunked file transfer under the codes of a file family (Kz6CommandFile.cpp) --
    // The records are those of (161,4), (161,5), (161,11) and (161,12); only the group and the
    // codes differ: configuration reads (161,13/14), program files (161,2/3), the Wi-Fi
    // module's firmware (245,11/12).
    struct FileReadCodes {
        uint8_t group;
        uint8_t info;
        uint8_t chunk;
        uint32_t replyBytes;  // reply buffer of one chunk
    };
    struct FileWriteCodes {
        uint8_t group;
        uint8_t begin;
        uint8_t chunk;
    };
    int ReadFileInfoAs(const FileReadCodes& codes, FileName& name, uint32_t* value1,
                       uint32_t* value2);
    int ReadFileDataAs(const FileReadCodes& codes, const FileName& name, uint8_t* buffer,
                       uint32_t capacity, uint32_t* length);
    // As WriteFileConf; with chunkTimeout above 0 the chunks go under it (the command's own
    // time-out is put back afterwards).
    int WriteFileAs(const FileWriteCodes& codes, const FileName& name, uint8_t kind, uint32_t size,
                    uint8_t writeFlag, const uint8_t* data, uint32_t chunkSize, int beginTimeout,
                    int chunkTimeout);

    // -- The Wi-Fi module's AT command set (Kz6CommandAt.cpp) --
    // A command is an ASCII text sent byte for byte on the transport, without frame and without
    // line end; the module answers in plain text. Each exchange waits AtTimeout seconds on the
    // transport (whose result is not consulted: an AT reply has no frame end, so the transport
    // reports a time-out with the answer in the buffer), then pauses atPauseMs. A setting
    // command gives 0 only for the reply "OK" exactly, else -1; the two queries give -1 for an
    // empty reply, else 0 after parsing it. A query reply is cut into fields at every space and
    // comma (neighbouring separators enclose an empty field); a number field that is not a
    // signed 32-bit decimal throws boost::bad_lexical_cast (a std::bad_cast), a text that is
    // not UTF-8 the conversion's std::runtime_error. -1, nothing sent, when the text would pass
    // 1,023 bytes. Only the command's transport is used (no protocol fields, key or barcode).
    static constexpr uint32_t AtCommandBytes = 1024;  // text buffer, the text at most 1,023
    static constexpr uint32_t AtReplyBytes = 65536;
    static constexpr int AtTimeout = 3;               // seconds, given to KzPeer::Communicate
    static constexpr uint32_t DefaultAtPauseMs = 500;
    static constexpr int AtModeStation = 1;
    static constexpr int AtModeAp = 2;
    static constexpr int AtModeBoth = 3;
    static constexpr uint32_t AtUpgradeHead = 11;     // flag, u16 length, u32 offset, 4 zeros
    static constexpr uint32_t AtMaxUpgradeChunk = 65525;
    static constexpr uint32_t AtModuleAnswerBytes = 1024;  // work buffer of the broadcast query
    // "AT+AP=%s,%d,%s,%d": ssid, security, password (defaultApPassword when empty), channel.
    int AtSetAp(std::wstring ssid, int security, std::wstring password, int channel);
    int AtSetApIp(std::wstring ip);                    // "AT+AP_IP=%s"
    int AtSetSocket(int port);                         // "AT+SOCKET=TCPS,0.0.0.0,0,%d"
    int AtSetSta(std::wstring ssid, std::wstring password);  // "AT+STA=%s,%s"
    // staticIp 0: "AT+DHCP=dhcp"; else "AT+DHCP=%s,%s,%s" with ip, gateway, mask.
    int AtSetDhcp(uint8_t staticIp, std::wstring ip, std::wstring mask, std::wstring gateway);
    int AtSetMode(int mode);                           // "AT+WMODE=%d"
    int AtSetUart(int value);                          // "AT+UART=%d"
    int AtRestore();                                   // "AT+RESTORE"
    int AtReset();                                     // "AT+RST"
    int AtUpgrade(int size);                           // "AT+UPGRADE=%d"
    int AtEnUpgrade();                                 // "AT+ENUPGRADE"
    // The image in packets of flag (1 on the last), u16 length, u32 offset, 4 zeros and the
    // chunk's bytes, each answered "OK" (else -1 and the transfer ends). size 0: nothing sent,
    // 0. -1, nothing sent, for a chunk size outside 1..65525, a negative size or no data.
    int AtUpgradeData(const char* data, int size, uint32_t chunkSize);
    // "AT+CHECKPAR": field 0 is the mode; mode 2 fills the six access-point values from fields
    // 1-6 (at least 7 fields), mode 1 the four station values from fields 1-4 (at least 5),
    // mode 3 both from fields 1-10 (at least 11); values the mode does not name are never
    // touched. Each pointer may be null.
    int AtCheckPar(int* mode, std::wstring* apText1, std::wstring* apText2, int* apNumber1,
                   int* apNumber2, std::wstring* apText3, int* apNumber3, std::wstring* staText1,
                   std::wstring* staText2, std::wstring* staText3, int* staNumber);
    // "AT+CHECKVER": with at least 4 fields, verText1 = field 0, verText2 = fields 2 and 3
    // joined by a space, verText3 = field 1; with fewer the texts stay as they were.
    int AtCheckVer(std::wstring* verText1, std::wstring* verText2, std::wstring* verText3);
    // "AT+CHECKPAR" to every module through the opened broadcast transport, collected for
    // window milliseconds; one record per answer of two fields or more (an answer that does not
    // parse, or of more than 1,023 bytes, is passed over). modules is emptied first. 0, or the
    // collection's code; 8027 without a transport, -1 without a list.
    int AtSearchModules(KzBroadcastPeer* broadcast, std::vector<KZ6_WIFIMODULE>* modules,
                        int window);

    // -- Wi-Fi module information and firmware, groups 244 and 245 (Kz6CommandWifiModule.cpp) --
    static constexpr uint8_t GroupWifiModule = 0xF4;
    static constexpr uint8_t CodeWifiModuleInfo = 0;
    static constexpr uint8_t CodeWifiModuleActivate = 1;
    static constexpr uint8_t GroupWifiModuleFile = 0xF5;
    static constexpr uint32_t WifiModuleInfoBytes = 31;  // code 4, version 8, modify time 19
    // (244,0): the 4-byte code, 8-byte version and 19-byte modify time (no terminators) to
    // the three buffers of those sizes; 5101 (nothing copied) for a reply under 31 bytes.
    int ReadWifiModuleInfo(char* firmwareCode, char* firmwareVersion, char* modifyTime);
    // (244,1) with the given bytes (the file name "W001"); reply discarded.
    int ActivateWifi6Firmware(const uint8_t* data, int length);
    // WriteFileConf under group 245: begin (245,11), chunks (245,12).
    int WriteWifiFile(const FileName& name, uint8_t kind, uint32_t size, uint8_t writeFlag,
                      const uint8_t* data, uint32_t chunkSize, int beginTimeout);

    // -- Configuration file reads (161,13) and (161,14) (Kz6CommandConfig.cpp) --
    static constexpr uint8_t CodeConfigFileInfo = 13;
    static constexpr uint8_t CodeConfigFileRead = 14;
    static constexpr uint32_t ConfigReplyBytes = 1024;      // reply buffer of one chunk
    static constexpr uint32_t ConfigFileMaxBytes = 15360;   // a longer file is refused (5102)
    // As ReadFileInfo and ReadFileData; the data read stores at most ConfigFileMaxBytes.
    int ReadConfigFileInfo(FileName& name, uint32_t* value1, uint32_t* value2);
    int ReadConfigFileData(const FileName& name, uint8_t* buffer, uint32_t capacity,
                           uint32_t* length);

    // -- Program upload commands, group 161 (Kz6CommandProgram.cpp) --
    static constexpr uint8_t CodeDeleteFiles = 1;
    static constexpr uint8_t CodeProgramFileBegin = 2;
    static constexpr uint8_t CodeProgramFileChunk = 3;
    static constexpr uint8_t CodeFileListSize = 6;
    static constexpr uint8_t CodeFileListPage = 7;
    static constexpr uint8_t CodeBeginProgram = 8;
    static constexpr uint8_t CodeEndProgram = 9;
    static constexpr uint8_t CodeReadFreeSpace = 18;
    static constexpr uint8_t FileListFlag = 0x20;           // second byte of (161,6)
    static constexpr int ProgramChunkTimeout = 16;           // seconds, the chunks of (161,3)
    // (161,1): u16 count and count names of 4 bytes. -1 for a negative count or no names.
    int DeleteFiles(int16_t count, const uint8_t* names);
    // The program file in (161,2) begin and (161,3) chunk records (as WriteFileConf), the
    // begin under the command's time-out, the chunks under ProgramChunkTimeout.
    int WriteProgramFile(const FileName& name, uint8_t kind, uint32_t size, uint8_t writeFlag,
                         const uint8_t* data, uint32_t chunkSize);
    // (161,6) with list->listKind and 0x20 gives the announced count; (161,7) pages from the
    // index of the next wanted entry until one is flagged last. On 0 list->count is the number
    // of entries received (fewer than announced: the smaller count). A page of fewer than 5
    // bytes, whose entry bytes are not n x 13, that brings no entry without being the last, or
    // that would pass the announced count ends the read: 5101, 5202, 5101, 5102; the list then
    // keeps the entries stored before it. -1 without a list.
    int ReadFileList(KZ6_FILELIST* list);
    // Releases the entries; 0.
    static int FreeFileList(KZ6_FILELIST* list);
    int BeginProgram();  // (161,8), reply discarded
    int EndProgram();    // (161,9), reply discarded
    // (161,18): reply bytes 0-3 to *value1 and 4-7 to *freeSpace (5101 for a shorter reply).
    int ReadFreeSpace(uint32_t* value1, uint32_t* freeSpace);

    // -- Other file and controller commands (Kz6CommandOther.cpp) --
    static constexpr uint8_t CodeFileCommand0 = 0;
    static constexpr uint8_t CodeFileCommand10 = 10;
    static constexpr uint8_t CodeFileRead19 = 19;
    static constexpr uint8_t CodePassThrough = 99;          // group 162
    static constexpr uint32_t PassThroughBytes = 49152;     // request with its check byte
    static constexpr int PassThroughException = 254;
    // (162,99) with the caller's bytes and their XOR (at most 49,151 bytes; -1, nothing sent,
    // for more or a negative length). *replyLength holds the capacity of reply on entry (the
    // reply data must fit: 5102 otherwise) and, on success, the reply data length; it is 0
    // after a failure. *check gets the XOR of the reply's bytes but the last, which the caller
    // compares with the last. 254 when a standard exception escapes the exchange.
    int XSerTrans(const uint8_t* data, int16_t length, uint8_t* reply, int* replyLength,
                  uint8_t* check) override;
    // The controller record by the protocol-3 request (0xA2, 43) and its protocol-6 reply,
    // parsed into *controller; 0 after the reply decoded (the parser's own result is not
    // passed on). 8027 without a transport, 5102 for a reply larger than a frame.
    int QueryControllerInfo(KZ6_SEARCHDEVICE* controller);
    int FileCommand0();  // (161,0) no data, reply discarded
    // (161,10): u16 count and count names of 4 bytes; reply discarded.
    int FileCommand10(int16_t count, const uint8_t* names);
    // (161,19): byte 0 and the u32 values at 1, 5, 9 of a 13-byte reply (5101 when shorter).
    int FileRead19(uint8_t* value, uint32_t* value1, uint32_t* value2, uint32_t* value3);

    // The pause after every AT exchange (tests shorten it), and the password that AtSetAp
    // sends for an empty one: the build setting KZ_DEFAULT_AP_PASSWORD, 8 decimal digits.
    uint32_t atPauseMs = DefaultAtPauseMs;
    std::wstring defaultApPassword = DefaultApPassword();
    static std::wstring DefaultApPassword();
    // ==== end of the Wi-Fi module, configuration, program and other file commands ====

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
