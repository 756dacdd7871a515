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
#include "Kz6Threshold.h"
#include "Kz6WifiModule.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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
    int DeletePassword(std::wstring passwordToDelete);
    int ChangeLongPassword(std::wstring oldPassword, std::wstring newPassword);
    int DeleteLongPassword(std::wstring passwordToDelete);

    // ---- Wi-Fi and access-point settings record, group 243 (Kz6FuncWifi.cpp) ----
    // The writers build the 117-byte record and send it with (243,2). -1, nothing sent, when a
    // text does not fit its field (name 32 bytes, password 63 bytes, after UTF-8 conversion).
    // An address text that is not an IPv4 address is stored as 255.255.255.255.
    int WifiWriteDevice(std::wstring ssid, std::wstring networkPassword, uint8_t staticIp,
                        std::wstring ip, std::wstring mask, std::wstring gateway, uint16_t port);
    int APWriteDevice(std::wstring ssid, std::wstring networkPassword, int security, int channel,
                      std::wstring ip, uint16_t port, uint32_t duration);
    // (243,5) and the record unpacked; the out-values (each may be null) are written only on 0.
    // Bytes the device did not send read as zero.
    int ReadWifiConfig(int* mode, std::wstring* ssid, std::wstring* networkPassword, int* security,
                       int* channel, std::wstring* ip, int* port, int* staticIp,
                       std::wstring* mask, std::wstring* gateway, uint32_t* duration);
    int WifiCommand3();
    int WifiCommand4();

    // ==== Display-controller command set (Kz6FuncClock.cpp, Kz6FuncSettings.cpp,
    // Kz6FuncController.cpp, Kz6FuncNet.cpp, Kz6FuncScreen.cpp) ====
    // Every method has the shape above and returns the command's result; the conventions of
    // the command methods of the same name apply (Kz6Command.h). Wide texts go out as UTF-8
    // (Unicode2Utf8 may throw); a text longer than its wire field is refused with -1 before
    // anything is sent, except where a method says that it is cut. Out-values are written
    // only on success.

    // -- Clock, schedules and BCD values --
    int SetDateTime();
    // Periods (start, end) as "hh:mm:ss" texts; their hours and minutes are sent. The texts are
    // read before anything is sent (duration_from_string throws on a text it cannot read).
    int SetTimePeriods(std::vector<std::pair<std::wstring, std::wstring>> periods);
    int SetTimedValues(int mode, std::vector<std::pair<std::wstring, int>> entries);
    // The 8 digits of (162,22).
    int ControllerRead22(std::wstring& text);
    int ControllerRead23Bcd(uint8_t selector, uint8_t* values, uint16_t* valuesLength);
    int ControllerRead23Value(uint8_t selector, uint32_t* value);

    // -- Controller settings records --
    int SetBaudRate(int rate);
    int SetSerialConfig(int rate);
    int ReadSerialConfig(int* rate);
    // The domain name is cut to its first 127 bytes.
    int WriteServerAddress(uint8_t mode, uint32_t value1, uint32_t value2, uint8_t addressKind,
                           std::wstring domainName, std::wstring ipAddress, uint16_t port,
                           uint16_t value3);
    // value1 and value2 are 4-byte, value3 a 2-byte buffer of the caller. port: bytes 147-148
    // when addressKind is 2, 141-142 when it is 1, else 123.
    int ReadServerAddress(uint32_t* mode, uint8_t* value1, uint8_t* value2,
                          uint32_t* addressKind, std::wstring& domainName,
                          std::wstring& ipAddress, uint16_t* port, uint8_t* value3,
                          uint32_t* status);
    int ControllerCommand96(uint8_t mode, uint32_t value1, uint32_t value2, uint16_t value3);
    int ControllerRead97(uint32_t* mode, uint8_t* value1, uint8_t* value2, uint8_t* value3,
                         uint32_t* byte12);
    int SetThresholds(uint8_t first, int code, uint32_t subCode,
                      const std::vector<THRESHOLD6>& entries);
    int ReadControllerInfo(KZ6_SEARCHDEVICE* info);
    int ControllerRead55(uint32_t* number1, std::wstring& field2, std::wstring& field22,
                         std::wstring& field37, std::wstring& field52, std::wstring& field63,
                         uint32_t* byte74, uint32_t* byte75, uint32_t* byte76,
                         std::wstring& field77);

    // -- Simple controller commands and the screen capture --
    int ControllerCommand1();
    int ControllerCommand5(bool on);
    int ControllerCommand7(uint8_t mode, const std::vector<uint8_t>& table);
    int ControllerCommand8();
    int ControllerRead10(std::wstring& text);
    int ControllerRead11(std::wstring& text);
    int ControllerCommand13(bool first, bool second);
    // The name is cut to its first 4 bytes.
    int ControllerCommand14(bool first, bool second, std::wstring name, uint8_t value,
                            uint32_t number);
    // reply holds capacity bytes (the length of the reply is not returned).
    int ControllerRead15(uint8_t* reply, uint16_t capacity);
    int ControllerCommand18(uint16_t value);
    int ControllerCommand20(const uint8_t* data);
    int ControllerRead25(uint32_t* value);
    int ControllerCommand27(uint16_t value);
    // Cut to the first 63 bytes.
    int ControllerCommand28(std::wstring text);
    // Cut to the first 16 bytes.
    int ControllerCommand30(std::wstring text);
    int ControllerWrite33(const uint8_t* data, uint16_t length);
    int ControllerWrite35(const uint8_t* data, uint32_t length);
    int ControllerCommand36();
    int ControllerCommand37(const std::vector<std::pair<uint8_t, uint8_t>>& pairs);
    int ControllerRead38(std::vector<std::pair<uint8_t, uint8_t>>* pairs);
    int ControllerRead39(uint8_t* reply, uint16_t* replyLength);
    int ControllerCommand41(bool on);
    int ControllerRead42(uint8_t* reply, uint16_t* replyLength);
    // (162,45), then the capture file "E000" read whole ((161,4), (161,5)). On 0, *width (when
    // set) is the picture width of file bytes 21-22 rounded up to a multiple of 32 and *picture
    // (when set) the picture data (file bytes 28 to length - 4). target is not used. 5101 for a
    // file shorter than its 32 bytes of head and tail; -1 on a caught standard exception.
    int ScreenCapture(uint8_t mode, uint16_t area1, uint16_t area2, uint16_t area3,
                      uint16_t area4, uint32_t target, uint32_t* width = nullptr,
                      std::vector<uint8_t>* picture = nullptr);
    int ControllerWrite58(const uint8_t* data, uint16_t length);
    int ControllerWrite59(const uint8_t* data, uint16_t length);
    int ControllerRead60(uint8_t* reply, uint16_t* replyLength);
    int ControllerRead61(uint8_t* reply, uint16_t* replyLength);
    int ControllerCommand62(uint8_t value);
    int ControllerWrite63(const uint8_t* data, uint16_t length);
    int ControllerWrite80(const uint8_t* data, uint16_t length);
    int ControllerRead81(uint8_t* reply, uint16_t* replyLength);
    int ControllerExchange86(const uint8_t* data, uint16_t length, uint8_t* reply,
                             uint16_t* replyLength);
    int ControllerWrite87(const uint8_t* data, uint16_t length);
    int ControllerRead88(uint8_t* reply, uint16_t* replyLength);
    int ControllerCommand89(uint8_t value);
    int ControllerCommand93();

    // -- Wired network settings, MAC address, file activation by name --
    // The MAC text split at "-" (a run of "-" is one separator); each of the first six groups
    // read as strtol base 16, low 8 bits. -1, nothing sent, for fewer than six groups.
    int SetMacAddress(std::wstring mac);
    int SetNetConfig(uint8_t netMode, std::wstring ip, std::wstring mask, std::wstring gateway,
                     uint16_t port, uint8_t serverMode, std::wstring serverIp,
                     uint16_t serverPort, std::wstring text8, uint16_t value16,
                     std::wstring text12, std::wstring textA, uint32_t value32, int domainFlag,
                     std::wstring domainName, std::wstring textB, std::wstring lastIp);
    // Dotted texts, the port and the MAC text (00-1A-2B-3C-4D-5E); each pointer may be null.
    int GetNetConfig(std::wstring* ip, std::wstring* mask, std::wstring* gateway, uint16_t* port,
                     std::wstring* mac);
    // (162,3) with the name's first 4 bytes (e.g. "F001"); -1 for a shorter name.
    int ActivateFile(std::wstring name);

    // -- Screen set-up, group 176 --
    int ScreenSetup0();
    int ScreenSetup1();
    // grayCode 1-4 goes out as its level value 1, 3, 7, 255 (any other code as 1).
    int ScreenSetup2(uint16_t a, uint16_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f,
                     uint8_t g, uint8_t h, uint16_t i, int grayCode);
    int ScreenSetup3(uint8_t v);
    int ScreenSetup4(uint8_t v);
    int ScreenSetup5(int red, int green, int blue);
    int ScreenSetup6(uint16_t v);
    int ScreenSetup7(uint16_t v);
    int ScreenSetup8(uint16_t v);
    int ScreenSetup9(uint16_t v);
    int ScreenSetup10(uint8_t a, uint8_t b, uint8_t c);
    int ScreenSetup11(uint16_t a, uint8_t b, uint8_t c, uint16_t d, uint8_t e);
    int ScreenSetup12(uint32_t* value1, uint32_t* value2, uint32_t* value3, uint32_t* value4,
                      uint32_t* value5);
    int ScreenSetup16(uint16_t a, uint16_t b, uint8_t c, uint8_t d, int count,
                      std::vector<int> values);
    int ScreenSetup17(uint16_t* a, uint16_t* b, uint32_t* c, uint32_t* d, int* count,
                      std::vector<int>* values);
    int ScreenSetup18();
    // Two commands on one prepared command object, the second only when the first gave 0:
    // (176,2) then (176,3) 255; (176,3) then (176,4) 255; (176,4) then (176,5) blue 255;
    // (176,10) then (176,6) 65535; (176,6) then (176,7) 65535; (176,7) then (176,8) 65535.
    int ScreenSetupStep2(uint16_t a, uint16_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f,
                         uint8_t g, uint8_t h, uint16_t i, int grayCode);
    int ScreenSetupStep3(uint8_t v);
    int ScreenSetupStep4(uint8_t v);
    int ScreenSetupStep10(uint8_t a, uint8_t b, uint8_t c);
    int ScreenSetupStep6(uint16_t v);
    int ScreenSetupStep7(uint16_t v);
    // ==== end of the display-controller command set ====

    // ==== Wi-Fi module, configuration files, program upload and other file commands
    // (Kz6FuncAt.cpp, Kz6FuncWifiModule.cpp, Kz6FuncConfig.cpp, Kz6FuncProgram.cpp,
    // Kz6FuncOther.cpp) ====

    // -- The Wi-Fi module's AT command set --
    // Departure from the shape: no PrepareCommand, only the transport is used. Each method
    // returns the result of its last step; the sequences stop at the first step that does not
    // give 0 (the steps before it stay done in the module). Codes and exceptions as the
    // Kz6Command::At... methods.
    // AtSetSta, AtSetDhcp, AtCheckPar (the mode), AtSetMode (3 when the mode read is 2, else the
    // mode read), AtReset.
    int WifiStationSetup(std::wstring ssid, std::wstring networkPassword, uint8_t staticIp,
                         std::wstring ip, std::wstring mask, std::wstring gateway);
    // AtSetAp, AtSetApIp, AtCheckPar, AtSetMode (3 when the mode read is 1, else the mode
    // read), AtReset.
    int WifiApSetup(std::wstring ssid, std::wstring networkPassword, int security, int channel,
                    std::wstring ip);
    // AtUpgrade, AtUpgradeData, AtEnUpgrade (no restart follows). Null data, a negative size
    // or a chunk size outside 1..65525 give -1 with nothing sent.
    int WifiUpgrade(const char* data, int size, uint32_t chunkSize);
    int WifiSetSocket(int port);
    int WifiRestore();
    int WifiReset();
    int WifiCheckPar(int* mode, std::wstring* apText1, std::wstring* apText2, int* apNumber1,
                     int* apNumber2, std::wstring* apText3, int* apNumber3,
                     std::wstring* staText1, std::wstring* staText2, std::wstring* staText3,
                     int* staNumber);
    int WifiCheckVer(std::wstring* verText1, std::wstring* verText2, std::wstring* verText3);
    // One broadcast parameter query through an opened broadcast transport (the caller opens
    // and closes it); modules is emptied and filled. No preparation.
    int SearchWifiModules(KzBroadcastPeer* broadcast, std::vector<KZ6_WIFIMODULE>* modules,
                          int window);

    // -- Wi-Fi module information and firmware (groups 244, 245) --
    // (244,0): the three texts (each up to its first zero byte) on success only; 5101 for a
    // reply under 31 bytes.
    int ReadWifiModuleInfo(std::wstring& firmwareCode, std::wstring& firmwareVersion,
                           std::wstring& modifyTime);
    // Writes the file under group 245 ("W001" begun under a 5-second time-out) and, for
    // "W001", activates it with (244,1): 0 when the activation answered 0, 8041 when it did
    // not. Other names: 0 once written. -1, nothing sent, for null data, a size below 4 or a
    // chunk size of 0.
    int WriteWifi6File(const std::wstring& name, uint8_t kind, const uint8_t* data, uint32_t size,
                       uint32_t chunkSize);

    // -- Configuration files "C000" and "S000" --
    // The controller type check (when controllerType is set): the status read's code, or 8005.
    // Reads the named file with (161,13) and (161,14) into buffer (capacity bytes, at most
    // 15,360 stored); *length the bytes stored. 8002 when checkName is set and the file
    // information names another file; 6 when the information reports no content (value 1 is
    // 0). The chunks are then asked for under the name the information gave.
    int ReadConfigFile(const std::wstring& name, uint8_t* buffer, uint32_t capacity, int* length,
                       bool checkName);
    // Builds the 94-byte "C000" image (name cut to 63 bytes, baud rate as its code, any other
    // rate code 2, gray code as its level, rotation / 90, flag 75 as 1 or 0, CRC-16/ARC) and
    // writes it with WriteConfigFile, kind 1, chunks of 768 bytes.
    int WriteControllerConfig(std::wstring name, uint16_t value65, int baudRate, uint16_t value68,
                              uint16_t value70, int grayCode, uint8_t value73, uint8_t value74,
                              uint8_t value87, int rotation, int flag75, uint8_t value77);
    // "C000" (8050 when it reports no content) into out-values 1-12, "S000" (8021) into 13-16,
    // then (176,12) into 17-21, whose result is returned. A file whose data read fails leaves
    // its out-values as they were and the operation goes on.
    int ReadScreenConfig(std::wstring& name, uint32_t* value65, uint32_t* baudRate,
                         uint32_t* value68, uint32_t* value70, uint32_t* grayCode,
                         uint32_t* value73, uint32_t* value74, uint32_t* value87,
                         uint32_t* rotation, uint32_t* flag75, uint32_t* value77,
                         uint32_t* scanByte14, uint32_t* scanByte13, uint32_t* scanRatio,
                         uint32_t* scanCount, uint32_t* setup1, uint32_t* setup2,
                         uint32_t* setup3, uint32_t* setup4, uint32_t* setup5);
    // Builds "S000" from the UTF-8 JSON file at path ("MPARA", "SCAN_TABLEYQ", optional
    // "EMPTY_TABLE"), writes it (kind 2) in chunks of chunkSize, then (176,11) with 0, 0,
    // valueC, valueD, valueE. 8020: the file cannot be read or has no "MPARA" or
    // "SCAN_TABLEYQ"; 8023: more than 6,144 scan entries or more than 1,024 empty entries.
    int WriteScanConfig(const std::wstring& path, uint8_t byte1, uint8_t byte2, uint8_t byte3,
                        uint8_t byte4, uint8_t byte5, uint8_t byte6, uint8_t byte7,
                        int colourOrder, uint8_t trailerByte, int trailerFlag, uint8_t valueC,
                        uint16_t valueD, uint8_t valueE, uint32_t chunkSize);

    // -- Program upload --
    // A program file names itself: byte 0 its kind, bytes 1-4 its name, its last four bytes
    // the tail. The caller owns the data.
    using ProgramFile = std::pair<const uint8_t*, int32_t>;
    using ProgramFiles = std::vector<ProgramFile>;
    // false for no data or a length below 9; else the kind, the name and the tail.
    static bool ParseFileHeader(const uint8_t* data, int length, uint8_t* kind,
                                std::array<uint8_t, 4>* name, uint32_t* tail);
    // Reads the device's file list (kind 0) and sorts every entry's name into match (a program
    // file has the same name, kind and tail) or differ. false when the list cannot be read
    // (both lists then empty). A program file whose header does not parse is passed over with
    // a line on the standard output.
    bool GetFileInfo(Kz6Command& command, std::vector<std::string>* differ,
                     std::vector<std::string>* match, const ProgramFiles& files);
    // The program file's header parses and its name is one of names.
    static bool IsFileInList(const uint8_t* data, int length,
                             const std::vector<std::string>& names);
    // The first four bytes of every name, in order (zero-filled when shorter); null when empty.
    static std::unique_ptr<uint8_t[]> NamesToArray(std::vector<std::string> names);
    // Uploads the program: (161,8), the comparison with the device's list, (161,1) for the
    // device's other files when deleteOthers is set, the free-space check (9013), the files
    // that differ in (161,2)/(161,3) records, (161,9). Built with timeout. Ends with 0 at once
    // whenever *stopFlag is 1 (null: never). -1, nothing sent, when a file has no data or
    // fewer than 5 bytes.
    int SendProgram(ProgramFiles files, uint32_t chunkSize, bool deleteOthers);
    // Every file with WriteFileConf (name bytes 1-4, kind byte 0, chunks of 768 bytes).
    int WriteFiles(const ProgramFiles& files);
    // (161,18), built with timeout.
    int ReadFreeSpace(uint32_t* value1, uint32_t* freeSpace);
    // Deletes "D" and "P" followed by the first three characters of number written with at
    // least three digits (D007 and P007 for 7; D123 and P123 for 1234).
    int DeleteProgramFiles(int number);

    // -- Other file and controller commands --
    // The protocol-3 controller record read, built with timeout; no preparation.
    int QueryControllerInfo(KZ6_SEARCHDEVICE* controller);
    int FileCommand0();
    // (162,74): ten bytes at 12-21 and one at 26 of a 27-byte record.
    int ControllerWrite74(uint8_t value12, uint8_t value13, uint8_t value14, uint8_t value15,
                          uint8_t value16, uint8_t value17, uint8_t value18, uint8_t value19,
                          uint8_t value20, uint8_t value21, uint8_t value26);
    // (162,75): reply bytes 12-21 and 26.
    int ControllerRead75(uint32_t* value12, uint32_t* value13, uint32_t* value14,
                         uint32_t* value15, uint32_t* value16, uint32_t* value17,
                         uint32_t* value18, uint32_t* value19, uint32_t* value20,
                         uint32_t* value21, uint32_t* value26);
    // (162,78): bytes 2 and 3 of a 4-byte record.
    int ControllerWrite78(uint8_t first, uint8_t second);
    // (162,79): reply bytes 2-11 and 17 as flags (1 when not 0).
    int ControllerRead79(uint8_t* flag2, uint8_t* flag3, uint8_t* flag4, uint8_t* flag5,
                         uint8_t* flag6, uint8_t* flag7, uint8_t* flag8, uint8_t* flag9,
                         uint8_t* flag10, uint8_t* flag11, uint8_t* flag17);
    // (162,76): byte 12 the flag (1 when enable is not 0), 13-15 three bytes, 16-17 and 18-19
    // two u16 (20 bytes).
    int ControllerWrite76(int enable, uint8_t value13, uint8_t value14, uint8_t value15,
                          uint16_t value16, uint16_t value18);
    // (162,77): the flag of byte 12, bytes 13-15, the u16 at 16 and at 18.
    int ControllerRead77(uint8_t* enable, uint32_t* value13, uint32_t* value14, uint32_t* value15,
                         uint32_t* value16, uint32_t* value18);
    // (162,73): byte 2 of a 3-byte record.
    int ControllerWrite73(uint8_t value);
    int FileCommand84(uint8_t value);
    int FileRead85(uint32_t* value);

    // Test hooks and settings of the AT commands: the pause after every exchange, and the
    // password AtSetAp sends for an empty one (empty here: the build setting).
    uint32_t atPauseMs = 500;
    std::wstring defaultApPassword;
    // ==== end of the Wi-Fi module, configuration, program and other file commands ====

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
