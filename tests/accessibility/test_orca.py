"""A round played by keyboard alone under the real Orca screen reader, by ear: each next guess
follows from the verdict Orca spoke, which comes with the count and the circle."""

from desktop import LINE, MISSES, PATIENCE, halve_to_hit, key, type_text, wait_for
from orca import OrcaGameTest


class OrcaTest(OrcaGameTest):

    def test_a_whole_round_by_keyboard_with_orca_started_first(self):
        orca = self.start_orca()
        game = self.game = self.start_game()
        frame = self.frame(game)
        start = orca.settle()
        self.transcript += start
        self.assertSaid("Quillark v1.01 frame.", start)
        self.assertSaid("Enter your value here entry.", start)

        verdict = halve_to_hit(lambda number: self.guess(orca, number))
        if verdict is None:
            self.fail("no hit after eight halvings:\n" + self.heard())
        # The hit comment is what the window shows.
        line = next(c for c in frame if c.getRoleName() == LINE)
        self.assertEqual(verdict, line.name)

        self.assertSaid("OK push button.", self.hear(orca, "Tab", lambda: key("Tab")))
        self.assertSaid("Play again push button.", self.hear(orca, "Tab", lambda: key("Tab")))
        said = self.hear(orca, "Shift+Tab twice", lambda: key("shift+Tab", "shift+Tab"))
        self.assertTrue(any(s.startswith("Enter your value here entry") for s in said),
                        self.heard())

        self.hear(orca, "select the guess", lambda: key("ctrl+a"))
        self.hear(orca, "type x", lambda: type_text("x"))
        said = self.hear(orca, "Enter", lambda: key("Return"))
        for expected in ("alert quillark.", "'x' is not a valid integer value.",
                         "OK push button."):
            self.assertSaid(expected, said)
        self.assertLess(said.index("alert quillark."), said.index("OK push button."))
        said = self.hear(orca, "Enter closes the box", lambda: key("Return"))
        self.assertSaid("Quillark v1.01 frame.", said)
        self.assertTrue(any(s.startswith("Enter your value here entry") for s in said),
                        self.heard())

        # A new round: the guess, emptied, keeps the focus; the count and the circle are news.
        said = self.hear(orca, "Alt+P", lambda: key("alt+p"))
        self.assertEqual(self.news(said), ("", 0, "White"))

        self.hear(orca, "Alt+C", lambda: key("alt+c"))
        self.assertEqual(game.process.wait(timeout=PATIENCE), 0)
        print("\n".join(self.transcript))

    # Orca knows a key by the name the toolkit gives it. A key that reached it as a control
    # character was an unknown key: never echoed, and learn mode, which swallows every key,
    # stayed on.

    def test_the_action_keys_are_echoed(self):
        orca, game = self.start_both()
        type_text("7")
        self.assertSaid("backspace", self.hear(orca, "BackSpace", lambda: key("BackSpace")))
        said = self.hear(orca, "Tab", lambda: key("Tab"))
        self.assertSaid("tab", said)
        self.assertSaid("OK push button.", said)
        said = self.hear(orca, "Return on OK: the error box", lambda: key("Return"))
        self.assertSaid("return", said)
        self.assertSaid("alert quillark.", said)
        said = self.hear(orca, "Escape closes the box", lambda: key("Escape"))
        self.assertSaid("escape", said)
        self.assertSaid("Quillark v1.01 frame.", said)

    def test_learn_mode_is_left_with_escape(self):
        orca, game = self.start_both()
        said = self.hear(orca, "Insert+H", lambda: key("Insert+h"))
        self.assertTrue(any(s.startswith("Entering learn mode.") for s in said), self.heard())
        said = self.hear(orca, "Escape leaves learn mode", lambda: key("Escape"))
        self.assertSaid("Exiting learn mode.", said)
        # The keys are the game's again.
        self.hear(orca, "Alt+C", lambda: key("alt+c"))
        self.assertEqual(game.process.wait(timeout=PATIENCE), 0, self.heard())

    def test_orca_started_after_the_game_finds_it(self):
        game = self.game = self.start_game()
        self.frame(game)
        orca = self.start_orca()
        self.assertSaid("OK push button.", self.hear(orca, "Tab", lambda: key("Tab")))
        self.assertSaid("Enter your value here entry.",
                        self.hear(orca, "Shift+Tab", lambda: key("shift+Tab")))
        self.assertIn(self.guess(orca, 0), MISSES[0])
        wait_for(lambda: game.process.poll() is None, "the game still running")
