"""The Orca screen reader, headless, on the test's display and accessibility bus: what it says is
read back from its debug log, one utterance per SPEECH OUTPUT line.

The set-up follows the workplace's orca-transcript tool (trimmed, and driven from Python so a
test can act on what it hears): speech-dispatcher with one output module that only appends the
text to a file (the usual espeak-ng module blocks without a sound server, and Orca with it), and
Orca with a fresh preferences folder, so it asks no first-run questions. OrcaGameTest plays
the game under it and keeps a transcript of what Orca said at each step."""

import os
import re
import shutil
import subprocess
import time

from desktop import (MISSES, PATIENCE, TRIES, GameTest, key, news_of, run, scratch_folder,
                     type_text)

# "HH:MM:SS.ffffff - SPEECH OUTPUT: 'text'", then an optional " voice=x" and the voice's
# settings, "{...}"; some presenters (flat review, the current line) log a list of them instead:
# "'text'[{...}]".
SPEECH = re.compile(
    r"^\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*)'(?: voice=\S+)?\s*(?:\[?\{.*\}\]?)?\s*$")
STARTED = "ORCA: Starting registry"
# What Orca says for a GTK 3 entry when typing replaces its selection (Orca 43): the only words
# it may add to the echo of the digits typed over a selection.
REPLACED = "Selection deleted."
QUIET = 0.5  # Orca has finished speaking about a step once its log is still this long
LONGEST = 6.0  # the longest a step may keep it talking


class Orca:
    def __init__(self, folder):
        for tool in ("orca", "speech-dispatcher"):
            if not shutil.which(tool):
                raise AssertionError("%s is not installed (tests/accessibility/setup installs it)" % tool)
        if subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                          capture_output=True).returncode == 0:
            raise AssertionError("another Orca runs for this user; Orca would refuse to start")
        self.folder = folder
        self.processes = []
        home = os.path.join(folder, "home")
        runtime = os.path.join(folder, "run")
        for path in (home, runtime):
            os.makedirs(path, mode=0o700)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"),
                        XDG_DATA_HOME=os.path.join(home, ".local"), XDG_RUNTIME_DIR=runtime,
                        GSETTINGS_BACKEND="memory", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        SPEECHD_ADDRESS="unix_socket:" + os.path.join(runtime, "speechd.sock"))
        self.env.pop("NO_AT_BRIDGE", None)
        # What a desktop's accessibility switch does once the bus runs.
        run("dbus-send", "--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
            "variant:boolean:true")
        self._start_speech(runtime)
        self._start_orca()

    def _start(self, command, log):
        with open(os.path.join(self.folder, log), "w") as out:
            process = subprocess.Popen(command, env=self.env, stdout=out, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def _start_speech(self, runtime):
        config = os.path.join(self.folder, "speechd")
        os.makedirs(config)
        spoken = os.path.join(self.folder, "spoken.txt")
        with open(os.path.join(config, "capture.conf"), "w") as module:
            module.write('GenericExecuteSynth "printf \'%%s\\\\n\' \\\'$DATA\\\' >> %s"\n' % spoken)
            module.write('GenericLanguage "en" "en" "utf-8"\nAddVoice "en" "MALE1" "capture"\n'
                         'DefaultVoice "capture"\n')
        with open("/etc/speech-dispatcher/speechd.conf") as system, \
                open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.writelines(l for l in system if l.startswith(("SymbolsPreproc", "Include")))
            conf.write('LogLevel 3\nAudioOutputMethod "libao"\n'
                       'AddModule "capture" "sd_generic" "%s/capture.conf"\n'
                       'DefaultModule capture\n' % config)
        socket = os.path.join(runtime, "speechd.sock")
        self._start(["speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket", "-S", socket,
                     "-C", config, "-L", self.folder, "-P", os.path.join(runtime, "speechd.pid")],
                    "speechd.out")
        self._until(lambda: os.path.exists(socket), "speech-dispatcher")

    def _start_orca(self):
        preferences = os.path.join(self.folder, "orca")
        os.makedirs(preferences)
        # Orca's own hook: a line-buffered log can be read while it runs.
        with open(os.path.join(preferences, "orca-customizations.py"), "w") as hook:
            hook.write("import orca.debug as _d\n"
                       "if _d.debugFile:\n    _d.debugFile.reconfigure(line_buffering=True)\n")
        self.log = os.path.join(self.folder, "orca-debug.out")
        open(self.log, "w").close()
        self.orca = self._start(["orca", "-u", preferences, "--debug-file", self.log], "orca.out")
        self._until(lambda: STARTED in self._read(), "Orca", 30)
        self.position = 0
        self.settle()

    def _until(self, done, what, patience=PATIENCE):
        deadline = time.monotonic() + patience
        while not done():
            if time.monotonic() > deadline or any(p.poll() is not None for p in self.processes):
                raise AssertionError("%s did not start (logs in %s)" % (what, self.folder))
            time.sleep(0.1)

    def _read(self):
        with open(self.log, errors="replace") as log:
            return log.read()

    def settle(self):
        """Waits until Orca has been quiet for a moment; returns what it said meanwhile."""
        last, still = -1, 0.0
        deadline = time.monotonic() + LONGEST
        while still < QUIET and time.monotonic() < deadline:
            size = os.path.getsize(self.log)
            still = still + 0.1 if size == last else 0.0
            last = size
            time.sleep(0.1)
        if self.orca.poll() is not None:
            raise AssertionError("Orca ended (logs in %s)" % self.folder)
        text = self._read()
        said = [m.group(1).rstrip() for line in text[self.position:].splitlines()
                for m in [SPEECH.match(line)] if m]
        self.position = len(text)
        return said

    def hear(self, action):
        """Does action (a key, typing) and returns what Orca said about it."""
        self.settle()
        action()
        return self.settle()

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


class OrcaGameTest(GameTest):
    """The game under Orca: what Orca says for each step, kept as a transcript."""

    def start_orca(self):
        orca = Orca(scratch_folder(self))
        self.addCleanup(orca.close)
        self.transcript = []
        return orca

    def hear(self, orca, what, action):
        said = orca.hear(action)
        self.transcript.append("## %s" % what)
        self.transcript += said
        return said

    def heard(self):
        return "Orca said:\n" + "\n".join(self.transcript)

    def assertSaid(self, expected, said):
        self.assertIn(expected, said, self.heard())

    def news(self, said):
        """The one notification among what Orca said: the verdict, count and circle it tells."""
        lines = [s[len("notification "):] for s in said if s.startswith("notification ")]
        self.assertEqual(len(lines), 1, self.heard())
        news = news_of(lines[0])
        self.assertTrue(news, self.heard())
        return news

    def type_over(self, orca, text):
        """Types text over the selection; each digit is echoed, with nothing between them but
        what Orca says for a GTK entry whose selection is typed over."""
        typed = self.hear(orca, "type %s" % text, lambda: type_text(text))
        self.assertEqual([s for s in typed if s.isdigit()], list(text), self.heard())
        self.assertLessEqual(set(s for s in typed if not s.isdigit()), {REPLACED}, self.heard())

    def guess(self, orca, number):
        """Guesses number by keyboard; returns the verdict heard. Each guess is heard with the
        count it makes and the circle: red for a miss, green for a hit."""
        before = int(self.control(self.frame(self.game), *TRIES).queryText().getText(0, -1))
        self.hear(orca, "select the old guess", lambda: key("ctrl+a"))
        self.type_over(orca, str(number))
        verdict, count, circle = self.news(self.hear(orca, "Enter", lambda: key("Return")))
        self.assertEqual(count, before + 1, self.heard())
        self.assertEqual(circle, "Red" if verdict in MISSES else "Green", self.heard())
        return verdict

    def start_both(self):
        orca = self.start_orca()
        game = self.game = self.start_game()
        self.frame(game)
        self.transcript += orca.settle()
        return orca, game
