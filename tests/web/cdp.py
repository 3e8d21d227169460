"""A small driver of Chromium over the DevTools protocol, for the page tests and the benchmark.

    with cdp.Browser() as browser:
        page = browser.new_page(width=441, height=252, scale=2)
        page.freeze_clock(1700000000, "America/New_York")  # before the page loads
        page.goto("file:///…/floor.html")
        page.key("Tab"); page.type("50"); page.key("Enter")
        image = page.screenshot()      # pixels: image.pixel(x, y) -> (r, g, b)
        page.ax_tree(); page.axe()

Every call that waits has a time limit and raises Timeout when it passes; the browser is ended
when the `with` block is left, however it is left. Input goes through Input.dispatch*Event, so
the page gets trusted events, as from a player. Chromium is Debian's `chromium` on PATH unless
QUILLARK_CHROMIUM names another; it runs headless in a fresh profile, with --no-sandbox only
when running as root (Chromium refuses to start as root otherwise).
"""

import base64
import hashlib
import itertools
import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

import websocket

# axe-core, kept with the sources (axe/README.md): the release and its hash.
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "axe", "axe.min.js")
AXE_SHA256 = "29348999450cdf2849a8e70b7912fc2da85a849da39c0d0d5394f51d4a9ed95c"

# Without these, Chromium reaches out to the network at start and on its own schedule.
QUIET_FLAGS = ["--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-default-apps", "--disable-extensions",
               "--no-default-browser-check", "--mute-audio", "--hide-scrollbars"]


class Timeout(Exception):
    pass


class ProtocolError(Exception):
    pass


def chromium_path():
    named = os.environ.get("QUILLARK_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        found = shutil.which(name)
        if found:
            return found
    raise FileNotFoundError("no chromium on PATH (scripts/setup-web installs Debian's); "
                            "QUILLARK_CHROMIUM may name another")


class Deadline:
    def __init__(self, seconds):
        self.end = time.monotonic() + seconds
        self.seconds = seconds

    def left(self):
        return self.end - time.monotonic()

    def check(self, what):
        if self.left() <= 0:
            raise Timeout(f"{what}: nothing after {self.seconds:g} s")


class Browser:
    """Chromium, started headless with a profile of its own, ended on close."""

    def __init__(self, timeout=30, extra_flags=(), headless=True, app=False):
        """app: the first tab is a window of its own with no browser controls around the page
        (Chromium's --app), as a screen reader should meet the page."""
        self.timeout = timeout
        self._profile = tempfile.mkdtemp(prefix="quillark-chromium-")
        flags = [chromium_path(), "--remote-debugging-port=0", f"--user-data-dir={self._profile}",
                 *QUIET_FLAGS, *extra_flags]
        if headless:
            flags.append("--headless")
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        flags.append("--app=about:blank" if app else "about:blank")
        self._log = open(os.path.join(self._profile, "chromium.log"), "wb")
        self._process = subprocess.Popen(flags, stdout=self._log, stderr=subprocess.STDOUT,
                                         stdin=subprocess.DEVNULL, start_new_session=True)
        self._ids = itertools.count(1)
        self._events = []
        self._ws = None
        try:
            self._ws = websocket.create_connection(self._endpoint(), timeout=timeout,
                                                   suppress_origin=True)
        except BaseException:
            self.close()
            raise

    def _endpoint(self):
        port_file = os.path.join(self._profile, "DevToolsActivePort")
        deadline = Deadline(self.timeout)
        while True:
            if self._process.poll() is not None:
                raise ProtocolError(f"chromium ended at start (status {self._process.returncode}):"
                                    f"\n{self.log_tail()}")
            try:
                with open(port_file) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[1]:
                    return f"ws://127.0.0.1:{int(lines[0])}{lines[1]}"
            except (FileNotFoundError, ValueError):
                pass
            deadline.check("chromium's DevTools port")
            time.sleep(0.02)

    def log_tail(self, lines=20):
        try:
            with open(os.path.join(self._profile, "chromium.log"), "rb") as f:
                return b"\n".join(f.read().splitlines()[-lines:]).decode("utf-8", "replace")
        except OSError:
            return ""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        """Ends the browser, whatever state it is in, and removes its profile."""
        if self._ws is not None:
            try:
                self._ws.settimeout(2)
                self._ws.send(json.dumps({"id": next(self._ids), "method": "Browser.close"}))
            except Exception:
                pass
            try:
                self._ws.close()
            except Exception:
                pass
            self._ws = None
        if self._process.poll() is None:
            try:
                self._process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                # Its whole process group: the renderers and helpers go too.
                try:
                    os.killpg(self._process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self._process.wait(timeout=10)
        self._log.close()
        shutil.rmtree(self._profile, ignore_errors=True)

    # The protocol: commands answered in order, events kept until someone waits for them.

    def _receive(self, deadline, what):
        left = deadline.left()
        if left <= 0:
            deadline.check(what)
        self._ws.settimeout(max(0.001, left))
        try:
            message = json.loads(self._ws.recv())
        except websocket.WebSocketTimeoutException:
            raise Timeout(f"{what}: no answer within {deadline.seconds:g} s") from None
        except websocket.WebSocketConnectionClosedException:
            raise ProtocolError(f"{what}: chromium closed the connection\n{self.log_tail()}") \
                from None
        return message

    def send(self, method, session=None, timeout=None, **params):
        message_id = next(self._ids)
        message = {"id": message_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self._ws.send(json.dumps(message))
        deadline = Deadline(timeout or self.timeout)
        while True:
            message = self._receive(deadline, method)
            if message.get("id") == message_id:
                if "error" in message:
                    raise ProtocolError(f"{method}: {message['error'].get('message')} "
                                        f"{message['error'].get('data', '')}".strip())
                return message.get("result", {})
            if "method" in message:
                self._events.append(message)

    def fire(self, method, session=None, **params):
        """Sends a command and does not wait for its answer (which is then dropped)."""
        message = {"id": next(self._ids), "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self._ws.send(json.dumps(message))

    def wait_event(self, method, session=None, timeout=None, predicate=None):
        """The first event of that name (from that session) not yet waited for."""
        deadline = Deadline(timeout or self.timeout)
        while True:
            for i, event in enumerate(self._events):
                if event["method"] == method and (session is None or
                                                  event.get("sessionId") == session):
                    if predicate is None or predicate(event.get("params", {})):
                        del self._events[i]
                        return event.get("params", {})
            self._events.append(self._receive(deadline, f"waiting for {method}"))

    def drop_events(self, session=None):
        self._events = [e for e in self._events if session and e.get("sessionId") != session]

    def first_page(self):
        """The tab the browser opened at start, in its own window (a screen reader follows the
        window that has the keyboard, and a browser's second window is another one)."""
        targets = self.send("Target.getTargets")["targetInfos"]
        target = next(t for t in targets if t["type"] == "page")
        session = self.send("Target.attachToTarget", targetId=target["targetId"],
                            flatten=True)["sessionId"]
        page = Page(self, session, target["targetId"], None)
        page.send("Page.enable")
        page.send("Runtime.enable")
        return page

    def new_page(self, width=800, height=600, scale=1, mobile=False, touch=False):
        """A tab in a fresh browser context (no cookies, cache or storage shared with any
        other), its viewport width × height CSS pixels at that device pixel ratio."""
        context = self.send("Target.createBrowserContext", disposeOnDetach=True)
        target = self.send("Target.createTarget", url="about:blank",
                           browserContextId=context["browserContextId"])
        session = self.send("Target.attachToTarget", targetId=target["targetId"],
                            flatten=True)["sessionId"]
        page = Page(self, session, target["targetId"], context["browserContextId"])
        page.send("Page.enable")
        page.send("Runtime.enable")
        page.viewport(width, height, scale, mobile, touch)
        return page


# Windows virtual-key codes and DOM names of the keys the tests press.
_KEYS = {
    "Enter": (13, "Enter", "\r"), "Tab": (9, "Tab", ""), "Escape": (27, "Escape", ""),
    "Backspace": (8, "Backspace", ""), "Delete": (46, "Delete", ""),
    "ArrowLeft": (37, "ArrowLeft", ""), "ArrowUp": (38, "ArrowUp", ""),
    "ArrowRight": (39, "ArrowRight", ""), "ArrowDown": (40, "ArrowDown", ""),
    "Home": (36, "Home", ""), "End": (35, "End", ""), "F5": (116, "F5", ""),
    " ": (32, "Space", " "),
}
_MODIFIERS = {"Alt": 1, "Control": 2, "Meta": 4, "Shift": 8}


class Page:
    def __init__(self, browser, session, target, context):
        self.browser, self.session, self.target, self.context = browser, session, target, context

    def send(self, method, timeout=None, **params):
        return self.browser.send(method, session=self.session, timeout=timeout, **params)

    def wait_event(self, method, timeout=None, predicate=None):
        return self.browser.wait_event(method, self.session, timeout, predicate)

    def close(self):
        """Closes the tab, unless the page closed it already, and forgets its context."""
        try:
            self.browser.send("Target.closeTarget", targetId=self.target)
        except ProtocolError:
            pass
        if self.context:
            self.browser.send("Target.disposeBrowserContext", browserContextId=self.context)

    def viewport(self, width, height, scale=1, mobile=False, touch=False):
        self.width, self.height, self.scale = width, height, scale
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=mobile)
        self.send("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch
                  else 1)

    # Before the page loads.

    def freeze_clock(self, instant, zone=None):
        """Every `new Date()` and `Date.now()` of the next documents reads `instant` (seconds
        since 1970, UTC); `zone` (an IANA name) is the browser's local time zone."""
        milliseconds = int(round(instant * 1000))
        self.send("Page.addScriptToEvaluateOnNewDocument", source=FROZEN_CLOCK % milliseconds)
        if zone:
            self.send("Emulation.setTimezoneOverride", timezoneId=zone)

    def slow_cpu(self, rate):
        self.send("Emulation.setCPUThrottlingRate", rate=rate)

    def allow_clipboard(self):
        """The page may read and write the clipboard (navigator.clipboard), as a player's
        Ctrl+C and Ctrl+V do."""
        self.browser.send("Browser.grantPermissions", browserContextId=self.context,
                          permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])

    # Loading and reading.

    def goto(self, url, timeout=None):
        """Loads url and waits for its load event."""
        self.browser.drop_events(self.session)
        result = self.send("Page.navigate", url=url)
        if result.get("errorText"):
            raise ProtocolError(f"{url}: {result['errorText']}")
        self.wait_event("Page.loadEventFired", timeout)

    def evaluate(self, expression, timeout=None):
        """The value of a JavaScript expression (awaited when it is a promise), as JSON gives
        it back."""
        result = self.send("Runtime.evaluate", timeout=timeout, expression=expression,
                           returnByValue=True, awaitPromise=True, userGesture=False)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise ProtocolError(f"{expression[:80]}: {text}")
        return result["result"].get("value")

    def exceptions(self):
        """The page's uncaught exceptions since it loaded, as text."""
        found = []
        for event in list(self.browser._events):
            if event["method"] == "Runtime.exceptionThrown" and \
                    event.get("sessionId") == self.session:
                details = event["params"]["exceptionDetails"]
                found.append(details.get("exception", {}).get("description") or details["text"])
        return found

    def wait_for(self, expression, timeout=5, what=None):
        """Polls a JavaScript expression until it is true (each poll after the next frame)."""
        deadline = Deadline(timeout)
        while True:
            value = self.evaluate(f"new Promise(r => requestAnimationFrame(() => r({expression})))",
                                  timeout=max(1, deadline.left()))
            if value:
                return value
            if deadline.left() <= 0:
                thrown = self.exceptions()
                raise Timeout(f"{what or expression}: not so after {timeout:g} s"
                              + (f"; the page threw: {thrown}" if thrown else ""))

    def frames(self, count=2):
        """Returns after the page has drawn `count` more frames."""
        self.evaluate("new Promise(r => { let n = %d; const f = () => --n ? "
                      "requestAnimationFrame(f) : r(); requestAnimationFrame(f); })" % count)

    # Trusted input.

    def key(self, name, modifiers=(), text=None, answered=True):
        """Presses and releases a key: a name of _KEYS, or one character (a letter with its
        key code, so that Alt+letter works as a press of that letter's key). answered=False
        sends the press without waiting for its answer, which never comes for a key that
        closes the page."""
        bits = sum(_MODIFIERS[m] for m in modifiers)
        if name in _KEYS:
            code, dom_code, key_text = _KEYS[name]
            key = name
        elif len(name) == 1:
            key, key_text = name, name
            upper = name.upper()
            if upper.isalpha() and upper.isascii():
                code, dom_code = ord(upper), "Key" + upper
            elif name.isdigit():
                code, dom_code = ord(name), "Digit" + name
            else:
                code, dom_code = 0, ""
        else:
            raise ValueError(f"no such key: {name}")
        if text is not None:
            key_text = text
        if bits & (_MODIFIERS["Control"] | _MODIFIERS["Alt"] | _MODIFIERS["Meta"]):
            key_text = ""  # a chord types nothing
        common = dict(modifiers=bits, windowsVirtualKeyCode=code, nativeVirtualKeyCode=code,
                      code=dom_code, key=key)
        if not answered:
            self.browser.fire("Input.dispatchKeyEvent", session=self.session, type="rawKeyDown",
                              **common)
            return
        if key_text:
            self.send("Input.dispatchKeyEvent", type="keyDown", text=key_text,
                      unmodifiedText=key_text, **common)
        else:
            self.send("Input.dispatchKeyEvent", type="rawKeyDown", **common)
        self.send("Input.dispatchKeyEvent", type="keyUp", **common)

    def type(self, text):
        """Types text key by key."""
        for character in text:
            self.key(character)

    def insert_text(self, text):
        """Text arriving at once, as from an input method or a paste."""
        self.send("Input.insertText", text=text)

    def click(self, x, y, button="left", count=1):
        """A mouse click at CSS pixel x, y of the viewport."""
        self.send("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                      buttons=1 if kind == "mousePressed" else 0, clickCount=count)

    def tap(self, x, y):
        """A finger's tap at CSS pixel x, y (the page must have been made with touch=True)."""
        point = [{"x": x, "y": y, "radiusX": 2, "radiusY": 2, "force": 1, "id": 1}]
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    # What the player sees and hears.

    def screenshot(self, clip=None):
        """The viewport's pixels (or those of clip = (x, y, width, height) in CSS pixels), at
        the device pixel ratio."""
        params = {"format": "png", "captureBeyondViewport": False}
        if clip:
            x, y, w, h = clip
            params["clip"] = {"x": x, "y": y, "width": w, "height": h, "scale": 1}
        data = base64.b64decode(self.send("Page.captureScreenshot", **params)["data"])
        return Image.from_png(data)

    def ax_tree(self):
        """The accessibility tree, as a screen reader gets it: nodes with role, name, value,
        properties and children, the ignored ones left out (their children kept)."""
        self.send("Accessibility.enable")
        nodes = self.send("Accessibility.getFullAXTree")["nodes"]
        by_id = {n["nodeId"]: n for n in nodes}

        def build(node):
            children = []
            for child in node.get("childIds", []):
                if child in by_id:
                    built = build(by_id[child])
                    children.extend(built if isinstance(built, list) else [built])
            if node.get("ignored"):
                return children
            props = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
            return {"role": node.get("role", {}).get("value"),
                    "name": node.get("name", {}).get("value", ""),
                    "value": node.get("value", {}).get("value"),
                    "description": node.get("description", {}).get("value", ""),
                    "properties": props, "children": children}

        root = build(nodes[0])
        return root[0] if isinstance(root, list) else root

    def axe(self, timeout=60):
        """axe-core's violations on the page now: a list of {id, impact, nodes}."""
        with open(AXE, "rb") as f:
            source = f.read()
        if hashlib.sha256(source).hexdigest() != AXE_SHA256:
            raise ProtocolError(f"{AXE} is not axe-core's release named in axe/README.md")
        self.evaluate(source.decode("utf-8") + "\n;0", timeout=timeout)
        result = self.evaluate("axe.run(document, {resultTypes: ['violations']})"
                               ".then(r => r.violations.map(v => ({id: v.id, impact: v.impact,"
                               " help: v.help, nodes: v.nodes.map(n => n.target.join(' '))})))",
                               timeout=timeout)
        return result


def ax_find(node, role=None, name=None):
    """The nodes of an accessibility tree with that role and name (either may be None)."""
    found = []
    if (role is None or node["role"] == role) and (name is None or node["name"] == name):
        found.append(node)
    for child in node["children"]:
        found.extend(ax_find(child, role, name))
    return found


# A Date whose clock stands still; dates made from arguments are as ever.
FROZEN_CLOCK = """(() => {
    const RealDate = Date, instant = %d;
    class FrozenDate extends RealDate {
        constructor(...args) { super(...(args.length ? args : [instant])); }
        static now() { return instant; }
    }
    // Date() called without new gives the frozen time as text, as it gives the real one.
    globalThis.Date = new Proxy(FrozenDate, { apply: () => new RealDate(instant).toString() });
})();"""


class Image:
    """Decoded pixels: width × height, RGBA rows."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return tuple(row[4 * x:4 * x + 3])

    def region(self, x, y, w, h):
        return Image(w, h, [bytes(r[4 * x:4 * (x + w)]) for r in self.rows[y:y + h]])

    def count(self, predicate):
        return sum(1 for y in range(self.height) for x in range(self.width)
                   if predicate(self.pixel(x, y)))

    def write_png(self, path):
        raw = b"".join(b"\0" + bytes(r) for r in self.rows)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" +
                    chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

    @staticmethod
    def from_png(data):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        pos, idat, header = 8, [], None
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", body)
            elif kind == b"IDAT":
                idat.append(body)
            pos += 12 + length
        width, height, depth, colour, _, _, interlace = header
        if depth != 8 or colour not in (2, 6) or interlace:
            raise ValueError(f"PNG of depth {depth}, colour type {colour}: not handled")
        channels = 4 if colour == 6 else 3
        raw = zlib.decompress(b"".join(idat))
        stride = width * channels
        rows, previous = [], bytearray(stride)
        for y in range(height):
            start = y * (stride + 1)
            kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            if kind == 1:
                for i in range(channels, stride):
                    line[i] = (line[i] + line[i - channels]) & 255
            elif kind == 2:
                line = bytearray((a + b) & 255 for a, b in zip(line, previous))
            elif kind == 3:
                for i in range(stride):
                    left = line[i - channels] if i >= channels else 0
                    line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
            elif kind == 4:
                for i in range(stride):
                    a = line[i - channels] if i >= channels else 0
                    b, c = previous[i], previous[i - channels] if i >= channels else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) \
                        & 255
            previous = line
            if channels == 3:
                rgba = bytearray(width * 4)
                rgba[0::4], rgba[1::4], rgba[2::4] = line[0::3], line[1::3], line[2::3]
                rgba[3::4] = b"\xff" * width
                rows.append(bytes(rgba))
            else:
                rows.append(bytes(line))
        return Image(width, height, rows)
