"""Other programs on the accessibility bus that call the game as no screen reader would, or send
it signals in the bus's or the registry's name: the game stays up, answers at once, keeps its
size and stays on the bus once."""

import ctypes
import os
import select
import socket
import struct
import threading
import time

import pyatspi
from gi.repository import GLib

import rawbus
from desktop import (GUESS, PATIENCE, TRIES, GameTest, key, pump, run, scratch_folder,
                     wait_for)
from test_hostile import FieldPixels, resident
from test_restart import root_bus_address

ROOT = "/org/a11y/atspi/accessible/root"
COMPONENT = "org.a11y.atspi.Component"
REGISTRY = "org.a11y.atspi.Registry"
SLOWER = float(os.environ.get("QUILLARK_TIME_SCALE", "1"))
# How long a call that the game answers at once may take, and a key to show, here.
AT_ONCE = 2.0 * SLOWER
# A sanitizer build keeps freed memory aside for a while; keep that small, since these tests
# read the game's size.
SMALL_QUARANTINE = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")
                    + ":quarantine_size_mb=8:thread_local_quarantine_size_kb=64"}
# What such a build may hold on to beyond that, in KiB, above every bound on growth here.
KEPT_ASIDE = 12 * 1024 if SLOWER > 1 else 0


def peak(pid):
    with open("/proc/%d/status" % pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM"))


class BusClient(rawbus.Connection):
    """A raw client that also sends signals, and calls with no interface."""

    def signal(self, destination, path, interface, member, signature="", args=()):
        self.serial += 1
        fields = {rawbus.PATH: path, rawbus.INTERFACE: interface, rawbus.MEMBER: member,
                  rawbus.DESTINATION: destination}
        self.socket.sendall(rawbus.message(rawbus.SIGNAL, self.serial, fields, signature, args))

    def timed_call(self, *args):
        """The answer to a call and how long it took."""
        start = time.monotonic()
        reply = self.call(*args, patience=PATIENCE * 4)
        return reply, time.monotonic() - start


class HostileBusTest(GameTest):

    def setUp(self):
        self.start()

    def start(self):
        """A fresh game, and a client on its bus."""
        self.game = self.start_game(env=SMALL_QUARANTINE)
        self.window = self.frame(self.game)
        self.guess = self.control(self.window, *GUESS)
        self.tries = self.control(self.window, *TRIES)
        self.client = BusClient()
        self.addCleanup(self.client.close)
        self.name = self.client.name_of(self.game.pid)
        return self.guess.path, self.tries.path

    def assertAlive(self):
        self.assertIsNone(self.game.process.poll(), "the game ended")

    def extents(self, path):
        reply, took = self.client.timed_call(self.name, path, COMPONENT, "GetExtents", "u", [0])
        return reply, took

    def test_socket_calls_from_a_client_are_refused(self):
        # Embedded, meant for a plug, made a field's kind ask the "parent" it names for its
        # extents (25 s for one that never answers), or abort on a bad name.
        for case, path, other in [("a path that is none", "not a path", False),
                                  ("a parent that never answers", "/nowhere", False),
                                  ("the other field asked then", "/nowhere", True)]:
            with self.subTest(case):
                fields = self.start()  # one that aborted is gone
                then = fields[1] if other else fields[0]
                self.client.call(self.name, fields[0], "org.a11y.atspi.Socket", "Embedded", "s",
                                 [path])
                reply, took = self.extents(then)
                self.assertAlive()
                self.assertIsNone(reply.error)
                self.assertLess(took, AT_ONCE)
                shown = self.tries if other else self.guess
                box = shown.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                self.assertEqual(reply.values[0], (box.x, box.y, box.width, box.height))

    def test_signals_in_the_registrys_name_change_nothing(self):
        pixels = FieldPixels(self.guess)
        start = resident(self.game.pid)
        # Listeners registered by anyone but the registry: each was kept for good, and every
        # event the game sends walks them all.
        count = 50000
        for n in range(count):
            self.client.signal(self.name, "/org/a11y/atspi/registry", REGISTRY,
                               "EventListenerRegistered", "ss",
                               [":9.%d" % (n % 50), "object:text-changed"])
        # Owner changes of the registry, as the bus alone sends them: each pair registered the
        # game with the registry once more.
        registry = self.client.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "GetNameOwner", "s",
                                    [REGISTRY]).values[0]
        for _ in range(20):
            for old, new in [(registry, ""), ("", registry)]:
                self.client.signal(self.name, "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameOwnerChanged", "sss", [REGISTRY, old, new])
        # All handled once the game answers a call sent after them.
        reply, _ = self.extents(self.guess.path)
        self.assertIsNone(reply.error)
        pump(1.0)
        grown = resident(self.game.pid) - start
        entries = [app for app in pyatspi.Registry.getDesktop(0)
                   if app is not None and app.get_process_id() == self.game.pid]
        before = pixels.take()
        pressed = time.monotonic()
        key("5")
        while pixels.take() == before and time.monotonic() - pressed < AT_ONCE * 5:
            time.sleep(0.01)
        shown = time.monotonic() - pressed
        report = ("%d forged listeners, 20 forged owner pairs: resident +%d KiB, %d entries in "
                  "the registry, a key shown in %.3f s" % (count, grown, len(entries), shown))
        print("\n" + report)
        self.assertAlive()
        self.assertLess(grown, 4 * 1024 + KEPT_ASIDE, report)
        self.assertEqual(len(entries), 1, report)
        self.assertLess(shown, AT_ONCE, report)

    def test_one_huge_call_neither_swells_the_game_nor_keeps_it_off_the_bus(self):
        self.guess.queryEditableText().setTextContents("42")
        wait_for(lambda: self.guess.queryText().getText(0, -1) == "42", "the guess set")
        for member, signature, args in [("InsertText", "isi", [0, "7" * (5 << 20), -1]),
                                        ("SetTextContents", "s", ["7" * (20 << 20)])]:
            with self.subTest(member):
                start = resident(self.game.pid)
                self.client.send(self.name, self.guess.path, "org.a11y.atspi.EditableText",
                                 member, signature, args)
                # The game reads it (or hangs up on it) before it answers a call sent after it.
                self.client.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "GetId", patience=PATIENCE * 4)
                pump(1.0)
                grown = peak(self.game.pid) - start
                print("\n%s of %d MiB: peak %d KiB above the resident size before"
                      % (member, len(args[-2 if member == "InsertText" else 0]) >> 20, grown))
                self.assertAlive()
                self.assertLess(grown, 24 * 1024 + KEPT_ASIDE)
                # Back on the bus, as it was (the registry may still list the connection it
                # left for a moment).
                def field():
                    for app in pyatspi.Registry.getDesktop(0):
                        try:
                            if app is None or app.get_process_id() != self.game.pid:
                                continue
                            guess = self.control(app[0], *GUESS)
                            if guess.queryText().getText(0, -1) == "42":
                                return guess
                        except (GLib.GError, AssertionError, IndexError):
                            continue  # gone meanwhile, or not shown yet
                    return None
                self.guess = wait_for(field, "the game back on its bus with its text")
                self.client.close()
                self.client = BusClient()
                self.name = self.client.name_of(self.game.pid)


class RootWindow:
    """The root window's AT_SPI_BUS as any X client may write it (libX11 through ctypes: it sends
    a large value in big requests)."""

    def __init__(self):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_char_p, ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x.XOpenDisplay(None)
        self.root = x.XDefaultRootWindow(self.display)
        self.property = x.XInternAtom(self.display, b"AT_SPI_BUS", 0)

    def write(self, value, kind="STRING", form=8):
        data = value if isinstance(value, bytes) else value.encode()
        count = len(data) // (form // 8)
        self.x.XChangeProperty(self.display, self.root, self.property,
                               self.x.XInternAtom(self.display, kind.encode(), 0), form, 0,
                               data, count)
        self.x.XSync(self.display, 0)

    def close(self):
        self.x.XCloseDisplay(self.display)


class Mute(threading.Thread):
    """A Unix socket that takes every connection and never says a word, or (queue_full) one
    whose queue is full and that takes none."""

    def __init__(self, folder, queue_full=False):
        super().__init__(daemon=True)
        self.path = os.path.join(folder, "full" if queue_full else "mute")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(0)
        self.held, self.queue_full = [], queue_full
        if queue_full:  # one waits unaccepted: the queue of none is full
            self.held.append(socket.socket(socket.AF_UNIX, socket.SOCK_STREAM))
            self.held[0].connect(self.path)
        self.stopped = threading.Event()

    def run(self):
        while not self.stopped.is_set() and not self.queue_full:
            if select.select([self.server], [], [], 0.1)[0]:
                self.held.append(self.server.accept()[0])
        self.stopped.wait()

    def close(self):
        self.stopped.set()
        self.join(PATIENCE)
        for held in self.held:
            held.close()
        self.server.close()


class BusAddressTest(GameTest):
    """Any X client may write the root window's AT_SPI_BUS: the game neither waits for what it
    names nor leaves the bus it is on for it."""

    def setUp(self):
        self.game = self.start_game(env=SMALL_QUARANTINE)
        self.guess = self.control(self.frame(self.game), *GUESS)
        self.root = RootWindow()
        self.addCleanup(self.root.close)
        self.address = root_bus_address()
        self.assertTrue(self.address)
        self.addCleanup(self.root.write, self.address)
        self.folder = scratch_folder(self)

    def back_on_its_bus(self):
        """Waits until the game is on the bus the root window names."""
        client = BusClient(self.address)
        self.addCleanup(client.close)

        def there():
            try:
                return client.name_of(self.game.pid)
            except AssertionError:
                return None
        return wait_for(there, "the game on its bus"), client

    def assertOnItsBus(self, text):
        """The game is on the bus it was on: the registry lists it, and it answers there."""
        self.assertIsNone(self.game.process.poll(), "the game ended")
        client = BusClient(self.address)
        self.addCleanup(client.close)
        name = client.name_of(self.game.pid)
        reply = client.call(name, self.guess.path, "org.a11y.atspi.Text", "GetText", "ii", [0, -1])
        self.assertEqual(reply.values, [text])
        entries = [app for app in pyatspi.Registry.getDesktop(0)
                   if app is not None and app.get_process_id() == self.game.pid]
        self.assertEqual(len(entries), 1)

    def test_a_bus_that_never_answers_holds_up_nothing(self):
        pixels = FieldPixels(self.guess)
        typed = ""
        for case, queue_full in [("a socket that takes the connection and never speaks", False),
                                 ("a socket whose queue is full", True)]:
            with self.subTest(case):
                mute = Mute(self.folder, queue_full)
                self.addCleanup(mute.close)
                mute.start()
                self.root.write("unix:path=" + mute.path)
                # Keys go on at once, while the game tries that bus and after it gave up.
                for after in (0.5, 6.0):  # and once it has given up (after 5 s)
                    time.sleep(after)
                    before = pixels.take()
                    pressed = time.monotonic()
                    key("5")
                    typed += "5"
                    while pixels.take() == before and time.monotonic() - pressed < AT_ONCE * 5:
                        time.sleep(0.01)
                    shown = time.monotonic() - pressed
                    print("\n%s: a key %.1f s after the address shown in %.3f s"
                          % (case, after, shown))
                    self.assertLess(shown, AT_ONCE)
                self.root.write(self.address)
                mute.close()
                os.unlink(mute.path)
                self.assertOnItsBus(typed)

    def test_flipping_between_names_of_its_bus_keeps_the_game_its_size(self):
        # Each move to another bus starts the bridge anew, which keeps a kilobyte of each start.
        other = self.address.split(",guid=")[0]  # the same bus, named without its id
        self.assertNotEqual(other, self.address)
        pixels = FieldPixels(self.guess)

        def flip(times):
            for n in range(times):
                self.root.write(other if n % 2 == 0 else self.address)
                pump(0.03)  # as long as a move takes
        flip(40)
        pump(0.5)
        start = resident(self.game.pid)
        flip(300)
        pump(0.5)
        grown = resident(self.game.pid) - start
        print("\n300 flips between two names of its bus: resident +%d KiB" % grown)
        self.root.write(self.address)
        self.assertLess(grown, 32 + KEPT_ASIDE)
        before = pixels.take()
        key("5")
        wait_for(lambda: pixels.take() != before, "the key shown")
        self.assertOnItsBus("5")

    def test_a_bogus_address_leaves_the_game_on_its_bus(self):
        marker = os.path.join(self.folder, "ran")
        for case, value, kind, form in [
                ("nothing listens there", "unix:path=" + os.path.join(self.folder, "none"),
                 "STRING", 8),
                ("a 4 MB value", "unix:path=/" + "x" * (4 << 20), "STRING", 8),
                ("another type", struct.pack("=l", 42), "INTEGER", 32),
                ("a program to run", "unixexec:path=/usr/bin/touch,argv1=" + marker,
                 "STRING", 8),
                ("another host", "tcp:host=127.0.0.1,port=9", "STRING", 8)]:
            with self.subTest(case):
                name, client = self.back_on_its_bus()  # after a row that failed
                client.call(name, self.guess.path, "org.a11y.atspi.EditableText",
                            "SetTextContents", "s", [case])
                wait_for(lambda: client.call(name, self.guess.path, "org.a11y.atspi.Text",
                                             "GetText", "ii", [0, -1]).values == [case],
                         "the text set")
                self.root.write(value, kind, form)
                pump(1.0 * SLOWER)
                self.assertFalse(os.path.exists(marker), "the game ran a program")
                self.assertOnItsBus(case)
                self.root.write(self.address)


class KeystrokeListenerTest(GameTest):
    """A screen reader hears each key before the game takes it and may keep it; one that never
    answers holds up nothing for long."""

    def test_typing_goes_on_past_a_keystroke_listener_that_never_answers(self):
        game = self.start_game(env=SMALL_QUARANTINE)
        guess = self.control(self.frame(game), *GUESS)
        mute = BusClient()
        self.addCleanup(mute.close)
        # As Orca registers: every key, pressed and released, waited for and maybe kept.
        reply = mute.call(REGISTRY, "/org/a11y/atspi/registry/deviceeventcontroller",
                          "org.a11y.atspi.DeviceEventController", "RegisterKeystrokeListener",
                          "oa(iisi)uu(bbb)", ["/org/quillark/mute", [], 0, 3,
                                              (True, True, False)])
        self.assertIsNone(reply.error)
        pump(0.5)  # the game hears of the listener
        start = time.monotonic()
        run("xdotool", "type", "--delay", "50", "123456")  # as a quick hand types
        wait_for(lambda: guess.queryText().getText(0, -1) == "123456", "the digits shown",
                 PATIENCE * 2)
        took = time.monotonic() - start
        print("\n\"123456\" typed past a listener that never answers shown after %.2f s" % took)
        self.assertIsNone(game.process.poll(), "the game ended")
        self.assertLess(took, 1.5 * SLOWER)


class ErrorBoxTest(GameTest):
    """Error boxes opened and closed over the bus, as fast as a client can: the bridge keeps what
    it sent of each for a while (its leases, 15 s), and nothing after that."""

    LEASE = 16.0

    def test_boxes_opened_over_the_bus_leave_nothing_behind(self):
        game = self.start_game(env=SMALL_QUARANTINE)
        app = game.application()
        ok = self.control(self.frame(game), "push button", "OK")

        def alert():
            return next((w for w in app if w is not None and w.getRoleName() == "alert"), None)

        def boxes(count):
            for _ in range(count):
                ok.queryAction().doAction(0)  # an empty guess: the error box
                box = wait_for(alert, "the error box")
                button = wait_for(lambda: next((c for c in box if c.getRoleName() == "push button"),
                                               None), "its button")
                button.queryAction().doAction(0)
                wait_for(lambda: alert() is None, "the error box closed")
        count = 200
        boxes(count)
        pump(self.LEASE * SLOWER)
        start = resident(game.pid)
        boxes(count)
        pump(self.LEASE * SLOWER)
        boxes(count)
        pump(self.LEASE * SLOWER)
        grown = resident(game.pid) - start
        print("\n%d more boxes after the bridge's leases ran out: resident +%d KiB" % (2 * count,
                                                                                    grown))
        self.assertIsNone(game.process.poll(), "the game ended")
        # Measured once the last boxes' leases ran out too: while they hold, what the allocator
        # takes for them beside what the expired ones left varies from run to run (16 to 192 KiB
        # seen); after, 16 to 36 KiB. Boxes that each kept what the bridge sent of them (1.7 KiB)
        # would add some 680 KiB.
        self.assertLess(grown, 128 + KEPT_ASIDE)
