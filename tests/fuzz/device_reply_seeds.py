#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_device_replies into corpus/fuzz_device_replies/.

Input layout (see fuzz_device_replies.cpp): reader, options, parameter, then one segment per
reply: shape (1 byte), length (u16 little-endian), data. Shape 0 is the echo of the request
with the data; 6 an acknowledgement; 7 | status << 3 a refusal. The readers are numbered in
the order of the target's table. Each seed is one plausible conversation, so that the fuzzer
starts inside every reader's layout; the chunk replies carry the file's name and offset in
bytes 1-8, which the client may read or not.

    python3 tests/fuzz/device_reply_seeds.py [output folder]
"""

import struct

from seed_files import write_seeds

ECHO, DOT, BANG, ACK, REFUSE = 0, 4, 5, 6, 7

(HISTORY, CONFIG_FILE, SCREEN_CAPTURE, SCREEN_CONFIG, FILE_LIST, SEND_PROGRAM, FREE_SPACE,
 STATUS, CHECK_FIRMWARE, WIFI_MODULE_INFO, WIFI_CONFIG, NET_CONFIG, SERIAL_CONFIG,
 SERVER_ADDRESS, SCREEN12, SCREEN17, READ22, READ23_BCD, READ23_VALUE, READ25, READ38,
 READ10_11, PASS_THROUGH, READ55, READ97, CONTROLLER_INFO, QUERY_CONTROLLER_INFO,
 READ75_79_77_85, CHECK_PASSWORD, EXCHANGE86, READ19_XSER, WRITES) = range(32)

PLAIN, SHORT_KEY, DIGEST, LONG_DIGEST, SERIAL = 0, 1, 2, 3, 4


def seg(data=b"", shape=ECHO):
    return bytes([shape]) + struct.pack("<H", len(data)) + bytes(data)


def refuse(status):
    return seg(b"", REFUSE | (status << 3))


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def pattern(n, start=1):
    return bytes((start + 7 * i) & 0xFF for i in range(n))


def info(name, value1=1, value2=0):
    return seg(name + u32(value1) + u32(value2))


def chunks(name, data, size):
    out = b""
    for offset in range(0, len(data), size):
        last = 1 if offset + size >= len(data) else 0
        out += seg(bytes([last]) + name + u32(offset) + data[offset:offset + size])
    return out


def file_entry(name, kind, tail):
    return name + bytes([kind]) + b"\0\0\0\0" + u32(tail)


def program_tail(kind, name, body):
    image = bytes([kind]) + name + pattern(body)
    return struct.unpack("<I", image[-4:])[0]


def controller_record():
    # Fixed part 1 (51 bytes, block selector 3 at 22: three 128-byte text blocks and their
    # 4-byte fields), fixed part 2 (91 bytes, extension length 68 at 89), the extension.
    part1 = bytearray(51)
    part1[0:6] = b"\x00\x1A\x2B\x3C\x4D\x5E"
    part1[6:10] = bytes([192, 168, 1, 20])
    part1[10:14] = bytes([255, 255, 255, 0])
    part1[14:18] = bytes([192, 168, 1, 1])
    part1[18:20] = u16(5005)
    part1[22] = 3
    blocks = b"".join(b"text%d" % i + bytes(128 - 5) + u32(i) for i in range(3))
    part2 = bytearray(91)
    part2[0:16] = b"KZ20240101000001"
    part2[16:18] = u16(0x0102)
    part2[89:91] = u16(68)
    extension = b"station".ljust(64, b"\0") + u16(1) + u16(2)
    return bytes(part1) + blocks + bytes(part2) + extension


def seeds():
    s = {}
    sens = pattern(300)
    s["history-two-chunks"] = bytes([HISTORY, PLAIN, 6]) + info(b"SENS", 300) + chunks(b"SENS", sens, 200)
    s["history-short-key-serial"] = (bytes([HISTORY, SHORT_KEY | SERIAL, 6]) + info(b"SENS", 300)
                                     + chunks(b"SENS", sens, 120))
    s["history-refused"] = bytes([HISTORY, DIGEST, 7]) + refuse(23)
    c000 = b"\x01" + b"screen".ljust(64, b"\0") + pattern(29)
    s["config-c000-checked"] = bytes([CONFIG_FILE, PLAIN, 0x08 | 5]) + info(b"C000") + chunks(b"C000", c000, 64)
    s["config-empty"] = bytes([CONFIG_FILE, PLAIN, 0x10 | 5]) + info(b"S000", 0)
    capture = bytearray(pattern(96))
    capture[21:23] = u16(100)
    s["screen-capture"] = (bytes([SCREEN_CAPTURE, PLAIN, 1]) + seg() + info(b"E000", 96)
                           + chunks(b"E000", bytes(capture), 48))
    s000 = pattern(40)
    s["screen-config"] = (bytes([SCREEN_CONFIG, PLAIN, 0]) + info(b"C000") + chunks(b"C000", c000, 94)
                          + info(b"S000") + chunks(b"S000", s000, 40) + seg(u16(0) * 6 + b"\x01\x02\x03"))
    status = bytearray(49)
    status[0:2] = u16(0x0102)
    status[2:10] = b"V1.02.A1"
    s["screen-config-type-checked"] = (bytes([SCREEN_CONFIG, PLAIN, 1]) + seg(bytes(status))
                                       + info(b"C000", 0))
    entries = [file_entry(b"P001", 1, 7), file_entry(b"D001", 2, 9), file_entry(b"X001", 3, 11)]
    s["file-list-two-pages"] = (bytes([FILE_LIST, PLAIN, 0]) + seg(u16(3))
                                + seg(b"\x00\x00\x00" + u16(2) + entries[0] + entries[1])
                                + seg(b"\x01\x00\x00" + u16(1) + entries[2]))
    s["file-list-over-count"] = (bytes([FILE_LIST, PLAIN, 0]) + seg(u16(1))
                                 + seg(b"\x01\x00\x00" + u16(2) + entries[0] + entries[1]))
    p001 = file_entry(b"P001", 1, program_tail(1, b"P001", 20))
    acks = seg() * 8
    s["program-upload"] = (bytes([SEND_PROGRAM, PLAIN, 0]) + seg() + seg(u16(2))
                           + seg(b"\x01\x00\x00" + u16(2) + p001 + entries[2])
                           + seg(u32(0) + u32(1 << 20)) + acks)
    s["program-upload-delete-no-space"] = (bytes([SEND_PROGRAM, DIGEST, 1]) + seg() + seg(u16(1))
                                           + seg(b"\x01\x00\x00" + u16(1) + entries[2]) + seg()
                                           + seg(u32(0) + u32(4096)))
    s["free-space"] = bytes([FREE_SPACE, PLAIN, 0]) + seg(u32(1) + u32(123456))
    s["status-49"] = bytes([STATUS, PLAIN, 0]) + seg(bytes(status))
    long_status = bytearray(pattern(309))
    long_status[307:309] = u16(0x0203)
    s["status-309-long-key"] = bytes([STATUS, LONG_DIGEST, 0]) + seg(bytes(long_status))
    firmware = b"K001" + b"V1.02.A1" + b"2024-01-01 12:00:00"
    s["check-firmware"] = bytes([CHECK_FIRMWARE, PLAIN, 0]) + seg(firmware)
    s["wifi-module-info"] = bytes([WIFI_MODULE_INFO, PLAIN, 0]) + seg(b"W001" + b"V2.00.B3" + b"2023-06-30 08:00:00")
    wifi = bytearray(117)
    wifi[0] = 1
    wifi[1:9] = b"network1"
    wifi[33] = 3
    wifi[34:42] = b"password"
    wifi[97] = 6
    wifi[98:102] = bytes([192, 168, 4, 1])
    wifi[102:104] = u16(8899)
    wifi[105:109] = bytes([255, 255, 255, 0])
    wifi[109:113] = bytes([192, 168, 4, 254])
    wifi[113:117] = u32(600)
    s["wifi-config"] = bytes([WIFI_CONFIG, PLAIN, 0]) + seg(bytes(wifi))
    s["wifi-config-cut-in-port"] = bytes([WIFI_CONFIG, PLAIN, 0]) + seg(bytes(wifi[:103]))
    net = bytes([192, 168, 1, 20, 255, 255, 255, 0, 192, 168, 1, 1]) + u16(5005) + b"\x00\x1A\x2B\x3C\x4D\x5E"
    s["net-config"] = bytes([NET_CONFIG, PLAIN, 0]) + seg(net + pattern(40))
    s["serial-config"] = bytes([SERIAL_CONFIG, SERIAL, 0]) + seg(bytes(8) + b"\x02")
    server = bytearray(150)
    server[0] = 1
    server[13:29] = b"example.invalid\0"
    server[123] = 2
    server[147:149] = u16(9000)
    s["server-address"] = bytes([SERVER_ADDRESS, PLAIN, 0]) + seg(bytes(server))
    s["screen-setup-12"] = bytes([SCREEN12, PLAIN, 0]) + seg(u16(1) + u16(2) + pattern(11))
    screen17 = u16(64) + u16(32) + bytes(6) + b"\x01\x02" + u16(2) + b"".join(u16(v) + bytes(6) for v in (10, 20, 30))
    s["screen-setup-17"] = bytes([SCREEN17, PLAIN, 0]) + seg(screen17)
    s["read-22"] = bytes([READ22, PLAIN, 0]) + seg(b"\x20\x24\x01\x31")
    s["read-23-bcd"] = bytes([READ23_BCD, PLAIN, 5]) + seg(b"\x12\x34\x56\x78\x99")
    s["read-23-value"] = bytes([READ23_VALUE, PLAIN, 1]) + seg(u32(0x12345678))
    s["read-25"] = bytes([READ25, PLAIN, 0]) + seg(u32(42))
    s["read-38"] = bytes([READ38, PLAIN, 0]) + seg(b"\x03" + b"\x01\x02\x03\x04\x05\x06")
    s["read-10-text"] = bytes([READ10_11, PLAIN, 0]) + seg("名称".encode() + b"\0")
    s["pass-through-39"] = bytes([PASS_THROUGH, PLAIN, (1 << 3) | 5]) + seg(pattern(30))
    s["pass-through-15-short"] = bytes([PASS_THROUGH, PLAIN, 2]) + seg(pattern(30))
    s["read-55"] = bytes([READ55, PLAIN, 0]) + seg(b"\x07\x00" + (b"field\0" * 14)[:83])
    s["read-97"] = bytes([READ97, PLAIN, 0]) + seg(pattern(13))
    record = controller_record()
    s["controller-info"] = bytes([CONTROLLER_INFO, PLAIN, 0]) + seg(record)
    s["query-controller-info"] = bytes([QUERY_CONTROLLER_INFO, PLAIN, 0]) + seg(record)
    s["read-75"] = bytes([READ75_79_77_85, PLAIN, 0]) + seg(pattern(27))
    s["read-77"] = bytes([READ75_79_77_85, PLAIN, 2]) + seg(pattern(20))
    s["check-password"] = bytes([CHECK_PASSWORD, SHORT_KEY, 5]) + seg(bytes(status))
    s["exchange-86"] = bytes([EXCHANGE86, PLAIN, 5]) + seg(pattern(8), DOT)
    s["file-read-19"] = bytes([READ19_XSER, PLAIN, 0]) + seg(pattern(13))
    s["pass-through-99"] = bytes([READ19_XSER, PLAIN, 0x0B]) + seg(b"\x01\x03\x04\x00\x01\x00\x02\x05")
    s["write-f001"] = bytes([WRITES, PLAIN, 0]) + seg() * 4 + seg(b"", BANG)
    s["write-w001-refused-activation"] = bytes([WRITES, PLAIN, 6]) + seg() * 6 + refuse(1)
    return s


def main():
    write_seeds("fuzz_device_replies", seeds())


if __name__ == "__main__":
    main()
