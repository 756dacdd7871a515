"""Pieces shared by the test-vector generators under tests/: the two CRC-16 checksums, the XOR
byte, the frame with its byte stuffing, hex text, and the command line every generator has.

Standard library only, written from the published definitions and the frame layout; it shares
no code with the core or the simulated station. A generator outside this folder imports it with

    sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "vectors"))
"""

import argparse
import struct
import sys
from pathlib import Path

# ---------------------------------------------------------------------------------------------
# Checksums (reflected polynomial 0xA001, bit by bit)


def _crc16_reflected(data, init):
    crc = init
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def crc16_arc(data):
    """CRC-16/ARC: initial value 0, no final XOR; check value of "123456789" 0xBB3D."""
    return _crc16_reflected(data, 0x0000)


def crc16_modbus(data):
    """CRC-16/MODBUS: initial value 0xFFFF, no final XOR; check value of "123456789" 0x4B37."""
    return _crc16_reflected(data, 0xFFFF)


def xor_sum(data):
    value = 0
    for byte in data:
        value ^= byte
    return value


assert crc16_arc(b"123456789") == 0xBB3D
assert crc16_modbus(b"123456789") == 0x4B37

# ---------------------------------------------------------------------------------------------
# Frame: eight 0xA5, the body with every 5A, 5B, A5, A6 escaped, one 0x5A

ESCAPES = {0x5A: b"\x5b\x02", 0x5B: b"\x5b\x01", 0xA5: b"\xa6\x02", 0xA6: b"\xa6\x01"}


def escape(body):
    return b"".join(ESCAPES.get(b, bytes([b])) for b in body)


def frame(body):
    return b"\xa5" * 8 + escape(body) + b"\x5a"


# ---------------------------------------------------------------------------------------------
# Bytes and text


def u16(value):
    """Little-endian 16 bits of value."""
    return struct.pack("<H", value & 0xFFFF)


def hexs(data):
    """Upper-case hex, as the C++ tests compare bytes."""
    return data.hex().upper()


# ---------------------------------------------------------------------------------------------
# Command line


def main(generate, script, default_out=None):
    """The generators' command line: --check FILE exits 1 when FILE differs from what generate()
    returns; otherwise the text goes to --out FILE, or default_out, or standard output."""
    parser = argparse.ArgumentParser(prog=script)
    parser.add_argument("--out", type=Path, default=default_out)
    parser.add_argument("--check", type=Path)
    args = parser.parse_args()

    text = generate()
    if args.check:
        if args.check.read_text(encoding="utf-8") != text:
            print(f"{args.check} is not what {script} generates; run it again", file=sys.stderr)
            return 1
        print(f"{args.check} is up to date")
        return 0
    if args.out is None:
        sys.stdout.write(text)
    else:
        args.out.write_text(text, encoding="utf-8")
    return 0
