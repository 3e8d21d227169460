"""What Orca says of a guess typed over the old one, of a hit that leaves the comment as it
was, and of the window read line by line: the game played by keyboard under the real Orca."""

from desktop import LINE, MISSES, TRIES, key, wait_for
from orca import OrcaGameTest


class OrcaNewsTest(OrcaGameTest):

    def test_typing_over_a_selection_is_echoed_as_digits(self):
        """Typing over a selection replaces it: Orca echoes the digits, and says of the
        selection what it says for a GTK entry. Told as the smallest difference between the
        texts, a digit that the selection starts or ends with (or the same text) sounded like
        an unselection."""
        orca, game = self.start_both()
        for start, typed in (("56", "5"), ("56", "6"), ("56", "12"), ("5", "5")):
            for text in (start, typed):
                self.hear(orca, "select all", lambda: key("ctrl+a"))
                self.type_over(orca, text)
        self.assertNotIn("Text unselected.", self.transcript, self.heard())

    def test_a_hit_that_leaves_the_comment_is_heard(self):
        """With the count edited to -1 the hit's count is 0, for which the game leaves the
        comment as it was; the circle turning green is what tells the hit, and is heard."""
        orca, game = self.start_both()
        frame = self.frame(game)
        tries = self.control(frame, *TRIES)
        line = next(c for c in frame if c.getRoleName() == LINE)

        low, high = 1, 100
        for _ in range(8):
            # A client's edit of a field without the focus: Orca says nothing of it.
            tries.queryEditableText().setTextContents("-1")
            wait_for(lambda: tries.queryText().getText(0, -1) == "-1", "the count at -1")
            comment = line.queryText().getText(0, -1)
            middle = (low + high) // 2
            self.hear(orca, "select the old guess", lambda: key("ctrl+a"))
            self.type_over(orca, str(middle))
            verdict, count, circle = self.news(self.hear(orca, "Enter", lambda: key("Return")))
            self.assertEqual(count, 0, self.heard())
            if circle == "Green":
                # The comment as it stood.
                self.assertEqual(verdict, comment, self.heard())
                return
            low, high = (middle + 1, high) if verdict == MISSES[0] else (low, middle - 1)
        self.fail("no hit heard after eight halvings:\n" + self.heard())

    def test_flat_review_passes_the_empty_comment_by(self):
        """Orca's flat review reads the window line by line from the focus: the empty comment
        line says nothing (it said its role), a verdict is read as the window shows it."""
        orca, game = self.start_both()
        labels, buttons = "Enter your value here Number of tries", "OK Play again Close"

        def review():
            self.hear(orca, "flat review", lambda: key("KP_Subtract"))
            lines = []
            for _ in range(3):
                lines += self.hear(orca, "next line", lambda: key("KP_Page_Up"))
            self.hear(orca, "leave flat review", lambda: key("KP_Subtract"))
            return lines

        self.assertEqual(review(), [labels, buttons], self.heard())
        self.guess(orca, 0)
        self.assertEqual(review(), [labels, MISSES[0], buttons], self.heard())
        self.hear(orca, "Alt+P", lambda: key("alt+p"))
        self.assertEqual(review(), [labels, buttons], self.heard())
