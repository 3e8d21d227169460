"""The game's rules as a player meets them on a page, for the game's own page and for the
benchmark's floor, which must play as the game does (else the benchmark would measure another
program): the layout of tests/data/game_layout.tsv, the answers of clock.tsv, the comments of
verdicts.tsv, the conversions with the error box, Play again and the dialog keyboard."""

from support import client_place, clock_rows, focused, layout, text, value, verdicts

INSTANT, ZONE, _, ANSWER = clock_rows()[0]


class GameRules:
    """Mixed into a BrowserTest whose PAGE is the page to play and TITLE its title."""

    def game(self):
        return self.open(self.PAGE, instant=INSTANT, zone=ZONE)

    def guess(self, page, typed):
        page.evaluate("document.getElementById('guess').select()")
        if typed:
            page.type(typed)
        else:
            page.key("Delete")
        page.key("Enter")

    def set_tries(self, page, count):
        page.evaluate(f"document.getElementById('tries').value = '{count}'")

    def test_every_control_where_the_window_definition_puts_it(self):
        page = self.game()
        for name, (left, top, width, height) in layout().items():
            if name == "client":
                continue
            with self.subTest(name):
                x, y, w, h = client_place(page, "#" + name)
                self.assertEqual((x, y), (left, top))
                if width is not None:
                    self.assertEqual((w, h), (width, height))

    def test_the_answer_at_each_instant_of_the_clock_table(self):
        for instant, zone, _, answer in clock_rows():
            with self.subTest(zone=zone, instant=instant):
                page = self.open(self.PAGE, instant=instant, zone=zone)
                self.guess(page, str(answer - 1))
                self.assertEqual(text(page, "#comment"), "Wrong, too small!")
                self.guess(page, str(answer))
                self.assertEqual(text(page, "#comment"), "Bet you can't do it again!")
                self.assertEqual(value(page, "#tries"), "2")

    def test_a_hit_comments_on_the_count_at_each_boundary_of_the_verdicts(self):
        page = self.game()
        for low, high, comment in verdicts():
            for count in sorted({low, high}):
                with self.subTest(count=count):
                    self.set_tries(page, count - 1)
                    self.guess(page, str(ANSWER))
                    self.assertEqual(text(page, "#comment"), comment)
                    self.assertEqual(value(page, "#tries"), str(count))
        # A count of 0 or less leaves the comment there.
        self.set_tries(page, 0)
        self.guess(page, str(ANSWER + 1))
        self.set_tries(page, -1)
        self.guess(page, str(ANSWER))
        self.assertEqual(text(page, "#comment"), "Wrong, too big!")
        self.assertEqual(page.evaluate("document.getElementById('circle').ariaLabel"),
                         "Green circle")

    def test_conversions_and_the_error_box(self):
        page = self.game()
        cases = [("", "'' is not a valid integer value."),
                 ("abc", "'abc' is not a valid integer value."),
                 ("42 ", "'42 ' is not a valid integer value."),
                 ("-$2A", "'-$2A' is not a valid integer value."),
                 ("2147483648", "'2147483648' is not a valid integer value."),
                 ("7" * 4066, "Format result longer than 4096 characters."),
                 (" 42", None), ("+42", None), ("$2A", None), ("0x2A", None), ("x2A", None),
                 ("$80000000", None), ("-2147483647", None)]
        for typed, message in cases:
            with self.subTest(typed=typed[:20]):
                before = value(page, "#tries")
                if len(typed) > 100:
                    page.evaluate(f"document.getElementById('guess').value = '{typed}'")
                    page.evaluate("document.getElementById('guess').focus()")
                    page.key("Enter")
                else:
                    self.guess(page, typed)
                if message is None:
                    self.assertEqual(value(page, "#tries"), str(int(before) + 1))
                    self.assertIn(text(page, "#comment"), ("Wrong, too small!",
                                                           "Wrong, too big!"))
                    continue
                page.wait_for("document.getElementById('error-box').open")
                self.assertEqual(text(page, "#error-message"), message)
                self.assertEqual(text(page, "#error-caption"), self.TITLE)
                page.key("Enter")
                page.wait_for("!document.getElementById('error-box').open")
                self.assertEqual(value(page, "#tries"), before)
        self.set_tries(page, 2147483647)
        self.guess(page, "50")
        page.wait_for("document.getElementById('error-box').open")
        self.assertEqual(text(page, "#error-message"), "The number of tries cannot go above "
                         "2147483647; press Play again to start a new round.")

    def test_play_again_starts_a_fresh_round(self):
        page = self.game()
        self.guess(page, "50")
        for press in ("click", "Alt+P", "letter on a button"):
            with self.subTest(press):
                if press == "click":
                    page.evaluate("document.getElementById('PlayAgn').click()")
                elif press == "Alt+P":
                    page.key("p", ["Alt"])
                else:
                    page.key("Tab")
                    page.key("p")
                self.assertEqual([value(page, "#guess"), value(page, "#tries"),
                                  text(page, "#comment"), focused(page)], ["", "0", "", "guess"])
                self.assertEqual(page.evaluate("document.getElementById('circle').ariaLabel"),
                                 "White circle")
                self.guess(page, "50")

    def test_the_dialog_keyboard(self):
        page = self.game()
        steps = [("Tab", [], "BitBtn1"), ("Tab", [], "PlayAgn"), ("Tab", [], "BitBtn3"),
                 ("Tab", [], "guess"), ("Tab", ["Shift"], "BitBtn3"),
                 ("ArrowRight", [], "guess"), ("Tab", [], "BitBtn1"), ("ArrowLeft", [], "tries"),
                 ("Tab", [], "BitBtn1"), ("ArrowDown", [], "PlayAgn"), ("ArrowUp", [], "BitBtn1"),
                 ("Escape", [], "BitBtn1")]
        for key, modifiers, then in steps:
            with self.subTest(key="+".join(modifiers + [key])):
                page.key(key, modifiers)
                self.assertEqual(focused(page), then)
        # Enter on a focused button presses that button, not OK.
        page.key("Tab")
        self.assertEqual(focused(page), "PlayAgn")
        self.set_tries(page, 5)
        page.key("Enter")
        self.assertEqual(value(page, "#tries"), "0")
        page.key("o", ["Alt"])  # an empty guess
        page.wait_for("document.getElementById('error-box').open")

