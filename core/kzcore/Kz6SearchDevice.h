#pragma once
// KZ6_SEARCHDEVICE: one controller as its search reply (and the controller-record read 0xA2,
// 43) describes it. Kz6Command::ParseControllerInfo fills it field by field from the reply
// data (little-endian); the optional text blocks are always present in the record. The
// system reads ipAddress, subnetMask, gateway, port, barcode, controllerType, deviceParam1,
// deviceParam2 and name; the other fields are carried unread and named by their offset.
//
// Reply data: fixed part 1 (51 bytes); when blockSelector is 3 or 7 the text blocks (128
// bytes, 4 bytes, a flag byte, a second 128-byte block only when the flag is 1, a third
// 128-byte block); fixed part 2 (91 bytes from p = 51, 312 or 440); the extension of E =
// extensionLength bytes from q = p + 91, each of its fields present when E reaches its end.

#include <array>
#include <cstdint>

struct KZ6_SEARCHDEVICE {
    static constexpr uint16_t NoWord = 0xFFFF;
    static constexpr uint32_t NoLong = 0xFFFFFFFF;

    // ---- Fixed part 1, from offset 0 ----
    std::array<uint8_t, 6> bytes0{};     // 0: six bytes (the controller's hardware address)
    std::array<uint8_t, 4> ipAddress{};  // 6: IPv4, network byte order (first number first)
    std::array<uint8_t, 4> subnetMask{};  // 10
    std::array<uint8_t, 4> gateway{};     // 14
    uint16_t port = 0;                    // 18: TCP port
    uint8_t byte20 = 0;                   // 20 (byte 21 is skipped)
    uint8_t blockSelector = 0;            // 22: 3 or 7 when the text blocks follow
    std::array<uint8_t, 4> bytes23{};
    std::array<uint8_t, 2> bytes27{};
    std::array<uint8_t, 8> bytes29{};
    std::array<uint8_t, 2> bytes37{};
    std::array<uint8_t, 12> bytes39{};

    // ---- Text blocks, from offset 51 (zero when absent) ----
    std::array<uint8_t, 128> textBlock1{};
    std::array<uint8_t, 4> blockBytes{};
    uint8_t blockFlag = 0;                 // 1: textBlock2 follows
    std::array<uint8_t, 128> textBlock2{};
    std::array<uint8_t, 128> textBlock3{};

    // ---- Fixed part 2, offsets from p ----
    std::array<char, 16> barcode{};       // p+0: 16 characters, not NUL-terminated when full
    uint16_t controllerType = 0;          // p+16
    std::array<uint8_t, 8> bytes18{};
    uint8_t byte26 = 0;
    std::array<uint8_t, 2> bytes27b{};    // p+27
    uint8_t byte29 = 0;
    uint16_t deviceParam1 = 0;            // p+30
    uint16_t deviceParam2 = 0;            // p+32
    std::array<uint8_t, 5> bytes34{};     // p+34 ... p+38, five byte fields
    std::array<uint8_t, 2> bytes39b{};    // p+39
    uint8_t byte41 = 0;
    uint8_t byte42 = 0;
    std::array<uint8_t, 2> bytes43{};
    std::array<uint8_t, 4> bytes45{};     // p+45 ... p+48, four byte fields
    std::array<uint8_t, 2> bytes49{};
    std::array<uint8_t, 4> bytes51{};
    std::array<uint8_t, 4> bytes55{};     // p+55 ... p+58, four byte fields
    std::array<uint8_t, 2> bytes59{};
    std::array<uint8_t, 6> bytes61{};     // p+61 ... p+66, six byte fields
    std::array<uint8_t, 3> bytes67{};
    std::array<uint8_t, 3> bytes70{};
    uint16_t word73 = 0;
    uint16_t word75 = 0;
    uint8_t byte77 = 0;
    uint8_t byte78 = 0;
    std::array<uint16_t, 5> words79{};    // p+79 ... p+87, five 16-bit fields
    uint16_t extensionLength = 0;         // p+89: E

    // ---- Extension, offsets from q; defaults stand for the fields E does not reach ----
    std::array<char, 64> name{};          // 0: text; all 0xFF means no name
    uint16_t extWord64 = NoWord;
    uint16_t extWord66 = NoWord;
    uint32_t extLong68 = NoLong;
    uint8_t extByte72 = 0;
    std::array<uint8_t, 4> extBytes73{};
    std::array<uint8_t, 5> extBytes77{};  // 77 ... 81, five byte fields
    std::array<uint8_t, 6> extBytes82{};
    uint32_t extLong88 = 0;
    uint32_t extLong92 = 0;
    uint32_t extLong96 = 0;
    uint16_t extWord100 = 0;
    std::array<uint8_t, 6> extBytes102{};
    uint32_t extLong108 = 0;
    uint32_t extLong112 = 0;
    uint32_t extLong116 = 0;
    uint16_t extWord120 = 0;
    uint32_t extLong122 = 0;
    double extDouble126 = 0.0;
    double extDouble134 = 0.0;
    uint16_t extWord142 = 0;
};
