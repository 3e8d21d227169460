"""The benchmark's floor plays the game as the game does (rules.py)."""

import unittest

from rules import GameRules
from support import FLOOR, BrowserTest


class Floor(GameRules, BrowserTest):
    PAGE, TITLE = FLOOR, "floor"


if __name__ == "__main__":
    unittest.main()
