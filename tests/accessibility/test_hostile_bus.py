"""Other programs on the accessibility bus that call the game as no screen reader would, or send
it signals in the bus's or the registry's name: the game stays up, answers at once, keeps its
size and stays on the bus once."""

import os
import time

import pyatspi

import rawbus
from desktop import GUESS, PATIENCE, TRIES, GameTest, key, pump, wait_for
from test_hostile import FieldPixels, resident

ROOT = "/org/a11y/atspi/accessible/root"
COMPONENT = "org.a11y.atspi.Component"
REGISTRY = "org.a11y.atspi.Registry"
SLOWER = float(os.environ.get("QUILLARK_TIME_SCALE", "1"))
# How long a call that the game answers at once may take, and a key to show, here.
AT_ONCE = 2.0 * SLOWER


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
        self.game = self.start_game()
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
        self.assertLess(grown, 4 * 1024, report)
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
                self.assertLess(grown, 24 * 1024)
                # Back on the bus, as it was.
                window = self.frame(self.game)
                guess = self.control(window, *GUESS)
                wait_for(lambda: guess.queryText().getText(0, -1) == "42",
                         "the field as it was, read over the bus")
                self.client.close()
                self.client = BusClient()
                self.name = self.client.name_of(self.game.pid)
                self.guess = guess
