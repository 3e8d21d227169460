"""The game's page under the real Orca screen reader, by ear: Chromium with its accessibility on,
in a window of its own on a private X server with the accessibility bus, played by real keys
(XTest): a miss, a hit, the error box and Play again, each heard once in the desktop's words.
Run under dbus-run-session (ctest does); Orca runs once per user (ctest's resource lock "orca").
What Orca said goes to orca-transcript.txt in the web build."""

import os
import subprocess
import sys
import unittest

from support import BUILD, GAME, SOURCE
import cdp

sys.path.insert(0, os.path.join(SOURCE, "tests", "accessibility"))
import desktop  # noqa: E402
from orca import Orca  # noqa: E402

INSTANT, ZONE, ANSWER = 1700000000, "America/New_York", 21  # tests/data/clock.tsv, first row


class ByEar(unittest.TestCase):
    def setUp(self):
        desktop.desktop()
        desktop.start_bus()
        self.orca = Orca(desktop.scratch_folder(self))
        self.addCleanup(self.orca.close)
        # Chromium reads the page out to the accessibility bus (as it does when a desktop's
        # switch is on); the page in an application window, with no browser controls round it.
        self.browser = cdp.Browser(headless=False, app=True, extra_flags=[
            "--force-renderer-accessibility", "--window-position=0,0", "--window-size=600,400"])
        self.addCleanup(self.browser.close)
        self.page = self.browser.first_page()
        self.page.freeze_clock(INSTANT, ZONE)
        self.page.goto("file://" + GAME)
        self.page.wait_for('document.documentElement.dataset.state === "running"', timeout=30)
        # The keyboard to the page's window, as a window manager gives it to a window clicked.
        window = desktop.wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--name", "quillark"], capture_output=True, text=True,
            timeout=10).stdout.split(), "the page's window")
        desktop.run("xdotool", "windowfocus", "--sync", window[-1])
        self.transcript = []
        self.addCleanup(self.keep_transcript)

    def keep_transcript(self):
        with open(os.path.join(BUILD, "orca-transcript.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(self.transcript) + "\n")

    def hear(self, what, action):
        said = self.orca.hear(action)
        self.transcript.append(f"## {what}")
        self.transcript += said
        return said

    def heard(self):
        return "Orca said:\n" + "\n".join(self.transcript)

    def assertHeardOnce(self, words, said):
        self.assertEqual(said.count(words), 1, self.heard())

    def guess(self, number):
        self.hear("Ctrl+A", lambda: desktop.key("ctrl+a"))
        typed = self.hear(f"type {number}", lambda: desktop.type_text(str(number)))
        self.assertEqual([s for s in typed if s.isdigit() or s.isalpha() and len(s) == 1],
                         list(str(number)), self.heard())
        return self.hear("Enter", lambda: desktop.key("Return"))

    def test_a_round_by_ear_a_miss_a_hit_the_error_box_and_play_again(self):
        start = self.orca.settle()
        self.transcript += ["## the page loaded"] + start
        self.assertIn("Enter your value here entry.", start, self.heard())

        self.assertHeardOnce("Wrong, too small! Number of tries 1. Red circle.",
                             self.guess(ANSWER - 1))
        self.assertHeardOnce("Bet you can't do it again! Number of tries 2. Green circle.",
                             self.guess(ANSWER))

        box = self.guess("abc")
        self.assertIn("'abc' is not a valid integer value.", box, self.heard())
        self.assertIn("OK push button.", box, self.heard())
        self.assertFalse(any("Number of tries" in s for s in box), self.heard())
        back = self.hear("Enter on OK", lambda: desktop.key("Return"))
        self.assertIn("Enter your value here entry abc.", back, self.heard())
        self.assertFalse(any("Number of tries" in s for s in back),
                         "the news before the box was heard again\n" + self.heard())

        self.assertHeardOnce("Number of tries 0. White circle.",
                             self.hear("Alt+P", lambda: desktop.key("alt+p")))
        self.assertEqual(self.page.evaluate("[guess.value, tries.value]"), ["", "0"])


if __name__ == "__main__":
    unittest.main()
