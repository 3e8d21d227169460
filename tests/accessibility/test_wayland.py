"""A round under Orca on a Wayland desktop: sway without a screen, the game through XWayland, keys
through the compositor (wtype), pictures of its output (grim). There the bus launcher names the
accessibility bus on the session bus only, never on XWayland's root window, and the game must
find it there once the session says accessibility is on (Orca says so as it starts).

Run through private-session (root): sway runs as another user (it refuses root) in a mount and
network namespace of the test's own, where its XWayland takes display :0."""

import glob
import json
import os
import subprocess
import tempfile

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

import desktop  # noqa: E402
from desktop import MISSES, PATIENCE, halve_to_hit, key, run, wait_for  # noqa: E402
from orca import OrcaGameTest  # noqa: E402
from test_session import owner_of  # noqa: E402
from test_switch import SETTLE, loaded  # noqa: E402

USER, USER_GROUP = "nobody", "nogroup"
CONFIG = """xwayland enable
output HEADLESS-1 mode 1024x768 position 0 0
for_window [class="Quillark"] floating enable
"""
# The circle's centre in the game's client area (tests/data/game_layout.tsv), and its colours.
CIRCLE = (208 + 12, 88 + 12)
COLOURS = {"White": (255, 255, 255), "Red": (255, 0, 0), "Green": (0, 128, 0)}


class Sway:
    """sway with XWayland on no screen, as the test's desktop: DISPLAY and WAYLAND_DISPLAY of
    the test process name it from now on, and the session bus starts its services for it."""

    def __init__(self):
        if os.geteuid() != 0 or not os.environ.get("QUILLARK_PRIVATE_SESSION"):
            raise AssertionError("run this test through tests/accessibility/private-session")
        for tool in ("sway", "Xwayland", "wtype", "grim", "xhost", "swaymsg"):
            if not subprocess.run(["which", tool], capture_output=True).stdout:
                raise AssertionError("%s is not installed (tests/accessibility/setup)" % tool)
        self.runtime = tempfile.mkdtemp(prefix="quillark-sway-")
        os.chmod(self.runtime, 0o700)
        subprocess.run(["chown", USER, self.runtime], check=True)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as out:
            out.write(CONFIG)
        environment = {"PATH": "/usr/bin:/bin", "HOME": self.runtime,
                       "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
                       "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        self.log = open(os.path.join(self.runtime, "sway.log"), "w")
        self.process = subprocess.Popen(["sway", "-c", config], user=USER, group=USER_GROUP,
                                        extra_groups=[], env=environment, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        try:
            sockets = wait_for(lambda: glob.glob(os.path.join(self.runtime, "wayland-[0-9]")),
                               "sway's Wayland socket")
        except AssertionError:
            self.close()
            with open(self.log.name) as log:
                raise AssertionError("sway did not start:\n" + log.read()[-3000:])
        self.wayland = sockets[0]
        self.ipc = wait_for(lambda: glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock")),
                            "sway's IPC socket")[0]
        wait_for(lambda: os.path.exists("/tmp/.X11-unix/X0"), "XWayland's socket")
        self.name = ":0"
        # XWayland admits its own user's clients; the test's (root's) are let in.
        subprocess.run(["xhost", "+si:localuser:root"], user=USER, check=True, timeout=PATIENCE,
                       capture_output=True, env=dict(environment, DISPLAY=self.name))
        os.environ.update(DISPLAY=self.name, WAYLAND_DISPLAY=self.wayland,
                          QUILLARK_TEST_WAYLAND="1")
        # The bus launcher, started by the session bus when Orca asks for it, sees the Wayland
        # display as on a real session; its settings in its memory, its bus in a folder of its
        # own.
        launcher = tempfile.mkdtemp(prefix="quillark-launcher-")
        run("dbus-update-activation-environment", "DISPLAY", "WAYLAND_DISPLAY",
            "GSETTINGS_BACKEND=memory", "XDG_RUNTIME_DIR=" + launcher)

    def tree(self):
        return json.loads(run("swaymsg", "-s", self.ipc, "-t", "get_tree"))

    def picture(self, path):
        run("grim", path)
        return GdkPixbuf.Pixbuf.new_from_file(path)

    def close(self):
        if getattr(self, "ipc", None):
            subprocess.run(["swaymsg", "-s", self.ipc, "exit"], capture_output=True,
                           timeout=PATIENCE)
        else:
            self.process.terminate()
        try:
            self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=PATIENCE)
        self.log.close()


def pixel(picture, x, y):
    data = picture.get_pixels()
    at = y * picture.get_rowstride() + x * picture.get_n_channels()
    return tuple(data[at:at + 3])


class WaylandTest(OrcaGameTest):

    bus_at_start = False

    @classmethod
    def setUpClass(cls):
        desktop._display = Sway()
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        desktop._display.close()
        desktop._display = None

    def circle(self, game, folder):
        """The circle's colour on the compositor's output, by name."""
        geometry = run("xdotool", "getwindowgeometry", "--shell", game.window())
        place = dict(line.split("=") for line in geometry.split())
        x, y = int(place["X"]) + CIRCLE[0], int(place["Y"]) + CIRCLE[1]
        seen = pixel(self.display.picture(os.path.join(folder, "output.png")), x, y)
        return next((name for name, rgb in COLOURS.items() if rgb == seen), str(seen))

    def test_a_game_started_before_orca_joins_when_orca_turns_accessibility_on(self):
        # Named to run first: the session has no bus launcher yet (Orca's start brings it).
        game = self.game = self.start_game()
        desktop.pump(SETTLE)
        self.assertIsNone(owner_of("org.a11y.Bus"), "a launcher ran before Orca")
        self.assertEqual(loaded(game), set())
        orca = self.start_orca()
        self.frame(game)
        self.transcript += orca.settle()
        self.assertEqual(self.guess(orca, 0), MISSES[0])
        self.hear(orca, "Alt+C", lambda: key("alt+c"))
        self.assertEqual(game.process.wait(timeout=PATIENCE), 0)
        print("\n".join(self.transcript))

    def test_orca_hears_a_round_on_a_wayland_desktop(self):
        folder = desktop.scratch_folder(self)
        orca = self.start_orca()
        game = self.game = self.start_game()
        shown = run("xprop", "-root", "AT_SPI_BUS")
        self.assertNotIn("=", shown, "the launcher named its bus on XWayland's root window")
        frame = self.frame(game)
        windows = []

        def find(node):
            if node.get("pid") == game.pid:
                windows.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                find(child)
        find(self.display.tree())
        self.assertEqual(len(windows), 1, "the game's window under sway")
        self.assertTrue(windows[0]["focused"])
        self.assertEqual(windows[0]["shell"], "xwayland")
        self.assertEqual(self.circle(game, folder), "White")

        start = orca.settle()
        self.transcript += start
        self.assertSaid("Quillark v1.01 frame.", start)
        self.assertSaid("Enter your value here entry.", start)
        # A miss first, whatever the answer (nothing is below 1), then the round to its hit.
        self.assertEqual(self.guess(orca, 0), MISSES[0])
        self.assertEqual(self.circle(game, folder), "Red")
        verdict = halve_to_hit(lambda number: self.guess(orca, number))
        if verdict is None:
            self.fail("no hit after eight halvings:\n" + self.heard())
        self.assertEqual(self.circle(game, folder), "Green")
        self.hear(orca, "Alt+C", lambda: key("alt+c"))
        self.assertEqual(game.process.wait(timeout=PATIENCE), 0)
        print("\n".join(self.transcript))
