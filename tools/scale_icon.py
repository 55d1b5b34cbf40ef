#!/usr/bin/env python3
"""Scales one of the game's own icons (8-bit RGBA PNG) up by a whole factor, each pixel repeated, for the web app's icons.

usage: tools/scale_icon.py IN.png FACTOR OUT.png
"""
import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_rgba(path):
    data = open(path, 'rb').read()
    header = dict(chunks(data))[b'IHDR']
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', header)
    if depth != 8 or colour != 6 or interlace != 0:
        sys.exit(f'{path}: not an 8-bit RGBA picture without interlacing')
    raw = zlib.decompress(b''.join(body for kind, body in chunks(data) if kind == b'IDAT'))
    stride = width * 4
    rows, above = [], bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            corner = above[i - 4] if i >= 4 else 0
            add = [0, left, above[i], (left + above[i]) // 2, paeth(left, above[i], corner)][kind]
            row[i] = (row[i] + add) & 0xFF
        rows.append(row)
        above = row
    return width, height, rows


def write_rgba(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + bytes(row) for row in rows)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    source, factor, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    width, height, rows = read_rgba(source)
    scaled = []
    for row in rows:
        wide = bytearray()
        for x in range(width):
            wide += row[x * 4:x * 4 + 4] * factor
        scaled += [wide] * factor
    write_rgba(target, width * factor, height * factor, scaled)


main()
