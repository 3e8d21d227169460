"""Drives a Windows program under Wine from Linux, for the window tests.

Runs inside a Wine session (tests/windows/wine-session: its own prefix, display and wineserver).
A test starts an exe, waits for its window, finds the client area on the X screen, clicks and
types through XTEST (xdotool), reads pixels (ImageMagick's import), reads what the controls
hold through the MSAA probe (tests/windows/msaa_probe.cpp, a Windows program run in the same
session), reads a message box's title from its X window and its text through the probe, and
gets the exit code. Leaving the `with` block ends the program if it still runs; the session
ends the wineserver and the display.

Wine runs with Managed=N and no window manager: the X window of a top-level window is its whole
frame, drawn by Wine, so clicks go to client positions (origin from the probe), never to
positions counted from the X window's corner.
"""
import os
import select
import subprocess
import time


class DriverError(AssertionError):
    pass


def wait_until(what, condition, timeout, interval=0.05):
    """Calls condition until it returns something true, and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise DriverError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def run(args, timeout=30, check=True):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=timeout, stdin=subprocess.DEVNULL)
    if check and done.returncode != 0:
        raise DriverError(f"{args[0]} failed ({done.returncode}): {done.stderr.strip()}")
    return done


def _unescape(value):
    out, i = [], 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            out.append({"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(value[i + 1], value[i + 1]))
            i += 2
        else:
            out.append(value[i])
            i += 1
    return "".join(out)


def parse_lines(text):
    """The probe's lines as (kind, fields): fields a dict of strings."""
    for line in text.splitlines():
        kind, *fields = line.split("\t")
        entry = {}
        for field in fields:
            key, _, value = field.partition("=")
            entry[key] = _unescape(value)
        yield kind, entry


def parse_probe(text):
    """The probe's lines as (window fields, [control fields]); each a dict of strings."""
    window, controls = None, []
    for kind, entry in parse_lines(text):
        if kind == "window":
            window = entry
        elif kind == "control":
            controls.append(entry)
    return window, controls


def numbers(text):
    return tuple(int(v) for v in text.split(","))


class Probe:
    """What MSAA reported of one window: .window (with .client = (x, y, w, h) on the screen)
    and .controls, each with name, role, value, state, location and class."""

    def __init__(self, status, text):
        self.status = status
        self.text = text
        self.window, self.controls = parse_probe(text)
        # The children of the window's client object, as a screen reader walks them.
        self.elements = [entry for kind, entry in parse_lines(text) if kind == "element"]
        self.client = numbers(self.window["client"]) if self.window else None

    def control(self, **match):
        return self._one(self.controls, "controls", match)

    def element(self, **match):
        return self._one(self.elements, "elements", match)

    def _one(self, entries, what, match):
        found = [c for c in entries if all(c.get(k) == v for k, v in match.items())]
        if len(found) != 1:
            raise DriverError(f"{len(found)} {what} match {match}:\n{self.text}")
        return found[0]


class Listener:
    """The probe listening to a window's events (--events) in the background."""

    def __init__(self, args):
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, bufsize=0)
        head = b""
        while not any(line.startswith((b"listening", b"error")) for line in head.split(b"\n")):
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                break
            head += chunk
        if b"\nlistening" not in b"\n" + head:
            self.process.kill()
            self.process.wait(timeout=10)
            raise DriverError("the probe could not listen: " + head.decode(errors="replace"))

    def events(self, enough, timeout=30):
        """The events heard (dicts of strings) once enough(events) holds; the probe is then
        ended. Fails when they are not enough by the timeout or the probe's end."""
        heard, pending = [], b""
        deadline = time.monotonic() + timeout
        stream = self.process.stdout.fileno()  # read unbuffered: select sees what is left
        try:
            while not enough(heard):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([stream], [], [], left)[0]:
                    raise DriverError(f"not enough events within {timeout} s: {heard}")
                chunk = os.read(stream, 65536)
                if not chunk:
                    raise DriverError(f"the probe stopped listening; heard: {heard}")
                pending += chunk
                lines, _, pending = pending.rpartition(b"\n")
                heard += [entry for kind, entry in parse_lines(lines.decode(errors="replace"))
                          if kind == "event"]
        finally:
            self.process.kill()
            self.process.wait(timeout=10)
            self.process.stdout.close()
        return heard


class WineProgram:
    """A Windows program started under Wine in the current session."""

    def __init__(self, exe, *args, probe=None, log_dir=None, env=None):
        if not os.environ.get("QUILLARK_WINE_SESSION"):
            raise DriverError("not inside a Wine session: run under tests/windows/wine-session")
        self.loader = os.environ["WINELOADER"]
        self.probe_exe = probe or os.environ["QUILLARK_MSAA_PROBE"]
        log_dir = log_dir or os.environ.get("WINEPREFIX", "/tmp")
        self.log_path = os.path.join(log_dir, os.path.basename(exe) + ".log")
        self._log = open(self.log_path, "w")
        environment = dict(os.environ, **(env or {}))
        self.process = subprocess.Popen([self.loader, exe, *args], stdin=subprocess.DEVNULL,
                                        stdout=self._log, stderr=subprocess.STDOUT,
                                        env=environment)
        self.origin = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        owner = getattr(self, "_clipboard_owner", None)
        if owner and owner.poll() is None:
            owner.kill()
            owner.wait(timeout=10)
        self._log.close()

    def state(self):
        """Whether the program still runs, and the end of what it wrote: for a failure's
        message."""
        code = self.process.poll()
        self._log.flush()
        with open(self.log_path, errors="replace") as log:
            tail = log.read()[-2000:]
        running = "runs" if code is None else f"ended with exit code {code}"
        return f"the program {running}; its output ends:\n{tail}"

    # Windows and what they hold.

    def probe(self, title, wait=5, allow_unnamed=False, windows_only=False, drawn_only=False):
        """What MSAA says of the window titled `title`: its child windows and, unless
        windows_only, the children of its client object (drawn_only: those that are no
        windows)."""
        args = [self.loader, self.probe_exe, "--wait", str(wait)]
        if allow_unnamed:
            args.append("--allow-unnamed")
        if windows_only:
            args.append("--windows-only")
        if drawn_only:
            args.append("--drawn-only")
        done = run(args + [title], timeout=wait + 30, check=False)
        return Probe(done.returncode, done.stdout)

    def ask(self, title, *requests):
        """Makes requests of the window's client object as a screen reader does (the probe's
        --do, --own-do, --navigate, --hit, --select, --focus, --selection, each with its words)
        and returns the answers, each with op, at, result (an HRESULT) and found."""
        args = [self.loader, self.probe_exe, "--windows-only", "--allow-unnamed"]
        for request in requests:
            args += [str(word) for word in request]
        done = run(args + [title], timeout=60, check=False)
        answers = [entry for kind, entry in parse_lines(done.stdout) if kind == "answer"]
        if done.returncode != 0 or len(answers) != len(requests):
            raise DriverError(f"the probe says {done.returncode}:\n{done.stdout}")
        return answers

    def listen(self, title, seconds):
        """Starts the probe listening to the window's events for `seconds`; returns once it
        listens."""
        return Listener([self.loader, self.probe_exe, "--windows-only", "--events", str(seconds),
                         title])

    def x_windows(self, title):
        """The X windows whose title is exactly `title`."""
        done = run(["xdotool", "search", "--name", "^" + title + "$"], check=False)
        return [int(w) for w in done.stdout.split()]

    def x_title(self, window):
        done = run(["xprop", "-id", str(window), "-notype", "_NET_WM_NAME"])
        value = done.stdout.partition("=")[2].strip()
        return value[1:-1] if value.startswith('"') else value

    def x_geometry(self, window):
        """(x, y, width, height) of the X window on the screen: with Managed=N, its frame."""
        done = run(["xdotool", "getwindowgeometry", "--shell", str(window)])
        values = dict(line.split("=", 1) for line in done.stdout.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def await_window(self, title, timeout=20):
        """Waits until the program's window shows, painted enough for MSAA to see it, and
        remembers its client origin; returns the X window."""
        window = wait_until(f"an X window titled {title!r} (program {self.state()})",
                            lambda: self._alive() and self.x_windows(title), timeout)[0]
        probe = self.probe(title, wait=timeout)
        if not probe.window:
            raise DriverError(f"the probe found no window {title!r}: {probe.text}")
        self.origin = probe.client[:2]
        return window

    def await_gone(self, title, timeout=10):
        wait_until(f"the window {title!r} to go", lambda: not self.x_windows(title), timeout)

    # Input, in client coordinates of the window last awaited.

    def click(self, x, y):
        run(["xdotool", "mousemove", "--sync", str(self.origin[0] + x), str(self.origin[1] + y),
             "click", "1"])

    def type(self, text):
        run(["xdotool", "type", "--delay", "30", text])

    def key(self, *keys):
        run(["xdotool", "key", "--delay", "30", *keys])

    def paste(self, text):
        """Puts text on the X clipboard (xclip owns it, as an editor does after a copy) and
        presses Ctrl+V."""
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        try:
            wait_until("xclip to own the clipboard", lambda: run(
                ["xclip", "-selection", "clipboard", "-o"], check=False).returncode == 0, 10)
            self.key("ctrl+v")
        finally:
            self._clipboard_owner = owner

    def pixel(self, x, y):
        """The (r, g, b) colour on the screen at a client position."""
        return self.pixels(x, y, 1, 1)[0][0]

    def pixels(self, x, y, width, height):
        """Rows of (r, g, b) colours of a client area on the screen."""
        done = subprocess.run(["import", "-silent", "-window", "root", "-crop",
                               f"{width}x{height}+{self.origin[0] + x}+{self.origin[1] + y}",
                               "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30)
        if done.returncode != 0 or len(done.stdout) != 3 * width * height:
            raise DriverError(f"import failed: {done.stderr.decode(errors='replace')}")
        data = done.stdout
        return [[tuple(data[3 * (row * width + col):3 * (row * width + col) + 3])
                 for col in range(width)] for row in range(height)]

    # The process.

    def _alive(self):
        if self.process.poll() is not None:
            raise DriverError(f"the program ended early ({self.state()}); its output:\n"
                              + open(self.log_path).read())
        return True

    def state(self):
        code = self.process.poll()
        return "running" if code is None else f"exit code {code}"

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise DriverError(f"the program still runs {timeout} s later") from None
