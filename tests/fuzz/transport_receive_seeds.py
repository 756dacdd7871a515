#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_transport_receive into corpus/fuzz_transport_receive/.

Input layout (see fuzz_transport_receive.cpp): a 6-byte head (path, timing and stale bytes;
capacity or operation parameter; read chunk or operation; baud rate and flags; a byte for the
echo), the register writes' arguments, then the pieces: a head byte (gap in eighths of a
transport second, length bits 8-9, or the end marker 0x80 | reset 0x40 | gap), the length's
low byte, the bytes. Each seed is one plausible exchange per path and outcome, so the fuzzer
starts on both sides of every check.

    python3 tests/fuzz/transport_receive_seeds.py [output folder]
"""

import struct

from seed_files import write_seeds

TCP, FRAMED, IDLE, MODBUS = 0, 1, 2, 3
SET_ID, SET_PROTOCOL, SET_TYPES, IMEDIATE, TRANSMITTANCE = range(5)
ONLY_PIECES, ECHO, CHANGED_ECHO, LINE_ECHO = range(4)


def head(path, second=1, timeout=2, stale=0, word=0, byte3=0, byte4=0, byte5=0):
    """second: index of 1, 1, 2, 3 ms; timeout in transport seconds."""
    return bytes([path | second << 2 | timeout << 4 | stale << 6]) + struct.pack(
        "<HBBB", word, byte3, byte4, byte5)


def piece(data, gap=0):
    data = bytes(data)
    assert len(data) < 1024 and gap < 16
    return bytes([gap | (len(data) >> 8) << 4, len(data) & 0xFF]) + data


def end(gap=0, reset=False):
    return bytes([0x80 | (0x40 if reset else 0) | gap])


REPLY = bytes.fromhex("A5010203045A")

SEEDS = {
    # TCP: one segment; two segments; 0x5A inside and at the end of a segment; bytes after the
    # last 0x5A; capacity below the reply, zero and tiny; close and reset early; silence.
    "tcp-one-segment": head(TCP, word=64) + piece(REPLY),
    "tcp-two-segments": head(TCP, word=64) + piece(REPLY[:3], 1) + piece(REPLY[3:], 1),
    "tcp-last-5a-of-segment": head(TCP, word=64) + piece(b"\xA5\x01\x5A\x02\x5A\x03", 0),
    "tcp-5a-then-more-segments": head(TCP, word=64) + piece(b"\xA5\x5A\x11") + piece(b"\x5A"),
    "tcp-capacity-below-reply": head(TCP, word=4) + piece(REPLY),
    "tcp-capacity-exact": head(TCP, word=6) + piece(REPLY[:3]) + piece(REPLY[3:]),
    "tcp-capacity-cuts-second-segment": head(TCP, word=6) + piece(REPLY[:3])
    + piece(b"\x03\x04\x05\x06\x07\x5A"),
    "tcp-capacity-zero": head(TCP, word=0) + piece(REPLY),
    "tcp-closed-early": head(TCP, word=64) + piece(REPLY[:3]) + end(1),
    "tcp-reset-early": head(TCP, word=64) + piece(REPLY[:2]) + end(0, reset=True),
    "tcp-silence": head(TCP, second=0, timeout=1, word=64) + piece(REPLY[:4]),
    "tcp-gap-past-timeout": head(TCP, second=0, timeout=1, word=64) + piece(REPLY[:2])
    + piece(REPLY[2:], 15),
    # A steady reply that outlasts its time-out by a third, a piece every sixth of the time-out:
    # within the time-out plus the line time of its bytes, so it is read whole; a single
    # deadline of the time-out for the whole read would end it with 3207 while pieces come.
    "tcp-steady-past-timeout": head(TCP, second=3, timeout=3, word=256)
    + piece(b"\xA5\x01\x02\x03")
    + b"".join(piece(bytes([0x10 + i] * 4), 4) for i in range(7)) + piece(b"\x04\x5A", 4),
    # Serial, framed: the first 0x5A ends the reply; chunk 1 and 3; capacity below; stale 0x5A.
    "serial-one-piece": head(FRAMED, word=64, byte4=0) + piece(REPLY),
    "serial-first-5a": head(FRAMED, word=64) + piece(b"\xA5\x5A\x01\x5A") + piece(b"\x5A"),
    "serial-chunk-three": head(FRAMED, word=64, byte3=3) + piece(b"\xA5\x01\x02\x03\x5A\x5A"),
    "serial-chunk-one": head(FRAMED, word=64, byte3=1) + piece(REPLY[:2]) + piece(REPLY[2:], 1),
    "serial-capacity-below": head(FRAMED, word=3, byte3=2) + piece(REPLY),
    "serial-stale-frame": head(FRAMED, stale=2, word=64, byte4=0x10) + piece(REPLY, 1),
    "serial-overlapped-silence": head(FRAMED, timeout=1, word=64, byte4=0x08 | 0x20)
    + piece(REPLY[:3]),
    # Serial, until silence: whole reply; pieces; capacity below; none; stale bytes.
    "idle-two-pieces": head(IDLE, word=64, byte3=5) + piece(REPLY[:2]) + piece(REPLY[2:], 1),
    "idle-capacity-below": head(IDLE, word=4) + piece(REPLY),
    "idle-chunk-one": head(IDLE, word=64, byte3=1) + piece(REPLY),
    "idle-nothing": head(IDLE, timeout=1, word=64),
    "idle-stale": head(IDLE, stale=3, timeout=1, word=64, byte4=0x03) + piece(b"\x01\x02"),
    "idle-timeout-zero": head(IDLE, timeout=0, word=64) + piece(REPLY),
    # A reply trickling on for a third longer than a silence, a piece every sixth of a silence:
    # the silence starts again with every piece, so the read ends one silence after the last.
    "idle-trickle-past-silence": head(IDLE, second=3, timeout=3, word=256)
    + piece(REPLY[:3]) + b"".join(piece(bytes([0x20 + i] * 3), 4) for i in range(8)),
}

# Register writes: operation, answer head, arguments, pieces.
MODBUS_SEEDS = {
    "modbus-setid-echo": (SET_ID, 1, ECHO, 0, 0, struct.pack("<I", 9600), b""),
    "modbus-setid-echo-then-more": (SET_ID, 1, ECHO, 0, 0, struct.pack("<I", 115200),
                                    piece(b"\x00")),
    "modbus-protocol-changed-crc": (SET_PROTOCOL, 0, CHANGED_ECHO, 7 << 4, 0x01,
                                     struct.pack("<I", 1), b""),
    # Byte 0 (the slave) changed, CRC right: any slave may answer.
    "modbus-types-other-slave": (SET_TYPES, 3, CHANGED_ECHO, 0 << 4, 0xFE,
                                 struct.pack("<HHH", 1, 2, 6), b""),
    # The count's low byte changed, CRC right: not the echo.
    "modbus-setid-other-count": (SET_ID, 1, CHANGED_ECHO, 5 << 4, 0x01, struct.pack("<I", 9600),
                                 b""),
    # The start register's high byte changed, CRC right: not the echo.
    "modbus-setid-other-start": (SET_ID, 1, CHANGED_ECHO, 2 << 4, 0x80, struct.pack("<I", 9600),
                                 b""),
    # A line that echoes the request.
    "modbus-protocol-line-echo": (SET_PROTOCOL, 0, LINE_ECHO, 0, 0, struct.pack("<I", 7), b""),
    "modbus-types-too-many": (SET_TYPES, 128, ONLY_PIECES, 0, 0, bytes(256), b""),
    "modbus-imediate-split-echo": (IMEDIATE, 0, ONLY_PIECES, 0, 0, b"",
                                   piece(bytes.fromhex("FF1000")) +
                                   piece(bytes.fromhex("0000"), 1) +
                                   piece(bytes.fromhex("00D5D7"), 1)),
    "modbus-transmittance-silence": (TRANSMITTANCE, 0, ONLY_PIECES, 0, 0,
                                     struct.pack("<f", 0.5), b""),
}


def modbus(op, word, answer_head, byte4, byte5, args, pieces, stale=0):
    return head(MODBUS, second=1, timeout=0, stale=stale, word=word, byte3=op | answer_head << 4,
                byte4=byte4, byte5=byte5) + args + pieces


def main():
    seeds = dict(SEEDS)
    for name, (op, word, answer_head, byte4, byte5, args, pieces) in MODBUS_SEEDS.items():
        seeds[name] = modbus(op, word, answer_head, byte4, byte5, args, pieces)
    # A stale right echo on the line before the write, and no answer: must not pass.
    seeds["modbus-stale-echo"] = modbus(SET_ID, 1, ONLY_PIECES, 0, 0, struct.pack("<I", 9600),
                                        b"", stale=3)
    write_seeds("fuzz_transport_receive", seeds)


if __name__ == "__main__":
    main()
