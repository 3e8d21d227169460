"""The game's own page, built from the game and the component layer with the web backend, played
in Chromium with trusted input and judged by its pixels and its accessibility tree: the game's
rules (rules.py), a round seen and heard, the error box's modality, the dialog keyboard beside
the browser's own keys, pastes and the field's limit, the clock past 2038, the end of the game,
the folder a web server serves, and a page that stays quiet."""

import functools
import http.server
import os
import threading
import time
import unittest

import cdp
from rules import GameRules
from support import FLOOR, GAME, SITE, BrowserTest, click_on, clock_rows, focused, rect, text, \
    value

INSTANT, ZONE, _, ANSWER = clock_rows()[0]
WHITE, RED, GREEN = (255, 255, 255), (255, 0, 0), (0, 128, 0)
BOX_OPEN = "document.getElementById('error-box').open"


class Page(BrowserTest):
    PAGE = GAME

    def game(self, **options):
        return self.open(instant=INSTANT, zone=ZONE, **options)

    def guess(self, page, typed):
        """Types a guess over the field's text and presses Enter."""
        page.key("a", ["Control"])
        if typed:
            page.type(typed)
        else:
            page.key("Delete")
        page.key("Enter")


def circle_colour(page):
    x, y, w, h = rect(page, "#circle")
    page.frames()
    return page.screenshot().pixel(int((x + w / 2) * page.scale), int((y + h / 2) * page.scale))


def news(page):
    """What the live regions hold now: one of them the last event's news, the other nothing."""
    return sorted(page.evaluate("[...document.querySelectorAll('.news')].map(n => n.textContent)"),
                  reverse=True)


class Rules(GameRules, Page):
    TITLE = "quillark"


class Round(Page):
    def test_a_fresh_window_takes_the_guess_with_an_answer_drawn(self):
        page = self.game()
        self.assertEqual(focused(page), "guess")
        self.assertEqual([value(page, "#guess"), value(page, "#tries"), text(page, "#comment")],
                         ["", "0", ""])
        self.assertEqual(circle_colour(page), WHITE)
        self.assertEqual(news(page), ["", ""])
        # The answer the clock's row names is there from the start.
        page.type(str(ANSWER))
        page.key("Enter")
        self.assertEqual(text(page, "#comment"), "Did you cheat huh?!?")

    def test_a_round_as_seen_in_the_pixels_and_heard_once_in_the_desktops_words(self):
        page = self.game()
        steps = [  # what the player does, the circle, the comment, the news
            (lambda: self.guess(page, str(ANSWER - 1)), RED, "Wrong, too small!",
             "Wrong, too small! Number of tries 1. Red circle."),
            (lambda: self.guess(page, str(ANSWER + 1)), RED, "Wrong, too big!",
             "Wrong, too big! Number of tries 2. Red circle."),
            # The same words twice are heard twice: the news moves to the other region.
            (lambda: self.guess(page, str(ANSWER + 2)), RED, "Wrong, too big!",
             "Wrong, too big! Number of tries 3. Red circle."),
            (lambda: self.guess(page, str(ANSWER)), GREEN, "Four tries, that's great!",
             "Four tries, that's great! Number of tries 4. Green circle."),
            (lambda: page.key("p", ["Alt"]), WHITE, "", "Number of tries 0. White circle."),
            (lambda: page.key("p", ["Alt"]), WHITE, "", "Number of tries 0. White circle."),
        ]
        heard = []
        for act, colour, comment, said in steps:
            with self.subTest(said=said):
                act()
                self.assertEqual(circle_colour(page), colour)
                self.assertEqual(text(page, "#comment"), comment)
                self.assertEqual(news(page), [said, ""])
                heard.append(page.evaluate("[...document.querySelectorAll('.news')]"
                                           ".findIndex(n => n.textContent)"))
        # Each news in the other region than the one before, so that each is said.
        self.assertEqual(heard, [0, 1, 0, 1, 0, 1])
        # The comment line is a status that says nothing on its own: its words are in the news.
        tree = page.ax_tree()
        status = cdp.ax_find(tree, "status")
        self.assertEqual(len(status), 1)
        self.assertEqual(page.evaluate("comment.getAttribute('aria-live')"), "off")

    def test_ok_again_counts_again_and_a_click_on_ok_plays_as_enter_does(self):
        page = self.game()
        page.type(str(ANSWER + 5))
        page.key("Enter")
        click_on(page, "#BitBtn1")
        self.assertEqual(value(page, "#tries"), "2")
        self.assertEqual(focused(page), "BitBtn1")  # a click gives a button the keyboard
        page.key("Enter")  # now on OK itself
        self.assertEqual(value(page, "#tries"), "3")


class Accessibility(Page):
    def test_the_fresh_window_reads_as_a_well_made_form(self):
        page = self.game()
        tree = page.ax_tree()
        main = cdp.ax_find(tree, "main")
        self.assertEqual(len(main), 1)
        self.assertEqual([(h["name"], h["properties"].get("level"))
                          for h in cdp.ax_find(main[0], "heading")],
                         [("Guess a number between 0 - 100", 1)])
        fields = [(f["name"], f["value"], f["properties"].get("focused", False))
                  for f in cdp.ax_find(main[0], "textbox")]
        self.assertEqual(fields, [("Enter your value here", None, True),
                                  ("Number of tries", "0", False)])
        self.assertEqual([i["name"] for i in cdp.ax_find(main[0], "image")], ["White circle"])
        self.assertEqual(len(cdp.ax_find(main[0], "status")), 1)
        buttons = [(b["name"], b["properties"].get("keyshortcuts"))
                   for b in cdp.ax_find(main[0], "button")]
        self.assertEqual(buttons, [("OK", "Alt+O"), ("Play again", "Alt+P"), ("Close", "Alt+C")])

    def test_axe_finds_nothing_after_a_miss(self):
        page = self.game()
        self.guess(page, str(ANSWER + 1))
        self.assertEqual(text(page, "#comment"), "Wrong, too big!")
        self.assert_no_violations(page, "after a miss")


class Keyboard(Page):
    def test_alt_and_a_letter_in_either_case_and_a_letter_alone_on_a_button(self):
        page = self.game()
        page.type("50")
        cases = [  # key, modifiers, the tries after it, the focus after it
            ("o", ["Alt"], "1", "guess"), ("O", ["Alt", "Shift"], "2", "guess"),
            ("o", [], "2", "guess"),  # in a field a letter types
            ("Backspace", [], "2", "guess"), ("Tab", [], "2", "BitBtn1"), ("o", [], "3", "BitBtn1"),
            ("Escape", [], "3", "BitBtn1"), ("p", [], "0", "guess")]
        for key, modifiers, tries, then in cases:
            with self.subTest(key="+".join(modifiers + [key])):
                page.key(key, modifiers)
                self.assertEqual(value(page, "#tries"), tries)
                self.assertEqual(focused(page), then)
        self.assertEqual(value(page, "#guess"), "")

    def test_the_browsers_own_keys_are_left_to_the_browser(self):
        page = self.game()
        page.type("12")
        page.evaluate("window.left = []; document.addEventListener('keydown', e => "
                      "left.push([e.key, e.ctrlKey, e.defaultPrevented]))")
        page.allow_clipboard()
        # Ctrl+C and Ctrl+V in the field: the browser copies, the paste reaches the game.
        page.key("a", ["Control"])
        page.key("c", ["Control"])
        self.assertEqual(page.evaluate("navigator.clipboard.readText()"), "12")
        page.key("End")
        page.key("v", ["Control"])
        self.assertEqual(value(page, "#guess"), "1212")
        page.key("l", ["Control"])
        self.assertEqual(page.evaluate("left.filter(k => k[2])"), [],
                         "the game stopped one of the browser's keys")
        # F5 and Ctrl+R reload the page, from the field and from a button.
        for key, modifiers, start in (("F5", [], None), ("r", ["Control"], "Tab")):
            with self.subTest(key="+".join(modifiers + [key])):
                if start:
                    page.key(start)
                page.evaluate("window.before = true")
                page.key(key, modifiers)
                page.wait_for("!window.before && document.documentElement.dataset.state "
                              "=== 'running'", what="the page loaded again")
        # Ctrl+W closes the tab.
        page.key("w", ["Control"], answered=False)
        self.browser.wait_event("Target.detachedFromTarget", timeout=10,
                                predicate=lambda p: p.get("sessionId") == page.session)

    def test_a_click_on_the_window_gives_it_the_keyboard_back_in_its_active_control(self):
        page = self.game()
        page.key("Tab")  # to OK
        page.click(2, 2)  # the page round the window
        self.assertNotIn(focused(page), ("BitBtn1", "guess"))
        x, y, w, h = rect(page, "#client")
        page.click(x + 4, y + h - 4)  # the window's own face, where no control is
        self.assertEqual(focused(page), "BitBtn1")
        page.key("Enter")  # an empty guess: OK itself was pressed
        page.wait_for(BOX_OPEN)

    def test_tab_never_leaves_the_window_for_the_browsers_controls(self):
        page = self.game()
        seen = []
        for _ in range(9):
            page.key("Tab")
            seen.append(focused(page))
        self.assertEqual(seen, ["BitBtn1", "PlayAgn", "BitBtn3", "guess"] * 2 + ["BitBtn1"])
        for _ in range(6):
            page.key("Tab", ["Shift"])
        self.assertEqual(focused(page), "BitBtn3")
        self.assertTrue(page.evaluate("document.hasFocus()"))


class ErrorBox(Page):
    def test_each_failure_shows_one_box_with_its_message_and_one_ok(self):
        page = self.game()
        cases = [("", "'' is not a valid integer value."),
                 ("abc", "'abc' is not a valid integer value."),
                 ("42 ", "'42 ' is not a valid integer value.")]
        for typed, message in cases:
            with self.subTest(typed=typed):
                self.guess(page, typed)
                page.wait_for(BOX_OPEN)
                box = cdp.ax_find(page.ax_tree(), "alertdialog")
                self.assertEqual([(b["name"], b["description"]) for b in box],
                                 [("quillark", message)])
                self.assertEqual([b["name"] for b in cdp.ax_find(box[0], "button")], ["OK"])
                page.key(" ")  # Space presses OK as Enter does
                page.wait_for("!" + BOX_OPEN)
        # A count that cannot go up.
        page.evaluate("tries.value = '2147483647'")
        self.guess(page, "50")
        page.wait_for(BOX_OPEN)
        self.assertEqual(text(page, "#error-message"), "The number of tries cannot go above "
                         "2147483647; press Play again to start a new round.")
        self.assertEqual(page.evaluate("document.querySelectorAll('dialog[open]').length"), 1)

    def test_on_a_phone_the_box_stands_whole_in_the_middle_at_its_designed_size(self):
        page = self.game(width=360, height=640, scale=2, mobile=True, touch=True)
        page.type("abc")
        page.key("Enter")
        page.wait_for(BOX_OPEN)
        x, y, w, h = rect(page, "#error-box")
        self.assertTrue(0 <= x and x + w <= 360 and 0 <= y and y + h <= 640, (x, y, w, h))
        self.assertLessEqual(abs(x + w / 2 - 180), 1)
        self.assertLessEqual(abs(y + h / 2 - 320), 12)  # the client area is centred
        self.assertEqual(rect(page, "#error-ok")[2:], (75, 23))

    def test_the_keyboard_goes_back_to_the_control_that_had_it(self):
        page = self.game()
        click_on(page, "#BitBtn1")  # an empty guess, from the button
        page.wait_for(BOX_OPEN)
        page.key("Tab")  # stays on OK
        self.assertEqual(focused(page), "error-ok")
        page.key("Enter")
        page.wait_for("!" + BOX_OPEN)
        self.assertEqual(focused(page), "BitBtn1")
        page.key("Tab", ["Shift"])
        page.type("7")
        self.assertEqual(value(page, "#guess"), "7")

    def test_a_box_dismissed_at_once_gives_the_next_key_to_the_game(self):
        page = self.game()
        page.key("Enter")  # an empty guess
        page.wait_for(BOX_OPEN)
        # The Enter that dismisses the box and the key right behind it, with no wait between.
        page.browser.fire("Input.dispatchKeyEvent", session=page.session, type="keyDown",
                          windowsVirtualKeyCode=13, code="Enter", key="Enter", text="\r")
        page.browser.fire("Input.dispatchKeyEvent", session=page.session, type="keyUp",
                          windowsVirtualKeyCode=13, code="Enter", key="Enter")
        page.type("9")
        self.assertEqual(value(page, "#guess"), "9")


class Pastes(Page):
    def paste(self, page, text):
        page.allow_clipboard()
        self.assertEqual(page.evaluate(f"navigator.clipboard.writeText({text}).then(() => 1)"), 1)
        page.key("v", ["Control"])

    def test_a_paste_puts_in_its_first_line_as_it_stands_as_much_as_fits(self):
        page = self.game()
        cases = [  # field before (the selection all of it), what is pasted, the field after
            ("", "'12\\n34'", "12"), ("", "'12\\r\\n34'", "12"), ("", "' 4 2 '", " 4 2 "),
            ("", "'\\n34'", ""), ("9", "'\\u00e9\\u{1F600}'", "\u00e9\U0001F600"),
            ("", "'7'.repeat(40000)", "7" * 32767),
            ("x", "'8'.repeat(40000)", "8" * 32767)]
        for before, pasted, after in cases:
            with self.subTest(pasted=pasted):
                page.evaluate(f"guess.value = {before!r}; guess.select()")
                self.paste(page, pasted)
                self.assertEqual(value(page, "#guess"), after)
        # Typed past the limit: nothing more goes in.
        page.key("End")
        page.type("9")
        self.assertEqual(len(value(page, "#guess")), 32767)

    def test_fifty_megabytes_pasted_leave_the_page_quick_and_its_memory_bounded(self):
        page = self.game()
        page.evaluate("guess.value = ''")
        started = time.monotonic()
        self.paste(page, "'5'.repeat(50 * 1000 * 1000)")
        page.type("6")  # the page takes the next key
        self.assertLess(time.monotonic() - started, 10)
        self.assertEqual(len(value(page, "#guess")), 32767)
        page.send("HeapProfiler.collectGarbage")
        heap = page.send("Runtime.getHeapUsage")["usedSize"]
        self.assertLess(heap, 8 * 1024 * 1024)
        self.assertLessEqual(page.evaluate("wasmMemory.buffer.byteLength"), 2 * 1024 * 1024)

    def test_dropped_text_goes_nowhere(self):
        page = self.game()
        x, y, w, h = rect(page, "#guess")
        page.send("Input.dispatchDragEvent", type="dragEnter", x=x + 5, y=y + 5,
                  data={"items": [{"mimeType": "text/plain", "data": "42"}], "dragOperationsMask": 1})
        page.send("Input.dispatchDragEvent", type="drop", x=x + 5, y=y + 5,
                  data={"items": [{"mimeType": "text/plain", "data": "42"}], "dragOperationsMask": 1})
        self.assertEqual(value(page, "#guess"), "")


class Clock(Page):
    def answer(self, page):
        """The hidden answer, found as a player would: by halves."""
        low, high = 0, 101
        while True:
            middle = (low + high) // 2
            self.guess(page, str(middle))
            said = text(page, "#comment")
            if said == "Wrong, too small!":
                low = middle + 1
            elif said == "Wrong, too big!":
                high = middle
            else:
                return middle

    def test_past_2038_the_answer_is_the_floors_at_the_same_local_time(self):
        # The floor counts the clock with numbers of any size; the game's 32-bit time_t would
        # read these instants as 1901 to 1970.
        for instant, zone in ((2209032000, "Australia/Sydney"), (4102444800, "UTC"),
                              (2147483648, "America/New_York")):
            with self.subTest(instant=instant, zone=zone):
                game = self.answer(self.open(GAME, instant=instant, zone=zone))
                floor = self.answer(self.open(FLOOR, instant=instant, zone=zone))
                self.assertEqual(game, floor)


class Ending(Page):
    def test_alt_c_ends_the_game_as_close_and_the_close_box_do(self):
        page = self.game()
        page.key("c", ["Alt"])
        page.wait_for("!document.getElementById('window')")
        self.assertEqual(text(page, "#ended-text"), "quillark has ended.")
        self.assertEqual(page.evaluate("document.documentElement.dataset.state"), "ended")
        # Nothing of the game is left to reach: no control, no news.
        self.assertEqual(cdp.ax_find(page.ax_tree(), "textbox"), [])


class Served(Page):
    """The folder for a web server, from a loopback one that compresses as a server would."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def send_head(self):
                # The gzipped copy where the browser takes it.
                path = self.translate_path(self.path)
                if path.endswith("/"):
                    path += "index.html"
                gz = path + ".gz"
                if "gzip" in self.headers.get("Accept-Encoding", "") and os.path.exists(gz):
                    f = open(gz, "rb")
                    self.send_response(200)
                    self.send_header("Content-Type", self.guess_type(path))
                    self.send_header("Content-Encoding", "gzip")
                    self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
                    self.end_headers()
                    return f
                return super().send_head()

        cls.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=SITE))
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        super().tearDownClass()

    def test_the_served_folder_plays_from_its_own_origin_only(self):
        page = self.open(running=False)
        page.send("Network.enable")
        origin = f"http://127.0.0.1:{self.server.server_address[1]}/"
        page.goto(origin)
        page.wait_for('document.documentElement.dataset.state === "running"')
        self.assertEqual(page.evaluate("document.title"), "Quillark")
        page.type("50")
        page.key("Enter")
        self.assertIn(text(page, "#comment"), ("Wrong, too small!", "Wrong, too big!",
                                                "Bite me you pathetic loser!!!!!"))
        requests = []
        while True:
            try:
                requests.append(page.wait_event("Network.responseReceived", timeout=0.5))
            except cdp.Timeout:
                break
        urls = [r["response"]["url"] for r in requests]
        self.assertTrue(all(u.startswith(origin) or u.startswith("data:") for u in urls), urls)
        scripts = [r for r in requests if r["response"]["url"].endswith((".js", ".wasm"))]
        self.assertEqual(len(scripts), 2)
        for r in scripts:
            self.assertEqual(r["response"]["headers"].get("Content-Encoding"), "gzip")


class Quiet(Page):
    def test_idle_the_page_runs_no_timer_and_no_frame(self):
        page = self.open(running=False)
        page.send("Page.addScriptToEvaluateOnNewDocument", source="""
            window.calls = 0;
            for (const name of ["setTimeout", "setInterval", "requestAnimationFrame",
                                "requestIdleCallback"]) {
                const real = window[name];
                window[name] = function(...args) { ++window.calls; return real.apply(this, args); };
            }""")
        page.goto(page.evaluate("location.href"))
        page.wait_for('document.documentElement.dataset.state === "running"')
        page.type("50")
        page.key("Enter")
        page.key("Tab")
        before = page.evaluate("calls")
        time.sleep(2)
        self.assertEqual(page.evaluate("calls"), before)


if __name__ == "__main__":
    unittest.main()
