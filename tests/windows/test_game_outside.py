"""The game, quillark.exe, under Wine, as seen from outside it: the error box's picture and the
buttons' captions from their pixels; the keyboard given to another program (Wine's Notepad) and
back; the window made smaller than it can be; and a screen reader's requests of the window's
client object (presses, navigation, hit-testing, focus) and the events it hears, with their
source and their count.

Run by ctest inside a Wine session of its own (tests/windows/wine-session), like
test_game_window.py, whose Game it drives."""
import os
import time
import unittest

from test_game_window import BOX, LAYOUT, SMALL, TITLE, Game, inside
from wine_driver import DriverError, WineProgram, numbers, run, wait_until

S_OK, S_FALSE, NOT_A_MEMBER = "0x0", "0x1", "0x80020003"  # DISP_E_MEMBERNOTFOUND
NOTEPAD = "Untitled - Notepad"


def element_ids(game):
    """Child ids of the window's client object by (name, role)."""
    return {(e["name"], e["role"]): int(e["child"]) for e in game.see().elements}


def dark(colour):
    return max(colour) < 90 and max(colour) - min(colour) < 40


def coloured(colour):
    return max(colour) - min(colour) >= 40


class Pictures(unittest.TestCase):
    """What the player sees of the error box's icon and of the buttons' captions."""

    def test_the_error_box_shows_the_stop_icon(self):
        game = Game(self)
        game.program.key("Return")  # an empty guess
        wait_until("the error box", lambda: game.program.x_windows(BOX), 10)
        probe = game.program.probe(BOX, allow_unnamed=True, windows_only=True)
        icon = next(c for c in probe.controls if c["class"] == "Static" and c["id"] != "65535")
        x, y, w, h = numbers(icon["rect"])
        game.program.origin = (0, 0)
        pixels = game.program.pixels(x, y, w, h)
        game.program.key("Return")
        game.program.await_gone(BOX)
        red = [[r > 150 and g < 110 and b < 110 for r, g, b in row] for row in pixels]
        white = [[min(c) > 220 for c in row] for row in pixels]
        # A red disc: most of the picture red, its corners not, and none of it yellow or blue
        # (a warning's triangle, an information's or a question's bubble).
        share = sum(map(sum, red)) / (w * h)
        self.assertGreater(share, 0.35, f"{share:.0%} of the icon is red")
        corners = [red[j][i] for j in (0, 1, h - 2, h - 1) for i in (0, 1, w - 2, w - 1)]
        self.assertFalse(any(corners), "the red reaches the icon's corners: no disc")
        self.assertFalse(any(r > 200 and g > 160 and b < 100 or b > 150 and r < 100
                             for row in pixels for r, g, b in row), "yellow or blue in the icon")
        # A white cross through its middle: its centre and both diagonals white, the middle of
        # each edge between the arms red.
        cx, cy = w // 2, h // 2
        self.assertTrue(all(white[cy + d][cx + d] and white[cy + d][cx - d] for d in (-4, 0, 4)),
                        "no white cross in the middle")
        self.assertTrue(all((red[cy][cx + 7], red[cy][cx - 7], red[cy - 7][cx], red[cy + 7][cx])),
                        "the cross's arms are not on red")

    def test_each_caption_is_drawn_with_its_letter_underlined_and_no_ampersand(self):
        game = Game(self)
        game.program.origin = (0, 0)
        for name in ("OK", "Play again", "Close"):
            with self.subTest(button=name):
                x, y, w, h = numbers(game.probe.control(name=name, **{"class": "Button"})["rect"])
                # The inside of the button: no frame, no default frame, no focus rectangle.
                rows = [row[4:w - 4] for row in game.program.pixels(x, y, w, h)[4:h - 4]]
                text = self.caption_ink(rows)
                columns = [i for i in range(len(text[0])) if any(row[i] for row in text)]
                self.assertTrue(columns, "no caption drawn")
                # The first letter: the columns from the caption's left edge to its first gap.
                first = [columns[0]]
                while first[-1] + 1 in columns:
                    first.append(first[-1] + 1)
                letter_rows = [j for j, row in enumerate(text) if any(row[i] for i in first)]
                underline = letter_rows[-1]
                # Under it, after an empty row, a line as wide as the letter: the underlined
                # letter, and no "&" drawn before it.
                self.assertGreaterEqual(sum(text[underline][i] for i in first), len(first) - 1,
                                        self.show(text))
                self.assertNotIn(underline - 1, letter_rows, self.show(text))
                self.assertGreaterEqual(len(letter_rows), 8, self.show(text))
                # No other letter is underlined: the other letters have no line that long on the
                # underline's row (descenders are shorter).
                others = [i for i in columns if i > first[-1] + 1]
                runs, run_length = [], 0
                for i in others + [None]:
                    if i is not None and text[underline][i]:
                        run_length += 1
                    elif run_length:
                        runs.append(run_length)
                        run_length = 0
                self.assertLess(max(runs, default=0), 5, self.show(text))

    @staticmethod
    def caption_ink(rows):
        """The dark pixels that are no part of the glyph: the glyph is what is coloured and the
        dark pixels that touch it."""
        height, width = len(rows), len(rows[0])
        glyph = {(j, i) for j in range(height) for i in range(width) if coloured(rows[j][i])}
        todo = list(glyph)
        while todo:
            j, i = todo.pop()
            for dj in (-1, 0, 1):
                for di in (-1, 0, 1):
                    n = (j + dj, i + di)
                    if (0 <= n[0] < height and 0 <= n[1] < width and n not in glyph
                            and dark(rows[n[0]][n[1]])):
                        glyph.add(n)
                        todo.append(n)
        return [[dark(rows[j][i]) and (j, i) not in glyph for i in range(width)]
                for j in range(height)]

    @staticmethod
    def show(text):
        return "\n" + "\n".join("".join("#" if d else "." for d in row) for row in text)


class Notepad:
    """Wine's Notepad, another program with a window of its own, placed below the game."""

    def __init__(self, test):
        key = r"HKCU\Software\Microsoft\Notepad"
        for value, number in (("iWindowPosX", 40), ("iWindowPosY", 470), ("iWindowPosDX", 420),
                              ("iWindowPosDY", 220)):
            run([os.environ["WINELOADER"], "reg", "add", key, "/v", value, "/t", "REG_DWORD",
                 "/d", str(number), "/f"])
        self.program = WineProgram("notepad.exe")
        test.addCleanup(self.program.end)
        self.window = self.program.await_window(NOTEPAD)

    def text(self):
        done = run([os.environ["WINELOADER"], os.environ["QUILLARK_MSAA_PROBE"], "--texts",
                    NOTEPAD], check=False)
        edits = [line for line in done.stdout.splitlines() if "\tclass=Edit\t" in line]
        if len(edits) != 1:
            raise DriverError(f"Notepad's field not found:\n{done.stdout}")
        return edits[0].split("\ttext=")[1].split("\t")[0]

    def focus(self):
        """Clicks into Notepad's text: it has the keyboard."""
        x, y, w, h = self.program.x_geometry(self.window)
        run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"])


class OtherProgram(unittest.TestCase):
    """The keyboard given to another program and back: the game neither takes it back on its
    own nor loses the control that had it; a press made by a screen reader meanwhile moves the
    game's active control, not the keyboard."""

    def come_back(self, game):
        """Clicks an empty place of the game's window (no control there): it is activated."""
        game.program.click(10, 150)

    def test_the_keyboard_returns_to_the_active_control(self):
        game = Game(self)
        notepad = Notepad(self)
        game.retype("Enter your value here", "5")
        game.program.key("Tab")  # OK
        game.await_field("Enter your value here", "5")
        notepad.focus()
        game.program.type("12")
        wait_until("Notepad to get the keys", lambda: notepad.text() == "12", 10)
        self.assertEqual((game.tries(), game.focused()), ("0", []))
        self.come_back(game)
        wait_until("the focus back on OK", lambda: game.see(drawn=False) and game.focused() == "OK",
                   10)
        game.program.key("space")
        wait_until("OK pressed", lambda: game.tries() == "1", 10)
        self.assertEqual(notepad.text(), "12")

        # Away again; a screen reader presses Play again meanwhile: a new round, the keys still
        # go to Notepad, and the guess field has the keyboard once the game is back.
        notepad.focus()
        wait_until("Notepad to have the keyboard", lambda: game.see(drawn=False) and
                   game.focused() == [], 10)
        ids = element_ids(game)
        answer, = game.program.ask(TITLE, ("--do", ids[("Play again", "push button")]))
        self.assertEqual(answer["result"], S_OK)
        wait_until("a new round", lambda: game.tries() == "0", 10)
        game.program.type("3")
        wait_until("Notepad to get the key", lambda: notepad.text() == "123", 10)
        self.assertEqual((game.field("Enter your value here")["value"], game.focused()), ("", []))
        self.come_back(game)
        game.program.type("4")
        game.await_field("Enter your value here", "4")
        self.assertEqual(game.focused(), "Enter your value here")
        self.assertEqual(notepad.text(), "123")


class Resizing(unittest.TestCase):
    def drag(self, start, end):
        run(["xdotool", "mousemove", "--sync", *map(str, start), "mousedown", "1",
             "mousemove", "--sync", *map(str, end), "sleep", "0.3", "mouseup", "1"])

    def test_the_window_shrinks_to_its_smallest_size_and_the_controls_keep_their_places(self):
        game = Game(self)
        x, y, w, h = game.program.x_geometry(game.window)
        guess = lambda: inside(numbers(game.field("Enter your value here")["rect"]),
                               game.probe.client)
        rows = [("dragged far inwards", (x + 5, y + 5), (100, 30)),
                ("dragged out again", (x + 700, y + 500), None)]
        corner = (x + w - 2, y + h - 2)
        for what, to, client in rows:
            with self.subTest(what):
                self.drag(corner, to)
                if client is None:  # as large as dragged: the frame's corner where it was let go
                    wait_until("the window to grow", lambda: game.program.x_geometry(
                        game.window)[2] > w, 10)
                    _, _, nw, nh = game.program.x_geometry(game.window)
                    self.assertEqual((x + nw, y + nh), (to[0] + 2, to[1] + 2))
                else:
                    wait_until("the window to shrink", lambda: game.program.x_geometry(
                        game.window)[2] < w, 10)
                game.see(drawn=False)
                if client:
                    self.assertEqual(game.probe.client[2:], client)
                self.assertEqual(guess()[:2], tuple(LAYOUT["guess"][:2]))
                _, _, nw, nh = game.program.x_geometry(game.window)
                corner = (x + nw - 2, y + nh - 2)
        # Still the game: a guess is counted.
        game.retype("Enter your value here", "0")
        game.program.key("Return")
        wait_until("the try counted", lambda: game.tries() == "1", 10)


class ClientRequests(unittest.TestCase):
    """What a screen reader asks of the window's client object: each button pressed by its
    default action, judged by the round; navigation among the children; hit-testing at every
    child's place; the focus moved and read."""

    def test_each_button_is_pressed_by_its_default_action_and_nothing_else_is(self):
        game = Game(self)
        ids = element_ids(game)
        game.retype("Enter your value here", "5")
        game.await_field("Enter your value here", "5")
        rows = [("OK", "--do", ("5", "1")), ("OK", "--own-do", ("5", "2")),
                ("Play again", "--do", ("", "0"))]
        for name, how, (guess, tries) in rows:
            with self.subTest(button=name, how=how):
                answer, = game.program.ask(TITLE, (how, ids[(name, "push button")]))
                self.assertEqual(answer["result"], S_OK)
                wait_until(f"{tries} tries", lambda: game.see(drawn=False) and (
                    game.field("Enter your value here")["value"], game.field(
                        "Number of tries")["value"]) == (guess, tries), 10)
        # Labels, the circle and the fields have no default action, nor has the window: asking
        # changes nothing.
        game.retype("Enter your value here", "5")
        game.program.key("Return")
        wait_until("a try", lambda: game.tries() == "1", 10)
        for name, role in [("Guess a number between 0 - 100", "static text"),
                           ("White circle", "graphic"), ("Red circle", "graphic"),
                           ("Enter your value here", "text"), ("Number of tries", "text")]:
            if (name, role) not in ids:
                continue
            with self.subTest(element=name, role=role):
                answer, = game.program.ask(TITLE, ("--do", ids[(name, role)]))
                self.assertEqual(answer["result"], NOT_A_MEMBER)
        answer, = game.program.ask(TITLE, ("--do", 0))
        self.assertEqual(answer["result"], NOT_A_MEMBER)
        time.sleep(0.5)
        self.assertEqual(game.round()[:2], ("5", "1"))
        self.assertEqual(game.program.x_windows(BOX), [])
        # Close, pressed through the button's own object, ends the game.
        answer, = game.program.ask(TITLE, ("--own-do", ids[("Close", "push button")]))
        self.assertEqual(answer["result"], S_OK)
        self.assertEqual(game.program.wait_exit(), 0)

    def test_navigation_hit_testing_and_focus_name_the_right_children(self):
        game = Game(self)
        probe = game.see()
        count = len(probe.elements)
        # Each child's next and previous, and the first and last from the object itself.
        requests = [("--navigate", "first", 0), ("--navigate", "last", 0)]
        requests += [("--navigate", d, i) for i in range(1, count + 1) for d in ("next", "previous")]
        answers = game.program.ask(TITLE, *requests)
        said = {(a["op"], r[1], int(a["at"])): (a["result"], a["found"])
                for a, r in zip(answers, requests)}
        self.assertEqual(said[("navigate", "first", 0)], (S_OK, "1"))
        self.assertEqual(said[("navigate", "last", 0)], (S_OK, str(count)))
        for i in range(1, count + 1):
            with self.subTest(navigate_from=i):
                self.assertEqual(said[("navigate", "next", i)],
                                 (S_OK, str(i + 1)) if i < count else (S_FALSE, ""))
                self.assertEqual(said[("navigate", "previous", i)],
                                 (S_OK, str(i - 1)) if i > 1 else (S_FALSE, ""))
        # A point in each visible child is that child; a point of the window that no control
        # covers (the hidden answer's place) is the window itself; outside, nothing.
        points, expected = [], []
        for e in probe.elements:
            if "invisible" in e["state"]:
                continue
            x, y, w, h = numbers(e["location"])
            points.append(("--hit", x + w // 2, y + h // 2))
            expected.append((e["name"], e["child"]))
        hidden = next(numbers(e["location"]) for e in probe.elements
                      if "invisible" in e["state"] and e["role"] == "text")
        points += [("--hit", hidden[0] + 5, hidden[1] + 5),
                   ("--hit", probe.client[0] - 50, probe.client[1] + 50)]
        expected += [("the hidden answer's place", "0"), ("outside", "")]
        for (what, child), answer in zip(expected, game.program.ask(TITLE, *points)):
            with self.subTest(hit=what, at=answer["at"]):
                self.assertEqual((answer["result"], answer["found"]),
                                 (S_OK if child else S_FALSE, child))
        # The focus, moved by the client from the count field to Play again, is where a key
        # then lands, and where the client reads it.
        ids = element_ids(game)
        again = game.probe.control(name="Play again", **{"class": "Button"})["hwnd"]
        game.retype("Number of tries", "7")
        game.await_field("Number of tries", "7")
        selected, = game.program.ask(TITLE, ("--select", ids[("Play again", "push button")]))
        self.assertEqual(selected["result"], S_OK)
        wait_until("the focus on Play again", lambda: game.see(drawn=False) and
                   game.focused() == "Play again", 10)
        focus, = game.program.ask(TITLE, ("--focus",))
        self.assertEqual((focus["result"], focus["found"]), (S_OK, "hwnd=" + again))
        game.program.key("space")
        wait_until("Play again pressed", lambda: game.tries() == "0", 10)


class Events(unittest.TestCase):
    def test_a_miss_is_heard_once_from_each_control_that_changed_and_never_from_the_window(self):
        game = Game(self)
        ids = element_ids(game)
        form = game.probe.window["hwnd"]
        tries = game.field("Number of tries")["hwnd"]
        guess = game.field("Enter your value here")["hwnd"]
        listener = game.program.listen(TITLE, 60)
        game.guess("0")
        game.guess("0")
        game.program.type("x")  # a last change: every event before it has been heard
        heard = listener.events(lambda events: any(
            e["hwnd"] == guess and e["kind"] == "valuechange" and e.get("value") == "0x"
            for e in events), timeout=30)
        client = [e for e in heard if e["object"] == "-4" and e["kind"] in ("namechange",
                                                                              "valuechange")]

        def said(hwnd, child):
            return [(e["kind"], e["name"], e["value"]) for e in client
                    if e["hwnd"] == hwnd and e["child"] == str(child)]

        self.assertEqual(said(form, ids[("", "static text")]), [("namechange", SMALL, "")] * 2,
                         heard)
        self.assertEqual(said(form, ids[("White circle", "graphic")]),
                         [("namechange", "Red circle", "")], heard)
        self.assertEqual(said(tries, 0), [("valuechange", "Number of tries", "1"),
                                          ("valuechange", "Number of tries", "2")], heard)
        self.assertEqual([v for _, _, v in said(guess, 0)], ["0", "", "0", "0x"], heard)
        self.assertEqual(said(form, 0), [], "events of the window itself")


if __name__ == "__main__":
    unittest.main()
