"""The game's own page, built from the game and the component layer with the web backend, as a
player meets it in Chromium: the game's rules (rules.py) ..."""

import unittest

from rules import GameRules
from support import GAME, BrowserTest


class Rules(GameRules, BrowserTest):
    PAGE, TITLE = GAME, "quillark"


if __name__ == "__main__":
    unittest.main()
