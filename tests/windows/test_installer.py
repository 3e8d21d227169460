"""The Windows installer as a player runs it under Wine, in the fresh prefix of a Wine session of
its own (tests/windows/wine-session): its pages read back through WM_GETTEXT by the probe
(msaa_probe.exe --texts) and clicked where the probe places their buttons.

Upgrade: after an install into a folder of the player's choice, a second run proposes that folder
and replaces the copy there, with one Start-menu shortcut and one installed-programs entry; an
install into yet another folder takes the first copy away. Running: installing while the game
runs asks the player to close it and writes nothing until then; a silent install ends with exit
code 2.

Environment: QUILLARK_SETUP (the installer), QUILLARK_GAME (the program it was made from),
QUILLARK_MSAA_PROBE, QUILLARK_INSTALLER_LOG (the run's log, kept); QUILLARK_INSTALLER_SHOTS, if
set, a folder where each page the test reaches is saved as a screenshot (installer-NAME.png).
"""
import hashlib
import os
import pathlib
import re
import subprocess
import time
import unittest

from wine_driver import numbers, parse_probe, wait_until

SETUP = os.environ.get("QUILLARK_SETUP", "")
GAME = os.environ.get("QUILLARK_GAME", "")
PROBE = os.environ.get("QUILLARK_MSAA_PROBE", "")
LOG = os.environ.get("QUILLARK_INSTALLER_LOG", os.devnull)
SHOTS = os.environ.get("QUILLARK_INSTALLER_SHOTS")
WINE = os.environ.get("WINELOADER", "")
SETUP_TITLE = "Quillark 1.01 Setup"
GAME_TITLE = "Quillark v1.01"
UNINSTALL = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall"
FILES = ["LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt", "quillark.exe", "uninstall.exe"]
STILL_RUNNING = "Quillark is still running. Close it, then choose Retry."


def log(text):
    with open(LOG, "a") as out:
        out.write(text.rstrip("\n") + "\n")


def wine(*args, timeout=60):
    """Runs a Windows program to its end; returns its exit code and output."""
    done = subprocess.run([WINE, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, errors="replace", timeout=timeout)
    log(f"$ wine {' '.join(args)}: exit code {done.returncode}")
    return done.returncode, done.stdout.replace("\r", "")


def unix_path(windows_path):
    code, out = wine("winepath", "-u", windows_path)
    assert code == 0 and out.strip(), f"winepath: no Linux path for {windows_path}"
    return pathlib.Path(out.strip())


def windows_variable(name):
    code, out = wine("cmd", "/c", "echo", f"%{name}%")
    value = out.strip()
    assert code == 0 and value and value != f"%{name}%", f"Windows has no %{name}%"
    return value


def x_windows(title):
    done = subprocess.run(["xdotool", "search", "--name", f"^{re.escape(title)}$"],
                          capture_output=True, text=True, timeout=30)
    return done.stdout.split()


def controls(title):
    """The child windows of the top-level window titled so: dicts of class, visible, rect
    (x, y, width, height on the screen) and text; [] while there is no such window."""
    done = subprocess.run([WINE, PROBE, "--wait", "0", "--texts", title], capture_output=True,
                          text=True, errors="replace", timeout=60)
    found = [c for c in parse_probe(done.stdout.replace("\r\n", "\n"))[1] if c["visible"] == "1"]
    for control in found:
        control["rect"] = numbers(control["rect"])
    return found


def shown(title, text, timeout=60):
    """The controls of the window once one of them shows text."""
    deadline = time.monotonic() + timeout
    while True:
        found = controls(title)
        if any(c["text"] == text for c in found):
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout} s for {text!r} in the window {title!r}; it "
                                 f"shows {[c['text'] for c in found if c['text']]}")
        time.sleep(0.2)


def click(found, text):
    """Clicks the middle of the control that shows text, as a player's mouse does."""
    matches = [c for c in found if c["text"] == text]
    assert len(matches) == 1, f"{len(matches)} controls show {text!r}: {[c['text'] for c in found]}"
    x, y, width, height = matches[0]["rect"]
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2),
                    "click", "1"], check=True, timeout=30)


def field(found, kind):
    matches = [c for c in found if c["class"] == kind]
    assert len(matches) == 1, f"{len(matches)} controls of class {kind}"
    return matches[0]["text"]


def shot(name, *titles):
    """With QUILLARK_INSTALLER_SHOTS, saves the part of the screen that holds the windows titled
    so (with Managed=N each X window is its frame)."""
    if not SHOTS:
        return
    boxes = []
    for title in titles:
        for window in x_windows(title):
            done = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True, check=True, timeout=30)
            g = dict(line.split("=", 1) for line in done.stdout.split())
            boxes.append([int(g["X"]), int(g["Y"]), int(g["X"]) + int(g["WIDTH"]),
                          int(g["Y"]) + int(g["HEIGHT"])])
    left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
    right, bottom = max(b[2] for b in boxes), max(b[3] for b in boxes)
    path = pathlib.Path(SHOTS) / f"installer-{name}.png"
    subprocess.run(["import", "-silent", "-window", "root", "-crop",
                    f"{right - left}x{bottom - top}+{left}+{top}", "+repage", str(path)],
                   check=True, timeout=30)
    log(f"screenshot: {path}")


def close_game():
    """Brings the game's window to the front (the installer's covers it), clicks its Close button
    and waits for the window to go."""
    for window in x_windows(GAME_TITLE):
        subprocess.run(["xdotool", "windowraise", window], check=True, timeout=30)
    click(shown(GAME_TITLE, "&Close"), "&Close")
    wait_until("the game's window to go", lambda: not x_windows(GAME_TITLE), 20)


class InstallerTest(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("QUILLARK_WINE_SESSION"):
            self.skipTest("run inside tests/windows/wine-session")
        with open(LOG, "w") as out:
            out.write(f"== {self.id()}\n")
        self.default_dir = windows_variable("LOCALAPPDATA") + r"\Programs\Quillark"
        self.start_menu = unix_path(windows_variable("APPDATA")
                                    + r"\Microsoft\Windows\Start Menu\Programs")
        self.setups = []

    def tearDown(self):
        for setup in self.setups:
            if setup.poll() is None:
                setup.kill()
                setup.wait(timeout=10)

    def install_silently(self, *args):
        return wine(SETUP, "/S", *args, timeout=120)[0]

    def start_setup(self):
        setup = subprocess.Popen([WINE, SETUP], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.setups.append(setup)
        return setup

    def entries(self):
        """The installed-programs entries (key: values) whose name is Quillark."""
        code, out = wine("reg", "query", UNINSTALL, "/s")
        self.assertEqual(code, 0, out)
        entries, key = {}, None
        for line in out.splitlines():
            if line.startswith("HKEY_"):
                key = line.strip()
                entries[key] = {}
            elif key and line.strip():
                parts = re.split(r"\s{2,}|\t", line.strip(), maxsplit=2)
                if len(parts) == 3:
                    entries[key][parts[0]] = parts[2]
        return {k: v for k, v in entries.items() if v.get("DisplayName") == "Quillark"}

    def shortcuts(self):
        """The Start menu's shortcuts to a quillark.exe, each with the target it names."""
        found = {}
        for link in self.start_menu.rglob("*.lnk"):
            # A .lnk holds its paths as UTF-16: drop the zero bytes to read them.
            text = link.read_bytes().replace(b"\0", b"").decode("latin-1")
            targets = re.findall(r"[A-Za-z]:\\[^\x00-\x1f]*?quillark\.exe", text, re.I)
            if targets:
                found[link.name] = targets[0]
        return found

    def assert_one_install_in(self, windows_dir):
        folder = unix_path(windows_dir)
        for name in FILES:
            self.assertTrue((folder / name).is_file(), f"not installed in {windows_dir}: {name}")
        with open(GAME, "rb") as want, open(folder / "quillark.exe", "rb") as got:
            self.assertEqual(want.read(), got.read(), "the installed quillark.exe")
        entries = self.entries()
        self.assertEqual(len(entries), 1, f"installed-programs entries: {entries}")
        entry = next(iter(entries.values()))
        self.assertEqual(entry.get("InstallLocation"), windows_dir)
        self.assertEqual(entry.get("UninstallString"), f'"{windows_dir}\\uninstall.exe"')
        self.assertEqual(self.shortcuts(), {"Quillark.lnk": windows_dir + r"\quillark.exe"})
        log(f"one install: {windows_dir}, one entry, one shortcut")

    def snapshot(self, windows_dir):
        """What an install is: each file's bytes and time, and the installed-programs entry."""
        folder = unix_path(windows_dir)
        files = {p.name: (hashlib.sha256(p.read_bytes()).hexdigest(), p.stat().st_mtime_ns)
                 for p in folder.iterdir()}
        return files, self.entries(), self.shortcuts()


class Upgrade(InstallerTest):
    def test_a_second_run_proposes_the_folder_installed_and_another_folder_moves_the_copy(self):
        custom = r"C:\Games\Quillark"
        self.assertEqual(self.install_silently(f"/D={custom}"), 0)
        self.assert_one_install_in(custom)
        self.assertFalse(unix_path(self.default_dir).exists(), "also in the default folder")

        setup = self.start_setup()
        page = shown(SETUP_TITLE + " ", "License Agreement")
        licence = field(page, "RichEdit20W")
        with open(pathlib.Path(__file__).parents[2] / "LICENSE") as want:
            self.assertEqual(licence.replace("\r\n", "\n").strip(), want.read().strip())
        shot("licence", SETUP_TITLE + " ")
        click(page, "&Next >")
        page = shown(SETUP_TITLE + " ", "Choose Install Location")
        shot("folder", SETUP_TITLE + " ")
        log(f"the second run proposes {field(page, 'Edit')}")
        # NSIS shows a folder read from the registry with a trailing backslash.
        self.assertEqual(field(page, "Edit").rstrip("\\"), custom, "the folder proposed")
        click(page, "&Install")
        page = shown(SETUP_TITLE + " ", "Completing Quillark Setup")
        shot("finish", SETUP_TITLE + " ")
        click(page, "&Run Quillark")  # unticked: the game is not started
        click(page, "&Finish")
        self.assertEqual(setup.wait(timeout=30), 0)
        self.assertEqual(x_windows(GAME_TITLE), [], "the game started although unticked")
        self.assert_one_install_in(custom)
        self.assertFalse(unix_path(self.default_dir).exists(), "also in the default folder")

        # The player chooses another folder: the copy in the first goes with the entry and the
        # shortcut that named it.
        other = r"C:\Other\Quillark"
        self.assertEqual(self.install_silently(f"/D={other}"), 0)
        self.assert_one_install_in(other)
        self.assertFalse(unix_path(custom).exists(), f"the copy in {custom} is left behind")


class Running(InstallerTest):
    def test_installing_over_the_running_game_asks_to_close_it_and_writes_nothing_until_then(self):
        self.assertEqual(self.install_silently(), 0)
        game = subprocess.Popen([WINE, self.default_dir + r"\quillark.exe"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            wait_until("the installed game's window", lambda: x_windows(GAME_TITLE), 30)
            before = self.snapshot(self.default_dir)

            started = time.monotonic()
            self.assertEqual(self.install_silently(), 2, "a silent install over the running game")
            log(f"silent install refused after {time.monotonic() - started:.1f} s")
            self.assertEqual(self.snapshot(self.default_dir), before, "changed, though refused")
            self.assertIsNone(game.poll(), "the game ended")

            setup = self.start_setup()
            click(shown(SETUP_TITLE + " ", "License Agreement"), "&Next >")
            click(shown(SETUP_TITLE + " ", "Choose Install Location"), "&Install")
            box = shown(SETUP_TITLE, STILL_RUNNING)
            log(f"the installer asks: {[c['text'] for c in box if c['text']]}")
            shot("running", SETUP_TITLE + " ", SETUP_TITLE)
            self.assertEqual(sorted(c["text"] for c in box if c["class"] == "Button"),
                             ["&Retry", "Cancel"])
            self.assertEqual(self.snapshot(self.default_dir), before, "changed while the box asks")
            close_game()
            self.assertEqual(game.wait(timeout=20), 0)
            click(box, "&Retry")
            page = shown(SETUP_TITLE + " ", "Completing Quillark Setup")
            click(page, "&Run Quillark")
            click(page, "&Finish")
            self.assertEqual(setup.wait(timeout=30), 0)
            after = self.snapshot(self.default_dir)
            self.assertNotEqual(after[0]["uninstall.exe"], before[0]["uninstall.exe"],
                                "the install after Retry wrote nothing")
            self.assert_one_install_in(self.default_dir)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
