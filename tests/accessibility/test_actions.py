"""What a screen reader may do to the game: click buttons, edit the fields, and handle the error
box that a click opens, without the bus ever waiting on the game."""

import os
import shutil
import time

from desktop import (GUESS, LINE, PATIENCE, PROGRAM, TRIES, GameTest, Recorder, scratch_folder,
                     states, wait_for)


class ActionsTest(GameTest):

    def setUp(self):
        self.game = self.start_game()
        self.app = self.game.application()
        self.window = self.frame(self.game)

    def text(self, control):
        return control.queryText().getText(0, -1)

    def click(self, control):
        started = time.monotonic()
        self.assertTrue(control.queryAction().doAction(0))
        # The click runs in the game's own loop afterwards; the client is answered at once.
        self.assertLess(time.monotonic() - started, 1.0)

    def test_a_click_does_what_the_mouse_does(self):
        guess, tries = self.control(self.window, *GUESS), self.control(self.window, *TRIES)
        line = next(c for c in self.window if c.getRoleName() == LINE)
        guess.queryEditableText().setTextContents("0")
        wait_for(lambda: self.text(guess) == "0", "the guess set")
        self.click(self.control(self.window, "push button", "OK"))
        wait_for(lambda: self.text(tries) == "1", "the try counted")
        self.assertEqual(line.name, "Wrong, too small!")
        self.assertTrue(self.control(self.window, "image", "Red circle"))

        self.click(self.control(self.window, "push button", "Play again"))
        wait_for(lambda: self.text(tries) == "0", "a new round")
        self.assertEqual((self.text(guess), line.name), ("", ""))
        self.assertTrue(self.control(self.window, "image", "White circle"))
        self.assertEqual(self.focused(self.window), [GUESS])

    def test_a_click_that_opens_the_error_box_leaves_the_bus_answering(self):
        guess, tries = self.control(self.window, *GUESS), self.control(self.window, *TRIES)
        ok = self.control(self.window, "push button", "OK")
        guess.queryEditableText().setTextContents("x")
        wait_for(lambda: self.text(guess) == "x", "the guess set")
        self.click(ok)
        box = wait_for(lambda: self.app.childCount == 2 and self.app[1], "the error box")
        # The game answers while its modal box runs its own loop.
        message = box[1]
        self.assertEqual(message.queryText().getText(0, -1), "'x' is not a valid integer value.")
        self.assertIn("focused", states(box[2]))
        # Like the mouse, a click on the window under the box does nothing; nor do an edit, a
        # selection or a focus there.
        self.click(ok)
        tries.queryEditableText().setTextContents("5")
        guess.queryText().setSelection(0, 0, 1)
        self.control(self.window, "push button", "Play again").queryComponent().grabFocus()
        time.sleep(0.3)
        self.assertEqual(self.app.childCount, 2)
        self.assertEqual(self.text(tries), "0")
        self.assertEqual(guess.queryText().getNSelections(), 0)
        self.assertIn("focused", states(box[2]))

        self.click(box[2])
        wait_for(lambda: self.app.childCount == 1, "the box closed")
        self.assertEqual(self.focused(self.window), [GUESS])
        self.assertIn("active", states(self.window))
        # What a client still holds of the box is no longer reached.
        for stale in (box, message):
            with self.subTest(stale=stale):
                try:
                    gone = "defunct" in states(stale)
                except Exception:  # the object is not on the bus any more
                    gone = True
                self.assertTrue(gone)
        self.assertIsNone(self.game.process.poll())

    def test_fields_are_edited_through_the_text_interfaces(self):
        tries = self.control(self.window, *TRIES)
        recorder = Recorder("object:text-changed", "object:text-selection-changed")
        self.addCleanup(recorder.close)
        editable = tries.queryEditableText()
        editable.insertText(1, "7", 1)
        wait_for(lambda: self.text(tries) == "07", "the inserted 7")
        editable.deleteText(0, 1)
        wait_for(lambda: self.text(tries) == "7", "the deleted 0")
        # Events come through the bus, answers may come straight from the game: either may be
        # first.
        recorder.wait(lambda e: e[0] == "object:text-changed:delete", "the deletion event")
        self.assertEqual([(e[0], e[3], e[5]) for e in recorder.events],
                         [("object:text-changed:insert", 1, "7"),
                          ("object:text-changed:delete", 0, "0")])
        text = tries.queryText()
        text.setSelection(0, 0, 1)
        wait_for(lambda: text.getNSelections() == 1, "the selection")
        self.assertEqual(text.getSelection(0), (0, 1))
        recorder.wait(lambda e: e[0] == "object:text-selection-changed", "the selection's event")
        text.setCaretOffset(1)
        wait_for(lambda: text.getNSelections() == 0 and text.caretOffset == 1, "the caret moved")

    def test_close_ends_the_program(self):
        self.click(self.control(self.window, "push button", "Close"))
        self.assertEqual(self.game.process.wait(timeout=PATIENCE), 0)


class NamesTest(GameTest):

    def test_a_program_name_that_is_no_utf8_reaches_the_bus_as_valid_text(self):
        # The title comes from the program file's name, which may hold any bytes; the bus
        # ends a program that sends it invalid UTF-8.
        folder = scratch_folder(self)
        os.makedirs(os.path.join(folder, "app"))
        os.makedirs(os.path.join(folder, "accessibility"))
        program = os.path.join(os.fsencode(folder), b"app", b"Quill\xe9ark")
        shutil.copy(PROGRAM, program)
        module = os.path.join(os.path.dirname(os.path.dirname(PROGRAM)), "accessibility",
                              "quillark-accessibility.so")
        shutil.copy(module, os.path.join(folder, "accessibility"))
        game = self.start_game(path=program)
        app = game.application()
        self.assertEqual(app.name, "Quill\ufffdark")
        frame = self.frame(game)
        guess = self.control(frame, *GUESS)
        guess.queryEditableText().setTextContents("x")
        wait_for(lambda: guess.queryText().getText(0, -1) == "x", "the guess set")
        self.control(frame, "push button", "OK").queryAction().doAction(0)
        box = wait_for(lambda: app.childCount == 2 and app[1], "the error box")
        self.assertEqual(box.name, "Quill\ufffdark")
        self.assertIsNone(game.process.poll())
