#!/usr/bin/env python3
"""Writes journal records to standard output, as kerbo's database store
frames them, written apart from the plugin's own code so that the format is
checked from outside:

  0xFF 'J', the payload's length (u32, little-endian), the CRC-32 (zlib's)
  of the four length bytes and the payload (u32), then the payload: lines of
  tab-separated fields, the change's id and server, then a line per
  statement with its kind's name and its parameters; backslash, tab, line
  break, carriage return and 0xFF are escaped as \\\\ \\t \\n \\r \\xff.

Each argument is one change: ID SERVER KIND PARAM... with "--" between
statements. Texts are taken as Latin-1, so "\\xb0" gives the byte 0xB0
(ASCII escapes \\t, \\n, \\r, \\xHH are decoded first).
"""
import struct
import sys
import zlib


def decoded(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def escaped(field):
    out = bytearray()
    for byte in field:
        out += {0x5C: b"\\\\", 0x09: b"\\t", 0x0A: b"\\n", 0x0D: b"\\r", 0xFF: b"\\xff"}.get(
            byte, bytes([byte]))
    return bytes(out)


def record(change_id, server, statements):
    payload = escaped(change_id) + b"\t" + escaped(server) + b"\n"
    for kind, *parameters in statements:
        payload += b"\t".join([kind] + [escaped(p) for p in parameters]) + b"\n"
    length = struct.pack("<I", len(payload))
    crc = zlib.crc32(payload, zlib.crc32(length))
    return b"\xffJ" + length + struct.pack("<I", crc) + payload


def main():
    out = b""
    for argument in sys.argv[1:]:
        words = [decoded(w) for w in argument.split(" ")]
        statements, current = [], []
        for word in words[2:]:
            if word == b"--":
                statements.append(current)
                current = []
            else:
                current.append(word)
        statements.append(current)
        out += record(words[0], words[1], statements)
    sys.stdout.buffer.write(out)


main()
