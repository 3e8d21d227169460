"""A small desktop for the accessibility tests: a private X server, the accessibility bus of
the session bus the test runs in (dbus-run-session), the game, and an AT-SPI client that looks
at it from outside as a screen reader does. Every wait has a deadline and fails rather than
hangs."""

import atexit
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import pyatspi
from gi.repository import GLib

PROGRAM = os.environ.get("QUILLARK_PROGRAM", "")
# Seconds for anything the program or the bus should do at once; a sanitizer build is slower.
PATIENCE = 10.0 * float(os.environ.get("QUILLARK_TIME_SCALE", "1"))
# What AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer write when they find a fault.
SANITIZER_REPORTS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer")

# The game's fields as a screen reader finds them (role, name), and what a miss says.
GUESS = ("entry", "Enter your value here")
TRIES = ("entry", "Number of tries")
MISSES = ("Wrong, too small!", "Wrong, too big!")
TITLE = "Quillark v1.01"
# The comment line: a status line, read on request.
LINE = "status bar"
# Each guess's news, as one notification: the verdict as it stands (none in a new round's first
# guess that leaves the comment alone), the count and the circle.
NEWS = re.compile(r"^(?:(?P<verdict>.+) )?"
                  r"Number of tries (?P<count>-?\d+)\. (?P<circle>\w+) circle\.$")


def news_of(text):
    """The verdict, count and circle colour a guess's news tells, or None for other words."""
    found = NEWS.match(text or "")
    return found and (found["verdict"] or "", int(found["count"]), found["circle"])


def pump(seconds=0.0):
    """Lets the client's main context deliver events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(condition, what, patience=PATIENCE):
    """Pumps events until condition() gives something true, and returns it."""
    deadline = time.monotonic() + patience
    while True:
        pump()
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (patience, what))
        time.sleep(0.02)


def states(accessible):
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


def run(*command, **kwargs):
    return subprocess.run(command, check=True, timeout=PATIENCE, capture_output=True, text=True,
                          **kwargs).stdout


class Display:
    """A private Xvfb at 96 dpi with no window manager, as the other window tests use."""

    def __init__(self):
        # QUILLARK_TEST_DISPLAYS ("150-159") keeps the server to numbers of one's own on a shared
        # machine; otherwise it takes the first free one.
        wanted = os.environ.get("QUILLARK_TEST_DISPLAYS", "")
        first, _, last = wanted.partition("-")
        choices = [":%d" % n for n in range(int(first), int(last or first) + 1)] if first else [None]
        for choice in choices:
            number = self._start(choice)
            if number:
                break
        else:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        os.environ["DISPLAY"] = self.name
        # Programs the session bus starts (the bus launcher) must see this display too.
        run("dbus-update-activation-environment", "DISPLAY")

    def _start(self, display):
        """Starts Xvfb (on that display, if given); its number, or None when it did not start."""
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb"] + ([display] if display else []) +
            ["-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-dpi", "96",
             "-noreset", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + PATIENCE
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.close()
            return None
        return number.decode().strip()

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=PATIENCE)


def start_bus():
    """What a desktop's accessibility switch or a starting screen reader does: asks the session
    bus for the accessibility bus, whose launcher publishes it on the root window."""
    run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
        "org.a11y.Bus.GetAddress")


class Game:
    """The real program, started on the test's display; killed if a test leaves it running."""

    def __init__(self, path=PROGRAM, env=None):
        environment = dict(os.environ)
        environment.update(env or {})
        self.process = subprocess.Popen([path], env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        self.pid = self.process.pid

    def mapped_libraries(self):
        with open("/proc/%d/maps" % self.pid) as maps:
            return {line.split()[-1].rsplit("/", 1)[-1] for line in maps if "/" in line}

    def window(self):
        """Waits until the window shows and returns its id."""
        def find():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                                 capture_output=True, text=True, timeout=PATIENCE).stdout.split()
            return out[0] if out else None
        return wait_for(find, "the game's window")

    def application(self):
        """The game as the registry lists it."""
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is not None and app.get_process_id() == self.pid:
                    return app
            return None
        return wait_for(find, "the game on the accessibility bus")

    def close(self):
        if self.process.stderr.closed:
            return  # closed before
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=PATIENCE)
        errors = self.process.stderr.read().decode(errors="replace")
        self.process.stderr.close()
        # A sanitizer build reports a fault on the game's standard error (and ends it).
        for sign in SANITIZER_REPORTS:
            if sign in errors:
                raise AssertionError("the game reported a fault:\n" + errors[-6000:])


# In a Wayland session (QUILLARK_TEST_WAYLAND, set by test_wayland.py) keys come through the
# compositor's virtual keyboard; the first key after wtype hands over its keymap may be lost
# unless it waits a little first.
WAYLAND_KEYS = ["wtype", "-s", "50", "-d", "30"]


def wtype_keys(keys):
    """xdotool's key names ("ctrl+a", "Return") as wtype's arguments."""
    words = []
    for combination in keys:
        *modifiers, last = combination.split("+")
        modifiers = [m.lower() for m in modifiers]
        for modifier in modifiers:
            words += ["-M", modifier]
        words += ["-k", last]
        for modifier in reversed(modifiers):
            words += ["-m", modifier]
    return words


def key(*keys):
    """Real key presses into the window that has the keyboard: through XTest, or in a Wayland
    session through the compositor."""
    if os.environ.get("QUILLARK_TEST_WAYLAND"):
        run(*WAYLAND_KEYS, *wtype_keys(keys))
    else:
        run("xdotool", "key", "--delay", "30", *keys)


def type_text(text):
    if os.environ.get("QUILLARK_TEST_WAYLAND"):
        run(*WAYLAND_KEYS, "--", text)
    else:
        run("xdotool", "type", "--delay", "30", "--", text)


class Recorder:
    """Collects the events a screen reader would get, in order."""

    def __init__(self, *event_types):
        self.events = []
        self.types = event_types
        pyatspi.Registry.registerEventListener(self._note, *event_types)

    def _note(self, event):
        try:
            self.events.append((event.type, event.source.name, event.source.getRoleName(),
                                event.detail1, event.detail2, event.any_data))
        except Exception:  # a source gone meanwhile
            self.events.append((event.type, None, None, event.detail1, event.detail2, None))

    def clear(self):
        pump()
        self.events = []

    def wait(self, match, what):
        """Waits for an event that match() accepts and returns it."""
        return wait_for(lambda: next((e for e in self.events if match(e)), None), what)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._note, *self.types)


_display = None


def desktop():
    """The test process's one display: the bus launcher publishes its bus on the display it
    started with, so every test of a process shares it."""
    global _display
    if _display is None:
        for tool in ("Xvfb", "xdotool", "xwininfo", "dbus-send"):
            if not shutil.which(tool):
                raise AssertionError("%s is not installed (tests/accessibility/setup installs it)" % tool)
        _display = Display()
        atexit.register(_display.close)
    return _display


class GameTest(unittest.TestCase):
    """The shared desktop with its accessibility bus, and a fresh game for each test."""

    bus_at_start = True

    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise AssertionError("QUILLARK_PROGRAM names no program")
        cls.display = desktop()
        if cls.bus_at_start:
            start_bus()

    def start_game(self, **kwargs):
        game = Game(**kwargs)
        self.addCleanup(game.close)
        game.window()
        return game

    def frame(self, game):
        app = game.application()
        return wait_for(lambda: app.childCount and app[0], "the game's window in its tree")

    def control(self, frame, role, name):
        for child in frame:
            if child.getRoleName() == role and child.name == name:
                return child
        self.fail("no %s named %r in %s" % (role, name, [(c.getRoleName(), c.name) for c in frame]))

    def focused(self, container):
        return [(c.getRoleName(), c.name) for c in container if "focused" in states(c)]


def halve_to_hit(guess):
    """Plays a round as a player who cannot see it: guess(number) gives the verdict heard, and
    each next guess halves what is left. Returns the hit's verdict, or None after eight misses."""
    low, high = 1, 100
    for _ in range(8):
        middle = (low + high) // 2
        verdict = guess(middle)
        if verdict == MISSES[0]:
            low = middle + 1
        elif verdict == MISSES[1]:
            high = middle - 1
        else:
            return verdict
    return None


def scratch_folder(test):
    folder = tempfile.mkdtemp(prefix="quillark-access-")
    test.addCleanup(shutil.rmtree, folder, True)
    return folder
