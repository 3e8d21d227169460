"""Looks at a program on the accessibility bus from a process of its own, as a screen reader
started now would: an AT-SPI client keeps to the first bus it found for its whole life.

Usage: probe.py PID. Prints, as JSON, the program's first window (its role and name), its
children (role, name, states) and the focused one, or null when the program is not on the bus.
AT_SPI_BUS_ADDRESS picks a bus other than the one the root window names."""

import json
import sys

import pyatspi


def states(accessible):
    return sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())


def look(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        if not app.childCount:
            return None
        window = app[0]
        children = [(c.getRoleName(), c.name, states(c)) for c in window]
        focused = [(role, name) for role, name, have in children if "focused" in have]
        return {"window": (window.getRoleName(), window.name), "children": children,
                "focused": focused}
    return None


if __name__ == "__main__":
    print(json.dumps(look(int(sys.argv[1]))))
