#!/usr/bin/env python3
"""Expected bytes for the packet, command and facade tests, built here from the protocol's
byte layout alone (standard library only; no code shared with the core or the station).

Writes tests/vectors/KzPacketVectors.h (committed), which tests/core/test_packets.cpp and
tests/core/test_command.cpp include.

    packet_vectors.py                 rewrite KzPacketVectors.h beside this script
    packet_vectors.py --out FILE      write FILE instead
    packet_vectors.py --check FILE    exit 1 when FILE differs from what this script generates

The scrambler tables are re-derived from the rule the core documents beside them (an
xorshift32 byte sequence per table, seeds "KZKS" and "KZKM"); SHA-256 comes from hashlib, the
CRC, the frame and the command line from kzvectors_common.py beside this script.
"""

import hashlib
import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
from kzvectors_common import crc16_arc, frame, hexs, main, u16, xor_sum

# ---------------------------------------------------------------------------------------------
# Protocol constants


def xorshift_table(seed, n):
    out = []
    x = seed
    for _ in range(n):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out.append(x >> 24)
    return bytes(out)


KEYSTREAM = xorshift_table(int.from_bytes(b"KZKS", "big"), 512)
KEY_MASK = xorshift_table(int.from_bytes(b"KZKM", "big"), 8)
WINDOW = 112

ANY = 0xFFFE
GROUP_GENERAL = 0xA0


def scramble(key_index, data):
    return bytes(b ^ KEYSTREAM[key_index + i % WINDOW] for i, b in enumerate(data))


def short_proof(key):
    return bytes((((KEY_MASK[i] + key[i]) & 0xFF) ^ KEY_MASK[i]) for i in range(6))


def digest_proof(scrambled_app, key32):
    return hashlib.sha256(scrambled_app + key32).digest()


def key32(text):
    raw = text.encode("utf-8")
    assert len(raw) <= 32
    return raw + bytes(32 - len(raw))


# ---------------------------------------------------------------------------------------------
# Protocol 6


def header6(dst, cb, cw, cf, barcode, seq, mode, key_index, proof, app_len, crc, flag, kind=7):
    head = u16(dst) + u16(0x8000) + bytes([kind, cb]) + u16(cw) + b"\x00"
    head += bytes([(cf + (2 if barcode is not None else 0)) & 0xFF])
    if barcode is not None:
        head += barcode.ljust(16, b"\x00")[:16]
    head += u16(seq) + u16(255) + bytes([mode, key_index]) + proof
    head += u16(app_len) + u16(crc) + bytes([flag])
    return head + bytes([xor_sum(head)])


def request6(group, code, data, seq, dst=ANY, cb=1, cw=ANY, cf=1, barcode=None, mode=150,
             key_index=0, key=bytes(32), flag=0):
    """A request frame as a client sends it."""
    app = bytes([0x01, group, code]) + u16(len(data)) + data
    if mode != 150:
        app = scramble(key_index, app)
    if mode == 2:
        proof = short_proof(key)
    elif mode == 3:
        proof = digest_proof(app, key)
    else:
        proof = bytes(6)
    head = header6(dst, cb, cw, cf, barcode, seq, mode, key_index, proof, len(app),
                   crc16_arc(app), 1 if flag == 1 else 0)
    return frame(head + app)


def reply_app(group, code, status=0, data=b"", m=None):
    m = len(data) if m is None else m
    return bytes([0x01, group, code]) + u16(len(data) + 4) + u16(status) + u16(m) + data


def reply6_body(app, mode=150, barcode=None, key_index=0, seq=0x1234, cb=0x11, cw=0x2233, cf=1,
                length_delta=0, wrong_crc=False, wrong_xor=False, kind=7):
    """A reply body in the given header variant (the reply's key proof is not examined)."""
    if mode != 150:
        app = scramble(key_index, app)
    proof = bytes(32) if mode == 3 else bytes(6)
    crc = crc16_arc(app) ^ (0xFFFF if wrong_crc else 0)
    head = header6(ANY, cb, cw, cf, barcode, seq, mode, key_index, proof,
                   len(app) + length_delta, crc, 0, kind=kind)
    if wrong_xor:
        head = head[:-1] + bytes([head[-1] ^ 0xFF])
    return head + app


def header_length(mode, barcode):
    return (54 if mode == 3 else 28) + (16 if barcode else 0)


# ---------------------------------------------------------------------------------------------
# Protocol 3


def request3(command, sub, seq):
    data = bytes([command, sub, 0, 0])
    head = u16(ANY) + u16(0x8000) + bytes([0, 0, 0xFE, 0x01]) + u16(seq) + u16(4) + u16(crc16_arc(data))
    head += bytes([xor_sum(head)])
    return frame(head + data)


def reply3_body(cb, cw, seq, app, kind=5):
    """A protocol-3 reply header (kind 5) followed by the reply application data."""
    head = u16(ANY) + u16(0x8000) + bytes([kind, cb]) + u16(cw) + u16(seq) + u16(len(app))
    head += u16(crc16_arc(app))
    head += bytes([xor_sum(head)])
    return head + app


# ---------------------------------------------------------------------------------------------
# Controller record (search reply data)

FIXED1 = 51
BLOCK = 128
FIXED2 = 91

# Extension fields: (name in the record, offset, width, default)
EXTENSION = [
    ("extWord64", 64, 2, 0xFFFF),
    ("extWord66", 66, 2, 0xFFFF),
    ("extLong68", 68, 4, 0xFFFFFFFF),
    ("extByte72", 72, 1, 0),
    ("extBytes77_0", 77, 1, 0),
    ("extBytes77_4", 81, 1, 0),
    ("extLong88", 88, 4, 0),
    ("extWord100", 100, 2, 0),
    ("extLong122", 122, 4, 0),
    ("extDouble126", 126, 8, 0),  # compared as its 64-bit pattern (0.0 is all zero)
    ("extWord142", 142, 2, 0),
]


def pattern(n, salt):
    return bytes(((i * 7 + salt) & 0xFF) for i in range(n))


def search_record(selector=5, block_flag=0, barcode=b"KZSIM00000000042", controller_type=0x5262,
                  param1=100, param2=200, e=144, ext_sent=None, name=b"KZ station",
                  ip=b"\x0a\x4d\x00\x01", mask=b"\xff\xff\xff\x00", gateway=b"\x0a\x4d\x00\xfe",
                  port=5005, cut=None):
    part1 = bytearray(pattern(FIXED1, 1))
    part1[6:10] = ip
    part1[10:14] = mask
    part1[14:18] = gateway
    part1[18:20] = u16(port)
    part1[22] = selector
    blocks = b""
    if selector in (3, 7):
        blocks = pattern(BLOCK, 3) + b"\x11\x22\x33\x44" + bytes([block_flag])
        if block_flag == 1:
            blocks += pattern(BLOCK, 5)
        blocks += pattern(BLOCK, 9)
    part2 = bytearray(pattern(FIXED2, 13))
    part2[0:16] = barcode.ljust(16, b"\x00")
    part2[16:18] = u16(controller_type)
    part2[30:32] = u16(param1)
    part2[32:34] = u16(param2)
    part2[89:91] = u16(e)
    sent = e if ext_sent is None else ext_sent
    ext = bytearray(pattern(max(sent, 64), 17))
    ext[0:64] = name.ljust(64, b"\x00")[:64]
    ext = bytes(ext[:sent])
    data = bytes(part1) + blocks + bytes(part2) + ext
    if cut is not None:
        data = data[:cut]
    return data


def parse_expectation(data):
    """What a reader following the record layout must find in data: (result, fields)."""
    f = {"result": 0, "p": -1}
    if len(data) < FIXED1:
        f["result"] = 5101
        return f
    f["ip"] = data[6:10].hex().upper()
    f["port"] = struct.unpack_from("<H", data, 18)[0]
    f["selector"] = data[22]
    p = FIXED1
    if data[22] in (3, 7):
        if len(data) < p + BLOCK + 5:
            f["result"] = 5101
            return f
        f["blockFlag"] = data[p + BLOCK + 4]
        p += BLOCK + 5
        if f["blockFlag"] == 1:
            p += BLOCK
        p += BLOCK
        if len(data) < p:
            f["result"] = 5101
            return f
    if len(data) < p + FIXED2:
        f["result"] = 5101
        return f
    f["p"] = p
    f["barcode"] = data[p:p + 16].hex().upper()
    f["controllerType"] = struct.unpack_from("<H", data, p + 16)[0]
    f["deviceParam1"] = struct.unpack_from("<H", data, p + 30)[0]
    f["deviceParam2"] = struct.unpack_from("<H", data, p + 32)[0]
    e = struct.unpack_from("<H", data, p + 89)[0]
    f["E"] = e
    q = p + FIXED2
    f["name"] = ""
    for name, offset, width, default in EXTENSION:
        f[name] = default
    if e < 64:
        return f
    f["result"] = 5101 if q + e > len(data) else 0
    if 64 <= e and q + 64 <= len(data):
        f["name"] = data[q:q + 64].hex().upper()
    for name, offset, width, default in EXTENSION:
        end = offset + width
        if e >= end and q + end <= len(data):
            f[name] = int.from_bytes(data[q + offset:q + end], "little")
    return f


# ---------------------------------------------------------------------------------------------
# Rows


KEY_SIX = key32("123456")
KEY_FULL = key32("0123456789abcdefghijklmnopqrstuv")
BARCODE = b"KZSIM00000000042"
LIVE = bytes([0x03, 0x02, 0x01, 0x00, 0x05, 0x00]) + b"".join(struct.pack("<i", v) for v in range(11))


def pack_rows():
    rows = []

    def add(name, group, code, data, seq, **kw):
        r = dict(name=name, group=group, code=code, data=data, seq=seq, dst=kw.get("dst", ANY),
                 cb=kw.get("cb", 1), cw=kw.get("cw", ANY), cf=kw.get("cf", 1),
                 barcode=kw.get("barcode"), mode=kw.get("mode", 150), key_index=kw.get("key_index", 0),
                 key=kw.get("key", bytes(32)), flag=kw.get("flag", 0))
        sent_key = r["key"]
        if r["mode"] == 2:
            sent_key = r["key"][:6] + bytes(26)
        elif r["mode"] != 3:
            sent_key = bytes(32)
        r["frame"] = request6(group, code, data, seq, r["dst"], r["cb"], r["cw"], r["cf"], r["barcode"],
                              r["mode"], r["key_index"], sent_key, r["flag"])
        r["header"] = header_length(r["mode"], r["barcode"] is not None)
        rows.append(r)

    add("plain_no_data", 0xA7, 2, b"", 2)
    add("plain_barcode_sensor_para", 0xA7, 1, bytes([0x01, 0x80, 0x25, 0x00, 0x00]), 4,
        barcode=BARCODE, cb=0x11, cw=0x2233, cf=0)
    add("barcode_and_controller_flag", 0xA7, 2, b"", 30000, barcode=b"SHORT", cf=1)
    add("short_key", 0xA7, 6, bytes([0x5A, 0xA5, 0x5B, 0xA6]), 6, mode=2, key=KEY_SIX)
    add("short_key_barcode", 0xA7, 3, bytes([0x01, 0x34, 0x12]), 32766, mode=2, key=KEY_SIX,
        barcode=BARCODE)
    add("digest", 0xA2, 0, b"", 100, mode=3, key=KEY_FULL, cb=0, cw=0x0102, cf=0)
    add("digest_barcode", 0xA7, 2, bytes(range(40)), 2, mode=3, key=key32("pw"), barcode=BARCODE)
    add("key_index_and_flag", 0xA7, 6, bytes(130), 8, mode=2, key=KEY_SIX, key_index=200, flag=1)
    add("plain_key_ignored", 0xA7, 2, b"", 10, mode=150, key=KEY_FULL)
    add("escaped_header", 0xA7, 2, bytes([0x5A]), 12, dst=0xA65B, cb=0xA5, cw=0x5AA6, cf=0)
    return rows


def p3_rows():
    return [
        ("query_seq2", 0xA2, 0, 2, request3(0xA2, 0, 2)),
        ("query_seq4", 0xA2, 0, 4, request3(0xA2, 0, 4)),
        ("search_seq32766", 0xA4, 3, 32766, request3(0xA4, 3, 32766)),
        ("search_seq_escape", 0xA4, 3, 0x5AA6, request3(0xA4, 3, 0x5AA6)),
    ]


def unpack_rows():
    """(name, mode, barcode?, group, code, capacity, frame, result, data or None)."""
    rows = []
    data = LIVE

    def add(name, frame_bytes, result, copied=None, mode=150, barcode=False, group=0xA7, code=2,
            capacity=1024):
        rows.append((name, mode, barcode, group, code, capacity, frame_bytes, result, copied))

    ok = reply_app(0xA7, 0x82, 0, data)
    bc = BARCODE
    add("echo_plain", frame(reply6_body(ok)), 0, data)
    add("echo_plain_no_data", frame(reply6_body(reply_app(0xA7, 0x82))), 0, b"")
    add("echo_barcode", frame(reply6_body(ok, barcode=bc)), 0, data, barcode=True)
    add("echo_short_key", frame(reply6_body(ok, mode=2)), 0, data, mode=2)
    add("echo_short_key_reply_key_index", frame(reply6_body(ok, mode=2, key_index=77)), 0, data, mode=2)
    add("echo_digest_barcode", frame(reply6_body(ok, mode=3, barcode=bc, key_index=5)), 0, data,
        mode=3, barcode=True)
    add("echo_escapes_in_data", frame(reply6_body(reply_app(0xA7, 0x82, 0, b"\x5a\xa5\x5b\xa6"))), 0,
        b"\x5a\xa5\x5b\xa6")
    # 5203: frame ends, body bounds
    good = frame(reply6_body(ok))
    add("no_opening_a5", b"\x00" + good[1:], 5203)
    add("no_closing_5a", good[:-1], 5203)
    add("byte_after_closing_5a", good + b"\x00", 5203)
    add("empty_frame", b"", 5203)
    add("only_frame_ends", b"\xa5" * 8 + b"\x5a", 5203)
    add("body_shorter_than_digest_header", frame(reply6_body(reply_app(0xA7, 0x82, 0, b"\x01"))), 5203,
        mode=3)
    body = reply6_body(ok)
    add("body_cut_by_one", frame(body[:-1]), 5203)
    add("body_one_longer", frame(body + b"\x00"), 0, data)
    add("length_field_past_body", frame(reply6_body(ok, length_delta=1)), 5203)
    # A mode-3 request answered with a 28-byte header: bytes 28-53 are read as header fields.
    long_plain = reply6_body(reply_app(0xA7, 0x82, 0, bytes(64)))
    assert xor_sum(long_plain[:53]) != long_plain[53]
    add("digest_request_plain_reply", frame(long_plain), 5200, mode=3)
    # 5200, 5201
    add("wrong_xor", frame(reply6_body(ok, wrong_xor=True)), 5200)
    add("wrong_crc", frame(reply6_body(ok, wrong_crc=True)), 5201)
    add("wrong_crc_and_xor", frame(reply6_body(ok, wrong_crc=True, wrong_xor=True)), 5200)
    add("wrong_crc_short_key", frame(reply6_body(ok, mode=2, wrong_crc=True)), 5201, mode=2)
    # group and code
    add("other_group", frame(reply6_body(reply_app(0xA8, 0x82, 0, data))), 5202)
    add("same_group_other_code", frame(reply6_body(reply_app(0xA7, 0x83, 0, data))), 5202)
    add("same_group_code_without_reply_bit", frame(reply6_body(reply_app(0xA7, 0x02, 0, data))), 5202)
    add("notice_bang", frame(reply6_body(reply_app(0xA7, 0x21, 0, data))), 0, None)
    add("notice_percent", frame(reply6_body(reply_app(0xA7, 0x25, 0, data))), 0, None)
    add("notice_dot_copies", frame(reply6_body(reply_app(0xA7, 0x2E, 0, data))), 0, data)
    add("acknowledge", frame(reply6_body(reply_app(GROUP_GENERAL, 0))), 0, None)
    add("acknowledge_short_key", frame(reply6_body(reply_app(GROUP_GENERAL, 0), mode=2)), 0, None,
        mode=2)
    add("refusal_22", frame(reply6_body(reply_app(GROUP_GENERAL, 1, 22))), 22)
    add("refusal_20", frame(reply6_body(reply_app(GROUP_GENERAL, 1, 20))), 20)
    add("refusal_23_digest_barcode",
        frame(reply6_body(reply_app(GROUP_GENERAL, 1, 23), mode=3, barcode=bc)), 23, mode=3,
        barcode=True)
    add("refusal_status_0", frame(reply6_body(reply_app(GROUP_GENERAL, 1, 0))), 5202)
    add("general_group_code_2", frame(reply6_body(reply_app(GROUP_GENERAL, 2, 22))), 5202)
    # bounds of the reply application data
    add("app_without_code", frame(reply6_body(bytes([0x01, 0xA7]))), 5101)
    add("refusal_without_status", frame(reply6_body(bytes([0x01, GROUP_GENERAL, 0x01, 0x00, 0x00]))), 5101)
    add("echo_without_data_length", frame(reply6_body(bytes([0x01, 0xA7, 0x82, 0x04, 0x00, 0x00, 0x00]))),
        5101)
    add("data_length_past_app", frame(reply6_body(reply_app(0xA7, 0x82, 0, data, m=len(data) + 1))), 5203)
    add("reply_larger_than_capacity", frame(reply6_body(ok)), 5102, capacity=len(data) - 1)
    add("reply_exactly_capacity", frame(reply6_body(ok)), 0, data, capacity=len(data))
    add("reply_into_no_buffer", frame(reply6_body(ok)), 5102, capacity=0)
    add("no_data_into_no_buffer", frame(reply6_body(reply_app(0xA7, 0x82))), 0, b"", capacity=0)
    return rows


def parse3_rows():
    """(name, frame, result, kind, cb, cw, cf) with untouched fields given as the start values."""
    start = (0xEE, 0xEE, 0xEEEE, 0xEE)
    rows = []
    status = reply_app(0xA2, 0x80, 0, bytes(64))

    def add(name, frame_bytes, result, fields=start):
        rows.append((name, frame_bytes, result) + tuple(fields))

    add("kind7", frame(reply6_body(status, cb=0x11, cw=0x2233, cf=1)), 0, (7, 0x11, 0x2233, 1))
    add("kind7_flag0", frame(reply6_body(status, cb=0x01, cw=0xFFFE, cf=0)), 0, (7, 0x01, 0xFFFE, 0))
    add("kind7_barcode_bit_is_not_the_flag",
        frame(reply6_body(status, barcode=BARCODE, cb=3, cw=4, cf=0)), 0, (7, 3, 4, 0))
    add("kind7_escaped_fields", frame(reply6_body(status, cb=0xA5, cw=0x5AA6, cf=1)), 0, (7, 0xA5, 0x5AA6, 1))
    add("kind5_keeps_flag", frame(reply3_body(0x21, 0x4321, 0x0102, status)), 0, (5, 0x21, 0x4321, 0xEE))
    add("kind6", frame(reply3_body(0x21, 0x4321, 2, status, kind=6)), -1)
    add("kind0", frame(reply3_body(0x21, 0x4321, 2, status, kind=0)), -1)
    good = frame(reply6_body(status))
    add("no_opening_a5", b"\x00" + good[1:], -1)
    add("no_closing_5a", good[:-1], -1)
    add("empty", b"", -1)
    add("body_ends_before_kind", frame(bytes([0xFE, 0xFF, 0x00, 0x80])), -1)
    add("kind5_body_of_8_bytes", frame(bytes([0xFE, 0xFF, 0x00, 0x80, 5, 0x21, 0x21, 0x43])), 0,
        (5, 0x21, 0x4321, 0xEE))
    add("kind5_body_of_7_bytes", frame(bytes([0xFE, 0xFF, 0x00, 0x80, 5, 0x21, 0x21])), -1)
    add("kind7_body_without_flags", frame(bytes([0xFE, 0xFF, 0x00, 0x80, 7, 0x21, 0x21, 0x43, 0])), -1)
    add("kind7_body_of_10_bytes", frame(bytes([0xFE, 0xFF, 0x00, 0x80, 7, 0x21, 0x21, 0x43, 0, 1])), 0,
        (7, 0x21, 0x4321, 1))
    return rows


def parse_as6_rows():
    """(name, frame, group, code, capacity, result, data or None)."""
    record = search_record()
    app = reply_app(0xA4, 0x83, 0, record)
    rows = [
        ("search_reply", frame(reply6_body(app)), 0xA4, 3, 65536, 0, record),
        ("query_reply", frame(reply6_body(reply_app(0xA2, 0x80, 0, bytes(range(64))))), 0xA2, 0, 4096, 0,
         bytes(range(64))),
        ("kind5_reply", frame(reply3_body(1, 2, 3, app)), 0xA4, 3, 65536, -1, None),
        ("no_closing_5a", frame(reply6_body(app))[:-1], 0xA4, 3, 65536, 5203, None),
        ("wrong_crc", frame(reply6_body(app, wrong_crc=True)), 0xA4, 3, 65536, 5201, None),
        ("refusal", frame(reply6_body(reply_app(GROUP_GENERAL, 1, 22))), 0xA4, 3, 65536, 22, None),
        ("larger_than_capacity", frame(reply6_body(app)), 0xA4, 3, len(record) - 1, 5102, None),
        ("body_ends_before_kind", frame(bytes([1, 2, 3])), 0xA4, 3, 65536, -1, None),
    ]
    return rows


def record_rows():
    full = search_record()
    rows = [
        ("selector5_barcode_at_51", full),
        ("selector3_flag0_barcode_at_312", search_record(selector=3, block_flag=0)),
        ("selector7_flag1_barcode_at_440", search_record(selector=7, block_flag=1)),
        ("selector3_flag1", search_record(selector=3, block_flag=1)),
        ("selector7_flag0", search_record(selector=7, block_flag=0)),
        ("e63_no_extension_field", search_record(e=63)),
        ("e68_name_and_two_words", search_record(e=68)),
        ("e0", search_record(e=0)),
        ("e77", search_record(e=77)),
        ("e200_longer_than_known", search_record(e=200)),
        ("e144_only_100_sent", search_record(e=144, ext_sent=100)),
        ("e144_only_63_sent", search_record(e=144, ext_sent=63)),
        ("e64_none_sent", search_record(e=64, ext_sent=0)),
        ("fixed_part1_cut", full[:50]),
        ("fixed_part1_only", full[:51]),
        ("fixed_part2_cut", full[:51 + 90]),
        ("fixed_part2_whole_no_extension", search_record(e=144, ext_sent=0)),
        ("blocks_cut_before_flag", search_record(selector=3)[:51 + 132]),
        ("blocks_cut_in_third_block", search_record(selector=7, block_flag=1)[:51 + 133 + 128 + 60]),
        ("empty", b""),
    ]
    out = []
    for name, data in rows:
        out.append((name, data, parse_expectation(data)))
    return out


def facade_rows():
    """A facade method over a transport of the given kind, after a query answered with
    cb 0x11, cw 0x2233, cf 1: the command frame it must send (with sequence seq)."""
    cb, cw, cf = 0x11, 0x2233, 1
    rows = []

    def add(name, peer_type, password, use_digest, barcode, screen_no, method, a, b, group, code, data, seq):
        raw = password.encode("utf-8")
        if not password:
            mode, key = 150, bytes(32)
        else:
            mode = 3 if use_digest else 2
            key = raw + bytes(32 - len(raw))
            if mode == 2:
                key = key[:6] + bytes(26)
        dst = screen_no if peer_type == 4 else ANY
        sent_barcode = None  # TCP, UDP and serial never carry the barcode
        fr = request6(group, code, data, seq, dst, cb, cw, cf, sent_barcode, mode, 0, key, 0)
        rows.append((name, peer_type, password, use_digest, barcode, screen_no, method, a, b, seq, fr))

    add("tcp_plain_sensor_para", 2, "", False, "", 0xFFFE, "SetSensorPara", 1, 9600, 0xA7, 1,
        bytes([0x01, 0x80, 0x25, 0x00, 0x00]), 20)
    add("tcp_short_key_timing", 2, "123456", False, "KZSIM00000000042", 0xFFFE, "SetSensorTiming", 1,
        0x12345678, 0xA7, 3, bytes([0x01, 0x78, 0x56]), 22)
    add("tcp_timing_off", 2, "", False, "", 0xFFFE, "SetSensorTiming", 0, 0xFFFF, 0xA7, 3,
        bytes([0x00, 0xFF, 0xFF]), 24)
    add("serial_digest_protocol", 4, "密码pw", True, "", 7, "SetSensorProtocol", 0x0102, 0, 0xA7, 6,
        bytes([0x02, 0x01]), 26)
    add("udp_barcode_not_sent", 3, "", False, "KZSIM00000000042", 0xFFFE, "ReadSensorData", 0, 0, 0xA7,
        2, b"", 28)
    add("udp_digest_32_byte_password", 3, "0123456789abcdefghijklmnopqrstuv", True, "", 0xFFFE,
        "SetSensorPara", 247, 115200, 0xA7, 1, bytes([247]) + struct.pack("<I", 115200), 30)
    return rows


# ---------------------------------------------------------------------------------------------
# Output


def cstr(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def wide(text):
    return "L" + cstr(text) if all(ord(c) < 128 for c in text) else \
        "L\"" + "".join(f"\\u{ord(c):04X}" if ord(c) >= 128 else c for c in text) + "\""


def render():
    out = []
    w = out.append
    w("// Generated by tests/vectors/packet_vectors.py; do not edit. Frames built from the byte")
    w("// layout of protocols 3 and 6, independently of the core and of the simulated station.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace KzPacketVectors {")
    w("")
    w("// Kz6Packet::Pack: the packet's fields, the command and the frame with sequence number seq.")
    w("struct PackRow { const char* name; uint8_t controllerByte; uint16_t controllerWord;")
    w("                 uint8_t controllerFlag; uint16_t dstAddr; const char* barcode; uint8_t mode;")
    w("                 uint8_t keyIndex; const char* key; uint8_t flag; uint8_t group; uint8_t code;")
    w("                 const char* data; uint16_t seq; uint32_t headerLength; const char* frame; };")
    w("inline const PackRow Pack6[] = {")
    for r in pack_rows():
        bc = hexs(r["barcode"].ljust(16, b"\x00")) if r["barcode"] is not None else ""
        w(f'    {{{cstr(r["name"])}, 0x{r["cb"]:02X}, 0x{r["cw"]:04X}, {r["cf"]}, 0x{r["dst"]:04X}, "{bc}",')
        w(f'     {r["mode"]}, {r["key_index"]}, "{hexs(r["key"])}", {r["flag"]}, 0x{r["group"]:02X}, {r["code"]},')
        w(f'     "{hexs(r["data"])}", {r["seq"]}, {r["header"]},')
        w(f'     "{hexs(r["frame"])}"}},')
    w("};")
    w("")
    w("// Kz3Packet::Pack with sequence number seq.")
    w("struct Pack3Row { const char* name; uint8_t command; uint8_t subCommand; uint16_t seq;")
    w("                  const char* frame; };")
    w("inline const Pack3Row Pack3[] = {")
    for name, command, sub, seq, fr in p3_rows():
        w(f'    {{{cstr(name)}, 0x{command:02X}, {sub}, {seq}, "{hexs(fr)}"}},')
    w("};")
    w("")
    w("// Kz6Packet::Unpack by a packet of the given mode and barcode flag (the request's variant).")
    w("// copied: the reply data expected in the buffer; null when nothing may be copied.")
    w("struct UnpackRow { const char* name; uint8_t mode; bool barcode; uint8_t group; uint8_t code;")
    w("                   uint32_t capacity; const char* frame; int result; const char* copied; };")
    w("inline const UnpackRow Unpack6[] = {")
    for name, mode, barcode, group, code, cap, fr, result, copied in unpack_rows():
        cp = "nullptr" if copied is None else f'"{hexs(copied)}"'
        w(f'    {{{cstr(name)}, {mode}, {"true" if barcode else "false"}, 0x{group:02X}, {code}, {cap},')
        w(f'     "{hexs(fr)}", {result}, {cp}}},')
    w("};")
    w("")
    w("// Kz3Packet::ParseReply; the out-values start as 0xEE, 0xEE, 0xEEEE, 0xEE.")
    w("struct ParseRow { const char* name; const char* frame; int result; uint8_t kind;")
    w("                  uint8_t controllerByte; uint16_t controllerWord; uint8_t controllerFlag; };")
    w("inline const ParseRow Parse3[] = {")
    for name, fr, result, kind, cb, cw, cf in parse3_rows():
        w(f'    {{{cstr(name)}, "{hexs(fr)}", {result}, 0x{kind:02X}, 0x{cb:02X}, 0x{cw:04X}, 0x{cf:02X}}},')
    w("};")
    w("")
    w("// Kz3Packet::ParseReplyAs6.")
    w("struct ParseAs6Row { const char* name; const char* frame; uint8_t group; uint8_t code;")
    w("                     uint32_t capacity; int result; const char* copied; };")
    w("inline const ParseAs6Row ParseAs6[] = {")
    for name, fr, group, code, cap, result, copied in parse_as6_rows():
        cp = "nullptr" if copied is None else f'"{hexs(copied)}"'
        w(f'    {{{cstr(name)}, "{hexs(fr)}", 0x{group:02X}, {code}, {cap}, {result}, {cp}}},')
    w("};")
    w("")
    w("// Kz6Command::ParseControllerInfo. p is -1 when fixed part 2 is not reached; name is the")
    w("// 64 name bytes in hex, empty when not read; the extension values are the record's values.")
    w("struct RecordRow { const char* name; const char* data; int result; int p; const char* ip;")
    w("                   uint16_t port; uint8_t selector; const char* barcode; uint16_t controllerType;")
    w("                   uint16_t deviceParam1; uint16_t deviceParam2; uint16_t extensionLength;")
    w("                   const char* recordName; uint16_t extWord64; uint16_t extWord66;")
    w("                   uint32_t extLong68; uint8_t extByte72; uint8_t extByte77; uint8_t extByte81;")
    w("                   uint32_t extLong88; uint16_t extWord100; uint32_t extLong122;")
    w("                   uint64_t extDouble126Bits; uint16_t extWord142; };")
    w("inline const RecordRow Records[] = {")
    for name, data, f in record_rows():
        g = lambda k, d=0: f.get(k, d)
        w(f'    {{{cstr(name)}, "{hexs(data)}",')
        w(f'     {f["result"]}, {f["p"]}, "{g("ip", "")}", {g("port")}, {g("selector")}, "{g("barcode", "")}",')
        w(f'     0x{g("controllerType"):04X}, {g("deviceParam1")}, {g("deviceParam2")}, {g("E")},')
        w(f'     "{g("name", "")}",')
        w(f'     0x{g("extWord64", 0xFFFF):04X}, 0x{g("extWord66", 0xFFFF):04X}, 0x{g("extLong68", 0xFFFFFFFF):08X}u,'
          f' 0x{g("extByte72"):02X}, 0x{g("extBytes77_0"):02X}, 0x{g("extBytes77_4"):02X},')
        w(f'     0x{g("extLong88"):08X}u, 0x{g("extWord100"):04X}, 0x{g("extLong122"):08X}u,'
          f' 0x{g("extDouble126"):016X}ull, 0x{g("extWord142"):04X}}},')
    w("};")
    w("")
    w("// A Kz6Func method over a transport of peerType (2 TCP, 3 UDP, 4 serial) whose controller")
    w("// query was answered with controllerByte 0x11, controllerWord 0x2233, controllerFlag 1: the")
    w("// command frame it must send with sequence number seq. a, b: the method's arguments.")
    w("struct FacadeRow { const char* name; int peerType; const wchar_t* password; bool useDigest;")
    w("                   const wchar_t* barcode; uint16_t screenNo; const char* method; uint32_t a;")
    w("                   uint32_t b; uint16_t seq; const char* frame; };")
    w("inline const FacadeRow Facade[] = {")
    for name, pt, pw, dig, bc, sn, method, a, b, seq, fr in facade_rows():
        w(f'    {{{cstr(name)}, {pt}, {wide(pw)}, {"true" if dig else "false"}, {wide(bc)}, 0x{sn:04X},')
        w(f'     {cstr(method)}, {a}u, {b}u, {seq}, "{hexs(fr)}"}},')
    w("};")
    w("")
    w("}  // namespace KzPacketVectors")
    return "\n".join(out) + "\n"


def self_check():
    # CRC-16/ARC check value and the XOR property of a finished header.
    assert crc16_arc(b"123456789") == 0xBB3D
    head = header6(ANY, 1, ANY, 1, None, 2, 150, 0, bytes(6), 5, 0, 0)
    assert len(head) == 28 and xor_sum(head) == 0
    assert len(header6(ANY, 1, ANY, 1, BARCODE, 2, 3, 0, bytes(32), 5, 0, 0)) == 70
    # Scrambling twice restores; byte 112 uses the keystream byte of byte 0.
    sample = bytes(range(200))
    assert scramble(9, scramble(9, sample)) == sample
    assert scramble(0, bytes(113))[112] == KEYSTREAM[0]


def generate():
    self_check()
    return render()


if __name__ == "__main__":
    sys.exit(main(generate, "packet_vectors.py", Path(__file__).with_name("KzPacketVectors.h")))
