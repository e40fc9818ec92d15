#!/usr/bin/env python3
"""Reads a dBase table with nothing but Python's own means and prints it as semicolon lines:
first the language-driver byte, then the field names with type and width, then one line per
record that is not deleted, text decoded as code page 850. A reader independent of the
program's own, for the tests of the dBase export. Usage: read_dbf.py <file>."""

import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    version, _y, _m, _d, records, header_len, record_len = struct.unpack("<BBBBIHH", data[:12])
    if version & 0x07 != 0x03:
        sys.exit("no dBase III/IV table")
    print(f"LDID;{data[29]}")
    fields = []
    at = 32
    while data[at] != 0x0D:
        name = data[at:at + 11].split(b"\0")[0].decode("ascii")
        ftype = chr(data[at + 11])
        width = data[at + 16]
        fields.append((name, ftype, width))
        at += 32
    print(";".join(f"{n}:{t}{w}" for n, t, w in fields))
    if sum(w for _n, _t, w in fields) + 1 != record_len:
        sys.exit("record length does not match the fields")
    if header_len + records * record_len > len(data):
        sys.exit("the file is shorter than its header says")
    for r in range(records):
        rec = data[header_len + r * record_len:header_len + (r + 1) * record_len]
        if rec[0:1] == b"*":
            continue
        pos = 1
        cells = []
        for _n, _t, w in fields:
            cells.append(rec[pos:pos + w].decode("cp850").strip())
            pos += w
        print(";".join(cells))


if __name__ == "__main__":
    main()
