"""What a careless or hostile AT-SPI client may send the game: counts longer than the string
sent, offsets at the ends of the int range, property values of the wrong type, and a flood of
calls whose answers it never reads. The game stays up, keeps its fields sane and answers the
keyboard. Run against a sanitizer build, an over-read or an overflow ends the game with a
report, which fails the test that caused it."""

import os
import threading
import time

import gi
import pyatspi
from gi.repository import GLib

import rawbus
from desktop import GUESS, PATIENCE, GameTest, key, wait_for

INT_MAX, INT_MIN = 2 ** 31 - 1, -2 ** 31
APPLICATION = "org.a11y.atspi.Application"
PROPERTIES = "org.freedesktop.DBus.Properties"
ROOT = "/org/a11y/atspi/accessible/root"


class HostileTest(GameTest):

    def setUp(self):
        self.game = self.start_game()
        self.window = self.frame(self.game)
        self.guess = self.control(self.window, *GUESS)

    def text(self):
        return self.guess.queryText().getText(0, -1)

    def set_guess(self, text):
        self.guess.queryEditableText().setTextContents(text)
        wait_for(lambda: self.text() == text, "the guess set to %r" % text)

    def assertAlive(self):
        self.assertIsNone(self.game.process.poll(), "the game ended")

    def test_an_insert_keeps_to_the_string_sent(self):
        editable = self.guess.queryEditableText()
        # The count is of characters; past the string it means the string.
        for count, kept in [(99, "abc"), (50000000, "abc"), (INT_MAX, "abc"), (-1, "abc"),
                            (INT_MIN, "abc"), (2, "ab"), (0, "")]:
            with self.subTest(count=count):
                self.set_guess("")
                editable.insertText(0, "abc", count)
                # An empty insertion changes nothing: the marker after it shows it was handled.
                editable.insertText(INT_MAX, "|", 1)
                wait_for(lambda: self.text().endswith("|"), "the insertion handled")
                self.assertEqual(self.text(), kept + "|")
                self.assertAlive()

    def test_offsets_at_the_ends_of_the_int_range(self):
        self.set_guess("42")
        text = self.guess.queryText()
        char = pyatspi.TEXT_BOUNDARY_CHAR
        line = pyatspi.TEXT_BOUNDARY_LINE_START
        # A look-up outside the text finds nothing, at the nearest place; the end of the text is
        # a place, whose line is the whole field.
        for offset, character, at_char, at_line in [
                (0, "4", ("4", 0, 1), ("42", 0, 2)),
                (1, "2", ("2", 1, 2), ("42", 0, 2)),
                (2, None, ("", 2, 2), ("42", 0, 2)),
                (3, None, ("", 2, 2), ("", 2, 2)),
                (INT_MAX, None, ("", 2, 2), ("", 2, 2)),
                (-1, None, None, None),
                (INT_MIN, None, None, None)]:
            with self.subTest(offset=offset):
                self.assertEqual(text.getCharacterAtOffset(offset),
                                 ord(character) if character else 0)
                # ATK answers a negative offset itself; the rest comes from the game.
                if at_char:
                    self.assertEqual(tuple(text.getTextAtOffset(offset, char)), at_char)
                    self.assertEqual(tuple(text.getTextAtOffset(offset, line)), at_line)
                else:
                    self.assertEqual(text.getTextAtOffset(offset, char)[0], "")
        # A range: -1 as its end is the end, an end past the text is clamped, and a negative
        # start or any other negative end is no range.
        for start, end, expected in [(0, -1, "42"), (0, INT_MAX, "42"), (1, INT_MAX, "2"),
                                     (INT_MAX, INT_MAX, ""), (INT_MAX, -1, ""),
                                     (INT_MIN, -1, ""), (1, INT_MIN, ""), (0, -2, ""),
                                     (2, 1, "")]:
            with self.subTest(start=start, end=end):
                self.assertEqual(text.getText(start, end), expected)
        self.assertAlive()

    def test_edits_at_the_ends_of_the_int_range(self):
        self.set_guess("42")
        editable, text = self.guess.queryEditableText(), self.guess.queryText()
        # A position outside the text is its end, as in GTK's entries; a range follows the rule
        # of reading one.
        for edit, expected in [
                (lambda: editable.insertText(INT_MAX, "x", 1), "42x"),
                (lambda: editable.insertText(INT_MIN, "y", 1), "42xy"),
                (lambda: editable.insertText(-1, "z", INT_MAX), "42xyz"),
                (lambda: editable.deleteText(INT_MIN, 1), "42xyz"),
                (lambda: editable.deleteText(1, INT_MIN), "42xyz"),
                (lambda: editable.deleteText(2, 1), "42xyz"),
                (lambda: editable.deleteText(INT_MAX, INT_MAX), "42xyz"),
                (lambda: editable.deleteText(4, INT_MAX), "42xy"),
                (lambda: editable.deleteText(1, 2), "4xy"),
                (lambda: editable.deleteText(0, -1), "")]:
            before = self.text()
            edit()
            # Edits run in the game's own loop: the next one waits for this one.
            editable.insertText(INT_MAX, "|", 1)
            wait_for(lambda: self.text().endswith("|"), "the edit of %r handled" % before)
            with self.subTest(before=before):
                self.assertEqual(self.text(), expected + "|")
            editable.deleteText(len(expected), -1)
            wait_for(lambda: self.text() == expected, "the marker removed")
        self.set_guess("2xy")
        for caret in (INT_MAX, INT_MIN, -1):
            with self.subTest(caret=caret):
                text.setCaretOffset(0)
                wait_for(lambda: text.caretOffset == 0, "the caret at the start")
                text.setCaretOffset(caret)
                wait_for(lambda: text.caretOffset == 3, "the caret at the end")
        for start, end, selected in [(0, INT_MAX, (0, 3)), (INT_MIN, 1, (1, 3)),
                                     (1, INT_MIN, (1, 3))]:
            with self.subTest(start=start, end=end):
                text.setSelection(0, start, end)
                wait_for(lambda: text.getNSelections() == 1, "a selection")
                self.assertEqual(tuple(text.getSelection(0)), selected)
                text.setCaretOffset(0)
                wait_for(lambda: text.getNSelections() == 0, "no selection")
        self.assertAlive()

    def test_indexes_at_the_ends_of_the_int_range(self):
        self.set_guess("42")
        text = self.guess.queryText()
        text.setSelection(0, 0, 1)
        wait_for(lambda: text.getNSelections() == 1, "a selection")
        client = rawbus.Connection()
        self.addCleanup(client.close)
        name = client.name_of(self.game.pid)
        ok = self.control(self.window, "push button", "OK")
        for index in (INT_MAX, INT_MIN, -1, 1):
            with self.subTest(index=index):
                for path, interface, member in [
                        (self.window.path, "org.a11y.atspi.Accessible", "GetChildAtIndex"),
                        (ok.path, "org.a11y.atspi.Action", "GetName"),
                        (ok.path, "org.a11y.atspi.Action", "GetKeyBinding"),
                        (ok.path, "org.a11y.atspi.Action", "DoAction"),
                        (self.guess.path, "org.a11y.atspi.Text", "GetSelection"),
                        (self.guess.path, "org.a11y.atspi.Text", "RemoveSelection")]:
                    reply = client.call(name, path, interface, member, "i", [index])
                    self.assertIsNone(reply.error, "%s.%s(%d)" % (interface, member, index))
                    # The bridge answers DoAction before it asks the game: what counts is that
                    # nothing is clicked.
                    if member != "DoAction":
                        self.assertNotIn(reply.values[0], (True, "click", "<Alt>o"),
                                         "%s.%s(%d)" % (interface, member, index))
        # Nothing was clicked, the selection stayed.
        self.assertEqual(self.control(self.window, "entry", "Number of tries")
                         .queryText().getText(0, -1), "0")
        self.assertEqual(tuple(text.getSelection(0)), (0, 1))
        self.assertAlive()

    def test_the_application_id_takes_only_an_int(self):
        client = rawbus.Connection()
        self.addCleanup(client.close)
        name = client.name_of(self.game.pid)

        def set_id(signature, *args):
            return client.call(name, ROOT, PROPERTIES, "Set", signature, [APPLICATION, "Id"] + list(args))

        def get_id():
            reply = client.call(name, ROOT, PROPERTIES, "Get", "ss", [APPLICATION, "Id"])
            self.assertIsNone(reply.error)
            return reply.values[0].value

        # As the registry sets it.
        self.assertIsNone(set_id("ssv", rawbus.Variant("i", 7)).error)
        self.assertEqual(get_id(), 7)
        for signature, args in [("ssv", [rawbus.Variant("s", "eight")]),  # its address became the id
                                ("ssv", [rawbus.Variant("d", 8.0)]),
                                ("ssv", [rawbus.Variant("x", 8)]),
                                ("ssi", [8]),  # no variant: the bridge followed a null pointer
                                ("ss", [])]:  # no value at all: libdbus aborted
            with self.subTest(signature=signature, args=args):
                self.assertEqual(set_id(signature, *args).error,
                                 "org.freedesktop.DBus.Error.InvalidArgs")
                self.assertAlive()
                self.assertEqual(get_id(), 7)


# How much the game may grow while a client floods it, and how long a key may take to show
# (longer in a sanitizer build).
GROWTH_BOUND = 48 * 1024  # KiB
REDRAW = 3.0 * float(os.environ.get("QUILLARK_TIME_SCALE", "1"))
FLOOD = 10.0  # seconds


def resident(pid):
    with open("/proc/%d/status" % pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS"))


class Flood(threading.Thread):
    """Calls the game as fast as the connection takes them and never reads an answer: through
    the connection of its own that the game offers, if it offers one, else through the bus."""

    def __init__(self, pid, seconds):
        super().__init__(daemon=True)
        bus = rawbus.Connection()
        self.bus = bus
        name = bus.name_of(pid)
        address = bus.call(name, ROOT, APPLICATION, "GetApplicationBusAddress").values
        self.direct = bool(address and address[0])
        if self.direct:
            self.connection = rawbus.Connection(address[0], hello=False)
            fields = {}
        else:
            self.connection = bus
            fields = {rawbus.DESTINATION: name}
        fields.update({rawbus.PATH: ROOT, rawbus.INTERFACE: "org.freedesktop.DBus.Introspectable",
                       rawbus.MEMBER: "Introspect"})
        self.fields, self.seconds, self.sent = fields, seconds, 0
        self.stopped = threading.Event()

    def run(self):
        sock = self.connection.socket
        sock.setblocking(False)
        end, pending = time.monotonic() + self.seconds, b""
        while time.monotonic() < end and not self.stopped.is_set():
            if not pending:
                self.connection.serial += 1
                self.sent += 1
                pending = rawbus.message(rawbus.CALL, self.connection.serial, self.fields)
            try:
                pending = pending[sock.send(pending):]
            except BlockingIOError:
                time.sleep(0.005)
            except OSError:  # the game hung up
                return

    def close(self):
        self.stopped.set()
        self.join(PATIENCE)
        self.connection.close()
        self.bus.close()


class FieldPixels:
    """A control as the X server shows it: a key's effect, seen without asking the game."""

    def __init__(self, control):
        extents = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.area = (extents.x, extents.y, extents.width, extents.height)
        # Only now: GDK opens the display named when it is first imported.
        gi.require_version("Gdk", "3.0")
        from gi.repository import Gdk
        self.gdk = Gdk
        self.root = Gdk.get_default_root_window()

    def take(self):
        return bytes(self.gdk.pixbuf_get_from_window(self.root, *self.area).get_pixels())


class FloodTest(GameTest):

    def test_a_client_that_never_reads_neither_swells_the_game_nor_holds_up_the_keyboard(self):
        # A sanitizer build keeps freed memory aside for a while; keep that small here.
        game = self.start_game(env={"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")
                                    + ":quarantine_size_mb=8:thread_local_quarantine_size_kb=64"})
        guess = self.control(self.frame(game), *GUESS)
        pixels = FieldPixels(guess)
        start = resident(game.pid)
        flood = Flood(game.pid, FLOOD)
        self.addCleanup(flood.close)
        flood.start()
        late, keys, peak = [], 0, start
        while flood.is_alive():
            before = pixels.take()
            keys += 1
            pressed = time.monotonic()
            key("5" if keys % 2 else "BackSpace")
            while pixels.take() == before and time.monotonic() - pressed < REDRAW:
                time.sleep(0.01)
            if pixels.take() == before:
                late.append(keys)
            peak = max(peak, resident(game.pid))
            if peak - start > 8 * GROWTH_BOUND:
                break  # enough shown; spare the machine
            time.sleep(0.1)
        flood.close()
        report = ("%d calls (%s), %d keys, %d with no redraw within %.0f s, resident %d KiB to at "
                  "most %d KiB" % (flood.sent, "its own connection" if flood.direct else
                                   "through the bus", keys, len(late), REDRAW, start, peak))
        print("\n" + report)
        self.assertIsNone(game.process.poll(), "the game ended")
        self.assertEqual((late, peak - start <= GROWTH_BOUND), ([], True), report)
        self.assertGreater(keys, 5, report)
        # Once the client has gone and the calls it left queued are answered, the game answers
        # again (a call may time out meanwhile).
        typed = "5" if keys % 2 else ""

        def seen():
            try:
                return guess.queryText().getText(0, -1) == typed
            except GLib.GError:
                return False
        wait_for(seen, "the typing seen", PATIENCE * 6)
