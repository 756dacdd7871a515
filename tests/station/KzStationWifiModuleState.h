#pragma once
// What the station's Wi-Fi module keeps (KzStationWifiModule.h): its settings as the AT
// commands set them, the texts it received, a firmware upgrade in progress, its protocol-6
// firmware information, and its fault switches. Plain data inside KzStationState.
//
//   station.ModifyState([](KzStationState& s) {
//       s.wifiModule.settings.mode = 1;               // a module in station mode
//       s.wifiModule.lineEnd = "\r\n";                // answers "OK\r\n" (which a client refuses)
//   });

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KzStationWifiModuleState {
    // What the AT setting commands change; AT+RESTORE puts factory back.
    struct Settings {
        int mode = 2;  // 1 station, 2 access point, 3 both
        std::string apSsid = "KZ-WiFi";
        int apSecurity = 4;
        std::string apPassword = "12345678";
        int apChannel = 6;
        std::string apIp = "10.10.100.254";
        int socketPort = 8899;
        std::string staSsid = "office";
        std::string staPassword = "office-pass";
        bool dhcp = true;
        std::string staIp;  // with dhcp false: address, gateway, mask as AT+DHCP gave them
        std::string staGateway;
        std::string staMask;
        int uart = 115200;
    };
    Settings settings;
    Settings factory;

    // The version answer of AT+CHECKVER: four fields.
    std::string version = "V1.2";
    std::string model = "M10";
    std::string buildDate = "2020-01-02";
    std::string buildTime = "10:11:12";

    // Counters and the texts received (an upgrade packet is logged as "<data offset length>").
    int restarts = 0;
    int restores = 0;
    std::vector<std::string> received;

    // The firmware upgrade: AT+UPGRADE=n announces n bytes, the packets bring them in order,
    // AT+ENUPGRADE installs a complete image as firmware.
    std::optional<uint32_t> upgradeSize;
    std::vector<uint8_t> upgradeImage;
    std::vector<uint8_t> firmware;
    int upgradePackets = 0;

    // Fault switches of the AT side.
    bool answers = true;                           // false: never answer
    std::string lineEnd;                           // appended to every answer
    std::optional<std::string> parameterAnswer;    // answer of AT+CHECKPAR in place of the own
    std::optional<std::string> versionAnswer;      // answer of AT+CHECKVER in place of the own
    std::vector<std::string> refused;              // commands (text up to '=') answered "ERROR"
    int silentAfterPackets = -1;                   // upgrade packets answered, then silence

    // The protocol-6 side: firmware information (244,0) and activation (244,1).
    std::string firmwareCode = "WF01";
    std::string firmwareVersion = "W1.00.02";
    std::string modifyTime = "2024-02-01 08:00:00";
    size_t infoReplyBytes = 31;                    // fewer: a cut information reply
    std::vector<std::string> activated;
    std::optional<uint16_t> refuseActivation;      // status of a refused activation
};
