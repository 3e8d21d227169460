#!/usr/bin/python3
# Makes outline web fonts of the "MS Sans Serif" bitmap strikes (Wine's fonts-wine ships them with
# no outlines, which a browser cannot draw): every pixel of a strike's glyph becomes a square of
# 64 units, the squares of a row's runs are merged into rectangles and the rectangles into one
# outline, so that at the CSS size the face is made for (its character height: the em) each
# square covers exactly one CSS pixel. Bold faces are drawn as the desktop's font library draws
# a strike it has no bold for: each glyph once more, one pixel to the right, one pixel wider.
#
#   make_fonts.py OUT_DIR [--source TTF] [--format woff2|woff|ttf] [--faces FACE...]
#
# A FACE is STRIKE:WEIGHT:REPERTOIRE, for example 13:400:western or 20:700:ascii; "all" is
# every character the strike has, "western" those of the Windows Western code page (1252), which
# the strikes were drawn for, "ascii" the printable ASCII ones. Each face is written as
# ms-sans-serif-<em>-<weight>.<format>, where <em> is the CSS pixel size it is made for, and the
# faces' CSS is written to faces.json beside them. Characters a face lacks fall back to the next
# family in the page's font list.
import argparse
import contextlib
import json
import os
import sys
import tempfile

UNIT = 64  # font units per pixel

_ASCII = set(range(0x20, 0x7F))
REPERTOIRES = {
    "ascii": _ASCII,
    "western": _ASCII | {ord(c) for c in bytes(range(0x80, 0x100)).decode("cp1252", "ignore")},
    "all": set(range(0x20, 0x110000)),
}


def read_bdf(path):
    """Returns the strike's properties and {codepoint: (advance, [pixel rows], left, bottom)}."""
    props, glyphs = {}, {}
    with open(path, encoding="latin-1") as bdf:
        lines = iter(bdf.read().splitlines())
    for line in lines:
        key, _, value = line.partition(" ")
        if key in ("PIXEL_SIZE", "FONT_ASCENT", "FONT_DESCENT"):
            props[key] = int(value)
        elif key == "STARTCHAR":
            code = advance = None
            for line in lines:
                key, _, value = line.partition(" ")
                if key == "ENCODING":
                    code = int(value.split()[0])
                elif key == "DWIDTH":
                    advance = int(value.split()[0])
                elif key == "BBX":
                    width, height, left, bottom = (int(v) for v in value.split())
                elif key == "BITMAP":
                    rows = [int(next(lines), 16) for _ in range(height)]
                    bits = ((width + 7) // 8) * 8
                    pixels = [[x for x in range(width) if row >> (bits - 1 - x) & 1] for row in rows]
                    if code is not None and code >= 0:
                        glyphs[code] = (advance, pixels, left, bottom)
                    next(lines)  # ENDCHAR
                    break
    return props, glyphs


def rectangles(pixels, left, bottom, bold):
    """The glyph's pixels as rectangles (x0, y0, x1, y1) in pixels, y up from the baseline: each
    row's runs, and a run that repeats in the rows below it merged with them."""
    height = len(pixels)
    runs_by_row = []
    for row in pixels:
        xs = sorted(set(row) | ({x + 1 for x in row} if bold else set()))
        runs, start = [], None
        for i, x in enumerate(xs):
            if start is None:
                start = x
            if i + 1 == len(xs) or xs[i + 1] != x + 1:
                runs.append((start, x + 1))
                start = None
        runs_by_row.append(runs)
    result, open_runs = [], {}  # (x0, x1) -> top row index
    for r in range(height + 1):
        runs = set(runs_by_row[r]) if r < height else set()
        for run in list(open_runs):
            if run not in runs:
                top = open_runs.pop(run)
                # Rows r0..r-1 from the top; row i's bottom edge is at bottom + height - 1 - i.
                result.append((left + run[0], bottom + height - r, left + run[1], bottom + height - top))
        for run in runs:
            open_runs.setdefault(run, r)
    return result


def make_face(glyphs, props, weight, repertoire, family):
    bold = weight >= 700
    em = props["FONT_ASCENT"]  # the character height: the strike's cell less its internal leading
    font = fontforge.font()
    font.encoding = "UnicodeBmp"
    font.layers["Fore"].is_quadratic = True
    # FontForge's em is its ascent plus descent: split the em so, and give the line's real
    # ascent and descent in the tables below.
    font.ascent, font.descent = (em - props["FONT_DESCENT"]) * UNIT, props["FONT_DESCENT"] * UNIT
    name = f"{family} {em}"
    font.familyname, font.fullname = name, name + (" Bold" if bold else "")
    font.fontname = name.replace(" ", "") + ("-Bold" if bold else "-Regular")
    font.weight = "Bold" if bold else "Regular"
    font.os2_weight = weight
    font.copyright = "Outlines of Wine's MS Sans Serif bitmap strikes (fonts-wine, LGPL-2.1+)."
    # One line is the strike's cell: ascent and descent as the strike has them, no gap.
    ascent, descent = props["FONT_ASCENT"] * UNIT, props["FONT_DESCENT"] * UNIT
    font.os2_winascent, font.os2_windescent = ascent, descent
    font.os2_typoascent, font.os2_typodescent, font.os2_typolinegap = ascent, -descent, 0
    font.hhea_ascent, font.hhea_descent, font.hhea_linegap = ascent, -descent, 0
    font.os2_winascent_add = font.os2_windescent_add = False
    font.os2_typoascent_add = font.os2_typodescent_add = False
    font.hhea_ascent_add = font.hhea_descent_add = False
    font.os2_use_typo_metrics = True
    for code in sorted(glyphs):
        if code not in REPERTOIRES[repertoire]:
            continue
        advance, pixels, left, bottom = glyphs[code]
        glyph = font.createChar(code)
        pen = glyph.glyphPen()
        for x0, y0, x1, y1 in rectangles(pixels, left, bottom, bold):
            # Clockwise, as TrueType draws outer contours.
            pen.moveTo((x0 * UNIT, y0 * UNIT))
            pen.lineTo((x0 * UNIT, y1 * UNIT))
            pen.lineTo((x1 * UNIT, y1 * UNIT))
            pen.lineTo((x1 * UNIT, y0 * UNIT))
            pen.closePath()
        pen = None
        glyph.removeOverlap()
        glyph.simplify(0, ("mergelines", "ignoreslopes", "setstarttoextremum"))
        glyph.width = (advance + (1 if bold else 0)) * UNIT
    return font


@contextlib.contextmanager
def quiet():
    """FontForge's own notes on what it reads and writes go nowhere."""
    sys.stdout.flush()
    saved = [os.dup(1), os.dup(2)]
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        os.dup2(null, 1)
        os.dup2(null, 2)
        yield
    finally:
        os.dup2(saved[0], 1)
        os.dup2(saved[1], 2)
        for fd in saved + [null]:
            os.close(fd)


with quiet():
    import fontforge  # which says where it was installed


def read_strikes(source):
    """{pixel size: (properties, glyphs)} of every bitmap strike of the font file."""
    with quiet(), tempfile.TemporaryDirectory() as tmp:
        fontforge.open(source).generate(os.path.join(tmp, "strike.bdf"), bitmap_type="bdf")
        strikes = {}
        for file in os.listdir(tmp):
            props, glyphs = read_bdf(os.path.join(tmp, file))
            strikes[props["PIXEL_SIZE"]] = (props, glyphs)
    return strikes


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out")
    parser.add_argument("--source", default="/usr/share/wine/fonts/ms_sans_serif.ttf")
    parser.add_argument("--format", default="woff2", choices=["woff2", "woff", "ttf"])
    parser.add_argument("--family", default="MS Sans Serif")
    parser.add_argument("--faces", nargs="+", default=["13:400:all"])
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    strikes = read_strikes(args.source)
    faces = []
    for face in args.faces:
        strike, weight, repertoire = face.split(":")
        if int(strike) not in strikes:
            sys.exit(f"make_fonts.py: {args.source} has no {strike}-pixel strike")
        props, glyphs = strikes[int(strike)]
        em = props["FONT_ASCENT"]
        file = f"ms-sans-serif-{em}-{weight}.{args.format}"
        with quiet():
            font = make_face(glyphs, props, int(weight), repertoire, args.family)
            font.generate(os.path.join(args.out, file), flags=("omit-instructions", "no-hints",
                          "no-FFTM-table", "short-post"))
        faces.append({"family": f"{args.family} {em}", "weight": int(weight), "size": em,
                      "strike": int(strike), "line": props["FONT_ASCENT"] + props["FONT_DESCENT"],
                      "repertoire": repertoire, "file": file})
    with open(os.path.join(args.out, "faces.json"), "w") as out:
        json.dump(faces, out, indent=1)


if __name__ == "__main__":
    main()
