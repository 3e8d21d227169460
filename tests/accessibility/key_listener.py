"""A screen reader's ear for keys, in a process of its own: registers a keystroke listener with
the registry of the accessibility bus and prints the text of each key pressed, one a line
("listening" first, once registered). It answers every key at once and keeps none. Runs until
it is killed, at most the seconds given."""

import sys

import pyatspi
from gi.repository import GLib


def heard(event):
    if event.type == pyatspi.KEY_PRESSED_EVENT:
        print(event.event_string, flush=True)
    return False


if __name__ == "__main__":
    pyatspi.Registry.registerKeystrokeListener(heard, mask=pyatspi.allModifiers(),
                                               kind=(pyatspi.KEY_PRESSED_EVENT,),
                                               synchronous=True)
    print("listening", flush=True)
    GLib.timeout_add_seconds(int(sys.argv[1]), lambda: sys.exit(0))
    pyatspi.Registry.start()
