"""What the page tests share: the built pages, the tables of tests/data, one browser a suite."""

import os
import shutil
import sys
import tempfile
import unittest
import urllib.parse

import cdp

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("QUILLARK_WEB_BUILD", os.path.join(SOURCE, "build-web"))
FLOOR = os.path.join(BUILD, "bench", "web", "floor.html")
# The game's page, one file, and the folder a web server serves.
GAME = os.path.join(BUILD, "web", "quillark.html")
SITE = os.path.join(BUILD, "web", "site")
FONTS = os.path.join(BUILD, "web", "fonts")
sys.path.insert(0, os.path.join(SOURCE, "backends", "web", "font"))
sys.path.insert(0, os.path.join(SOURCE, "backends", "web", "shell"))


def rows(name):
    """The tab-separated rows of tests/data/<name>, without its comments."""
    with open(os.path.join(SOURCE, "tests", "data", name), encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip() and line[0] != "#"]


def clock_rows():
    return [(int(r[0]), r[1], r[2], int(r[3])) for r in rows("clock.tsv")]


def layout():
    size = lambda v: None if v == "-" else int(v)  # noqa: E731
    return {r[0]: (int(r[1]), int(r[2]), size(r[3]), size(r[4])) for r in rows("game_layout.tsv")}


def verdicts():
    return [(int(r[0]), int(r[1]), r[2]) for r in rows("verdicts.tsv")]


def url(path):
    """The file's address: its name's bytes, escaped where an address needs it."""
    return "file://" + urllib.parse.quote(os.fsencode(os.path.abspath(path)))


class BrowserTest(unittest.TestCase):
    """One headless Chromium for the suite; each test's pages in fresh contexts, of PAGE unless
    another is named."""

    PAGE = FLOOR

    @classmethod
    def setUpClass(cls):
        cls.browser = cdp.Browser()
        cls.tmp = tempfile.mkdtemp(prefix="quillark-page-test-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def open(self, path=None, width=470, height=290, scale=1, instant=None, zone=None,
             mobile=False, touch=False, running=True):
        """A page of the window, loaded and (unless running=False) taking input."""
        page = self.browser.new_page(width, height, scale, mobile, touch)
        self.addCleanup(page.close)
        if instant is not None:
            page.freeze_clock(instant, zone)
        page.goto(url(path or self.PAGE))
        if running:
            page.wait_for('document.documentElement.dataset.state === "running"',
                          what="the window taking input")
        return page

    def assert_no_violations(self, page, state=""):
        """axe-core finds nothing on the page now."""
        with self.subTest(axe=state):
            self.assertEqual(page.axe(), [])

    def copy_page(self, name, source=None):
        """The page under another file name."""
        folder = tempfile.mkdtemp(dir=self.tmp)
        path = os.path.join(folder, name)
        shutil.copy(source or self.PAGE, path)
        return path


def rect(page, selector):
    """An element's bounds in CSS pixels of the viewport: (left, top, width, height)."""
    r = page.evaluate(f"(() => {{ const r = document.querySelector({selector!r})"
                      ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
    return tuple(r)


def client_place(page, selector):
    """An element's bounds relative to the window's client area."""
    cx, cy, _, _ = rect(page, "#client")
    x, y, w, h = rect(page, selector)
    return (x - cx, y - cy, w, h)


def click_on(page, selector, tap=False):
    """A click (or a finger's tap) in the middle of the element."""
    x, y, w, h = rect(page, selector)
    (page.tap if tap else page.click)(x + w / 2, y + h / 2)


def focused(page):
    return page.evaluate("document.activeElement && document.activeElement.id")


def text(page, selector):
    return page.evaluate(f"document.querySelector({selector!r}).textContent")


def value(page, selector):
    return page.evaluate(f"document.querySelector({selector!r}).value")
