"""The game, quillark.exe, under Wine, driven from outside as a player drives it: real keys and
clicks (XTEST), what the window shows read through MSAA (the probe, as a screen reader reads it)
and from its pixels, the error box's title from its X window and its text through MSAA, and the
exit code. The tables of tests/data are the ones the Linux window tests read.

Run by ctest inside a Wine session of its own (tests/windows/wine-session); QUILLARK_GAME and
QUILLARK_MSAA_PROBE name the two Windows programs, QUILLARK_WINE_DPI the session's density, and
QUILLARK_LIBFAKETIME the library that fixes the clock."""
import collections
import os
import shutil
import tempfile
import time
import unittest

from wine_driver import DriverError, WineProgram, numbers, wait_until

TITLE = "Quillark v1.01"
BOX = "quillark"  # the program file's name
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
WHITE, RED, GREEN = (255, 255, 255), (255, 0, 0), (0, 128, 0)
SMALL, BIG = "Wrong, too small!", "Wrong, too big!"


def table(name):
    """The tab-separated rows of a file in tests/data, without its comment lines."""
    with open(os.path.join(DATA, name), encoding="utf-8") as file:
        return [line.rstrip("\n").split("\t") for line in file
                if line.strip() and not line.startswith("#")]


LAYOUT = {row[0]: [None if v == "-" else int(v) for v in row[1:]]
          for row in table("game_layout.tsv")}
VERDICTS = [(int(a), int(b), comment) for a, b, comment in table("verdicts.tsv")]
CLOCK = [(int(instant), zone, local, int(answer))
         for instant, zone, local, answer in table("clock.tsv")]


def comment_for_hit(tries):
    return next(comment for first, last, comment in VERDICTS if first <= tries <= last)


def inside(location, client):
    """A screen place (x, y, w, h) in client coordinates."""
    x, y, w, h = location
    return x - client[0], y - client[1], w, h


class Game:
    """The game started in the session, and what a player and a screen reader see of it."""

    def __init__(self, test, exe=None, env=None):
        self.program = WineProgram(exe or os.environ["QUILLARK_GAME"], env=env)
        test.addCleanup(self.program.end)
        self.window = self.program.await_window(TITLE)
        self.see()

    def see(self, drawn=True):
        """Reads the window through MSAA: its child windows and, with drawn, its client object's
        children asked by number. A visible control without a name fails here."""
        probe = self.program.probe(TITLE, drawn_only=drawn, windows_only=not drawn)
        if probe.status != 0:
            raise DriverError(f"the probe says {probe.status}:\n{probe.text}\n"
                              f"{self.program.state()}")
        self.probe = probe
        return probe

    # The controls, as a screen reader finds them.

    def element(self, name, role=None):
        match = {"name": name}
        if role:
            match["role"] = role
        return self.probe.element(**match)

    def field(self, name):
        """A field's window: its name, value and state."""
        return self.probe.control(name=name, **{"class": "Edit"})

    def comment(self):
        """The comment line: the static text at its designed place."""
        left, top = self.scaled(LAYOUT["comment"][0]), self.scaled(LAYOUT["comment"][1])
        for e in self.probe.elements:
            x, y, _, _ = inside(numbers(e["location"]), self.probe.client)
            if e["role"] == "static text" and (x, y) == (left, top):
                return e
        raise DriverError(f"no comment line at {left},{top}:\n{self.probe.text}")

    def circle(self):
        return self.probe.element(role="graphic")

    def focused(self):
        """The name of the control that has the keyboard focus, from the windows."""
        found = [c["name"] for c in self.probe.controls if " focused" in c["state"]]
        return found[0] if len(found) == 1 else found

    def tries(self):
        self.see(drawn=False)
        return self.field("Number of tries")["value"]

    def round(self):
        """guess, tries, comment and the circle's name, read afresh."""
        self.see()
        return (self.field("Enter your value here")["value"], self.field("Number of tries")["value"],
                self.comment()["name"], self.circle()["name"])

    def ratio(self):
        return self.probe.client[2] / LAYOUT["client"][2]

    def scaled(self, value):
        return int(value * self.ratio() + 0.5)

    def centre(self, entry):
        x, y, w, h = inside(numbers(entry.get("rect") or entry["location"]), self.probe.client)
        return x + w // 2, y + h // 2

    def circle_pixel(self):
        return self.program.pixel(*self.centre(self.circle()))

    # What a player does. Keys and clicks reach the program in the order they are sent.

    def click(self, name, kind="Button"):
        """Clicks a field ("Edit") or a button by its name."""
        self.program.click(*self.centre(self.probe.control(name=name, **{"class": kind})))

    def retype(self, name, text):
        """Clicks into a field, selects all and types: the field then holds text."""
        self.click(name, "Edit")
        self.program.key("ctrl+a", "BackSpace")
        if text:
            self.program.type(text)

    def await_field(self, name, text):
        wait_until(f"{name} to hold {text!r}", lambda: self.see(drawn=False) and
                   self.field(name)["value"] == text, 10)

    def guess(self, text, press="Return"):
        """Types a guess and presses Enter or OK; the round once the try is counted."""
        before = self.tries()
        self.retype("Enter your value here", text)
        if press == "Return":
            self.program.key("Return")
        else:
            self.click("OK")
        wait_until("the try to be counted", lambda: self.tries() != before, 10)
        return self.round()

    def error_box(self, action):
        """The error box that action opens: (title, text); closed again with Enter."""
        action()
        box = wait_until("the error box", lambda: self.program.x_windows(BOX), 10)[0]
        title = self.program.x_title(box)
        probe = self.program.probe(BOX, allow_unnamed=True, windows_only=True)
        text = probe.control(id="65535")["name"]  # a message box's text
        self.program.key("Return")
        self.program.await_gone(BOX)
        return title, text


class Layout(unittest.TestCase):
    """The window as designed (tests/data/game_layout.tsv), at the session's density: at 96 dpi
    every place exactly; at another density the design scaled by measured/13, checked as the
    Linux window is checked (layer_window_test.cpp): the client area and the extent of what is
    drawn. The frame stays where designed while it fits on the session's 1024 x 768 screen, and
    on the screen otherwise; the buttons' glyphs grow by the density's whole factor."""

    SCREEN = (1024, 768)
    # OK's glyph at the designed density: its box, and its pixels of each green.
    OK_GLYPH = (12, 11, {(0, 128, 0): 33, (0, 64, 0): 9})

    def test_the_window_and_its_controls_are_where_designed(self):
        game = Game(self)
        x, y, width, height = game.program.x_geometry(game.window)
        # The designed corner on each axis the frame fits along from there, else the nearest
        # place on the screen.
        for axis, (at, size, designed, screen) in enumerate(
                ((x, width, 248, self.SCREEN[0]), (y, height, 173, self.SCREEN[1]))):
            with self.subTest(axis="xy"[axis]):
                self.assertEqual(at, designed if designed + size <= screen else screen - size)
        client = game.probe.client
        design_w, design_h = LAYOUT["client"][2], LAYOUT["client"][3]
        measured = [m for m in range(4, 81) if (client[2], client[3]) == (
            int(design_w * m / 13 + 0.5), int(design_h * m / 13 + 0.5))]
        self.assertEqual(len(measured), 1, f"client {client[2]} x {client[3]}")
        ratio = measured[0] / 13
        dpi = int(os.environ.get("QUILLARK_WINE_DPI", "96"))
        self.assertEqual(game.probe.window["dpi"], str(dpi))
        if dpi == 96:
            self.assertEqual(measured[0], 13)
            self.assertEqual((width, height), (441, 252), "the outer size as designed")
            self.check_every_place(game)
        else:
            self.assertGreater(measured[0], 13, "the text measures no taller")
        # What is drawn ends where the rightmost and lowest control ends, scaled.
        right = max(v[0] + v[2] for k, v in LAYOUT.items() if k != "client" and v[2])
        bottom = max(v[1] + v[3] for k, v in LAYOUT.items() if k != "client" and v[3])
        drawn_right, drawn_bottom = self.drawn_extent(game)
        self.assertAlmostEqual(drawn_right, right * ratio, delta=2 * ratio)
        self.assertAlmostEqual(drawn_bottom, bottom * ratio, delta=2 * ratio)
        self.assertLessEqual(drawn_right, client[2] - 40 * ratio + 2)
        self.assertLessEqual(drawn_bottom, client[3] - 20 * ratio + 2)

    def test_the_glyphs_grow_by_the_densitys_whole_factor_pixel_by_pixel(self):
        game = Game(self)
        dpi = int(os.environ.get("QUILLARK_WINE_DPI", "96"))
        scale = max(1, dpi // 96)
        ok = game.probe.control(name="OK", **{"class": "Button"})
        x, y, w, h = inside(numbers(ok["rect"]), game.probe.client)
        width, height, counts = self.OK_GLYPH
        seen = collections.Counter()
        columns, rows = set(), set()
        for row, line in enumerate(game.program.pixels(x, y, w, h)):
            for column, colour in enumerate(line):
                if colour in counts:
                    seen[colour] += 1
                    columns.add(column)
                    rows.add(row)
        self.assertEqual((max(columns) - min(columns) + 1, max(rows) - min(rows) + 1),
                         (width * scale, height * scale))
        # Each pixel a square of the factor's side, in the glyph's own colours.
        self.assertEqual(dict(seen), {c: n * scale * scale for c, n in counts.items()})

    def check_every_place(self, game):
        names = {"Label1": "Guess a number between 0 - 100", "Label2": "Enter your value here",
                 "Label3": "Number of tries", "Label4": "by the Quillark team",
                 "circle": "White circle", "guess": "Enter your value here",
                 "tries": "Number of tries", "BitBtn1": "OK", "PlayAgn": "Play again",
                 "BitBtn3": "Close"}
        roles = {"comment": "static text", "Label1": "static text", "Label2": "static text", "Label3": "static text",
                 "Label4": "static text", "circle": "graphic", "guess": "text", "tries": "text",
                 "BitBtn1": "push button", "PlayAgn": "push button", "BitBtn3": "push button"}
        for name, (left, top, width, height) in LAYOUT.items():
            with self.subTest(control=name):
                if name == "client":
                    continue
                element = game.comment() if name == "comment" else game.element(names[name],
                                                                                 roles[name])
                self.assertEqual(element["name"], names.get(name, ""))
                if roles[name] in ("text", "push button"):  # a window: its own rectangle
                    element = game.probe.control(name=names[name], **{
                        "class": "Edit" if roles[name] == "text" else "Button"})
                place = inside(numbers(element.get("rect") or element["location"]),
                               game.probe.client)
                self.assertEqual(place[:2], (left, top))
                if width is not None:
                    self.assertEqual(place[2:], (width, height))

    def drawn_extent(self, game):
        """One past the last pixel of the client area that is no background."""
        w, h = game.probe.client[2], game.probe.client[3]
        rows = game.program.pixels(0, 0, w, h)
        background = rows[h - 1][w - 1]
        right = bottom = 0
        for y, row in enumerate(rows):
            for x, colour in enumerate(row):
                if colour != background:
                    right, bottom = max(right, x + 1), max(bottom, y + 1)
        return right, bottom


class Round(unittest.TestCase):
    def test_a_round_by_halving_with_both_verdicts_a_hit_ok_again_and_play_again(self):
        game = Game(self)
        self.assertEqual(game.round(), ("", "0", "", "White circle"))
        self.assertEqual(game.focused(), "Enter your value here")
        self.assertEqual(game.circle_pixel(), WHITE)
        # 0 and 101 are misses like any other; then halving finds the answer.
        tries, low, high = 0, 1, 100
        for text, press, verdict in (("0", "Return", SMALL), ("101", "OK", BIG)):
            tries += 1
            self.assertEqual(game.guess(text, press), (text, str(tries), verdict, "Red circle"))
            self.assertEqual(game.circle_pixel(), RED)
        while True:
            middle = (low + high) // 2
            tries += 1
            guess, counted, comment, circle = game.guess(str(middle))
            self.assertEqual((guess, counted), (str(middle), str(tries)))
            if comment == SMALL:
                low = middle + 1
            elif comment == BIG:
                high = middle - 1
            else:
                break
            self.assertEqual((circle, game.circle_pixel()), ("Red circle", RED))
            self.assertLessEqual(low, high, "the verdicts contradict each other")
        self.assertEqual((comment, circle), (comment_for_hit(tries), "Green circle"))
        self.assertEqual(game.circle_pixel(), GREEN)
        # OK again after the hit counts another try and names the new count.
        game.click("OK")
        wait_until("another try", lambda: game.tries() == str(tries + 1), 10)
        self.assertEqual(game.round(), (str(middle), str(tries + 1), comment_for_hit(tries + 1),
                                        "Green circle"))
        # Play again: a fresh round, and the next guess is typed at once.
        game.click("Play again")
        wait_until("a fresh round", lambda: game.round() == ("", "0", "", "White circle"), 10)
        self.assertEqual(game.circle_pixel(), WHITE)
        game.program.type("7")
        game.await_field("Enter your value here", "7")


class ErrorBoxes(unittest.TestCase):
    def test_text_that_is_no_number_and_a_count_at_its_end_show_the_box_and_change_nothing(self):
        game = Game(self)
        game.guess("5")
        before = game.round()
        rows = [("", "'' is not a valid integer value."),
                ("4x", "'4x' is not a valid integer value."),
                ("42 ", "'42 ' is not a valid integer value."),
                ("99999999999", "'99999999999' is not a valid integer value.")]
        for text, message in rows:
            with self.subTest(guess=text):
                game.retype("Enter your value here", text)
                game.await_field("Enter your value here", text)
                self.assertEqual(game.error_box(lambda: game.program.key("Return")),
                                 (BOX, message))
                self.assertEqual(game.round(), (text,) + before[1:])
                self.assertEqual(game.focused(), "Enter your value here")
        # The count edited to its largest value: the next press explains, and nothing changes.
        game.retype("Number of tries", "2147483647")
        game.retype("Enter your value here", "5")
        self.assertEqual(game.error_box(lambda: game.click("OK")), (
            BOX, "The number of tries cannot go above 2147483647; press Play again to start a "
            "new round."))
        self.assertEqual(game.round(), ("5", "2147483647") + before[2:])


class Keyboard(unittest.TestCase):
    """The dialog keyboard with real keys. Each row starts in the guess field holding "5" (a miss
    whenever OK is pressed), presses keys and says where the focus is then and what the try
    count shows: "1" when OK was pressed, "0" after Play again (which also empties the guess)."""

    ROWS = [
        (["Tab"], "OK", "0"),
        (["Tab", "Tab"], "Play again", "0"),
        (["Tab", "Tab", "Tab"], "Close", "0"),
        (["Tab", "Tab", "Tab", "Tab"], "Enter your value here", "0"),
        (["shift+Tab"], "Close", "0"),
        (["shift+Tab", "shift+Tab", "shift+Tab"], "OK", "0"),
        # Arrows on a button walk the tab order, the count field included, never the answer.
        (["Tab", "Right"], "Play again", "0"),
        (["Tab", "Down"], "Play again", "0"),
        (["Tab", "Left"], "Number of tries", "0"),
        (["Tab", "Up"], "Number of tries", "0"),
        (["shift+Tab", "Right"], "Enter your value here", "0"),
        (["Tab", "Tab", "Left"], "OK", "0"),
        # Enter presses OK from a field and the focused button from a button.
        (["Return"], "Enter your value here", "1"),
        (["Tab", "Return"], "OK", "1"),
        # Play again gives the guess field the focus for the next guess.
        (["Tab", "Tab", "Return"], "Enter your value here", "0"),
        # Alt and the underlined letter anywhere; the letter alone on a button.
        (["alt+o"], "Enter your value here", "1"),
        (["alt+p"], "Enter your value here", "0"),
        (["Tab", "p"], "Enter your value here", "0"),
        (["Tab", "o"], "OK", "1"),
        # Escape does nothing, in a field or on a button.
        (["Escape"], "Enter your value here", "0"),
        (["Tab", "Tab", "Escape"], "Play again", "0"),
        (["Tab", "ctrl+Return"], "OK", "0"),
    ]

    def test_keys_move_the_focus_and_press_buttons_as_in_a_classic_dialog(self):
        game = Game(self)
        for keys, focus, tries in self.ROWS:
            with self.subTest(keys=keys):
                game.click("Play again")
                game.retype("Enter your value here", "5")
                game.await_field("Enter your value here", "5")
                game.program.key(*keys)
                seen = lambda: game.see(drawn=False) and (game.focused(), game.field(
                    "Number of tries")["value"])
                try:
                    wait_until(f"the focus on {focus}, {tries} tries",
                               lambda: seen() == (focus, tries), 5)
                except DriverError:
                    self.assertEqual(seen(), (focus, tries))
                self.assertEqual(game.program.x_windows(BOX), [], "no error box")
        # A plain letter in a field is typed.
        game.retype("Enter your value here", "")
        game.program.key("o")
        game.await_field("Enter your value here", "o")


class Paste(unittest.TestCase):
    def test_a_paste_goes_in_up_to_its_first_line_break_and_the_field_holds_at_most_32767(self):
        game = Game(self)
        rows = [("  42  \r\nsecond line", "  42  "), ("21\nmore", "21"),
                ("7" * 40000, "7" * 32767)]
        for text, kept in rows:
            with self.subTest(pasted=text[:20], length=len(text)):
                game.retype("Enter your value here", "")
                game.program.paste(text)
                wait_until("the paste to arrive", lambda: game.see(drawn=False) and game.field(
                    "Enter your value here")["value"] != "", 10)
                self.assertEqual(game.field("Enter your value here")["value"], kept)
        self.assertEqual(game.error_box(lambda: game.program.key("Return")),
                         (BOX, "Format result longer than 4096 characters."))


class Closing(unittest.TestCase):
    def close_box(self, game):
        """Clicks the close box of the frame Wine draws: the rightmost caption button."""
        x, y, width, _ = game.program.x_geometry(game.window)
        client = game.probe.client
        caption_top, caption_bottom = y, client[1]
        game.program.origin = (x, y)
        # The close box sits in the caption, inset from the frame's right edge by the border.
        game.program.click(width - (client[0] - x) - 9, (caption_bottom - caption_top) // 2)

    def test_close_the_close_box_alt_f4_and_alt_c_each_end_the_game_with_exit_code_0(self):
        rows = [("Close button", lambda game: game.click("Close")),
                ("close box", self.close_box),
                ("Alt+F4", lambda game: game.program.key("alt+F4")),
                ("Alt+C", lambda game: game.program.key("alt+c"))]
        for how, close in rows:
            with self.subTest(how=how):
                game = Game(self)
                game.guess("5")
                close(game)
                self.assertEqual(game.program.wait_exit(), 0)
                self.assertEqual(game.program.x_windows(TITLE), [])


class ProgramName(unittest.TestCase):
    def test_the_box_is_titled_after_the_program_file_in_lower_case_but_its_first_letter(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        exe = os.path.join(folder, "MÜNCHEN.EXE")
        shutil.copy(os.environ["QUILLARK_GAME"], exe)
        game = Game(self, exe)
        game.program.key("Return")
        box = wait_until("the error box", lambda: game.program.x_windows("München"), 10)[0]
        self.assertEqual(game.program.x_title(box), "München")
        probe = game.program.probe("München", allow_unnamed=True, windows_only=True)
        self.assertEqual(probe.control(id="65535")["name"], "'' is not a valid integer value.")
        game.program.key("Return")
        game.program.await_gone("München")


class Clock(unittest.TestCase):
    """The answer drawn from the local clock through the Windows API, on a clock fixed at the
    instants of tests/data/clock.tsv in their time zones (libfaketime under Wine): the number
    the Linux program hides at the same instant in the same zone (clock_test)."""

    def test_the_answer_at_an_instant_in_a_zone_is_the_one_the_linux_program_hides(self):
        library = os.environ["QUILLARK_LIBFAKETIME"]
        self.assertTrue(os.path.exists(library), f"{library} is missing (package faketime)")
        for instant, zone, local, answer in CLOCK:
            with self.subTest(instant=instant, zone=zone, local=local):
                # The clock starts at the instant and runs a thousand times slower: the game
                # reads it within that second, and Wine, whose waits stall on a clock that
                # stands still, goes on at its pace.
                game = Game(self, env={
                    "LD_PRELOAD": library, "FAKETIME": f"@{instant} x0.001", "FAKETIME_FMT": "%s",
                    "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": zone})
                hidden = [c for c in game.probe.controls if c["visible"] == "0"]
                self.assertEqual([c["value"] for c in hidden], [str(answer)])
                self.assertEqual(game.guess(str(answer)), (
                    str(answer), "1", comment_for_hit(1), "Green circle"))
                game.program.key("alt+c")
                self.assertEqual(game.program.wait_exit(), 0)


class Drawing(unittest.TestCase):
    """The heading and the comment line, drawn in bold fonts of their own, at the session's
    density."""

    def ink(self, game, element):
        """Rows of dark or not for a drawn control's place."""
        x, y, w, h = inside(numbers(element["location"]), game.probe.client)
        return [[sum(colour) < 3 * 128 for colour in row] for row in game.program.pixels(x, y, w, h)]

    def strokes(self, rows):
        """The dark runs of each row: (all, one pixel wide)."""
        runs = thin = 0
        for row in rows:
            for i, dark in enumerate(row):
                if dark and (i == 0 or not row[i - 1]):
                    runs += 1
                    thin += i + 1 == len(row) or not row[i + 1]
        return runs, thin

    def test_the_heading_and_the_comment_are_bold_and_as_large_as_designed(self):
        game = Game(self)
        game.guess("0")
        heading = self.ink(game, game.element("Guess a number between 0 - 100"))
        comment = self.ink(game, game.element(SMALL))
        credit = self.ink(game, game.element("by the Quillark team"))
        # Bold: hardly a stroke a pixel wide (a bitmap face's bold is its regular glyph
        # overstruck one pixel to the right; an outline face's has broad stems), where most of
        # the regular credit line's strokes are.
        runs, thin = self.strokes(credit)
        self.assertGreater(thin, runs / 2)
        for name, rows in (("heading", heading), ("comment", comment)):
            with self.subTest(bold=name):
                runs, thin = self.strokes(rows)
                self.assertGreater(runs, 0)
                self.assertLessEqual(thin, runs / 10)
        # The heading's capitals (it has no descenders) stand at least 0.65 of its 19-pixel
        # character height, grown as the window grew: a face with no cell that large must not
        # draw it smaller.
        lines = [y for y, row in enumerate(heading) if any(row)]
        self.assertGreaterEqual(lines[-1] - lines[0] + 1, 0.65 * round(19 * game.ratio()))


class ScreenReader(unittest.TestCase):
    def test_every_control_is_named_typed_and_valued_and_changes_are_announced(self):
        game = Game(self)
        game.probe = game.program.probe(TITLE)  # each child window asked through its own object
        self.assertEqual(game.probe.status, 0, game.probe.text)
        names = [(e["name"], e["role"], e["value"], e["shortcut"]) for e in game.probe.elements
                 if "invisible" not in e["state"]]
        self.assertEqual(names, [
            ("Guess a number between 0 - 100", "static text", "", ""),
            ("Enter your value here", "static text", "", ""),
            ("Number of tries", "static text", "", ""),
            ("White circle", "graphic", "", ""),
            ("by the Quillark team", "static text", "", ""),
            ("Number of tries", "text", "0", ""),
            ("Enter your value here", "text", "", ""),
            ("OK", "push button", "", "Alt+O"),
            ("Play again", "push button", "", "Alt+P"),
            ("Close", "push button", "", "Alt+C"),
        ])
        # The comment line, empty at start, is there but shows nothing.
        hidden = [e["name"] for e in game.probe.elements
                  if "invisible" in e["state"] and e["role"] == "static text"]
        self.assertEqual(hidden, [""])
        self.assertIn(" default", game.element("OK")["state"])
        self.assertNotIn(" default", game.element("Play again")["state"])
        # The fields are the same objects as their windows, named after their captions.
        for name in ("Enter your value here", "Number of tries"):
            with self.subTest(field=name):
                self.assertEqual(game.field(name)["hwnd"], game.element(name, "text")["hwnd"])
        # A miss, the same miss again, and a change of the count: each is heard.
        listener = game.program.listen(TITLE, 60)
        game.guess("0")
        game.guess("0")
        wanted = [("namechange", SMALL, ""), ("namechange", SMALL, ""),
                  ("namechange", "Red circle", ""), ("valuechange", "Number of tries", "2")]

        def heard(events):
            said = [(e["kind"], e["name"], e["value"]) for e in events]
            return all(said.count(w) >= wanted.count(w) for w in wanted)
        listener.events(heard, timeout=20)


if __name__ == "__main__":
    unittest.main()
