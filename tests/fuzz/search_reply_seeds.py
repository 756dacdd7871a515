#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_search_replies into corpus/fuzz_search_replies/.

Input layout (see fuzz_search_replies.cpp): options, then one item per datagram.
  options  bit 0: a station with the first well-formed record's barcode is listed before
  frame    tag (bit 0 set; bit 1 the second socket; bit 2 the layout bytes as they come;
           bit 3 the controller flag), sequence (u16), controller byte, 206-byte record;
           the target puts the record into a search reply frame made by the station's code
  raw      tag (bit 0 clear; bit 1 the second socket), length (u16), the bytes
  stretched tag (bit 0 clear, bit 2 set; bit 1 the second socket), length (u16), n, n bytes
           repeated to the length
The raw reply frames are the checked-in search reply of tests/station/KzStationVectors.h
(written by station_vectors.py), as it is and damaged; no frame is built here.

    python3 tests/fuzz/search_reply_seeds.py [output folder]
"""

import os
import re
import struct

from seed_files import write_seeds

LISTED = 0x01
FRAME, SECOND, AS_IS, FLAG, STRETCH = 0x01, 0x02, 0x04, 0x08, 0x04


def u16(v):
    return struct.pack("<H", v)


def record(barcode=b"KZ20240101000001", ip=(192, 168, 1, 20), port=5005, ctype=0x5062,
           name=b"Station A", selector=0, extension=64, param1=11, param2=12):
    """206 bytes: fixed part 1 (51), fixed part 2 (91), the 64-byte name."""
    part1 = bytearray(51)
    part1[0:6] = b"\x00\x1A\x2B\x3C\x4D\x5E"
    part1[6:10] = bytes(ip)
    part1[10:14] = bytes([255, 255, 255, 0])
    part1[14:18] = bytes(ip[:3]) + b"\x01"
    part1[18:20] = u16(port)
    part1[22] = selector
    part2 = bytearray(91)
    part2[0:len(barcode)] = barcode
    part2[16:18] = u16(ctype)
    part2[30:32] = u16(param1)
    part2[32:34] = u16(param2)
    part2[89:91] = u16(extension)
    return bytes(part1) + bytes(part2) + name.ljust(64, b"\0")[:64]


def frame(rec, tag=0, sequence=1, controller=0x11):
    return bytes([FRAME | tag]) + u16(sequence) + bytes([controller]) + rec


def raw(data, tag=0):
    return bytes([tag & ~FRAME]) + u16(len(data)) + data


def stretched(length, pattern=b"", tag=0):
    return bytes([(tag | STRETCH) & ~FRAME]) + u16(length) + bytes([len(pattern)]) + pattern


def vector_search_reply():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "station", "KzStationVectors.h")
    text = open(path, encoding="utf-8").read()
    match = re.search(r'SearchReply\s*=\s*"([0-9A-F]+)"', text)
    return bytes.fromhex(match.group(1))


def seeds():
    reply = vector_search_reply()
    damaged_crc = bytearray(reply)
    damaged_crc[40] ^= 0x01  # inside the application data: the CRC no longer matches
    s = {}
    s["one-frame"] = bytes([0]) + frame(record())
    s["two-sockets-two-stations"] = (bytes([0]) + frame(record()) +
                                     frame(record(b"KZ20240101000002", (192, 168, 1, 21)), SECOND) +
                                     raw(b"junk", SECOND))
    s["same-barcode-twice-listed"] = (bytes([LISTED]) + frame(record()) +
                                      frame(record(ip=(192, 168, 1, 99)), SECOND) +
                                      frame(record(b"KZ20240101000003")))
    s["bad-utf8-barcode-and-names"] = (bytes([0]) + frame(record(b"KZ\xff\xfe0101000004")) +
                                       frame(record(b"KZ20240101000005", name=b"Caf\xe9 \xe4\xb8")) +
                                       frame(record(b"KZ20240101000006", name=b"\xff" * 64), SECOND))
    s["escapes-everywhere"] = bytes([0]) + frame(bytes([0x5A, 0x5B, 0xA5, 0xA6]) * 51 + b"\x5a\xa5",
                                                 FLAG, 0x5AA5, 0xA6)
    s["layout-as-is-text-blocks"] = bytes([0]) + frame(record(selector=3, extension=144), AS_IS)
    s["empty-barcode"] = bytes([0]) + frame(record(b"")) + frame(record(b"", (10, 0, 0, 2)))
    s["vector-reply-raw"] = bytes([0]) + raw(reply) + raw(b"") + raw(reply, SECOND)
    s["vector-reply-damaged"] = (bytes([0]) + raw(reply[:-1]) + raw(bytes(damaged_crc)) +
                                 raw(reply[8:]) + frame(record()))
    s["oversized-then-frame"] = bytes([0]) + stretched(40000, b"\xA5") + frame(record())
    s["largest-datagram"] = bytes([0]) + stretched(65507, b"\x5A\xA5") + frame(record(), SECOND)
    s["past-the-buffer"] = (bytes([0]) + stretched(32767, b"\xA5") + stretched(32767, b"\x5A", SECOND) +
                            frame(record()))
    s["fills-the-buffer"] = (bytes([0]) + stretched(32767, b"\xA5") + stretched(32767, b"\x5A", SECOND) +
                             raw(b"\x01\x02") + raw(b"\x03", SECOND))
    s["many-small"] = bytes([LISTED]) + b"".join(
        frame(record(b"KZ%014d" % i, (10, 1, 0, i)), SECOND if i % 2 else 0) for i in range(12))
    return s


def main():
    write_seeds("fuzz_search_replies", seeds())


if __name__ == "__main__":
    main()
