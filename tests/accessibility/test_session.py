"""The game and a bus launcher that names the accessibility bus only on the session bus, as on a
Wayland desktop, where it writes nothing on the X root window: the game turns its accessibility
on when the launcher's org.a11y.Status says the desktop's switch is on or a screen reader runs,
also when that changes after the game started and when the launcher starts after the game.
Until then nothing of it is loaded, and the game wakes up no more than before. What another
client of the session sends the game in the launcher's name changes nothing."""

import json
import os
import signal
import subprocess

from gi.repository import Gio, GLib

from desktop import PATIENCE, GameTest, key, pump, run, scratch_folder, wait_for
from test_restart import wakeups
from test_switch import LIBRARIES, SETTLE, loaded

HERE = os.path.dirname(os.path.abspath(__file__))

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
STATUS = "org.a11y.Status"


def session():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def owner_of(name):
    try:
        return session().call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "GetNameOwner", GLib.Variant("(s)", (name,)),
                                   None, Gio.DBusCallFlags.NONE, 1000, None).unpack()[0]
    except GLib.Error:
        return None


def unique_name_of(pid):
    """The session bus's name for a process's connection, or None."""
    bus = session()
    names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "ListNames", None, None, Gio.DBusCallFlags.NONE, 1000, None).unpack()[0]
    for name in names:
        if not name.startswith(":"):
            continue
        try:
            found = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                  GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, 1000,
                                  None).unpack()[0]
        except GLib.Error:
            continue
        if found == pid:
            return name
    return None


def set_status(name, value):
    session().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                        GLib.Variant("(ssv)", (STATUS, name, GLib.Variant("b", value))), None,
                        Gio.DBusCallFlags.NONE, 1000, None)


def root_bus():
    """The root window's AT_SPI_BUS as xprop shows it, or None."""
    shown = run("xprop", "-root", "AT_SPI_BUS")
    return shown if "=" in shown else None


class Launcher:
    """The session's bus launcher, started as a Wayland session starts it: it names its bus on
    the session bus only. Its settings live in its memory, both off at start; its bus's socket
    in a folder of its own. The test's clients each look from a process of their own, since an
    AT-SPI client keeps to the first bus it found."""

    def __init__(self, test):
        environment = dict(os.environ, WAYLAND_DISPLAY="wayland-quillark-test",
                           GSETTINGS_BACKEND="memory", XDG_RUNTIME_DIR=scratch_folder(test))
        self.process = subprocess.Popen([LAUNCHER, "--launch-immediately"], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        test.addCleanup(self.kill)
        wait_for(lambda: owner_of("org.a11y.Bus"), "the launcher on the session bus")

    def look(self, pid):
        """What a client started now on the launcher's bus finds of the game, or None."""
        address = session().call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                      "GetAddress", None, None, Gio.DBusCallFlags.NO_AUTO_START,
                                      1000, None).unpack()[0]
        done = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "probe.py"), str(pid)],
                              capture_output=True, text=True, timeout=PATIENCE,
                              env=dict(os.environ, AT_SPI_BUS_ADDRESS=address))
        if done.returncode != 0:
            raise AssertionError(done.stderr)
        return json.loads(done.stdout)

    def kill(self):
        if self.process.poll() is None:
            # Its bus ends with it (SIGTERM; a killed launcher would leave its bus behind).
            self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=PATIENCE)
        wait_for(lambda: not owner_of("org.a11y.Bus"), "the launcher gone")


class SessionTest(GameTest):

    bus_at_start = False

    def quiet(self, game):
        """The game stays off: nothing loaded, not on the bus, and no wake-up in two seconds."""
        pump(SETTLE)
        self.assertEqual(loaded(game), set())
        before = wakeups(game.pid)
        pump(2)
        self.assertEqual(wakeups(game.pid) - before, 0, "wake-ups while off")

    def test_the_launchers_status_turns_the_game_on_also_after_it_started(self):
        for switch in ("IsEnabled", "ScreenReaderEnabled"):
            with self.subTest(switch):
                launcher = Launcher(self)
                try:
                    self.assertIsNone(root_bus(), "the launcher wrote the root window")
                    game = self.start_game()
                    self.quiet(game)
                    set_status(switch, True)
                    wait_for(lambda: launcher.look(game.pid), "the game on the launcher's bus")
                    self.assertEqual(loaded(game), set(LIBRARIES))
                    before = wakeups(game.pid)
                    pump(2)
                    self.assertLessEqual(wakeups(game.pid) - before, 3, "wake-ups while idle, on")
                    key("alt+c")
                    self.assertEqual(game.process.wait(timeout=PATIENCE), 0)
                finally:
                    launcher.kill()  # the next row starts with a launcher of its own

    def test_a_launcher_that_starts_later_or_is_on_at_the_start(self):
        game = self.start_game()
        self.quiet(game)  # no launcher yet: none is started for the game
        self.assertIsNone(owner_of("org.a11y.Bus"))
        launcher = Launcher(self)
        self.quiet(game)
        set_status("IsEnabled", True)
        wait_for(lambda: launcher.look(game.pid), "the game on the launcher's bus")
        # A game started while it is on joins after its first paint.
        later = self.start_game()
        wait_for(lambda: launcher.look(later.pid), "the later game on the launcher's bus")

    def test_what_another_client_sends_in_the_launchers_name_changes_nothing(self):
        launcher = Launcher(self)
        game = self.start_game()
        self.quiet(game)
        name = wait_for(lambda: unique_name_of(game.pid), "the game on the session bus")
        changed = GLib.Variant("(sa{sv}as)", (STATUS, {"IsEnabled": GLib.Variant("b", True),
                                                       "ScreenReaderEnabled": GLib.Variant("b", True)},
                                              []))
        owner = GLib.Variant("(sss)", ("org.a11y.Bus", "", session().get_unique_name()))
        bus = session()
        # Straight to the game, from another client: a forged change and a forged new owner.
        bus.emit_signal(name, "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                        "PropertiesChanged", changed)
        bus.emit_signal(name, "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                        owner)
        bus.flush_sync(None)
        self.quiet(game)
        self.assertIsNone(launcher.look(game.pid))
        # The launcher's own word still counts.
        set_status("ScreenReaderEnabled", True)
        wait_for(lambda: launcher.look(game.pid), "the game on the launcher's bus")
