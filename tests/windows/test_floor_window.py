"""The window-test driver on the bare Win32 floor program under Wine: the window where it was
placed, its controls as MSAA reports them, typing into a field and reading it back, the error
box's title and text, pixels, and the exit code when the window is closed.

Run by ctest inside a Wine session of its own; QUILLARK_FLOOR and QUILLARK_MSAA_PROBE name the
two Windows programs."""
import os
import unittest

from wine_driver import WineProgram, parse_probe, wait_until

TITLE = "Quillark v1.01"
BOX = "Quillark_floor"
CLIENT = (433, 225)
WHITE, BLACK = (255, 255, 255), (0, 0, 0)


class FloorWindow(unittest.TestCase):
    def start(self):
        program = WineProgram(os.environ["QUILLARK_FLOOR"])
        self.addCleanup(program.end)
        window = program.await_window(TITLE)
        return program, window

    def test_window_is_placed_and_its_controls_are_named(self):
        program, window = self.start()
        x, y, width, height = program.x_geometry(window)
        self.assertEqual((x, y), (248, 173), "the outer corner where the window was placed")
        probe = program.probe(TITLE, windows_only=True)
        self.assertEqual(probe.status, 0, probe.text)
        self.assertEqual(probe.client[2:], CLIENT)
        # The X window is the frame Wine draws: the client area sits inside its borders.
        border = (width - CLIENT[0]) // 2
        self.assertEqual(probe.client[:2], (x + border, y + height - CLIENT[1] - border))
        guess = probe.control(**{"class": "Edit", "id": "100"})
        self.assertEqual((guess["name"], guess["value"]), ("Enter your value here", ""))
        self.assertIn("focused", guess["state"])
        tries = probe.control(**{"class": "Edit", "id": "101"})
        self.assertEqual((tries["name"], tries["value"]), ("Number of tries", "0"))
        buttons = [c["name"] for c in probe.controls if c["class"] == "Button"]
        self.assertEqual(buttons, ["OK", "Play again", "Close"])
        ok = probe.control(name="OK")
        self.assertEqual(ok["location"], "%d,%d,73,25" % (probe.client[0] + 64, probe.client[1] + 168))
        # Pixels: the circle's white inside and black outline on the button face.
        self.assertEqual(program.pixel(220, 100), WHITE)
        self.assertEqual(program.pixel(208, 100), BLACK)
        self.assertNotIn(program.pixel(190, 100), (WHITE, BLACK))

    def test_typed_text_reaches_the_error_box_and_close_exits_with_0(self):
        program, _ = self.start()
        program.click(100, 98)  # into the guess field
        program.type("42x")
        value = wait_until("the typed text in the guess field", lambda: program.probe(TITLE, windows_only=True)
                           .control(id="100")["value"] == "42x", 10)
        self.assertTrue(value)
        program.click(100, 180)  # OK
        box = wait_until("the error box", lambda: program.x_windows(BOX), 10)[0]
        self.assertEqual(program.x_title(box), BOX)
        probe = program.probe(BOX, allow_unnamed=True, windows_only=True)
        self.assertEqual(probe.window["class"], "#32770")
        # A message box's text is a static control with id 0xFFFF.
        self.assertEqual(probe.control(id="65535")["name"], "'42x' is not a valid integer value.")
        # The box's icon has no name: without --allow-unnamed the probe fails, naming it.
        strict = program.probe(BOX, windows_only=True)
        self.assertEqual(strict.status, 2, strict.text)
        program.key("Return")
        program.await_gone(BOX)
        program.click(340, 180)  # Close
        self.assertEqual(program.wait_exit(), 0)

    def test_alt_f4_closes_with_exit_code_0(self):
        program, _ = self.start()
        program.key("alt+F4")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.x_windows(TITLE), [])

    def test_probe_without_such_a_window_fails(self):
        program, _ = self.start()
        probe = program.probe("No such window", wait=0)
        self.assertEqual(probe.status, 1)
        self.assertEqual(probe.controls, [])


class SessionDensity(unittest.TestCase):
    """The session's --dpi reaches Windows programs as the screen's density (LogPixels); the
    floor program does not scale, so its window keeps its size."""

    def test_programs_read_the_sessions_density(self):
        program = WineProgram(os.environ["QUILLARK_FLOOR"])
        self.addCleanup(program.end)
        program.await_window(TITLE)
        probe = program.probe(TITLE, windows_only=True)
        self.assertEqual(probe.window["dpi"], os.environ["QUILLARK_WINE_DPI"])
        self.assertEqual(probe.client[2:], CLIENT)


class ProbeFormat(unittest.TestCase):
    def test_fields_are_unescaped(self):
        window, controls = parse_probe(
            "window\thwnd=0x1\tclass=C\ttitle=T\tclient=1,2,3,4\n"
            "control\thwnd=0x2\tname=a\\tb\\\\c\\nd\tvalue=x=y\n")
        self.assertEqual(window["client"], "1,2,3,4")
        self.assertEqual(controls[0]["name"], "a\tb\\c\nd")
        self.assertEqual(controls[0]["value"], "x=y")


if __name__ == "__main__":
    unittest.main()
