"""The DevTools driver, where its faults would show: on the benchmark's floor page, through
trusted input, pixels, the clock, the accessibility tree and axe-core."""

import os
import time
import unittest

import cdp
from support import BrowserTest, click_on, clock_rows, focused, rect, text

RED, GREEN = (255, 0, 0), (0, 128, 0)


def circle_colour(page):
    x, y, w, h = rect(page, "#circle")
    scale = page.scale
    return page.screenshot().pixel(int((x + w / 2) * scale), int((y + h / 2) * scale))


class Input(BrowserTest):
    def test_trusted_keys_move_the_focus_and_reach_the_page_as_trusted(self):
        page = self.open()
        page.evaluate("window.seen = []; addEventListener('keydown', e => "
                      "seen.push([e.key, e.isTrusted, e.shiftKey]), true)")
        self.assertEqual(focused(page), "guess")
        page.key("Tab")
        self.assertEqual(focused(page), "BitBtn1")
        page.key("Tab", ["Shift"])
        self.assertEqual(focused(page), "guess")
        self.assertEqual(page.evaluate("seen"), [["Tab", True, False], ["Tab", True, True]])

    def test_a_typed_guess_and_enter_show_the_verdict_in_the_pixels(self):
        instant, zone, _, answer = clock_rows()[0]
        page = self.open(instant=instant, zone=zone)
        self.assertEqual(circle_colour(page), (255, 255, 255))
        page.type(str(answer + 1))
        page.key("Enter")
        page.frames()
        self.assertEqual(circle_colour(page), RED)
        self.assertEqual(text(page, "#comment"), "Wrong, too big!")
        # The comment line is drawn: dark pixels where it stands, none there before.
        x, y, w, h = (int(v) for v in rect(page, "#comment"))
        shot = page.screenshot()
        self.assertGreater(shot.region(x, y, w, h).count(lambda p: sum(p) < 100), 50)
        page.key("Backspace")
        page.key("Backspace")
        page.type(str(answer))
        page.key("Enter")
        page.frames()
        self.assertEqual(circle_colour(page), GREEN)

    def test_a_click_and_a_tap_reach_the_controls(self):
        page = self.open()
        click_on(page, "#BitBtn1")  # an empty guess: the error box
        page.wait_for("document.getElementById('error-box').open")
        click_on(page, "#error-ok")
        page.wait_for("!document.getElementById('error-box').open")

        phone = self.open(width=360, height=640, scale=2, mobile=True, touch=True)
        phone.evaluate("document.activeElement.blur()")
        click_on(phone, "#tries", tap=True)
        phone.wait_for("document.activeElement.id === 'tries'")

    def test_screenshots_are_taken_at_the_device_pixel_ratio(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                page = self.open(scale=scale)
                shot = page.screenshot()
                self.assertEqual((shot.width, shot.height), (470 * scale, 290 * scale))
                x, y, _, _ = rect(page, "#window")
                # The title bar starts navy, and the window's outer edge is light.
                self.assertEqual(shot.pixel(int(x + 4) * scale, int(y + 12) * scale), (0, 0, 128))
                self.assertEqual(shot.pixel(int(x) * scale, int(y + 100) * scale),
                                 (223, 223, 223))


class Clock(BrowserTest):
    def test_the_frozen_clock_gives_each_rows_local_time_and_answer(self):
        for instant, zone, local, answer in clock_rows():
            with self.subTest(zone=zone, instant=instant):
                page = self.open(instant=instant, zone=zone)
                shown = page.evaluate(
                    "(() => { const d = new Date(), p = n => String(n).padStart(2, '0');"
                    " return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())} "
                    "${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`; })()")
                self.assertEqual(shown, local)
                self.assertEqual(page.evaluate("Date.now()"), instant * 1000)
                page.type(str(answer))
                page.key("Enter")
                self.assertEqual(text(page, "#comment"), "Did you cheat huh?!?")

    def test_dates_made_from_arguments_and_date_called_plainly_still_work(self):
        page = self.open(instant=1700000000, zone="UTC")
        self.assertEqual(page.evaluate("new Date(0).toISOString()"), "1970-01-01T00:00:00.000Z")
        self.assertTrue(page.evaluate("Date().startsWith('Tue Nov 14 2023 22:13:20')"))
        self.assertTrue(page.evaluate("new Date() instanceof Date"))


class Accessibility(BrowserTest):
    def test_the_tree_names_the_controls_as_a_screen_reader_hears_them(self):
        tree = self.open().ax_tree()
        self.assertEqual(len(cdp.ax_find(tree, "main")), 1)
        self.assertEqual(len(cdp.ax_find(tree, "heading", "Guess a number between 0 - 100")), 1)
        self.assertEqual(len(cdp.ax_find(tree, "textbox", "Enter your value here")), 1)
        self.assertEqual(len(cdp.ax_find(tree, "image", "White circle")), 1)
        ok = cdp.ax_find(tree, "button", "OK")
        self.assertEqual(len(ok), 1)
        self.assertEqual(ok[0]["properties"].get("keyshortcuts"), "Alt+O")

    def test_axe_finds_no_violation_on_the_floor_and_finds_one_put_there(self):
        page = self.open()
        self.assertEqual(page.axe(), [])
        page.evaluate("document.querySelector('main').append(Object.assign("
                      "document.createElement('img'), {src: document.querySelector('.glyph').src}))")
        found = page.axe()
        self.assertEqual([v["id"] for v in found], ["image-alt"])


class Lifetime(unittest.TestCase):
    def test_a_wait_ends_at_its_time_limit(self):
        with cdp.Browser() as browser:
            page = browser.new_page()
            started = time.monotonic()
            with self.assertRaises(cdp.Timeout):
                page.wait_for("false", timeout=0.5)
            self.assertLess(time.monotonic() - started, 3)

    def test_the_browser_is_ended_however_the_block_is_left(self):
        with self.assertRaises(RuntimeError):
            with cdp.Browser() as browser:
                process, profile = browser._process, browser._profile
                raise RuntimeError("a test failed")
        self.assertIsNotNone(process.poll())
        self.assertFalse(os.path.exists(profile))


if __name__ == "__main__":
    unittest.main()
