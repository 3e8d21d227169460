"""When the game turns its accessibility on: only when an accessibility bus runs, also one that
starts after the game, and never against NO_AT_BRIDGE=1. Off, nothing of it is loaded."""

import pyatspi

from desktop import GameTest, pump, start_bus

# What the accessibility side would bring into the process (file names start so).
LIBRARIES = ("quillark-accessibility.so", "libatk-1.0.so", "libatk-bridge-2.0.so", "libglib-2.0.so",
             "libdbus-1.so")
# Time the game gets, after its window is painted, to load what it should not.
SETTLE = 1.5


def loaded(game):
    """The accessibility libraries the game has mapped."""
    names = game.mapped_libraries()
    return {prefix for prefix in LIBRARIES for name in names if name.startswith(prefix)}


def on_the_bus(pid):
    return pid in [app.get_process_id() for app in pyatspi.Registry.getDesktop(0) if app]


class SwitchTest(GameTest):

    bus_at_start = False

    def test_the_module_loads_only_when_a_bus_runs_and_is_not_refused(self):
        early = self.start_game()
        pump(SETTLE)
        self.assertEqual(loaded(early), set(), "loaded without a bus")

        # A screen reader started now asks for the bus, whose launcher publishes it on the
        # root window: the running game notices and turns up.
        start_bus()
        early.application()
        self.assertEqual(loaded(early), set(LIBRARIES))

        for value, loads in (("1", False), ("0", True), ("", True)):
            with self.subTest(NO_AT_BRIDGE=value):
                game = self.start_game(env={"NO_AT_BRIDGE": value})
                if loads:
                    game.application()
                    self.assertEqual(loaded(game), set(LIBRARIES))
                else:
                    pump(SETTLE)
                    self.assertEqual(loaded(game), set())
                    self.assertFalse(on_the_bus(game.pid))
                game.close()
