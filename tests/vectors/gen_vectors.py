#!/usr/bin/env python3
"""Expected values for the frame, checksum and digest tests, computed independently of the core.

Standard library only. Writes tests/vectors/KzVectors.h (committed), which the C++ tests include.

    gen_vectors.py                 rewrite KzVectors.h beside this script
    gen_vectors.py --out FILE      write FILE instead
    gen_vectors.py --check FILE    exit 1 when FILE differs from what this script generates

The CRC-32 comes from a generic parametrised CRC (width, polynomial, initial value,
reflection, final XOR) computed MSB-first, checked against the published check values and
against zlib before anything is written. The CRC-16 forms come from kzvectors_common.py beside
this script (with the frame and the command line) and must agree with that generic model. The
digests come from hashlib.
"""

import hashlib
import random
import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
from kzvectors_common import crc16_arc, crc16_modbus, escape, frame, hexs, main, xor_sum

# ---------------------------------------------------------------------------------------------
# Checksums


def reflect(value, width):
    out = 0
    for i in range(width):
        if value & (1 << i):
            out |= 1 << (width - 1 - i)
    return out


def crc(data, width, poly, init, refin, refout, xorout):
    """Textbook CRC, MSB-first register, input/output reflection applied explicitly."""
    top = 1 << (width - 1)
    mask = (1 << width) - 1
    reg = init
    for byte in data:
        if refin:
            byte = reflect(byte, 8)
        reg ^= byte << (width - 8)
        for _ in range(8):
            reg = ((reg << 1) ^ poly) & mask if reg & top else (reg << 1) & mask
    if refout:
        reg = reflect(reg, width)
    return reg ^ xorout


def crc32_plain(data):
    """Reflected CRC-32 (ISO-HDLC polynomial) with initial value 0 and no final XOR."""
    return crc(data, 32, 0x04C11DB7, 0x00000000, True, True, 0x00000000)


def self_check():
    check = b"123456789"
    assert crc16_arc(check) == 0xBB3D
    assert crc16_modbus(check) == 0x4B37
    # The shared bit-by-bit CRC-16 forms agree with the generic model.
    for sample in (b"", check, bytes(range(256)), b"\x5A" * 33):
        assert crc16_arc(sample) == crc(sample, 16, 0x8005, 0x0000, True, True, 0x0000)
        assert crc16_modbus(sample) == crc(sample, 16, 0x8005, 0xFFFF, True, True, 0x0000)
    # The generic model with the usual CRC-32 parameters must agree with zlib.
    for sample in (b"", check, bytes(range(256)), b"\x00" * 17):
        assert crc(sample, 32, 0x04C11DB7, 0xFFFFFFFF, True, True, 0xFFFFFFFF) == zlib.crc32(sample)
    assert crc(check, 32, 0x04C11DB7, 0xFFFFFFFF, True, True, 0xFFFFFFFF) == 0xCBF43926


# ---------------------------------------------------------------------------------------------
# Frame and escapes

def escape_with_xor(body):
    return escape(body + bytes([xor_sum(body)]))


def frame_with_xor(body):
    return b"\xA5" * 8 + escape_with_xor(body) + b"\x5A"


def unescape(data):
    """Returns (decoded bytes, XOR of decoded bytes whose encoding ends before the last input byte)."""
    out = bytearray()
    check = 0
    i = 0
    n = len(data)
    while i < n:
        pair = data[i:i + 2]
        if pair in (b"\x5B\x02", b"\x5B\x01", b"\xA6\x02", b"\xA6\x01"):
            value = {b"\x5B\x02": 0x5A, b"\x5B\x01": 0x5B, b"\xA6\x02": 0xA5, b"\xA6\x01": 0xA6}[pair]
            last = i + 1
            i += 2
        else:
            value = data[i]
            last = i
            i += 1
        out.append(value)
        if last < n - 1:
            check ^= value
    return bytes(out), check


def unframe(data):
    begin = 0
    while begin < len(data) and data[begin] == 0xA5:
        begin += 1
    end = len(data)
    while end > 1 and data[end - 1] == 0x5A:
        end -= 1
    return unescape(data[begin:end] if begin < end else b"")[0]


# ---------------------------------------------------------------------------------------------
# Rows


def row_name(prefix, data, used):
    name = f"{prefix}_{len(data)}b"
    if data:
        name += "_" + hexs(data[:10])
    base = name
    k = 2
    while name in used:
        name = f"{base}_{k}"
        k += 1
    used.add(name)
    return name


def rng_bytes(rng, n, alphabet=None):
    if alphabet is None:
        return bytes(rng.randrange(256) for _ in range(n))
    return bytes(rng.choice(alphabet) for _ in range(n))


def build():
    rng = random.Random(0x4B5A)
    specials = [0x5A, 0x5B, 0xA5, 0xA6, 0x01, 0x02, 0x03, 0x00]

    checksum_inputs = [
        b"",
        b"123456789",
        b"\x00",
        b"\xFF",
        b"\x5A",
        b"\xFF\x10\x00\x01\x00\x01\x02\x00\x05",  # a Modbus write-registers request head
        bytes(range(256)),
        rng_bytes(rng, 100),
        rng_bytes(rng, 1000),
    ]
    # A header that carries its own XOR as last byte sums to 0.
    head = bytes([0x06, 0x00, 0x12, 0x34, 0x00, 0x02, 0x03, 0x00, 0x10])
    checksum_inputs.append(head + bytes([xor_sum(head)]))

    frame_bodies = [
        b"",
        b"\x5A",
        b"\x5B",
        b"\xA5",
        b"\xA6",
        b"\x5A\x5B\xA5\xA6",
        b"\x01\xA4",              # XOR is 0xA5: the check byte itself is escaped
        b"\x00\x5B\x03",
        b"\x11\x22\x33\x44",
        rng_bytes(rng, 40, specials + [0x10, 0x20, 0x7F, 0xFE]),
        rng_bytes(rng, 64),
    ]

    unescape_inputs = [
        b"",
        b"\x5B\x02",
        b"\x5B\x01",
        b"\xA6\x02",
        b"\xA6\x01",
        b"\x5B\x03",              # not an escape pair: both bytes pass
        b"\x11\x5B",              # escape byte at the very end
        b"\x11\xA6",
        b"\x5B\x5B\x02",          # first 5B stands alone, then a pair
        b"\xA6\xA6\x01\x02",
        b"\x10\x20\x5B\x02",      # escaped check byte at the end
        b"\x10\x20\x30",
        b"\x5A",
        rng_bytes(rng, 48, specials),
    ]

    unframe_inputs = [
        b"\xA5" * 8 + b"\x5A",                       # empty body
        b"\xA5" * 8 + b"\x5B\x02" + b"\x5A",          # body 5A
        b"\xA5" * 12 + b"\x10\x20" + b"\x5A",         # more than eight leading A5
        b"\xA5" * 8 + b"\x10\x20" + b"\x5A" * 4,      # several trailing 5A
        b"\xA5" * 3 + b"\x10\x20" + b"\x5A",          # short start run
        b"\x10\x20",                                  # neither start nor end
        b"\x5A",                                      # the first byte is never stepped over
        b"\x5A\x5A\x5A",
        b"\xA5\xA5\xA5",
        b"",
        frame(b"\x5A\x5B\xA5\xA6\x00"),
    ]

    def pattern(n):
        return bytes((i * 7 + 3) & 0xFF for i in range(n))

    digest_messages = [b"", b"a", b"abc"] + [pattern(n) for n in (55, 56, 57, 63, 64, 65, 119, 120, 128, 200)]

    used = set()
    checksums = []
    for data in checksum_inputs:
        checksums.append((row_name("crc", data, used), hexs(data), crc16_arc(data), crc16_modbus(data),
                          crc32_plain(data), xor_sum(data)))
    frames = []
    for body in frame_bodies:
        frames.append((row_name("body", body, used), hexs(body), hexs(escape(body)), hexs(frame(body)),
                       hexs(escape_with_xor(body)), hexs(frame_with_xor(body))))
    unescapes = []
    for data in unescape_inputs:
        decoded, check = unescape(data)
        unescapes.append((row_name("esc", data, used), hexs(data), hexs(decoded), check))
    unframes = []
    for data in unframe_inputs:
        unframes.append((row_name("frame", data, used), hexs(data), hexs(unframe(data))))
    digests = []
    for msg in digest_messages:
        digests.append((row_name("msg", msg, used), hexs(msg), hashlib.sha256(msg).hexdigest(),
                        hashlib.sha1(msg).hexdigest(), hashlib.md5(msg).hexdigest()))
    return checksums, frames, unescapes, unframes, digests


def render():
    checksums, frames, unescapes, unframes, digests = build()
    out = []
    w = out.append
    w("// Generated by tests/vectors/gen_vectors.py; do not edit. Expected values computed")
    w("// independently of the core (generic CRC model checked against zlib, hashlib digests).")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace KzVectors {")
    w("")
    w("struct ChecksumRow { const char* name; const char* data; uint16_t crc16; uint16_t crc16Modbus;")
    w("                     uint32_t crc32; uint8_t xorSum; };")
    w("struct FrameRow { const char* name; const char* body; const char* escaped; const char* framed;")
    w("                  const char* escapedXor; const char* framedXor; };")
    w("struct UnescapeRow { const char* name; const char* input; const char* decoded; uint8_t xorOut; };")
    w("struct UnframeRow { const char* name; const char* frame; const char* body; };")
    w("struct DigestRow { const char* name; const char* message; const char* sha256; const char* sha1;")
    w("                   const char* md5; };")
    w("")
    w("inline const ChecksumRow Checksums[] = {")
    for name, data, c16, cmod, c32, x in checksums:
        w(f'    {{"{name}", "{data}", 0x{c16:04X}, 0x{cmod:04X}, 0x{c32:08X}u, 0x{x:02X}}},')
    w("};")
    w("")
    w("inline const FrameRow Frames[] = {")
    for name, body, esc, fr, escx, frx in frames:
        w(f'    {{"{name}", "{body}",')
        w(f'     "{esc}",')
        w(f'     "{fr}",')
        w(f'     "{escx}",')
        w(f'     "{frx}"}},')
    w("};")
    w("")
    w("inline const UnescapeRow Unescapes[] = {")
    for name, data, dec, x in unescapes:
        w(f'    {{"{name}", "{data}", "{dec}", 0x{x:02X}}},')
    w("};")
    w("")
    w("inline const UnframeRow Unframes[] = {")
    for name, data, body in unframes:
        w(f'    {{"{name}", "{data}", "{body}"}},')
    w("};")
    w("")
    w("inline const DigestRow Digests[] = {")
    for name, msg, s256, s1, m5 in digests:
        w(f'    {{"{name}", "{msg}",')
        w(f'     "{s256}", "{s1}", "{m5}"}},')
    w("};")
    w("")
    w("}  // namespace KzVectors")
    return "\n".join(out) + "\n"


def generate():
    self_check()
    return render()


if __name__ == "__main__":
    sys.exit(main(generate, "gen_vectors.py", Path(__file__).with_name("KzVectors.h")))
