"""The layer's catch-all under Wine: layer_outside_program.exe, the form of
tests/support/outside_form.h on the Win32 backend, whose handlers fail with std::stoi's
exception (std::invalid_argument), driven from outside as a player drives it. The error box's
title is read from its X window and its text through MSAA; the form writes each handler that
runs on a line of its window, which the probe reads as a screen reader does.

Run by ctest inside a Wine session of its own (tests/windows/wine-session);
QUILLARK_LAYER_OUTSIDE names the program and QUILLARK_MSAA_PROBE the probe."""
import os
import unittest

from test_game_window import inside
from wine_driver import DriverError, WineProgram, wait_until

TITLE = "Outside test"
BOX = "layer_outside_program"  # the program file's name
RECORD = (16, 120)  # where the line of handlers that ran sits in the window


class Form:
    """The program started in the session, and what a screen reader reads of it."""

    def __init__(self, test):
        self.program = WineProgram(os.environ["QUILLARK_LAYER_OUTSIDE"])
        test.addCleanup(self.program.end)
        self.program.await_window(TITLE)

    def see(self, drawn=False):
        probe = self.program.probe(TITLE, windows_only=not drawn, drawn_only=drawn,
                                   allow_unnamed=True)
        if probe.status != 0:
            raise DriverError(f"the probe says {probe.status}:\n{probe.text}\n"
                              f"{self.program.state()}")
        return probe

    def record(self):
        """The handlers that have run, in order, as the window's line shows them."""
        probe = self.see(drawn=True)
        for e in probe.elements:
            x, y, _, _ = inside(tuple(int(v) for v in e["location"].split(",")), probe.client)
            if e["role"] == "static text" and (x, y) == RECORD:
                return e["name"].split()
        raise DriverError(f"no line of handlers at {RECORD}:\n{probe.text}")

    def focused(self):
        found = [c["name"] for c in self.see().controls if " focused" in c["state"]]
        return found[0] if len(found) == 1 else found

    def click(self, name, kind="Button"):
        control = self.see().control(name=name, **{"class": kind})
        x, y, w, h = inside(tuple(int(v) for v in control["rect"].split(",")),
                            self.program.origin)
        self.program.click(x + w // 2, y + h // 2)

    def error_box(self, action):
        """The error box that action opens: (title, text); closed again with Enter."""
        action()
        ended = lambda: self.program.process.poll() is not None
        box = wait_until("the error box", lambda: self.program.x_windows(BOX) or ended(), 10)
        if ended():
            raise DriverError(f"the program ended with exit code {self.program.process.poll()} "
                              "instead of showing the error box")
        box = box[0]
        title = self.program.x_title(box)
        text = self.program.probe(BOX, allow_unnamed=True, windows_only=True).control(
            id="65535")["name"]  # a message box's text
        self.program.key("Return")
        self.program.await_gone(BOX)
        return title, text


class CatchAll(unittest.TestCase):
    def test_a_standard_library_exception_from_a_handler_shows_its_what_and_the_window_goes_on(
            self):
        form = Form(self)

        def click_read():
            form.click("Read")

        def alt_r_in_a_field():
            form.click("First field", "Edit")
            form.program.key("alt+r")

        def type_in_the_number_field():
            form.click("Number field", "Edit")
            form.program.key("ctrl+a")
            form.program.type("q")

        rows = [("a click", click_read, "read", "Read"),
                ("Alt+R in a field", alt_r_in_a_field, "read", "First field"),
                ("typing in a field whose change handler fails", type_in_the_number_field,
                 "number", "Number field")]
        for what, trigger, handler, focused in rows:
            with self.subTest(what):
                before = form.record()
                # std::stoi's own words (what()), with the full stop, under the program's title.
                self.assertEqual(form.error_box(trigger), (BOX, "stoi."))
                self.assertEqual(form.record(), before + [handler])
                wait_until(f"the focus back on {focused}", lambda: form.focused() == focused, 10)
                # The window goes on: the next click runs its handler.
                form.click("OK")
                wait_until("OK's handler", lambda: form.record() == before + [handler, "ok"], 10)
        self.assertIsNone(form.program.process.poll(), "the program ended")


if __name__ == "__main__":
    unittest.main()
