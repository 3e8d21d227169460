"""The project's layers, read from its includes.

The component API (components/) and the game (quillark/, rng/) reach no toolkit, window system
or screen-reader library, not even through a system header; nothing below a backend includes
one; and no folder's modules (a .h with its .cpp) include each other in a circle.

Run by CTest with the compiler in CXX (the preprocessor lists every header a file reaches).
"""
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CXX = os.environ.get("CXX", "c++")

# Headers that only a backend (or the accessibility module) may reach.
PLATFORM_HEADERS = re.compile(
    r"/(FL|X11|fontconfig|atk-1\.0|at-spi2-atk|at-spi-2\.0|glib-2\.0|dbus-1\.0)/"
    r"|/(windows|winuser|wingdi|oleacc)\.h$", re.IGNORECASE)
PROJECT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)

# Folders that must stay free of every platform, and what each may include of the project.
PORTABLE = {
    "components": ("components/", "utf8/", "accessibility/contract.h"),
    "quillark": ("components/", "quillark/", "rng/"),
    "rng": ("rng/",),
    "utf8": ("utf8/",),
}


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
    result = subprocess.run(
        [CXX, "-std=c++20", "-I", ROOT, "-M", "-MT", "x", os.path.join(ROOT, source)],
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

    def test_portable_code_reaches_no_platform_header(self):
        for folder in PORTABLE:
            for source in sources(folder, (".cpp",)):
                with self.subTest(source=source):
                    reached = [h for h in reached_headers(source) if PLATFORM_HEADERS.search(h)]
                    self.assertEqual(reached, [], "%s reaches platform headers" % source)

    def test_portable_code_includes_only_what_lies_below_it(self):
        for folder, allowed in PORTABLE.items():
            for source in sources(folder):
                for included in project_includes(source):
                    with self.subTest(source=source, included=included):
                        self.assertTrue(included.startswith(allowed),
                                        "%s includes %s" % (source, included))

    def test_no_circle_among_the_modules_of_a_folder(self):
        for folder in ("components", "backends/x11", "backends/win32", "accessibility",
                       "quillark", "rng", "utf8"):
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
