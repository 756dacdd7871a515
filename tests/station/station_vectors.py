#!/usr/bin/env python3
"""Writes KzStationVectors.h: request frames and the exact reply frames the simulated station
must send for them, built here from the protocol's byte layout alone (no code shared with the
station or the core; the checksums, the frame and the command line come from the test vectors'
own tests/vectors/kzvectors_common.py).

    python3 tests/station/station_vectors.py > tests/station/KzStationVectors.h
    python3 tests/station/station_vectors.py --check tests/station/KzStationVectors.h

The station configuration the vectors assume is written into the header too (Station...);
test_station.cpp configures its station from those constants.
"""

import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "vectors"))
from kzvectors_common import crc16_arc, frame, hexs, main, xor_sum

# ---- The station the vectors describe ----
BARCODE = b"KZSIM00000000042"
CONTROLLER_TYPE = 0x5262
FIRMWARE_VERSION = b"V1.00.01"
CONTROLLER_BYTE = 0x11
CONTROLLER_WORD = 0x2233
CONTROLLER_FLAG = 1
MODBUS_ADDRESS = 3
LIVE = [(2, [653]), (5, [235, 560])]
MAC = bytes([0x02, 0x4B, 0x5A, 0x00, 0x00, 0x01])
NAME = b"Station A"
SEARCH_IP = "10.77.0.1"
SEARCH_MASK = "255.255.255.0"
SEARCH_GATEWAY = "10.77.0.254"
SEARCH_PORT = 5005
DEVICE_PARAM = 100

ANY = 0xFFFE


def p3_request(command, sub, sequence):
    data = bytes([command, sub, 0, 0])
    head = struct.pack("<HHBBBBHHH", ANY, 0x8000, 0, 0, 0xFE, 1, sequence, len(data), crc16_arc(data))
    head += bytes([xor_sum(head)])
    return frame(head + data)


def p6_header(dst, cbyte, cword, cflag, barcode, sequence, mode, proof, app):
    head = struct.pack("<HHBBHBB", dst, 0x8000, 7, cbyte, cword, 0, cflag + (2 if barcode else 0))
    if barcode:
        head += barcode.ljust(16, b"\0")
    head += struct.pack("<HHBB", sequence, 255, mode, 0)
    head += proof
    head += struct.pack("<HHB", len(app), crc16_arc(app), 0)
    head += bytes([xor_sum(head)])
    return head


def p6_request(group, code, data, sequence, barcode=None):
    app = bytes([1, group, code]) + struct.pack("<H", len(data)) + data
    head = p6_header(ANY, CONTROLLER_BYTE, CONTROLLER_WORD, CONTROLLER_FLAG, barcode, sequence, 150,
                     bytes(6), app)
    return frame(head + app)


def reply_app(group, code, status, data):
    return bytes([1, group, code]) + struct.pack("<HHH", len(data) + 4, status, len(data)) + data


def p6_reply(dst, group, code, data, sequence, barcode=None, status=0, kind=7):
    app = reply_app(group, code, status, data)
    head = p6_header(dst, CONTROLLER_BYTE, CONTROLLER_WORD, CONTROLLER_FLAG, barcode, sequence, 150,
                     bytes(6), app)
    head = head[:4] + bytes([kind]) + head[5:-1]
    head += bytes([xor_sum(head)])
    return frame(head + app), app


def p3_reply_kind5(sequence, app):
    head = struct.pack("<HHBBHHHH", ANY, 0x8000, 5, CONTROLLER_BYTE, CONTROLLER_WORD, sequence, len(app),
                       crc16_arc(app))
    head += bytes([xor_sum(head)])
    return frame(head + app)


def status_record():
    record = bytearray(64)
    struct.pack_into("<H", record, 0, CONTROLLER_TYPE)
    record[2:10] = FIRMWARE_VERSION
    record[31:47] = BARCODE
    struct.pack_into("<H", record, 47, 0)
    return bytes(record)


def live_data():
    data = bytes([MODBUS_ADDRESS, len(LIVE)])
    for type_code, _ in LIVE:
        data += struct.pack("<H", type_code)
    for _, values in LIVE:
        for value in values:
            data += struct.pack("<i", value)
    return data


def ipv4(text):
    return bytes(int(part) for part in text.split("."))


def search_record():
    part1 = bytearray(51)
    part1[0:6] = MAC
    part1[6:10] = ipv4(SEARCH_IP)
    part1[10:14] = ipv4(SEARCH_MASK)
    part1[14:18] = ipv4(SEARCH_GATEWAY)
    struct.pack_into("<H", part1, 18, SEARCH_PORT)
    part1[22] = 5  # no text blocks
    part2 = bytearray(91)
    part2[0:16] = BARCODE
    struct.pack_into("<H", part2, 16, CONTROLLER_TYPE)
    struct.pack_into("<HH", part2, 30, DEVICE_PARAM, DEVICE_PARAM)
    struct.pack_into("<H", part2, 89, 144)
    extension = bytearray(144)
    extension[0:len(NAME)] = NAME
    for i in range(64, 144):
        extension[i] = i  # the station's pattern: each byte carries its extension offset
    return bytes(part1 + part2 + extension)


def generate():
    rows = []
    query = p3_request(0xA2, 0, 2)
    query_reply, _ = p6_reply(ANY, 0xA2, 0x80, status_record(), 2)
    query_reply5 = p3_reply_kind5(2, reply_app(0xA2, 0x80, 0, status_record()))
    query_reply6, _ = p6_reply(ANY, 0xA2, 0x80, status_record(), 2, kind=6)
    read = p6_request(0xA7, 2, b"", 4)
    read_reply, read_app = p6_reply(ANY, 0xA7, 0x82, live_data(), 4)
    read_bc = p6_request(0xA7, 2, b"", 6, BARCODE)
    read_bc_reply, _ = p6_reply(ANY, 0xA7, 0x82, live_data(), 6, BARCODE)
    refuse_reply, refuse_app = p6_reply(ANY, 0xA0, 1, b"", 4, status=99)
    search = p3_request(0xA4, 3, 8)
    search_reply, _ = p6_reply(ANY, 0xA4, 0x83, search_record(), 8)
    rows += [
        ("QueryRequest", query),
        ("QueryReplyKind7", query_reply),
        ("QueryReplyKind5", query_reply5),
        ("QueryReplyKind6", query_reply6),
        ("ReadRequest", read),
        ("ReadReply", read_reply),
        ("ReadReplyApp", read_app),
        ("ReadRequestBarcode", read_bc),
        ("ReadReplyBarcode", read_bc_reply),
        ("RefuseReply99", refuse_reply),
        ("RefuseReplyApp99", refuse_app),
        ("SearchRequest", search),
        ("SearchReply", search_reply),
    ]

    out = []
    out.append("// Generated by tests/station/station_vectors.py; do not edit. Request frames and the")
    out.append("// exact replies of a station configured as below, built from the byte layout alone.")
    out.append("#pragma once")
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace KzStationVectors {")
    out.append("")
    out.append('constexpr const char* StationBarcode = "%s";' % BARCODE.decode())
    out.append("constexpr uint16_t StationControllerType = 0x%04X;" % CONTROLLER_TYPE)
    out.append('constexpr const char* StationFirmwareVersion = "%s";' % FIRMWARE_VERSION.decode())
    out.append("constexpr uint8_t StationControllerByte = 0x%02X;" % CONTROLLER_BYTE)
    out.append("constexpr uint16_t StationControllerWord = 0x%04X;" % CONTROLLER_WORD)
    out.append("constexpr uint8_t StationControllerFlag = %d;" % CONTROLLER_FLAG)
    out.append("constexpr uint8_t StationModbusAddress = %d;" % MODBUS_ADDRESS)
    out.append("// Live data: type 2 {653}, type 5 {235, 560}.")
    out.append('constexpr const char* StationName = "%s";' % NAME.decode())
    out.append('constexpr const char* SearchIp = "%s";' % SEARCH_IP)
    out.append('constexpr const char* SearchMask = "%s";' % SEARCH_MASK)
    out.append('constexpr const char* SearchGateway = "%s";' % SEARCH_GATEWAY)
    out.append("constexpr uint16_t SearchPort = %d;" % SEARCH_PORT)
    out.append("")
    for name, data in rows:
        out.append('constexpr const char* %s =\n    "%s";' % (name, hexs(data)))
    out.append("")
    out.append("}  // namespace KzStationVectors")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    sys.exit(main(generate, "station_vectors.py"))
