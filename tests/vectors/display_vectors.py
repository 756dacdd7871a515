#!/usr/bin/env python3
"""Expected request bytes of the display-controller command set (clock and schedules, settings
records, simple controller commands, wired network, screen set-up) and DES test vectors, built
here from the byte layouts and from FIPS 46 alone (standard library only; no code shared with
the core or the station).

Writes tests/vectors/KzDisplayVectors.h (committed), which tests/core/test_display_commands.cpp
includes.

    display_vectors.py                 rewrite KzDisplayVectors.h beside this script
    display_vectors.py --check FILE    exit 1 when FILE differs from what this script generates

The DES here works on 64-bit integers, bit 1 of the standard being the most significant bit,
and is checked against published vectors before anything is written: the classic worked
example (key 133457799BBCDFF1), the "Now is the time for all " example of FIPS 81, and entries
of the NBS validation tables (NBS Special Publication 500-20).
"""

import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
from kzvectors_common import crc16_arc, hexs, main, u16

# ---------------------------------------------------------------------------------------------
# DES (FIPS 46)

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
     16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3,
       60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45,
       37, 29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36,
       29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
S = [
    "14 4 13 1 2 15 11 8 3 10 6 12 5 9 0 7 0 15 7 4 14 2 13 1 10 6 12 11 9 5 3 8 "
    "4 1 14 8 13 6 2 11 15 12 9 7 3 10 5 0 15 12 8 2 4 9 1 7 5 11 3 14 10 0 6 13",
    "15 1 8 14 6 11 3 4 9 7 2 13 12 0 5 10 3 13 4 7 15 2 8 14 12 0 1 10 6 9 11 5 "
    "0 14 7 11 10 4 13 1 5 8 12 6 9 3 2 15 13 8 10 1 3 15 4 2 11 6 7 12 0 5 14 9",
    "10 0 9 14 6 3 15 5 1 13 12 7 11 4 2 8 13 7 0 9 3 4 6 10 2 8 5 14 12 11 15 1 "
    "13 6 4 9 8 15 3 0 11 1 2 12 5 10 14 7 1 10 13 0 6 9 8 7 4 15 14 3 11 5 2 12",
    "7 13 14 3 0 6 9 10 1 2 8 5 11 12 4 15 13 8 11 5 6 15 0 3 4 7 2 12 1 10 14 9 "
    "10 6 9 0 12 11 7 13 15 1 3 14 5 2 8 4 3 15 0 6 10 1 13 8 9 4 5 11 12 7 2 14",
    "2 12 4 1 7 10 11 6 8 5 3 15 13 0 14 9 14 11 2 12 4 7 13 1 5 0 15 10 3 9 8 6 "
    "4 2 1 11 10 13 7 8 15 9 12 5 6 3 0 14 11 8 12 7 1 14 2 13 6 15 0 9 10 4 5 3",
    "12 1 10 15 9 2 6 8 0 13 3 4 14 7 5 11 10 15 4 2 7 12 9 5 6 1 13 14 0 11 3 8 "
    "9 14 15 5 2 8 12 3 7 0 4 10 1 13 11 6 4 3 2 12 9 5 15 10 11 14 1 7 6 0 8 13",
    "4 11 2 14 15 0 8 13 3 12 9 7 5 10 6 1 13 0 11 7 4 9 1 10 14 3 5 12 2 15 8 6 "
    "1 4 11 13 12 3 7 14 10 15 6 8 0 5 9 2 6 11 13 8 1 4 10 7 9 5 0 15 14 2 3 12",
    "13 2 8 4 6 15 11 1 10 9 3 14 5 0 12 7 1 15 13 8 10 3 7 4 12 5 6 11 0 14 9 2 "
    "7 11 4 1 9 12 14 2 0 6 10 13 15 3 5 8 2 1 14 7 4 10 8 13 15 12 9 0 3 5 6 11",
]
SBOX = [[int(v) for v in box.split()] for box in S]


def permute(value, width, table):
    out = 0
    for position in table:
        out = (out << 1) | ((value >> (width - position)) & 1)
    return out


def subkeys(key):
    cd = permute(key, 64, PC1)
    c, d = cd >> 28, cd & 0xFFFFFFF
    keys = []
    for shift in SHIFTS:
        c = ((c << shift) | (c >> (28 - shift))) & 0xFFFFFFF
        d = ((d << shift) | (d >> (28 - shift))) & 0xFFFFFFF
        keys.append(permute((c << 28) | d, 56, PC2))
    return keys


def feistel(r, k):
    x = permute(r, 32, E) ^ k
    out = 0
    for box in range(8):
        six = (x >> (42 - 6 * box)) & 0x3F
        row = ((six >> 4) & 2) | (six & 1)
        column = (six >> 1) & 0xF
        out = (out << 4) | SBOX[box][16 * row + column]
    return permute(out, 32, P)


def des_block(block, key, decrypt=False):
    keys = subkeys(key)
    if decrypt:
        keys.reverse()
    x = permute(block, 64, IP)
    left, right = x >> 32, x & 0xFFFFFFFF
    for k in keys:
        left, right = right, left ^ feistel(right, k)
    pre = (right << 32) | left
    # The final permutation is the inverse of IP.
    inverse = [0] * 64
    for i, position in enumerate(IP):
        inverse[position - 1] = i + 1
    return permute(pre, 64, inverse)


def des_ecb(data, key_hex):
    key = int(key_hex, 16)
    data = data + b"\0" * (-len(data) % 8)
    return b"".join(des_block(int.from_bytes(data[i:i + 8], "big"), key).to_bytes(8, "big")
                    for i in range(0, len(data), 8))


PUBLISHED = [
    # (key, plaintext, ciphertext)
    ("133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"),   # the classic worked example
    ("0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"),   # "Now is t" (FIPS 81)
    ("0101010101010101", "8000000000000000", "95F8A5E5DD31D900"),   # NBS SP 500-20, plaintext
    ("0101010101010101", "0000000000000001", "166B40B44ABA4BD6"),   # NBS SP 500-20, plaintext
    ("8001010101010101", "0000000000000000", "95A8D72813DAA94D"),   # NBS SP 500-20, key
    ("7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"),   # NBS SP 500-20, S-boxes
]


def check_des():
    for key, plain, cipher in PUBLISHED:
        got = des_block(int(plain, 16), int(key, 16))
        assert f"{got:016X}" == cipher, (key, plain, f"{got:016X}")
        back = des_block(int(cipher, 16), int(key, 16), decrypt=True)
        assert f"{back:016X}" == plain, (key, cipher)


def key_bits(key_hex):
    return "".join(f"{int(c, 16):04b}" for c in key_hex)


# Texts for the bit-string DES: (name, text bytes, key hex).
DES_CASES = [
    ("worked_example", bytes.fromhex("0123456789ABCDEF"), "133457799BBCDFF1"),
    ("now_is_the_time", b"Now is the time for all ", "0123456789abcdef"),
    ("nbs_plaintext", bytes.fromhex("8000000000000000"), "0101010101010101"),
    ("nbs_sbox", bytes.fromhex("01A1D6D039776742"), "7CA110454A1A6E57"),
    ("nine_bytes_padded", b"123456789", "0E329232EA6D0D73"),
]

# ---------------------------------------------------------------------------------------------
# Request records


def bcd(v):
    return ((v // 10) << 4) | (v % 10)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def ip4(text):
    return bytes(int(p) for p in text.split("."))


def field(text, width):
    data = text.encode("utf-8")
    assert len(data) <= width
    return data + b"\0" * (width - len(data))


def map_code(code):
    table = [0, 1, 2, 10, 0, 15, 3, 4, 6, 5, 13, 7, 9, 12, 11, 34, 8, 14, 17,
             18, 19, 20, 16, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 0, 35]
    if code == 255:
        return 0xFF
    return table[code] if 0 <= code < len(table) else 0


def map_sub_code(code, sub):
    pairs = {0: {1: 2, 5: 3, 6: 4, 41: 5, 42: 6, 26: 7}, 1: {1: 1, 5: 2, 6: 3, 41: 4},
             2: {23: 1, 24: 2, 14: 3, 5: 4, 6: 5}, 3: {17: 1, 18: 2, 19: 3, 20: 4},
             6: {5: 1, 6: 2}, 7: {5: 1, 6: 2}, 8: {6: 1, 46: 2}, 9: {6: 1, 46: 2}, 10: {46: 1},
             11: {6: 1}, 12: {6: 1}, 13: {9: 1}, 14: {5: 1}, 255: {48: 1}}
    return pairs.get(code, {}).get(sub, 0)


def threshold(limits, name, kind):
    return limits + field(name[:4], 4) + u32({0: 1, 1: 2, 2: 4, 3: 8}.get(kind, 0)) + b"\0" * 16


def net_config(domain_flag):
    rec = bytes([3]) + ip4("192.168.1.20") + ip4("255.255.255.0") + ip4("192.168.1.1") + u16(502)
    rec += bytes([2]) + ip4("10.0.0.9") + u16(9000) + field("ABCDEFGH", 8) + u16(0x1234)
    rec += field("twelve-bytes", 12) + field("text A", 128) + u32(0xDEADBEEF)
    rec += bytes([domain_flag & 0xFF])
    if domain_flag == 1:
        rec += field("station.example", 128)
    rec += field("text B", 128) + bytes([255, 255, 255, 255]) + b"\0" * 7
    return rec


def rgb565(r, g, b):
    return ((r << 11) & 0xF800) | ((g << 5) & 0x07E0) | (b & 0x1F)


def screen_list(a, b, c, d, count, values):
    n = count + 1 if count > 0 else 0
    rec = u16(a) + u16(b) + b"\0" * 6 + bytes([c, d]) + u16(count)
    for v in values[:n]:
        rec += u16(v) + b"\0" * 6
    return rec


G162, G161, G164, G176 = 0xA2, 0xA1, 0xA4, 0xB0
TEXT70 = "".join(chr(ord("a") + i % 26) for i in range(70))

# (name, [(group, code, data), ...]): every request a facade method sends, in order. The names
# are the rows of the C++ test table.
REQUESTS = [
    # Clock and schedules
    ("SetTimePeriods_one", [(G162, 6, bytes([1, bcd(8), bcd(30), bcd(17), bcd(45)]))]),
    ("SetTimePeriods_empty", [(G162, 6, bytes([0]))]),
    ("SetTimePeriods_two", [(G162, 6, bytes([2, 0x00, 0x00, 0x06, 0x15, 0x23, 0x59, 0x23, 0x59]))]),
    ("SetTimedValues_mode0", [(G162, 53, bytes([1, 0, 0, 0]) + b"\0" * 8 + bytes([80]))]),
    ("SetTimedValues_mode1", [(G162, 53, bytes([1, 0, 0, 1, 2, 0x06, 0, 0, 0, 0, 0, 30,
                                                 0x18, 0x30, 0x15, 0, 0, 0, 200]))]),
    ("ControllerRead23_selector", [(G162, 23, bytes([2]))]),
    # Settings records
    ("SetBaudRate_115200", [(G162, 29, bytes([3]))]),
    ("SetBaudRate_19200", [(G162, 29, bytes([0]))]),
    ("SetBaudRate_9600", [(G162, 29, bytes([1]))]),
    ("SetSerialConfig_115200", [(G162, 94, b"\0" * 8 + bytes([2]))]),
    ("SetSerialConfig_100", [(G162, 94, b"\0" * 8 + bytes([2]))]),
    ("SetSerialConfig_1200", [(G162, 94, b"\0" * 8 + bytes([9]))]),
    ("WriteServerAddress", [(G162, 90, bytes([1]) + u32(0x11223344) + u32(0x55667788) + b"\0"
                             + u16(0x99AA) + bytes([2]) + field("iot.example.org", 128)
                             + u16(8080) + ip4("192.168.1.10") + u16(8080))]),
    ("WriteServerAddress_long_domain", [(G162, 90, bytes([0]) + u32(0) + u32(0) + b"\0" + u16(0)
                                         + bytes([1]) + field("d" * 127, 128) + u16(80)
                                         + bytes([255] * 4) + u16(80))]),
    ("ControllerCommand96", [(G162, 96, bytes([7]) + u32(0x01020304) + u32(0xA0B0C0D0) + b"\0"
                              + u16(0xBEEF))]),
    ("SetThresholds_two", [(G162, 91, bytes([5, map_code(3), map_sub_code(3, 17), 2])
                            + threshold(bytes(range(1, 9)), "PM25", 0)
                            + threshold(bytes(range(11, 19)), "NO", 3))]),
    ("SetThresholds_mapped_255", [(G162, 91, bytes([0, 0xFF, map_sub_code(255, 48), 1])
                                   + threshold(b"\0" * 8, "TEMPERATURE", 7))]),
    # Simple controller commands
    ("ControllerCommand1", [(G162, 1, b"")]),
    ("ControllerCommand5_on", [(G162, 5, bytes([1]))]),
    ("ControllerCommand5_off", [(G162, 5, bytes([0]))]),
    ("ControllerCommand7", [(G162, 7, bytes([9]) + bytes(range(100, 148)))]),
    ("ControllerCommand13", [(G162, 13, bytes([1, 0]))]),
    ("ControllerCommand14", [(G162, 14, bytes([0, 1]) + b"AB\0\0" + bytes([0x7F]) + u32(0x12345678))]),
    ("ControllerCommand14_long_name", [(G162, 14, bytes([1, 1]) + b"ABCD" + bytes([1]) + u32(1))]),
    ("ControllerCommand18", [(G162, 18, u16(0xABCD))]),
    ("ControllerCommand20", [(G162, 20, bytes(range(1, 12)))]),
    ("ControllerCommand27", [(G162, 27, u16(513))]),
    ("ControllerCommand28_long", [(G162, 28, TEXT70[:63].encode() + b"\0")]),
    ("ControllerCommand30_sixteen", [(G162, 30, b"0123456789ABCDEF"
                                      + u16(crc16_arc(b"0123456789ABCDEF")))]),
    ("ControllerCommand30_twenty", [(G162, 30, b"ABCDEFGHIJKLMNOP"
                                     + u16(crc16_arc(b"ABCDEFGHIJKLMNOP")))]),
    ("ControllerCommand30_short", [(G162, 30, b"abc" + b"\0" * 13
                                    + u16(crc16_arc(b"abc" + b"\0" * 13)))]),
    ("ControllerWrite33", [(G162, 33, bytes([0xA5, 0x5A, 0x00]))]),
    ("ControllerCommand37", [(G162, 37, bytes([0, 0, 2, 1, 2, 3, 4]))]),
    ("ControllerCommand41", [(G162, 41, bytes([1]))]),
    ("RequestScreenCapture", [(G162, 45, bytes.fromhex("000000000000000001000000004000200000"))]),
    ("ControllerCommand62", [(G162, 62, bytes([0x62]))]),
    ("ControllerCommand89", [(G162, 89, bytes([0x89]))]),
    ("ControllerCommand93", [(G162, 93, b"")]),
    ("ControllerExchange86", [(G162, 86, bytes([8, 6]))]),
    # Wired network and file activation
    ("SetMacAddress_mixed_case", [(G164, 0, bytes.fromhex("001A2B3C4D5E"))]),
    ("SetMacAddress_double_dash", [(G164, 0, bytes.fromhex("AABBCCDDEEFF"))]),
    ("SetMacAddress_leading_dash", [(G164, 0, bytes.fromhex("00AABBCCDDEE"))]),
    ("SetMacAddress_strtol_rules", [(G164, 0, bytes([0xFF, 0x00, 0x01, 0x02, 0x03, 0x04]))]),
    ("SetNetConfig_domain", [(G164, 1, net_config(1))]),
    ("SetNetConfig_no_domain", [(G164, 1, net_config(0))]),
    ("SetNetConfig_flag_257", [(G164, 1, net_config(257))]),
    ("ActivateFile", [(G162, 3, b"SENS")]),
    # Screen set-up
    ("ScreenSetup0", [(G176, 0, b"\0\0")]),
    ("ScreenSetup1", [(G176, 1, b"\0\0")]),
    ("ScreenSetup2_gray2", [(G176, 2, u16(0x0102) + u16(0x0304) + bytes([5, 6, 7, 8, 9, 10])
                             + u16(0x0B0C) + bytes([3]) + b"\0" * 7)]),
    ("ScreenSetup2_gray9", [(G176, 2, u16(1) + u16(2) + bytes([3, 4, 5, 6, 7, 8]) + u16(9)
                             + bytes([1]) + b"\0" * 7)]),
    ("ScreenSetup3", [(G176, 3, bytes([0x33, 0, 0, 0]))]),
    ("ScreenSetup4", [(G176, 4, bytes([0x44, 0, 0, 0]))]),
    ("ScreenSetup5_white", [(G176, 5, u16(rgb565(31, 63, 31)) + b"\0\0")]),
    ("ScreenSetup5_blue_255", [(G176, 5, u16(rgb565(0, 0, 255)) + b"\0\0")]),
    ("ScreenSetup6", [(G176, 6, u16(0x1234) + b"\0" * 3)]),
    ("ScreenSetup7", [(G176, 7, u16(0x5678) + b"\0" * 3)]),
    ("ScreenSetup8", [(G176, 8, u16(0x9ABC) + b"\0" * 2)]),
    ("ScreenSetup9", [(G176, 9, u16(0xDEF0) + b"\0" * 2)]),
    ("ScreenSetup10", [(G176, 10, bytes([1, 2, 3]) + b"\0" * 8)]),
    ("ScreenSetup11", [(G176, 11, u16(320) + bytes([2, 3]) + u16(240) + u16(7) + u16(0) + u16(0)
                        + u16(1) + bytes([9]))]),
    ("ScreenSetup16_count2", [(G176, 16, screen_list(10, 20, 1, 2, 2, [100, 200, 300, 400]))]),
    ("ScreenSetup16_count0", [(G176, 16, screen_list(10, 20, 1, 2, 0, [100]))]),
    ("ScreenSetup18", [(G176, 18, b"")]),
    ("ScreenSetupStep2", [(G176, 2, u16(1) + u16(2) + bytes([3, 4, 5, 6, 7, 8]) + u16(9)
                           + bytes([255]) + b"\0" * 7), (G176, 3, bytes([255, 0, 0, 0]))]),
    ("ScreenSetupStep3", [(G176, 3, bytes([7, 0, 0, 0])), (G176, 4, bytes([255, 0, 0, 0]))]),
    ("ScreenSetupStep4", [(G176, 4, bytes([7, 0, 0, 0])), (G176, 5, u16(0x001F) + b"\0\0")]),
    ("ScreenSetupStep10", [(G176, 10, bytes([1, 2, 3]) + b"\0" * 8),
                           (G176, 6, u16(65535) + b"\0" * 3)]),
    ("ScreenSetupStep6", [(G176, 6, u16(6) + b"\0" * 3), (G176, 7, u16(65535) + b"\0" * 3)]),
    ("ScreenSetupStep7", [(G176, 7, u16(7) + b"\0" * 3), (G176, 8, u16(65535) + b"\0" * 2)]),
]

assert rgb565(31, 63, 31) == 0xFFFF and rgb565(0, 0, 255) == 0x001F
assert len(net_config(1)) == 444 and len(net_config(0)) == 316 and len(net_config(257)) == 316
assert len(REQUESTS) == len({name for name, _ in REQUESTS})

# (162,2) for Sunday 31 December 2023, 23:59:58.
DATE_TIME = bytes([bcd(23), bcd(20), bcd(12), bcd(31), bcd(23), bcd(59), bcd(58), 7])


def render():
    out = []
    w = out.append
    w("// Generated by tests/vectors/display_vectors.py; do not edit.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace KzDisplayVectors {")
    w("")
    w("struct Request {")
    w("    uint8_t group;")
    w("    uint8_t code;")
    w("    const char* hex;  // command data")
    w("};")
    w("")
    w("struct RequestCase {")
    w("    const char* name;")
    w("    Request requests[2];")
    w("    int count;")
    w("};")
    w("")
    w("inline const RequestCase Requests[] = {")
    for name, requests in REQUESTS:
        parts = ", ".join(f'{{{g}, {c}, "{hexs(d)}"}}' for g, c, d in requests)
        if len(requests) == 1:
            parts += ', {0, 0, ""}'
        w(f'    {{"{name}", {{{parts}}}, {len(requests)}}},')
    w("};")
    w("")
    w(f'inline const char* const DateTimeSunday20231231 = "{hexs(DATE_TIME)}";')
    w("")
    w("struct DesCase {")
    w("    const char* name;")
    w("    const char* textHex;    // the plaintext bytes")
    w("    const char* key;        // as given to the encryption (16 hex digits)")
    w("    const char* keyBits;    // the same key as 64 bit characters")
    w("    const char* cipherHex;  // ECB ciphertext, zero-padded to whole blocks")
    w("};")
    w("")
    w("inline const DesCase Des[] = {")
    for name, text, key in DES_CASES:
        w(f'    {{"{name}", "{hexs(text)}", "{key}",')
        w(f'     "{key_bits(key)}",')
        w(f'     "{hexs(des_ecb(text, key))}"}},')
    w("};")
    w("")
    w("}  // namespace KzDisplayVectors")
    return "\n".join(out) + "\n"


def generate():
    check_des()
    return render()


if __name__ == "__main__":
    sys.exit(main(generate, "display_vectors.py", Path(__file__).with_name("KzDisplayVectors.h")))
