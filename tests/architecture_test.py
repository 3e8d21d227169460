"""The project's layers, read from its includes, against the table of docs/ARCHITECTURE.md.

That table says, for every folder of the program's sources, which of the project's files it may
include and which of the system's headers it may reach. This reads it and holds every file to
its row: the portable folders (the component API, the game, the generator, UTF-8) reach no
toolkit, window system or screen-reader library, not even through a system header; a backend
sees of the layer only the contract (components/backend.h); the accessibility module only its
own contract. No folder's modules (a .h with its .cpp) include each other in a circle, and
every folder with sources has its row.

Run by CTest with the compiler in CXX (the preprocessor lists every header a file reaches) and,
in QUILLARK_CFLAGS_<folder>, what a folder's files need to be read (the libraries' include
folders). A platform's folders are read by its own build (QUILLARK_PLATFORM: linux, the default,
windows, whose compiler is mingw-w64's, or web, Emscripten's); the portable ones by every one.
"""
import os
import re
import shlex
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CXX = os.environ.get("CXX", "c++")
TABLE = os.path.join(ROOT, "docs", "ARCHITECTURE.md")
TABLE_HEAD = "| folder | includes of the project | reaches of the system |"

# Headers of a toolkit, a window system or a screen-reader library: none may be reached but
# where a folder's row allows it.
PLATFORM_HEADERS = re.compile(
    r"/(FL|X11|fontconfig|atk-1\.0|at-spi2-atk|at-spi-2\.0|glib-2\.0|dbus-1\.0)/"
    r"|/include/emscripten/|/(windows|winuser|wingdi|oleacc|emscripten)\.h$", re.IGNORECASE)
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# Folders of the project that hold no part of the program.
NOT_THE_PROGRAM = ("tests", "bench", "fuzz", "packaging", "build", "docs", "scripts", ".git")
# The folders only one platform's compiler reads.
PLATFORM_FOLDERS = {
    "backends/x11": "linux",
    "accessibility": "linux",
    "backends/win32": "windows",
    "backends/web": "web",
}


def include_table():
    """The table's rows: folder -> (the project's paths it may include, the system's headers it
    may reach)."""
    with open(TABLE, encoding="utf-8") as f:
        text = f.read()
    if TABLE_HEAD not in text:
        raise AssertionError("docs/ARCHITECTURE.md has no table headed " + TABLE_HEAD)
    rows = {}
    for line in text[text.index(TABLE_HEAD):].splitlines()[2:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        folder = re.findall(r"`([^`]+)`", cells[0])[0].rstrip("/")
        rows[folder] = (tuple(re.findall(r"`([^`]+)`", cells[1])),
                        tuple(re.findall(r"`([^`]+)`", cells[2])))
    return rows


def program_folders():
    """Every folder of the project with C++ sources of the program."""
    found = set()
    for folder, dirs, files in os.walk(ROOT):
        relative = os.path.relpath(folder, ROOT)
        if relative.split(os.sep)[0] in NOT_THE_PROGRAM or relative.startswith("build"):
            dirs[:] = []
            continue
        if any(name.endswith((".h", ".cpp")) for name in files):
            found.add(relative.replace(os.sep, "/"))
    return found


def checked_folders(rows):
    """The folders this run reads: all but another platform's."""
    platform = os.environ.get("QUILLARK_PLATFORM", "linux")
    return [folder for folder in rows if PLATFORM_FOLDERS.get(folder, platform) == platform]


def sources(folder, extensions=(".h", ".cpp")):
    path = os.path.join(ROOT, folder)
    return sorted(os.path.join(folder, name) for name in os.listdir(path)
                  if name.endswith(extensions))


def project_includes(source):
    with open(os.path.join(ROOT, source), encoding="utf-8") as f:
        return PROJECT_INCLUDE.findall(f.read())


def module(path):
    return os.path.splitext(path)[0]


def reached_headers(source):
    """Every header the preprocessor opens for source, system headers included."""
    folder = os.path.dirname(source)
    flags = shlex.split(os.environ.get("QUILLARK_CFLAGS_" + re.sub(r"\W", "_", folder), ""))
    result = subprocess.run(
        [CXX, "-std=c++20", "-I", ROOT, *flags, "-M", "-MT", "x", os.path.join(ROOT, source)],
        capture_output=True, text=True, timeout=60, check=False)
    if result.returncode != 0:
        raise AssertionError("%s does not preprocess:\n%s" % (source, result.stderr))
    return [word for word in result.stdout.replace("\\\n", " ").split()[1:]]


def find_circle(graph):
    """A list of modules that include each other in a circle, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


class Layers(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.rows = include_table()

    def test_every_folder_of_the_program_has_its_row(self):
        self.assertEqual(sorted(program_folders()), sorted(self.rows))

    def test_each_file_includes_only_what_its_folders_row_allows(self):
        for folder, (allowed, _) in self.rows.items():
            for source in sources(folder):
                for included in project_includes(source):
                    with self.subTest(source=source, included=included):
                        self.assertTrue(included.startswith(allowed),
                                        "%s includes %s" % (source, included))

    def test_each_file_reaches_only_the_system_headers_its_folders_row_allows(self):
        for folder in checked_folders(self.rows):
            allowed = self.rows[folder][1]
            for source in sources(folder, (".cpp",)):
                with self.subTest(source=source):
                    reached = [h for h in reached_headers(source)
                               if not h.startswith(ROOT + "/") and PLATFORM_HEADERS.search(h)
                               and not any("/" + a in h for a in allowed)]
                    self.assertEqual(reached, [], "%s reaches headers its row does not allow"
                                     % source)

    def test_no_circle_among_the_modules_of_a_folder(self):
        for folder in self.rows:
            graph = {}
            for source in sources(folder):
                edges = graph.setdefault(module(source), set())
                for included in project_includes(source):
                    if module(included) != module(source) and included.startswith(folder + "/"):
                        edges.add(module(included))
            with self.subTest(folder=folder):
                self.assertIsNone(find_circle(graph))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
