"""The game, quillark.exe, under Wine beside another program that misbehaves towards it
(intruder.exe): clicks and screen-reader calls while the error box is up, a window of its own
placed in the game's with forged user data, text set and characters posted by the thousand,
screen-reader requests never collected and calls with child ids that are not valid. What the
game does then is read as a player and a screen reader meet it: the boxes on the screen, real
keys, MSAA through the probe, the events a screen reader hears.

Run by ctest inside a Wine session of its own (tests/windows/wine-session); QUILLARK_GAME,
QUILLARK_MSAA_PROBE and QUILLARK_INTRUDER name the three Windows programs."""
import collections
import os
import select
import subprocess
import time
import unittest

from wine_driver import DriverError, WineProgram, parse_lines, run, wait_until

TITLE = "Quillark v1.01"
BOX = "quillark"  # the program file's name
GUESS, TRIES = "Enter your value here", "Number of tries"
SMALL = "Wrong, too small!"
E_INVALIDARG = "0x80070057"


class Intruder:
    """intruder.exe run against the game's window, its lines read as the probe's."""

    def __init__(self, program):
        self.program = program
        self.exe = os.environ["QUILLARK_INTRUDER"]

    def command(self, *args):
        return [self.program.loader, self.exe, *args, TITLE]

    def run(self, *args, timeout=200):
        """Runs a mode; returns its "result" line's fields and all its lines."""
        done = run(self.command(*args), timeout=timeout, check=False)
        lines = list(parse_lines(done.stdout))
        results = [fields for kind, fields in lines if kind == "result"]
        if done.returncode != 0 or not results:
            raise DriverError(f"intruder {' '.join(args)} exited with {done.returncode}:\n"
                              f"{done.stdout}\n{self.program.state()}")
        return results[0], lines

    def answer(self, press, seconds=10):
        """Milliseconds from press() until the game's keyboard focus moves, or None when it has
        not moved within `seconds`."""
        return self.watch(press, seconds, "answer", str(seconds))["ms"]

    def grows(self, press, seconds=10):
        """Milliseconds from press() until the guess field's length changes (None when it has
        not within `seconds`), and its length then."""
        said = self.watch(press, seconds, "grows", GUESS, str(seconds))
        return said["ms"], int(said["length"])

    def watch(self, press, seconds, *args):
        """Runs a mode that says "ready" and then watches the game: presses, and returns the
        mode's answer, its "ms" a number or None."""
        watcher = subprocess.Popen(self.command(*args), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            if not select.select([watcher.stdout], [], [], 30)[0]:
                raise DriverError("the intruder never said it was ready")
            ready = watcher.stdout.readline()
            if not ready.startswith(b"ready"):
                raise DriverError(f"the intruder says {ready!r}")
            press()
            said = watcher.communicate(timeout=seconds + 30)[0].decode(errors="replace")
        finally:
            if watcher.poll() is None:
                watcher.kill()
                watcher.wait(timeout=10)
        answers = [fields for kind, fields in parse_lines(said) if kind == "answer"]
        if not answers:
            raise DriverError(f"no answer from the intruder: {said}")
        said = dict(answers[0])
        said["ms"] = None if said["ms"] == "none" else int(said["ms"])
        return said


class Game:
    """The game started in the session, with the intruder beside it."""

    def __init__(self, test):
        self.program = WineProgram(os.environ["QUILLARK_GAME"])
        test.addCleanup(self.program.end)
        self.program.await_window(TITLE)
        self.intruder = Intruder(self.program)

    def fields(self):
        """The fields' values by name, through MSAA."""
        probe = self.program.probe(TITLE, windows_only=True)
        if probe.status != 0:
            raise DriverError(f"the probe says {probe.status}:\n{probe.text}\n"
                              f"{self.program.state()}")
        return {c["name"]: c["value"] for c in probe.controls if c["class"] == "Edit"}

    def focused(self):
        """The name of the control with the keyboard focus, through MSAA."""
        probe = self.program.probe(TITLE, windows_only=True)
        return [c["name"] for c in probe.controls if " focused" in c["state"]]

    def await_tries(self, count):
        wait_until(f"the try count {count}", lambda: self.fields()[TRIES] == count, 10)

    def guess(self, text):
        """Types a guess over the field's text and presses Enter."""
        self.program.key("ctrl+a", "BackSpace")
        self.program.type(text)
        self.program.key("Return")


class BoxModality(unittest.TestCase):
    """While the error box is up, nothing from outside reaches the window behind it: clicks
    posted by the thousand on OK and on Play again, both pressed through MSAA, a value put into
    the try count and the focus asked for the guess field. Still one box, the game answering and
    the count as it was; once the box is closed the keyboard is in the guess field and plays."""

    def test_clicks_and_screen_reader_calls_while_the_box_is_up_leave_one_box_and_no_change(self):
        game = Game(self)
        # A miss first: Play again or a value put through would change the count of 1.
        game.guess("0")
        game.await_tries("1")
        game.program.key("ctrl+a", "BackSpace", "Return")  # an empty guess
        wait_until("the error box", lambda: game.program.x_windows(BOX), 10)
        said, _ = game.intruder.run("clicks", "1000")
        self.assertEqual((said["boxes"], said["most"], said["after"]), ("1", "1", "1"), said)
        self.assertEqual(said["tries"], "1", said)
        # No path may claim to have put the value or given the guess field the focus.
        for answer in ("value", "focus", "child-focus"):
            with self.subTest(answer=answer):
                self.assertNotEqual(said[answer], "0x0", said)
        # The box closes at once, two thousand clicks later.
        answered = game.intruder.answer(lambda: game.program.key("Return"))
        self.assertIsNotNone(answered, "Enter on the box was not answered within 10 s")
        self.assertLess(answered, 1000)
        game.program.await_gone(BOX)
        time.sleep(1)  # a box opened late by a stale click would show by now
        self.assertEqual(game.program.x_windows(BOX), [], "another box was waiting behind")
        self.assertEqual(game.focused(), [GUESS])
        # The keyboard is the player's again: a guess counts, Alt+P starts afresh.
        game.guess("0")
        game.await_tries("2")
        self.assertEqual(game.program.x_windows(BOX), [])
        game.program.key("alt+p")
        game.await_tries("0")


class ForgedWindow(unittest.TestCase):
    """A window of another program placed in the game's window, with user data that would be a
    pointer into the game's memory and OK's identifier, named in a message sent to the game:
    nothing is called through it, and the verdicts still reach screen readers."""

    KINDS = ["click", "change", "focus", "draw"]

    def test_a_foreign_child_window_with_forged_user_data_calls_nothing(self):
        for kind in self.KINDS:
            with self.subTest(message=kind):
                game = Game(self)
                said, _ = game.intruder.run("forge", kind)
                self.assertEqual(said["answered"], "1", said)
                self.assertEqual(game.fields()[TRIES], "0", "the forged window was taken for OK")
                listener = game.program.listen(TITLE, 30)
                game.guess("0")
                listener.events(lambda heard: any(
                    e["kind"] == "namechange" and e["name"] == SMALL for e in heard), timeout=15)
                game.await_tries("1")
                game.program.end()


class TextFlood(unittest.TestCase):
    """Text sent to a field by another program: held to the field's limit, and the game answers
    the player's keys within a second; the player's own keys reach the limit."""

    def test_a_million_characters_set_leave_the_field_at_its_limit_and_the_game_answering(self):
        game = Game(self)
        said, _ = game.intruder.run("settext", GUESS, "1000000")
        self.assertEqual((said["answered"], said["length"]), ("1", "32767"), said)
        answered = game.intruder.answer(lambda: game.program.key("Tab"))
        self.assertIsNotNone(answered, "Tab was not answered within 10 s")
        self.assertLess(answered, 1000)
        self.assertEqual(game.fields()[GUESS], "7" * 32767)

    def test_characters_posted_by_the_thousand_all_go_in_and_the_game_answers(self):
        game = Game(self)
        said, _ = game.intruder.run("chars", GUESS, "16000")
        self.assertEqual(said["posted"], "16000", said)
        answered = game.intruder.answer(lambda: game.program.key("Tab"))
        self.assertIsNotNone(answered, "Tab was not answered within 10 s")
        self.assertLess(answered, 1000)
        self.assertEqual(game.fields()[GUESS], "7" * 16000)

    def test_a_player_types_up_to_the_limit(self):
        game = Game(self)
        said, _ = game.intruder.run("settext", GUESS, "32760")
        self.assertEqual(said["length"], "32760", said)
        game.program.key("End")
        # Each key costs the system's edit most of a second at this length.
        ms, length = game.intruder.grows(lambda: game.program.type("123456789"), 30)
        self.assertIsNotNone(ms, "no key went in within 30 s")
        wait_until("the field full", lambda: game.fields()[GUESS].endswith("1234567"), 30)
        self.assertEqual(game.fields()[GUESS], "7" * 32760 + "1234567")


class ScreenReaderPlumbing(unittest.TestCase):
    """What MSAA clients that misbehave leave behind."""

    def test_uncollected_requests_keep_no_atoms_and_a_new_client_reads_the_game(self):
        game = Game(self)
        probe = game.program.probe(TITLE, windows_only=True)
        windows = 1 + len(probe.controls)
        said, _ = game.intruder.run("getobject", "20000")
        # A window keeps at most eight answers waiting, however many requests nobody collects.
        self.assertLessEqual(int(said["waiting"]), 8 * windows, said)
        self.assertEqual(said["room"], "1", "the session's atom table is full")
        self.assertEqual(said["answered"], "20000", said)
        # A client that comes now finds every control named, the drawn ones too.
        probe = game.program.probe(TITLE)
        self.assertEqual(probe.status, 0, probe.text)
        self.assertEqual(probe.element(role="graphic")["name"], "White circle")
        for label in ("Guess a number between 0 - 100", GUESS, TRIES, "by the Quillark team"):
            with self.subTest(label=label):
                probe.element(name=label, role="static text")

    def test_child_ids_that_are_not_valid_are_answered_e_invalidarg_by_every_method(self):
        game = Game(self)
        windows = 1 + len(game.program.probe(TITLE, windows_only=True).controls)
        said, lines = game.intruder.run("arguments")
        self.assertEqual(int(said["objects"]), windows, "some window gave no object")
        answers = [fields for kind, fields in lines if kind == "answer"]
        self.assertTrue(answers)
        wrong = collections.Counter((a["method"], a["hr"]) for a in answers
                                    if a["hr"] != E_INVALIDARG)
        self.assertEqual(dict(wrong), {}, f"{sum(wrong.values())} of {len(answers)} answers")


if __name__ == "__main__":
    unittest.main()
