"""The game's page as the player sees it around the game's controls: the title by the program's
rule, the frame and its pictures, a phone's screen, device pixel ratio 2, the error box, the end
of the game, and a page that reaches nothing."""

import os
import unittest

import cdp
from support import GAME, SOURCE, BrowserTest, click_on, client_place, focused, rect, text, \
    value
import make_images  # noqa: E402 (found through support's path)

FACE = (192, 192, 192)


def xpm_pixels(source, array=None):
    """The picture's pixels, its transparent ones over the button face."""
    arrays = make_images.xpm_arrays(source)
    width, height, palette, rows = make_images.parse_xpm(arrays[array] if array
                                                         else next(iter(arrays.values())))
    return width, height, [[palette[i][:3] if palette[i][3] else FACE for i in row]
                           for row in rows]


def assert_picture_at(test, shot, x, y, picture, scale):
    """Each pixel of the picture covers scale × scale device pixels of its own colour."""
    width, height, pixels = picture
    for py in range(height):
        for px in range(width):
            for dy in range(scale):
                for dx in range(scale):
                    got = shot.pixel((x + px) * scale + dx, (y + py) * scale + dy)
                    if got != pixels[py][px]:
                        test.fail(f"picture pixel {px},{py}: {got} at ratio {scale}, "
                                  f"not {pixels[py][px]}")


class Page(BrowserTest):
    PAGE = GAME


class Title(Page):
    def test_the_title_is_the_file_name_by_the_programs_rule(self):
        cases = [("QUILLARK.HTML", "Quillark"), ("GAME.v2.html", "Game"),
                 ("quillark.html", "quillark"), ("\u00c9LAN.html", "\u00c9lan"),
                 ("\u0130STANBUL.html", "\u0130stanbul"),
                 # A byte that is no UTF-8 (a file name is bytes) stands as U+FFFD.
                 ("\u00c9LAN\udcff.html", "\u00c9lan\ufffd"),
                 ("index.html", "Quillark")]  # a folder's default page: the name the build gave
        for name, title in cases:
            with self.subTest(name=ascii(name)):
                page = self.open(self.copy_page(name))
                self.assertEqual(page.evaluate("document.title"), title)


class Window(Page):
    def test_frame_title_bar_and_client_area_at_whole_pixels(self):
        page = self.open()
        wx, wy, ww, wh = rect(page, "#window")
        self.assertEqual((ww, wh), (441, 252))
        self.assertEqual((wx, wy) == (int(wx), int(wy)), True, "the window on a whole pixel")
        self.assertEqual(client_place(page, "#window")[:2], (-4, -23))
        self.assertEqual(rect(page, "#client")[2:], (433, 225))
        self.assertEqual(text(page, "#window-caption"), "Quillark v1.01")
        # One box in the title bar, the close box: no minimise, no maximise.
        self.assertEqual(page.evaluate("document.querySelectorAll('.title-bar button').length "
                                       "- document.querySelectorAll('dialog .title-bar button')"
                                       ".length"), 1)

    def test_the_icon_and_the_glyphs_are_pixel_exact_at_ratio_1_and_2(self):
        icons = {1: xpm_pixels(os.path.join(SOURCE, "packaging", "icon-16.xpm")),
                 2: xpm_pixels(os.path.join(SOURCE, "app", "MAINICON.xpm"))}
        glyphs = os.path.join(SOURCE, "components", "glyphs.cpp")
        for scale in (1, 2):
            with self.subTest(scale=scale):
                page = self.open(scale=scale)
                page.evaluate("document.activeElement.blur()")  # no focus frame near a glyph
                page.frames()
                shot = page.screenshot()
                x, y, _, _ = rect(page, ".title-icon")
                width, height, pixels = icons[scale]
                # The 32-pixel icon stands for the 16-pixel one at ratio 2: one device pixel
                # each, over the title bar (its transparent corners are left out).
                for py in range(height):
                    for px in range(width):
                        if pixels[py][px] is FACE:
                            continue
                        got = shot.pixel(int(x * scale) + px, int(y * scale) + py)
                        self.assertEqual(got, pixels[py][px], f"icon pixel {px},{py}")
                for selector, array in (("#BitBtn1 .glyph", "kGlyphOk"),
                                        ("#PlayAgn .glyph", "kGlyphRetry"),
                                        ("#BitBtn3 .glyph", "kGlyphClose")):
                    x, y, _, _ = rect(page, selector)
                    self.assertEqual((x, y), (int(x), int(y)), f"{selector} on a whole pixel")
                    assert_picture_at(self, shot, int(x), int(y), xpm_pixels(glyphs, array),
                                      scale)

    def test_sharp_at_ratio_2_every_edge_of_the_frame_on_device_pixels(self):
        page = self.open(scale=2)
        shot = page.screenshot()
        x, y, w, h = (int(v) for v in rect(page, "#window"))
        # Across the left edge and down the middle of the window: only the bevels' own colours.
        row = [shot.pixel(px, (y + 100) * 2) for px in range(x * 2, (x + 8) * 2)]
        self.assertEqual(row, [(223, 223, 223)] * 2 + [(255, 255, 255)] * 2 + [FACE] * 12)
        bottom = [shot.pixel((x + 200) * 2, py) for py in range((y + h - 4) * 2, (y + h) * 2)]
        self.assertEqual(bottom, [FACE] * 4 + [(128, 128, 128)] * 2 + [(0, 0, 0)] * 2)

    def test_a_phone_shows_the_whole_window_and_a_tap_opens_the_field_for_typing(self):
        page = self.open(width=360, height=640, scale=2, mobile=True, touch=True)
        x, y, w, h = rect(page, "#window")
        self.assertGreaterEqual(x, 0)
        self.assertLessEqual(x + w, 360)
        self.assertLessEqual(y + h, 640)
        self.assertLess(w, 441)
        page.evaluate("document.activeElement.blur()")
        click_on(page, "#guess", tap=True)
        page.wait_for("document.activeElement.id === 'guess'")
        # The field a tap focused takes text from the on-screen keyboard.
        self.assertEqual(page.evaluate("(({readOnly, disabled, inputMode}) => "
                                       "[readOnly, disabled, inputMode])(document.activeElement)"),
                         [False, False, ""])
        page.insert_text("42")
        self.assertEqual(value(page, "#guess"), "42")


class Fonts(Page):
    def test_a_controls_font_line_and_text_width_as_the_desktop_has_them(self):
        page = self.open()
        classic = '"Liberation Sans", Arial, Helvetica, sans-serif'
        cases = [  # name, height, bold: CSS font, line, width of "Enter your value here"
            ("MS Sans Serif", 11, False, f'400 11px "MS Sans Serif 11", {classic}', 13, 101),
            ("MS Sans Serif", 16, True, f'700 16px "MS Sans Serif 16", {classic}', 20, None),
            # Sizes the page has no strike for, and other families: Liberation Sans's line.
            ("MS Sans Serif", 19, True, f'700 19px "MS Sans Serif 19", {classic}', 22, None),
            ("Courier New", 13, False, f'400 13px "Courier New", {classic}', 15, None)]
        page.evaluate("Shell.ready.then(() => 1)")
        for name, height, bold, font, line, width in cases:
            with self.subTest(name=name, height=height, bold=bold):
                args = f"{name!r}, {height}, {'true' if bold else 'false'}"
                self.assertEqual(page.evaluate(f"Shell.font({args})"), font)
                self.assertEqual(page.evaluate(f"Shell.lineHeight({name!r}, {height})"), line)
                if width:
                    self.assertEqual(page.evaluate(
                        f"Shell.textWidth(Shell.font({args}), 'Enter your value here')"), width)


class ErrorBox(Page):
    def open_box(self, page=None, typed="abc"):
        """The error box for the typed text, on the page (a fresh one if none)."""
        page = page or self.open()
        page.type(typed)
        page.key("Enter")
        page.wait_for("document.getElementById('error-box').open")
        return page

    def test_an_alert_dialog_named_by_the_title_with_the_message_and_the_stop_icon(self):
        page = self.open_box()
        box = cdp.ax_find(page.ax_tree(), "alertdialog")
        self.assertEqual(len(box), 1)
        self.assertEqual(box[0]["name"], "quillark")
        self.assertEqual(box[0]["description"], "'abc' is not a valid integer value.")
        self.assertEqual(box[0]["properties"].get("modal"), True)
        self.assertEqual(focused(page), "error-ok")
        x, y, _, _ = rect(page, ".stop-icon")
        assert_picture_at(self, page.screenshot(), int(x), int(y),
                          xpm_pixels(os.path.join(SOURCE, "backends", "web", "shell",
                                                  "stop.xpm")), 1)
        self.assert_no_violations(page, "error box")

    def test_the_window_behind_takes_no_click_and_no_key(self):
        page = self.open_box()
        click_on(page, "#PlayAgn")
        page.key("Tab")
        page.type("7")
        self.assertEqual(focused(page), "error-ok")
        self.assertEqual(value(page, "#guess"), "abc")
        self.assertTrue(page.evaluate("document.getElementById('error-box').open"))

    def test_after_the_box_the_field_has_the_keyboard_and_typing_works(self):
        page = self.open_box()
        # A click on the box's face first: Enter must still press OK.
        click_on(page, "#error-message")
        page.key("Enter")
        page.wait_for("!document.getElementById('error-box').open")
        self.assertEqual(focused(page), "guess")
        page.type("7")
        self.assertEqual(value(page, "#guess"), "abc7")

    def test_esc_and_the_close_box_dismiss_it_as_ok_does(self):
        page = self.open_box()
        page.key("Escape")
        page.wait_for("!document.getElementById('error-box').open")
        self.open_box(page, typed="x")
        click_on(page, "#error-close")
        page.wait_for("!document.getElementById('error-box').open")
        self.assertEqual(focused(page), "guess")


class Ending(Page):
    def test_close_leaves_one_line_and_a_way_to_start_again(self):
        for how in ("button", "close box"):
            with self.subTest(how=how):
                page = self.open()
                target = "#BitBtn3" if how == "button" else "#window-close"
                click_on(page, target)
                page.wait_for("!document.getElementById('window')")
                self.assertEqual(text(page, "#ended-text"), "quillark has ended.")
                self.assertEqual(focused(page), "start-again")
                self.assert_no_violations(page, "ended")
                page.key("Enter")
                page.wait_for("document.getElementById('window') && "
                              "document.documentElement.dataset.state === 'running'")


class Quiet(Page):
    def test_the_page_reaches_nothing_and_keeps_nothing(self):
        page = self.open(running=False)
        page.send("Network.enable")
        page.goto(page.evaluate("location.href"))
        page.wait_for('document.documentElement.dataset.state === "running"')
        page.type("50")
        page.key("Enter")
        requests = []
        while True:
            try:
                requests.append(page.wait_event("Network.requestWillBeSent", timeout=0.5))
            except cdp.Timeout:
                break
        own = page.evaluate("location.href")
        self.assertEqual({r["request"]["url"].split(":")[0] if r["request"]["url"] != own
                          else "page" for r in requests} - {"data"}, {"page"})
        blocked = page.evaluate("fetch('data:text/plain,x').then(() => 'fetched', e => 'refused')")
        self.assertEqual(blocked, "refused")
        policy = page.evaluate("document.querySelector('meta[http-equiv]').content")
        self.assertIn("connect-src 'none'", policy)
        self.assertIn("default-src 'none'", policy)
        self.assertEqual(page.evaluate("[document.cookie, localStorage.length, "
                                       "sessionStorage.length]"), ["", 0, 0])


if __name__ == "__main__":
    unittest.main()
