"""What a screen reader hears while a player uses the keyboard: typed text, a selection typed
over, each guess's and each new round's news, the focus, the error box, and the keys
themselves."""

import subprocess

import pyatspi

from desktop import (GUESS, LINE, MISSES, TRIES, GameTest, Recorder, halve_to_hit, key, news_of,
                     pump, states, type_text, wait_for)

OK = ("push button", "OK")
PLAY_AGAIN = ("push button", "Play again")
CLOSE = ("push button", "Close")


def announced(event):
    kind, name, role, detail1 = event[:4]
    return kind == "object:state-changed:showing" and role == "notification" and detail1 == 1


def renamed(role, name):
    return lambda e: (e[0], e[2], e[5]) == ("object:property-change:accessible-name", role, name)


class EventsTest(GameTest):

    def setUp(self):
        self.game = self.start_game()
        self.window = self.frame(self.game)
        self.recorder = self.record("object:", "window:", "focus:")

    def record(self, *types):
        recorder = Recorder(*types)
        self.addCleanup(recorder.close)
        return recorder

    def guess(self, text):
        """Replaces the guess with text and presses Enter; returns the news announced."""
        self.recorder.clear()
        key("ctrl+a")  # the field's own select-all, so typing replaces the old guess
        type_text(text)
        key("Return")
        return self.recorder.wait(announced, "news announced after guessing %s" % text)[1]

    def line(self):
        return next(c for c in self.window if c.getRoleName() == LINE)

    def verdict(self, text):
        """Guesses text; returns the verdict the news tells, which the comment line shows."""
        verdict, count, circle = news_of(self.guess(text)) or self.fail("no guess's news")
        self.assertEqual(verdict, self.line().queryText().getText(0, -1))
        return verdict

    def test_typing_is_echoed_where_the_caret_is(self):
        field = self.control(self.window, *GUESS)
        type_text("42")
        inserts = lambda: [e for e in self.recorder.events if e[0] == "object:text-changed:insert"]
        wait_for(lambda: len(inserts()) >= 2, "two insertions")
        self.assertEqual([(e[1], e[3], e[4], e[5]) for e in inserts()],
                         [(GUESS[1], 0, 1, "4"), (GUESS[1], 1, 1, "2")])
        self.recorder.wait(lambda e: e[0] == "object:text-caret-moved" and e[3] == 2,
                           "the caret after the 2")
        # Nothing was selected: a screen reader hears no selection news while the player types.
        self.assertNotIn("object:text-selection-changed", [e[0] for e in self.recorder.events])
        key("BackSpace")
        removed = self.recorder.wait(lambda e: e[0] == "object:text-changed:delete",
                                     "the removed 2")
        self.assertEqual((removed[1], removed[3], removed[4], removed[5]), (GUESS[1], 1, 1, "2"))
        self.assertEqual(field.queryText().getText(0, -1), "4")
        self.assertEqual(field.queryText().caretOffset, 1)

    def test_each_guess_is_one_announcement_without_moving_the_focus(self):
        tries = self.control(self.window, *TRIES)
        circle = self.control(self.window, "image", "White circle")
        # No answer is below 1 or above 100; the same miss twice is heard twice, with its count
        # and the circle, which a sighted player sees at once.
        for count, (text, verdict) in enumerate([("0", MISSES[0]), ("0", MISSES[0]),
                                                 ("101", MISSES[1])], start=1):
            with self.subTest(guess=text, count=count):
                self.assertEqual(self.guess(text),
                                 "%s Number of tries %d. Red circle." % (verdict, count))
                self.assertEqual(tries.queryText().getText(0, -1), str(count))
                self.assertEqual(circle.name, "Red circle")
                self.assertEqual(self.focused(self.window), [GUESS])
                if count == 1:
                    # A screen reader keeps names; it learns the new colour from this event.
                    self.recorder.wait(renamed("image", "Red circle"), "the circle renamed")
        # One announcement a guess, and it is none of the window's controls.
        notifications = [e for e in self.recorder.events if announced(e)]
        self.assertEqual(len(notifications), 1, notifications)
        self.assertNotIn("notification", [c.getRoleName() for c in self.window])

    def test_a_hit_is_announced_and_turns_the_circle_green(self):
        # Found as a player who cannot see would find it: by what each verdict says.
        said = halve_to_hit(lambda number: self.verdict(str(number)))
        if said is None:
            self.fail("no hit after eight halvings")
        line = self.line()
        self.assertEqual(line.name, said)
        self.assertEqual(line.queryText().getText(0, -1), said)
        self.assertEqual(news_of(self.recorder.wait(announced, "the hit's news")[1])[2], "Green")
        self.recorder.wait(renamed("image", "Green circle"), "the circle renamed green")

    def test_a_hit_that_leaves_the_comment_is_heard(self):
        """A count edited to -1 makes the hit's count 0, for which the game leaves the comment as
        it was: only the count and the circle change, and the news tells them."""
        tries = self.control(self.window, *TRIES)
        low, high = 1, 100
        for _ in range(8):
            # A client's edit of a field without the focus is no news.
            tries.queryEditableText().setTextContents("-1")
            wait_for(lambda: tries.queryText().getText(0, -1) == "-1", "the count at -1")
            comment = self.line().queryText().getText(0, -1)
            middle = (low + high) // 2
            verdict, count, circle = news_of(self.guess(str(middle))) or self.fail("no news")
            self.assertEqual(count, 0)
            if circle == "Green":
                self.assertEqual(verdict, comment)
                self.assertEqual(self.line().queryText().getText(0, -1), comment)
                return
            self.assertEqual(circle, "Red")
            if verdict == MISSES[0]:
                low = middle + 1
            else:
                high = middle - 1
        self.fail("no hit after eight halvings")

    def test_play_again_is_heard(self):
        """A new round empties the guess, which has the focus, whitens the circle and sets the
        count to 0: the news tells the count and the circle, also when nothing changed."""
        self.guess("0")
        for press in ("first", "again"):
            with self.subTest(press=press):
                self.recorder.clear()
                key("alt+p")
                said = self.recorder.wait(announced, "the new round's news")[1]
                self.assertEqual(said, "Number of tries 0. White circle.")
                self.assertEqual(self.focused(self.window), [GUESS])
                self.assertEqual(self.line().queryText().getText(0, -1), "")

    def test_typing_over_a_selection_replaces_it(self):
        """As a GTK entry tells it: the selected text removed, then the typed text inserted;
        never only the smallest difference between the texts ("56" to "5" is not "6" removed),
        nor nothing when the same text is typed over."""
        field = self.control(self.window, *GUESS)
        text = field.queryText()
        for start, typed in (("56", "5"), ("56", "6"), ("56", "12"), ("5", "5")):
            with self.subTest(start=start, typed=typed):
                key("ctrl+a", "BackSpace")
                type_text(start)
                key("ctrl+a")
                wait_for(lambda: text.getNSelections() == 1, "%s selected" % start)
                self.recorder.clear()
                type_text(typed)
                expected = [("delete", 0, len(start), start)] + [("insert", i, 1, c)
                                                                 for i, c in enumerate(typed)]
                changes = lambda: [(e[0].rsplit(":", 1)[1], e[3], e[4], e[5])
                                   for e in self.recorder.events
                                   if e[0].startswith("object:text-changed:") and e[1] == GUESS[1]]
                wait_for(lambda: len(changes()) >= len(expected), "the edits")
                pump(0.2)
                self.assertEqual(changes(), expected)
                self.assertEqual(text.getText(0, -1), typed)

    def test_the_focus_is_followed(self):
        self.assertEqual(self.focused(self.window), [GUESS])
        steps = [("Tab", OK), ("Tab", PLAY_AGAIN), ("shift+Tab", OK), ("Left", TRIES),
                 ("Tab", OK), ("Right", PLAY_AGAIN), ("Down", CLOSE), ("Right", GUESS),
                 ("Tab", OK), ("alt+p", GUESS)]
        for keys, target in steps:
            with self.subTest(keys=keys, to=target):
                self.recorder.clear()
                key(keys)
                self.recorder.wait(lambda e: e[0] == "object:state-changed:focused"
                                   and e[3] == 1 and (e[2], e[1]) == target,
                                   "the focus on %s %s" % target)
                self.assertEqual(self.focused(self.window), [target])

    def test_the_error_box_is_announced_and_gives_the_focus_back(self):
        app = self.game.application()
        type_text("x")
        key("Return")
        box = wait_for(lambda: app.childCount == 2 and app[1], "the error box")
        self.assertEqual((box.getRoleName(), box.name), ("alert", "quillark"))
        self.assertEqual([(c.getRoleName(), c.name) for c in box],
                         [("icon", "Error"), ("label", "'x' is not a valid integer value."), OK])
        activated = self.recorder.wait(lambda e: e[0] == "window:activate" and e[2] == "alert",
                                       "the box activated")
        focused = self.recorder.wait(lambda e: e[0] == "object:state-changed:focused"
                                     and e[3] == 1 and (e[2], e[1]) == OK, "its OK focused")
        self.assertLess(self.recorder.events.index(activated), self.recorder.events.index(focused))
        self.assertTrue({"modal", "active"} <= states(box))
        self.assertNotIn("active", states(self.window))

        self.recorder.clear()
        key("Return")
        self.recorder.wait(lambda e: e[0] == "window:activate" and e[2] == "frame",
                           "the window activated again")
        self.recorder.wait(lambda e: e[0] == "object:state-changed:focused" and e[3] == 1
                           and (e[2], e[1]) == GUESS, "the focus back in the guess")
        self.assertEqual([(w.getRoleName(), w.name) for w in app], [("frame", self.window.name)])
        self.assertIn("active", states(self.window))

    def test_keys_reach_a_listening_screen_reader_which_may_keep_them(self):
        pressed = []

        def listen(event):
            if event.type == pyatspi.KEY_PRESSED_EVENT:
                pressed.append(event.event_string)
            return event.event_string == "z"  # kept, as a screen reader keeps its commands

        pyatspi.Registry.registerKeystrokeListener(
            listen, mask=pyatspi.allModifiers(),
            kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT), synchronous=True,
            preemptive=True)
        self.addCleanup(pyatspi.Registry.deregisterKeystrokeListener, listen,
                        mask=pyatspi.allModifiers(),
                        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))
        pump(0.2)
        # The game waits for this client's answer to each key: the keys are sent while it
        # keeps answering.
        typing = subprocess.Popen(["xdotool", "type", "--delay", "60", "yzy"])
        wait_for(lambda: typing.poll() is not None and len(pressed) >= 3, "three keys heard")
        field = self.control(self.window, *GUESS)
        wait_for(lambda: field.queryText().getText(0, -1) == "yy", "the kept z left out")
        self.assertEqual(pressed[:3], ["y", "z", "y"])

    def test_the_comment_line_reports_each_new_text(self):
        """A screen reader keeps the text of the lines it has read: each new verdict reaches it
        as text removed from and inserted into the comment line, which turn the old text into
        the new."""
        def changes():
            return [(e[0].rsplit(":", 1)[1], e[3], e[4], e[5]) for e in self.recorder.events
                    if e[0].startswith("object:text-changed:") and e[2] == LINE]

        def applied(text, edits):
            for kind, offset, length, data in edits:
                if kind == "insert":
                    text = text[:offset] + data + text[offset:]
                elif text[offset:offset + length] == data:
                    text = text[:offset] + text[offset + length:]
                else:
                    return None
            return text

        for text, before, after in [("0", "", MISSES[0]), ("101", MISSES[0], MISSES[1])]:
            with self.subTest(guess=text):
                self.guess(text)
                try:
                    wait_for(lambda: applied(before, changes()) == after, "the new verdict")
                except AssertionError:
                    self.fail("%r did not become %r: heard %r" % (before, after, changes()))

    def test_the_empty_comment_line_shows_nothing(self):
        """Empty, the comment line is neither visible nor showing, so a screen reader's review
        passes it by; it shows with the first verdict and hides again with a new round."""
        line = self.line()
        shows = lambda: {"visible", "showing"} & states(line)
        self.assertEqual(shows(), set())
        flipped = lambda value: lambda e: (e[0], e[2], e[3]) == (
            "object:state-changed:showing", LINE, value)
        self.guess("0")
        self.recorder.wait(flipped(1), "the line showing")
        self.assertEqual(shows(), {"visible", "showing"})
        self.recorder.clear()
        key("alt+p")
        self.recorder.wait(flipped(0), "the line hidden")
        self.assertEqual(shows(), set())
