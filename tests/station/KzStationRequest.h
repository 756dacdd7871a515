#pragma once
// One request as the simulated station received it, decoded field by field, and what the
// station did with it. The station appends one record per received frame to its request log
// before it answers, so a test that got its reply can read the record at once.

#include <cstdint>
#include <string>
#include <vector>

enum class KzStationTransport { Tcp, Udp, Serial };

const char* KzStationTransportName(KzStationTransport transport);

// What a command handler answers, and so what the station sends back:
//  Reply       group, code + 0x80, status 0 and the data (possibly none);
//  Acknowledge group 0xA0, code 0 (an acknowledgement without data);
//  Refuse      group 0xA0, code 1 with a 16-bit status (the client's result becomes it);
//  Nothing     no answer at all.
struct KzStationAnswer {
    enum class Kind { Reply, Acknowledge, Refuse, Nothing };

    Kind kind = Kind::Nothing;
    uint16_t status = 0;
    std::vector<uint8_t> data;

    static KzStationAnswer Reply(std::vector<uint8_t> bytes = {});
    static KzStationAnswer Acknowledge();
    static KzStationAnswer Refuse(uint16_t status);
    static KzStationAnswer Nothing();
};

const char* KzStationAnswerKindName(KzStationAnswer::Kind kind);

struct KzStationRequest {
    // Where it came from.
    uint64_t index = 0;  // arrival number since the station started (or the log was cleared)
    KzStationTransport transport = KzStationTransport::Tcp;
    std::string peerAddress;  // dotted IPv4 of the sender ("" on a serial line)
    uint16_t peerPort = 0;
    uint16_t localPort = 0;   // the station's port that received it
    std::vector<uint8_t> frame;  // the bytes as received, 0xA5 run to 0x5A

    // How far decoding went. protocol is 3 or 6 once the header kind was recognised, else 0.
    // problem is empty for a request the station took; otherwise it says why the station did
    // not take it (and did not answer): "frame does not start with 0xA5", "header check byte",
    // "CRC", "addressed to another barcode", ...
    int protocol = 0;
    std::string problem;

    // Header fields. Protocol 6: all of them. Protocol 3: dstAddr, sequence and the bytes at
    // the positions of kind, controllerByte and controllerWord (0, 0, 0x01FE in a request).
    uint16_t dstAddr = 0;
    uint8_t kind = 0;             // header byte 4: 7 for protocol 6, 0 for protocol 3
    uint8_t controllerByte = 0;   // header byte 5
    uint16_t controllerWord = 0;  // header bytes 6-7
    uint8_t flags = 0;            // protocol 6, header byte 9: controllerFlag + 2 x hasBarcode
    uint8_t controllerFlag = 0;   // bit 0 of flags
    bool hasBarcode = false;      // bit 1 of flags
    std::string barcode;          // the 16 barcode bytes up to the first zero byte
    uint16_t sequence = 0;
    uint8_t encryptMode = 0;      // 150, 2 or 3
    uint8_t keyIndex = 0;
    std::vector<uint8_t> keyProof;  // 6 masked key bytes (modes 150, 2) or the 32-byte digest
    uint16_t appLength = 0;       // application data length from the header
    uint16_t crc = 0;             // CRC field of the header
    uint8_t flagByte = 0;

    // The command: protocol 6 group and code; protocol 3 command and sub-command.
    uint8_t group = 0;
    uint8_t code = 0;
    std::vector<uint8_t> data;  // command data, unscrambled (protocol 3: the 4 data bytes)

    // Protocol 6: whether the key proof matched the station's password (always true for a
    // station without password in mode 150).
    bool keyAccepted = false;

    // What the station did. answer is the answer before faults; faulted tells that a fault
    // switch changed or suppressed what went out.
    KzStationAnswer::Kind answer = KzStationAnswer::Kind::Nothing;
    uint16_t status = 0;
    bool faulted = false;
};
