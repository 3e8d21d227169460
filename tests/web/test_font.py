"""The outline faces made of the classic strikes, drawn by Chromium: at their CSS size every
pixel is the strike's own (bold ones as the desktop emboldens a strike), as wide as the desktop
measures, sharp at device pixel ratio 2; characters a face lacks fall back to Liberation Sans."""

import json
import os
import unittest

from support import FONTS, BrowserTest
import make_fonts

LEFT, TOP, PER_LINE, GAP = 8, 8, 32, 4
# Drawn by the browser as nothing, unless a line breaks there.
INVISIBLE = {0xAD}


def faces():
    with open(os.path.join(FONTS, "faces.json")) as f:
        return json.load(f)


def strike_pixels(glyphs, props, lines, bold):
    """The set of black pixels (x, y) the strike draws for the lines, one under the other."""
    black, cell = set(), props["FONT_ASCENT"] + props["FONT_DESCENT"]
    for i, line in enumerate(lines):
        pen, baseline = LEFT, TOP + i * (cell + GAP) + props["FONT_ASCENT"]
        for character in line:
            advance, rows, left, bottom = glyphs[ord(character)]
            for r, xs in enumerate(rows):
                y = baseline - bottom - len(rows) + r
                for x in xs:
                    black.add((pen + left + x, y))
                    if bold:
                        black.add((pen + left + x + 1, y))
            pen += advance + (1 if bold else 0)
    return black


class Faces(BrowserTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.strikes = make_fonts.read_strikes("/usr/share/wine/fonts/ms_sans_serif.ttf")

    def page(self, face, lines, scale=1):
        cell = face["line"]
        rules = f'@font-face {{ font-family: "{face["family"]}"; font-weight: {face["weight"]}; ' \
                f'src: url("{os.path.join(FONTS, face["file"])}"); }}'
        page_file = os.path.join(self.tmp, f"face-{face['size']}-{face['weight']}.html")
        with open(page_file, "w", encoding="utf-8") as f:
            f.write(f"""<!DOCTYPE html><meta charset="utf-8"><style>{rules}
body {{ margin: 0; background: #fff; color: #000; }}
div {{ position: absolute; left: {LEFT}px; white-space: pre; line-height: {cell}px;
      font: {face["weight"]} {face["size"]}px "{face["family"]}", "Liberation Sans";
      font-kerning: none; font-variant-ligatures: none; }}
</style><body><script>
{json.dumps(lines)}.forEach((line, i) => document.body.append(Object.assign(
    document.createElement("div"), {{ textContent: line }}, {{ style: `top: ${{{TOP} + i *
    {cell + GAP}}}px` }})));
</script>""")
        page = self.open(page_file, width=PER_LINE * 16 + 2 * LEFT,
                         height=TOP * 2 + len(lines) * (cell + GAP), scale=scale, running=False)
        page.evaluate("document.fonts.ready.then(() => 1)")
        page.frames()
        return page

    def test_every_character_is_drawn_with_the_strikes_pixels_and_sharp_at_ratio_2(self):
        for face in faces():
            with self.subTest(face=face["file"]):
                props, glyphs = self.strikes[face["strike"]]
                codes = sorted(c for c in glyphs if c in make_fonts.REPERTOIRES[face["repertoire"]]
                               and c not in INVISIBLE)
                lines = ["".join(map(chr, codes[i:i + PER_LINE]))
                         for i in range(0, len(codes), PER_LINE)]
                expected = strike_pixels(glyphs, props, lines, face["weight"] >= 700)
                page = self.page(face, lines)
                shot = page.screenshot()
                drawn = {(x, y) for y in range(shot.height) for x in range(shot.width)
                         if shot.pixel(x, y) == (0, 0, 0)}
                grey = shot.count(lambda p: p not in ((0, 0, 0), (255, 255, 255)))
                self.assertEqual(grey, 0, "pixels neither black nor white")
                self.assertEqual(sorted(drawn - expected)[:10], [], "drawn, not in the strike")
                self.assertEqual(sorted(expected - drawn)[:10], [], "in the strike, not drawn")

                page.viewport(page.width, page.height, 2)
                page.frames()
                double = page.screenshot()
                self.assertEqual(double.count(lambda p: p not in ((0, 0, 0), (255, 255, 255))), 0)
                for y in range(0, double.height, 2):
                    for x in range(0, double.width, 2):
                        black = (x // 2, y // 2) in expected
                        block = {double.pixel(x + dx, y + dy) for dx in (0, 1) for dy in (0, 1)}
                        if block != {(0, 0, 0) if black else (255, 255, 255)}:
                            self.fail(f"device pixels {x},{y} at ratio 2: {block}")

    def test_texts_are_as_wide_as_the_desktop_measures_them(self):
        # Widths measured on the desktop in the classic face, 96 dpi.
        cases = [(11, 400, "Enter your value here", 101), (11, 400, "Number of tries", 71),
                 (11, 400, " ", 3), (11, 400, "A much longer left caption", 123),
                 (16, 700, "Big", 26), (16, 700, "Bigger text", 87), (16, 700, " ", 5)]
        built = {(f["size"], f["weight"]): f for f in faces()}
        for size, weight, words, width in cases:
            if (size, weight) not in built:
                continue
            with self.subTest(size=size, weight=weight, text=words):
                page = self.page(built[size, weight], [words])
                self.assertEqual(page.evaluate("document.querySelector('div')"
                                               ".getBoundingClientRect().width"), width)

    def test_a_character_the_face_lacks_falls_back_to_liberation_sans(self):
        face = next(f for f in faces() if f["size"] == 11 and f["weight"] == 400)
        lacking = "\u0416\u20ac" if face["repertoire"] != "all" else "\u4e2d"
        lacking = "".join(c for c in lacking
                          if ord(c) not in make_fonts.REPERTOIRES[face["repertoire"]])
        page = self.page(face, [lacking])
        widths = page.evaluate(
            "(() => { const d = document.querySelector('div'), w = d.getBoundingClientRect()"
            ".width; d.style.fontFamily = '\"Liberation Sans\"'; "
            "return [w, d.getBoundingClientRect().width]; })()")
        self.assertGreater(widths[0], 0)
        self.assertEqual(widths[0], widths[1])


if __name__ == "__main__":
    unittest.main()
