"""The game between two accessibility buses: a new bus at the address of the one it lost (an
address fixed by AT_SPI_BUS_ADDRESS, or published on the root window again, as a launcher that
reuses its socket does), where only the loss tells the game to go and look; the gap while no
bus runs, where it must cost nothing; and keys while a screen reader listens to them and the bus
is jammed by a client that never reads, which must reach the controls without waiting for it.
The buses here are dbus-daemons with the accessibility bus's configuration and a registry of
their own; every AT-SPI client looks from a process of its own (probe.py, key_listener.py)."""

import json
import os
import select
import signal
import subprocess
import time

from desktop import GUESS, PATIENCE, GameTest, key, run, scratch_folder, type_text, wait_for
from test_hostile import FLOOD, REDRAW, FieldPixels, Flood
from test_restart import wakeups

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG = "/usr/share/defaults/at-spi2/accessibility.conf"
REGISTRY = "/usr/libexec/at-spi2-registryd"


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def root_bus(address=None):
    """Sets the root window's AT_SPI_BUS as a bus launcher does (None: removes it)."""
    if address is None:
        run("xprop", "-root", "-remove", "AT_SPI_BUS")
    else:
        run("xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address)


class Bus:
    """An accessibility bus listening on a socket path, with its registry."""

    def __init__(self, test, path):
        # The socket may be the one of a bus that still runs: that bus keeps listening on it,
        # unreachable, as when a launcher's new bus takes over its old one's socket.
        if os.path.exists(path):
            os.unlink(path)
        self.address = "unix:path=" + path
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--nofork", "--config-file=" + CONFIG, "--address=" + self.address],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.kill)
        wait_for(lambda: os.path.exists(path), "the bus listening at " + path)
        self.registry = subprocess.Popen(
            [REGISTRY], env=dict(os.environ, AT_SPI_BUS_ADDRESS=self.address),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "true" in run(
            "dbus-send", "--bus=" + self.address, "--print-reply", "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
            "string:org.a11y.atspi.Registry"), "the registry on the bus")

    def kill(self):
        for process in (self.registry, self.daemon):
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
            process.wait(timeout=PATIENCE)

    def look(self, pid):
        """What a client started now on this bus finds of the game, or None."""
        done = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "probe.py"), str(pid)],
                              capture_output=True, text=True, timeout=PATIENCE,
                              env=dict(os.environ, AT_SPI_BUS_ADDRESS=self.address))
        if done.returncode != 0:
            raise AssertionError(done.stderr)
        return json.loads(done.stdout)


class SameAddressTest(GameTest):

    bus_at_start = False

    def start_on(self, bus, named):
        """The game on the bus: named by AT_SPI_BUS_ADDRESS, or found on the root window."""
        if named:
            game = self.start_game(env={"AT_SPI_BUS_ADDRESS": bus.address})
        else:
            root_bus(bus.address)
            self.addCleanup(root_bus, None)
            game = self.start_game(env={"AT_SPI_BUS_ADDRESS": ""})
        wait_for(lambda: bus.look(game.pid), "the game on the first bus")
        return game

    def test_the_game_joins_the_next_bus_at_the_address_of_the_one_it_lost(self):
        for named in (True, False):
            with self.subTest("AT_SPI_BUS_ADDRESS" if named else "the root window"):
                path = os.path.join(scratch_folder(self), "bus")
                old = Bus(self, path)
                game = self.start_on(old, named)
                type_text("0")
                key("Return", "Tab")  # a miss, and the keyboard on OK
                # The next bus takes over the socket; the root window names it again, as a
                # launcher does; then the old bus ends, and the game loses it.
                new = Bus(self, path)
                if not named:
                    root_bus(new.address)
                old.kill()
                seen = wait_for(lambda: new.look(game.pid), "the game on the next bus")
                self.assertEqual(seen["focused"], [["push button", "OK"]])
                names = [(role, name) for role, name, states in seen["children"]]
                self.assertIn(("image", "Red circle"), names)
                key("alt+c")
                self.assertEqual(game.process.wait(timeout=PATIENCE), 0)

    def test_while_no_bus_runs_the_game_costs_nothing_and_answers_the_keyboard(self):
        path = os.path.join(scratch_folder(self), "bus")
        bus = Bus(self, path)
        game = self.start_on(bus, named=True)
        bus.kill()
        time.sleep(1)  # the loss is seen and handled
        before, ticks = wakeups(game.pid), cpu_ticks(game.pid)
        time.sleep(2)
        self.assertEqual((wakeups(game.pid) - before, cpu_ticks(game.pid) - ticks), (0, 0),
                         "wake-ups and processor ticks in 2 s with no bus")
        self.assertIsNone(game.process.poll(), "the game ended")
        # The keyboard still works: Alt+C closes the game.
        key("alt+c")
        self.assertEqual(game.process.wait(timeout=PATIENCE), 0)


class KeyListener:
    """key_listener.py in a process of its own, and the lines it prints. They are read from the
    pipe as they come: a buffered reader takes every line waiting and keeps the later ones out
    of select's sight."""

    def __init__(self, test, seconds):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "key_listener.py"),
                                         str(int(seconds))], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        test.addCleanup(self.process.stdout.close)
        test.addCleanup(self.process.wait, PATIENCE)
        test.addCleanup(self.process.kill)
        self.lines, self.pending = [], b""

    def hear(self, *wanted):
        """Waits until it has printed the wanted lines, in that order, among others."""
        stream = self.process.stdout.fileno()
        deadline = time.monotonic() + PATIENCE
        for line in wanted:
            while line not in self.lines:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([stream], [], [], left)[0]:
                    raise AssertionError("the screen reader did not hear %r; it heard %r"
                                         % (line, self.lines))
                chunk = os.read(stream, 4096)
                if not chunk:
                    raise AssertionError("the screen reader ended; it heard %r" % self.lines)
                *complete, self.pending = (self.pending + chunk).split(b"\n")
                self.lines += [text.decode(errors="replace") for text in complete]
            del self.lines[:self.lines.index(line) + 1]


class JammedBusTest(GameTest):

    # Keys a player types in a quick run, and the keys that take them back out.
    BURST = "5" * 10
    ERASE = ["BackSpace"] * len(BURST)

    def test_keys_skip_a_listening_screen_reader_while_the_bus_is_jammed(self):
        # A screen reader hears each key before the field gets it, through a call that waits
        # for its answer. Behind a jammed bus that call cannot go out, and a key that waited
        # for it would show only when the call gives up: a run of keys a second apart.
        game = self.start_game()
        guess = self.control(self.frame(game), *GUESS)
        listener = KeyListener(self, FLOOD + 6 * PATIENCE)
        listener.hear("listening")
        text = lambda: guess.queryText().getText(0, -1)
        # The game passes each key to it, then to the field. The field's two looks, full and
        # empty, are taken now, as the player sees them.
        pixels = FieldPixels(guess)
        type_text(self.BURST)
        listener.hear(*self.BURST)
        wait_for(lambda: text() == self.BURST, "the keys typed")
        full = pixels.take()
        key(*self.ERASE)
        listener.hear(*self.ERASE)
        wait_for(lambda: text() == "", "the field emptied")
        empty = pixels.take()

        flood = Flood(game.pid, FLOOD)
        self.addCleanup(flood.close)
        flood.start()
        time.sleep(1)  # the bus jammed
        late, runs = [], 0
        while flood.is_alive():
            for press, shown in ((lambda: type_text(self.BURST), full),
                                 (lambda: key(*self.ERASE), empty)):
                runs += 1
                press()
                sent = time.monotonic()
                while pixels.take() != shown and time.monotonic() - sent < REDRAW:
                    time.sleep(0.01)
                if pixels.take() != shown:
                    wait_for(lambda: pixels.take() == shown, "the run of keys shown",
                             FLOOD + PATIENCE)
                    late.append("run %d in %.1f s" % (runs, time.monotonic() - sent))
            time.sleep(0.1)
        flood.close()
        self.assertEqual(late, [], "runs of %d keys not all shown within %.0f s of the last, "
                         "of %d runs" % (len(self.BURST), REDRAW, runs))
        self.assertGreater(runs, 5)
        self.assertIsNone(game.process.poll(), "the game ended")
        # Once the bus takes what waits (the game answers again), the screen reader hears the
        # keys again.
        wait_for(lambda: text() == "", "the game answering on the bus")
        key("8")
        listener.hear("8")
        wait_for(lambda: text() == "8", "the key typed after the jam")
