"""The accessibility bus goes away, or another replaces it, while the game runs: the game leaves
the old bus and joins the new one with its window and focus as they are, and Orca started there
hears it. Every AT-SPI client here runs in a process of its own (probe.py, Orca), since such a
client keeps to the first bus it found; the old bus, whose address a new bus takes over, is
watched through a raw D-Bus connection opened before."""

import json
import os
import signal
import subprocess
import time

import rawbus
from desktop import (GUESS, LINE, PATIENCE, TITLE, GameTest, key, run, scratch_folder, start_bus,
                     type_text, wait_for)
from orca import Orca

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe.py")
OK = ["push button", "OK"]
REGISTRY = "org.a11y.atspi.Registry"


def root_bus_address():
    """The accessibility bus the root window names, or ""."""
    out = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], capture_output=True, text=True,
                         timeout=PATIENCE).stdout
    return out.split('"')[1] if '"' in out else ""


def owner(name, bus):
    """The process that owns a name on a bus ("--session", or an address)."""
    where = bus if bus == "--session" else "--bus=" + bus
    out = run("dbus-send", where, "--print-reply", "--dest=org.freedesktop.DBus",
              "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
              "string:" + name)
    return int(out.split()[-1])


def descendants(pid):
    found = []
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as children:
            for child in map(int, children.read().split()):
                found += [child] + descendants(child)
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def wakeups(pid):
    """The voluntary context switches of all of a process's threads so far."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, task)) as status:
            total += sum(int(line.split()[1]) for line in status
                         if line.startswith("voluntary_ctxt_switches"))
    return total


class BusRestartTest(GameTest):

    def setUp(self):
        # Bus processes this test left running: the old bus of a launcher that was killed alone.
        self.leftovers = []
        self.addCleanup(self.end, self.leftovers)

    def end(self, pids):
        for pid in pids:
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not any(map(alive, pids)), "the old bus gone")

    def probe(self, pid):
        """What a client started now finds of the game: None when it is not on the bus."""
        done = subprocess.run(["/usr/bin/python3", PROBE, str(pid)], capture_output=True,
                              text=True, timeout=PATIENCE)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def start_on_bus(self):
        game = self.start_game()
        wait_for(lambda: self.probe(game.pid), "the game on the bus")
        return game, root_bus_address()

    def new_bus(self, old):
        """What a screen reader started now does: asks for the bus, whose launcher publishes it
        on the root window."""
        start_bus()
        wait_for(lambda: root_bus_address() not in ("", old), "a new bus on the root window")

    def test_the_game_joins_the_next_bus_after_its_own_was_killed(self):
        game, old = self.start_on_bus()
        # The window as a player left it: a miss, and the keyboard on OK.
        type_text("0")
        key("Return", "Tab")
        bus = [owner("org.a11y.Bus", "--session"), owner("org.a11y.atspi.Registry", old)]
        bus += descendants(bus[0])
        self.end(bus)
        self.new_bus(old)

        seen = wait_for(lambda: self.probe(game.pid), "the game on the new bus")
        self.assertEqual(seen["window"], ["frame", TITLE])
        self.assertEqual(seen["focused"], [OK])
        names = [(role, name) for role, name, states in seen["children"]]
        for control in [("image", "Red circle"), (LINE, "Wrong, too small!"), tuple(GUESS)]:
            self.assertIn(control, names)
        self.assertEqual(len(names), 11)

        # Idle again: the game wakes up for nothing.
        time.sleep(0.5)
        before = wakeups(game.pid)
        time.sleep(2)
        self.assertEqual(wakeups(game.pid) - before, 0, "wake-ups in 2 s of idle")

        # Orca, started on the new bus, follows the keyboard and hears the next verdict.
        orca = Orca(scratch_folder(self))
        self.addCleanup(orca.close)
        said = orca.hear(lambda: key("shift+Tab"))
        self.assertTrue(any(s.startswith("Enter your value here entry") for s in said), said)
        said = orca.hear(lambda: (key("ctrl+a"), type_text("0"), key("Return")))
        self.assertIn("notification Wrong, too small! Number of tries 2. Red circle.", said)
        # It ends as usual, leaving the bus (and, in a sanitizer build, nothing behind).
        key("alt+c")
        self.assertEqual(game.process.wait(timeout=PATIENCE), 0)

    def test_the_game_moves_to_a_bus_that_replaces_its_own(self):
        """The launcher alone ends; the bus it started runs on. Another launcher, started now,
        publishes a new bus: the game leaves the old one and joins the new."""
        game, old = self.start_on_bus()
        old_bus = rawbus.Connection(old)
        self.addCleanup(old_bus.close)
        name = old_bus.name_of(game.pid)
        self.assertIn(name, self.applications(old_bus))
        launcher = owner("org.a11y.Bus", "--session")
        self.leftovers += descendants(launcher) + [owner(REGISTRY, old)]
        self.end([launcher])
        self.new_bus(old)

        seen = wait_for(lambda: self.probe(game.pid), "the game on the new bus")
        self.assertEqual(seen["focused"], [list(GUESS)])
        # The old bus still runs; the game closed its connection there, and its registry
        # lists the game no more.
        names = lambda: old_bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "ListNames").values[0]
        wait_for(lambda: name not in names(), "the game's connection to the old bus closed")
        self.assertNotIn(name, self.applications(old_bus))
        key("alt+c")
        self.assertEqual(game.process.wait(timeout=PATIENCE), 0)

    @staticmethod
    def applications(bus):
        """The bus names of the programs a bus's registry lists."""
        reply = bus.call(REGISTRY, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible",
                         "GetChildren")
        return [app for app, path in reply.values[0]]
