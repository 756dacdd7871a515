#pragma once
// Everything the simulated station knows about itself: identity, protocol fields, sensor
// settings and live values, password, network settings it reports in the search record,
// device files. Plain data; the station guards it with its mutex, command handlers change it.

#include "KzStationDisplayState.h"
#include "KzStationFileStore.h"
#include "KzStationProgramState.h"
#include "KzStationWifiModuleState.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One sensor type of the live-data reply and its raw values (types 1 to 6 carry 9, 1, 1, 1,
// 2 and 4 values; the station sends whatever the vector holds).
struct KzStationLiveType {
    uint16_t type = 0;
    std::vector<int32_t> values;
};

// Shape of the controller record in the search reply.
struct KzStationSearchOptions {
    // 3 or 7: the three text blocks follow the first fixed part; any other value: none.
    uint8_t blockSelector = 5;
    // With the blocks: the flag byte that adds the second 128-byte block.
    bool secondBlock = false;
    // E, the declared length of the extension after the second fixed part (144: every field;
    // 63: none, not even the name; 68: the name and the two 16-bit fields after it).
    uint16_t extensionLength = 144;
    // Extension bytes actually sent; unset: E. Fewer than E makes a record whose extension
    // reaches past the data.
    std::optional<uint16_t> extensionBytesSent;
};

struct KzStationState {
    // Identity.
    std::string barcode = "KZSIM00000000001";  // at most 16 bytes; zero-padded on the wire
    uint16_t controllerType = 0x5262;
    uint16_t extendedType = 0;
    std::string firmwareVersion = "V1.00.01";   // 8 bytes in the status record
    std::array<uint8_t, 6> mac{{0x02, 0x4B, 0x5A, 0x00, 0x00, 0x01}};
    uint16_t deviceParam1 = 100;
    uint16_t deviceParam2 = 100;
    // The name of the search record's extension (at most 64 bytes); unset: 64 bytes 0xFF,
    // which the program reads as "no name".
    std::optional<std::string> name = std::string("KZ station");

    // Protocol fields: the protocol kind of protocol-3 replies (7: protocol-6 frames; 5: the
    // older protocol-3 reply header; any other value is sent as it is) and the three fields
    // every protocol-6 reply header carries.
    uint8_t protocolKind = 7;
    uint8_t controllerByte = 1;
    uint16_t controllerWord = 0xFFFE;
    uint8_t controllerFlag = 1;
    // Destination address the station answers to besides 0xFFFE (a serial screen number).
    uint16_t address = 1;

    // Sensor settings (group 167).
    uint8_t modbusAddress = 1;
    uint32_t baudRate = 4800;
    uint16_t sensorProtocol = 0;
    bool timingEnabled = false;
    uint16_t timingValue = 0;
    std::vector<KzStationLiveType> live = DefaultLive({1, 2, 3, 4, 5, 6});

    // Communication password (UTF-8 bytes, at most 32). Empty: none. requireDigest: a keyed
    // request must use mode 3 (a mode-2 proof counts as a wrong key).
    std::string password;
    bool requireDigest = false;

    // Refusal statuses.
    uint16_t statusPasswordRequired = 20;  // password set, request not keyed (mode 150)
    uint16_t statusNoPassword = 22;        // no password set, request keyed (mode 2 or 3)
    uint16_t statusPasswordWrong = 23;     // password set, key proof does not match
    uint16_t statusUnsupported = 1;        // no handler for the group and code
    uint16_t statusBadData = 2;            // command data of the wrong length

    // Network settings reported in the search record (dotted IPv4). An empty ipAddress
    // reports the address the TCP listener is bound to; reportedPort 0 reports its port.
    std::string ipAddress;
    std::string subnetMask = "255.255.255.0";
    std::string gateway = "0.0.0.0";
    uint16_t reportedPort = 0;
    KzStationSearchOptions search;

    // Device files by their four-byte names ("SENS", "F001", ...), for the file commands
    // (KzStationFiles.h); at start the history file "SENS".
    std::map<std::string, std::vector<uint8_t>> files = KzStationFileStore::DefaultFiles();
    // Chunk size, write in progress, activations, firmware information, chunk faults.
    KzStationFileStore fileStore;

    // Wi-Fi settings record of group 243 (KzStationWifi.h): the bytes (243,5) answers with and
    // (243,2) replaces (117 bytes; a test may shorten it), and how many (243,3) and (243,4)
    // requests arrived.
    std::vector<uint8_t> wifiConfig = std::vector<uint8_t>(117, 0);
    int wifiCommand3Count = 0;
    int wifiCommand4Count = 0;

    // The display-controller command set (KzStationDisplay.h): records written, read replies,
    // the captured screen.
    KzStationDisplayState display;

    // The Wi-Fi module: its AT command side and its firmware (KzStationWifiModule.h).
    KzStationWifiModuleState wifiModule;
    // The program upload, the configuration reads and the other file commands
    // (KzStationProgram.h).
    KzStationProgramState program;

    // Realistic raw values for the given sensor types, in that order (unknown types: none).
    static std::vector<KzStationLiveType> DefaultLive(const std::vector<uint16_t>& types);
    // The number of values a type carries: 9, 1, 1, 1, 2, 4 for types 1 to 6, else 0.
    static size_t ValueCount(uint16_t type);
};
