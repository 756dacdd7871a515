#!/usr/bin/env python3
"""Expected bytes for the Wi-Fi module, configuration file, program upload and pass-through
tests, built here from the byte layouts alone (standard library only; no code shared with the
core or the simulated station).

Writes tests/vectors/KzDeviceFileVectors.h (committed):

    device_file_vectors.py                 rewrite KzDeviceFileVectors.h beside this script
    device_file_vectors.py --check FILE    exit 1 when FILE differs from what this generates
"""

import json
import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
from kzvectors_common import crc16_arc, hexs, main, u16, xor_sum

# ---------------------------------------------------------------------------------------------
# Controller configuration "C000", 94 bytes

BAUD_CODES = {9600: 1, 57600: 2, 115200: 3, 230400: 4, 460800: 5}
GRAY_VALUES = {1: 1, 2: 3, 3: 7, 4: 255}


def c000(name, v65, baud, v68, v70, gray, v73, v74, v87, rotation, flag75, v77):
    text = name.encode("utf-8")[:63]
    field = text + b"\x00" + b" " * (64 - len(text) - 1)
    body = (b"\x01" + field + u16(v65) + bytes([BAUD_CODES.get(baud, 2)]) + u16(v68) + u16(v70)
            + bytes([GRAY_VALUES.get(gray, 1), v73, v74, 1 if flag75 == 1 else 0,
                     (int(rotation / 90)) & 0xFF, v77])
            + bytes(3) + b"\x11" + bytes(5) + bytes([v87]) + bytes(4))
    assert len(body) == 92
    return body + u16(crc16_arc(body))


C000_ROWS = [
    # name, arguments, image
    ("five_letter_name", ("Lobby", 0x1234, 115200, 0x0102, 0xBEEF, 3, 9, 10, 87, 270, 1, 77)),
    ("long_name_cut_other_rate", ("N" * 70, 1, 38400, 2, 3, 9, 0, 0, 0, 100, 5, 0)),
    ("name_of_63_bytes", ("M" * 63, 0, 460800, 0, 0, 4, 1, 2, 3, 0, 0, 4)),
    ("utf8_name", ("大屏幕", 7, 9600, 8, 9, 2, 0x10, 0x20, 0x30, 90, 1, 0x40)),
]

# ---------------------------------------------------------------------------------------------
# Scan configuration "S000" from its JSON source


def s000(source, args):
    """args: bytes 1-4, bytes 5-7, colour order, trailer byte, trailer flag."""
    b14, b57, order, trailer, flag = args
    mp = source["MPARA"]

    def member(node, key, default=0):
        value = node.get(key, default)
        return value if isinstance(value, int) else default

    orders = [(0, 1, 2), (1, 0, 2), (0, 2, 1), (1, 2, 0), (2, 0, 1), (2, 1, 0)]
    if 0 <= order < len(orders):
        red, green, blue = orders[order]
    else:
        red, green, blue = member(mp, "Red_MUX", 0), member(mp, "Green_MUX", 1), member(mp, "Blue_MUX", 2)
    scan = source["SCAN_TABLEYQ"]
    out = bytearray(b"\x02\x00")
    out += u16(member(mp, "Conf_Num")) + u16(member(mp, "M_Width")) + bytes(b14)
    out += u16(member(mp, "ETABLE_LEN")) + bytes(b57)
    out += bytes([((blue << 4) | (green << 2) | red) & 0xFF])
    out += u16(member(mp, "RowsPerChn")) + u16(member(mp, "Fold_Num"))
    out += u16(2 * len(scan))
    for entry in scan:
        out += u16(member(entry, "ScanYQ_Pos") - 1)
    if "EMPTY_TABLE" in source:
        empty = source["EMPTY_TABLE"]
        bitmap = bytearray((len(empty) + 7) // 8)
        for j, entry in enumerate(empty):
            if member(entry, "EMPTY_DATA") > 0:
                bitmap[j // 8] |= 1 << (j % 8)
        out += u16(len(bitmap)) + bitmap
    else:
        out += u16(0)
    out += u16(2) + bytes([trailer, 1 if flag == 1 else 0])
    return bytes(out) + u16(crc16_arc(bytes(out)))


S000_ROWS = [
    ("full_source_colour_order_3",
     {"MPARA": {"Conf_Num": 5, "M_Width": 64, "ETABLE_LEN": 10, "Red_MUX": 2, "Green_MUX": 2,
                "Blue_MUX": 2, "RowsPerChn": 32, "Fold_Num": 2},
      "SCAN_TABLEYQ": [{"ScanYQ_Pos": 1}, {"ScanYQ_Pos": 2}, {"ScanYQ_Pos": 300}, {},
                       {"ScanYQ_Pos": 70000}],
      "EMPTY_TABLE": [{"EMPTY_DATA": 1}, {"EMPTY_DATA": 0}, {"EMPTY_DATA": 0}, {"EMPTY_DATA": 1},
                      {"EMPTY_DATA": 0}, {"EMPTY_DATA": 0}, {"EMPTY_DATA": 0}, {"EMPTY_DATA": 1},
                      {"EMPTY_DATA": 0}, {"EMPTY_DATA": 2}]},
     ((1, 2, 3, 4), (5, 6, 7), 3, 0xAB, 1)),
    ("no_empty_table_colour_from_source",
     {"MPARA": {"Conf_Num": 1, "M_Width": 128, "ETABLE_LEN": 0, "Red_MUX": 2, "Green_MUX": 0,
                "Blue_MUX": 1, "RowsPerChn": 16, "Fold_Num": 0},
      "SCAN_TABLEYQ": [{"ScanYQ_Pos": 4}, {"ScanYQ_Pos": 3}]},
     ((0, 0, 0, 0), (0, 0, 0), 7, 0, 0)),
    ("missing_members_default",
     {"MPARA": {"Conf_Num": "abc", "M_Width": 8},
      "SCAN_TABLEYQ": [{"ScanYQ_Pos": 9}],
      "EMPTY_TABLE": []},
     ((9, 9, 9, 9), (8, 8, 8), -1, 0x55, 7)),
    # Members at the ends of the int range: the colour byte and the positions keep their low
    # bits (two's complement), the lowest position less one wraps to 0x7FFF...FFFF.
    ("negative_blue_and_extreme_positions",
     {"MPARA": {"Conf_Num": 1, "M_Width": 8, "Red_MUX": 0, "Green_MUX": 1, "Blue_MUX": -1},
      "SCAN_TABLEYQ": [{"ScanYQ_Pos": -2147483648}, {"ScanYQ_Pos": 2147483647},
                       {"ScanYQ_Pos": 0}, {"ScanYQ_Pos": -1}]},
     ((0, 0, 0, 0), (0, 0, 0), 6, 0, 0)),
    ("colour_members_at_the_int_ends",
     {"MPARA": {"Red_MUX": -2147483648, "Green_MUX": 1073741825, "Blue_MUX": 2147483647},
      "SCAN_TABLEYQ": [{"ScanYQ_Pos": 1}]},
     ((0, 0, 0, 0), (0, 0, 0), -7, 0, 0)),
]

# ---------------------------------------------------------------------------------------------
# Wi-Fi module firmware packets: flag, u16 length, u32 offset, 4 zeros, then the chunk


def upgrade_heads(size, chunk):
    heads = []
    offset = 0
    while offset < size:
        left = size - offset
        last = left <= chunk
        n = left if last else chunk
        heads.append(bytes([1 if last else 0]) + u16(n) + struct.pack("<I", offset) + bytes(4))
        offset += n
    return heads


UPGRADE_ROWS = [("image_2500_chunk_1024", 2500, 1024), ("image_2048_chunk_1024", 2048, 1024),
                ("image_5_chunk_1", 5, 1)]

# ---------------------------------------------------------------------------------------------
# Pass-through (162,99): the bytes and their XOR

PASS_THROUGH_ROWS = [("three_bytes", bytes([0x01, 0x02, 0x04])), ("empty", b""),
                     ("frame_bytes", bytes([0x5A, 0xA5, 0x5B, 0xA6, 0x00, 0xFF]))]


# ---------------------------------------------------------------------------------------------


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render():
    out = []
    w = out.append
    w("// Generated by tests/vectors/device_file_vectors.py; do not edit. Built from the byte")
    w("// layouts of the configuration files, the module firmware packets and the pass-through")
    w("// command, independently of the core and of the simulated station.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace KzDeviceFileVectors {")
    w("")
    w("// \"C000\" for Kz6Func::WriteControllerConfig's arguments (the name as UTF-8).")
    w("struct C000Row { const char* name; const char* text; uint16_t value65; int baudRate;")
    w("                 uint16_t value68; uint16_t value70; int grayCode; uint8_t value73;")
    w("                 uint8_t value74; uint8_t value87; int rotation; int flag75; uint8_t value77;")
    w("                 const char* image; };")
    w("inline const C000Row C000[] = {")
    for name, a in C000_ROWS:
        text = "".join(f"\\x{b:02X}" if b >= 0x80 else chr(b) for b in a[0].encode("utf-8"))
        w(f'    {{{cstr(name)}, "{text}", 0x{a[1]:04X}, {a[2]}, 0x{a[3]:04X}, 0x{a[4]:04X}, {a[5]},')
        w(f'     {a[6]}, {a[7]}, {a[8]}, {a[9]}, {a[10]}, {a[11]},')
        w(f'     "{hexs(c000(*a))}"}},')
    w("};")
    w("")
    w("// \"S000\" for a JSON source and Kz6Func::WriteScanConfig's arguments.")
    w("struct S000Row { const char* name; const char* json; uint8_t bytes1to4[4];")
    w("                 uint8_t bytes5to7[3]; int colourOrder; uint8_t trailerByte; int trailerFlag;")
    w("                 const char* image; };")
    w("inline const S000Row S000[] = {")
    for name, source, args in S000_ROWS:
        text = json.dumps(source, separators=(",", ":"))
        b14, b57, order, trailer, flag = args
        w(f"    {{{cstr(name)},")
        w(f"     {cstr(text)},")
        w(f"     {{{', '.join(str(b) for b in b14)}}}, {{{', '.join(str(b) for b in b57)}}}, {order},"
          f" 0x{trailer:02X}, {flag},")
        w(f'     "{hexs(s000(source, args))}"}},')
    w("};")
    w("")
    w("// The heads (first 11 bytes) of the module firmware packets of an image of size bytes")
    w("// in chunks of chunk bytes, one after the other.")
    w("struct UpgradeRow { const char* name; int size; uint32_t chunk; int packets; const char* heads; };")
    w("inline const UpgradeRow Upgrade[] = {")
    for name, size, chunk in UPGRADE_ROWS:
        heads = upgrade_heads(size, chunk)
        w(f'    {{{cstr(name)}, {size}, {chunk}u, {len(heads)}, "{hexs(b"".join(heads))}"}},')
    w("};")
    w("")
    w("// (162,99) request data for the caller's bytes.")
    w("struct PassThroughRow { const char* name; const char* data; const char* request; };")
    w("inline const PassThroughRow PassThrough[] = {")
    for name, data in PASS_THROUGH_ROWS:
        w(f'    {{{cstr(name)}, "{hexs(data)}", "{hexs(data + bytes([xor_sum(data)]))}"}},')
    w("};")
    w("")
    w("}  // namespace KzDeviceFileVectors")
    return "\n".join(out) + "\n"


def self_check():
    # The documented examples of the layouts.
    assert c000("Lobby", 0, 9600, 0, 0, 1, 0, 0, 0, 0, 0, 0)[1:65] == b"Lobby\x00" + b" " * 58
    assert c000("x", 0, 38400, 0, 0, 1, 0, 0, 0, 0, 0, 0)[67] == 2
    assert c000("x", 0, 9600, 0, 0, 1, 0, 0, 0, 100, 0, 0)[76] == 1
    image = s000(S000_ROWS[0][1], S000_ROWS[0][2])
    assert image[15] == 0x09  # colour order 3: red 1, green 2, blue 0
    assert upgrade_heads(2500, 1024)[2][:3] == bytes([1, 0xC4, 0x01])  # 452 bytes, last


def generate():
    self_check()
    return render()


if __name__ == "__main__":
    sys.exit(main(generate, "device_file_vectors.py",
                  Path(__file__).with_name("KzDeviceFileVectors.h")))
