#!/usr/bin/python3
# Turns the program's XPM pictures (the button glyphs of components/glyphs.cpp, the icon, the stop
# icon and the close box) into PNG files of the same pixels, one image pixel per CSS pixel; the
# page scales them by whole device pixels only (image-rendering: pixelated), so they stay sharp.
#
#   make_images.py OUT_DIR NAME=FILE[:ARRAY] ...
#
# FILE is an .xpm file or a C header holding XPM arrays; ARRAY picks one of a header's arrays
# by its name (the first array when none is named). Each picture is written as OUT_DIR/NAME.png.
import os
import re
import struct
import sys
import zlib


def xpm_arrays(path):
    """{array name: [strings]} of every XPM array in a C file."""
    with open(path, encoding="latin-1") as f:
        text = re.sub(r"/\*.*?\*/", "", f.read(), flags=re.S)
    arrays = {}
    for match in re.finditer(r"(\w+)\s*\[\s*\]\s*=\s*\{(.*?)\}\s*;", text, flags=re.S):
        arrays[match.group(1)] = re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(2))
    return arrays


def parse_xpm(lines):
    """(width, height, [(r, g, b, a)], rows of palette indices) of one XPM array."""
    width, height, colours, per_pixel = (int(v) for v in lines[0].split()[:4])
    palette, index = [], {}
    for line in lines[1:1 + colours]:
        key, rest = line[:per_pixel], line[per_pixel:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            rgba = (0, 0, 0, 0)
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            rgba = (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
        else:
            raise ValueError(f"colour {value!r}: only #RRGGBB and None are understood")
        index[key] = len(palette)
        palette.append(rgba)
    rows = []
    for line in lines[1 + colours:1 + colours + height]:
        if len(line) != width * per_pixel:
            raise ValueError(f"a row of {len(line)} characters in a {width}-pixel-wide picture")
        rows.append([index[line[i:i + per_pixel]] for i in range(0, len(line), per_pixel)])
    if len(rows) != height:
        raise ValueError(f"{len(rows)} rows in a picture {height} rows tall")
    return width, height, palette, rows


def png(width, height, palette, rows):
    """An indexed-colour PNG (8 bits a pixel), transparency in its tRNS chunk."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    alphas = bytes(a for (_, _, _, a) in palette)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
            + (chunk(b"tRNS", alphas.rstrip(b"\xff")) if alphas.rstrip(b"\xff") else b"")
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: make_images.py OUT_DIR NAME=FILE[:ARRAY] ...")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for argument in sys.argv[2:]:
        name, _, source = argument.partition("=")
        path, _, array = source.partition(":")
        arrays = xpm_arrays(path)
        if not arrays:
            sys.exit(f"make_images.py: no XPM array in {path}")
        lines = arrays[array] if array else next(iter(arrays.values()))
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(*parse_xpm(lines)))


if __name__ == "__main__":
    main()
