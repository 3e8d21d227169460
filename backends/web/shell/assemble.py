#!/usr/bin/python3
"""Assembles a page of the classic window from the shell (page.html, shell.css, shell.js), the
built fonts and pictures, and the page's own markup and scripts, into one self-contained file;
then seals it with a Content Security Policy that admits exactly its own inline scripts and
styles, fonts and pictures from data: addresses, and nothing from anywhere else.

    assemble.py --out PAGE --fonts DIR --images DIR --title TITLE [--caption TEXT]
                [--controls FILE] [--script FILE]... [--window-hidden] [--wasm] [--minify]
                [--program JS --program-wasm WASM [--site]]

--program and --program-wasm put an Emscripten program (its script and its .wasm) into the page:
both inline, the .wasm as base64 compiled by the page itself (one file that plays from file://),
or with --site beside the page under names that carry their content's hash (a folder for a web
server, each file with its gzipped copy beside it): the page then loads them from its own
origin, which its policy admits for scripts and connections. --wasm lets the page compile
WebAssembly. --minify makes every script (with terser, Debian's) and the style smaller.
"""
import argparse
import base64
import gzip
import hashlib
import html
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CSP_SLOT = "{{csp}}"


def data_uri(path, kind):
    with open(path, "rb") as f:
        return f"data:{kind};base64," + base64.b64encode(f.read()).decode("ascii")


def read_faces(fonts_dir):
    with open(os.path.join(fonts_dir, "faces.json")) as f:
        return json.load(f)


def font_faces(fonts_dir):
    faces = read_faces(fonts_dir)
    rules = []
    for face in faces:
        ext = os.path.splitext(face["file"])[1][1:]
        uri = data_uri(os.path.join(fonts_dir, face["file"]), f"font/{ext}")
        rules.append(f'@font-face {{ font-family: "{face["family"]}"; font-weight: '
                     f'{face["weight"]}; font-display: block; src: url({uri}) format("{ext}"); }}')
    return "\n".join(rules)


def images(images_dir):
    return {os.path.splitext(name)[0]: data_uri(os.path.join(images_dir, name), "image/png")
            for name in sorted(os.listdir(images_dir)) if name.endswith(".png")}


def fill(text, values):
    def one(match):
        key = match.group(1)
        if key not in values:
            raise KeyError(f"nothing to put in {{{{{key}}}}}")
        return values[key]
    return re.sub(r"(?<!\{)\{\{([a-z]+(?::[a-z0-9]+)?)\}\}(?!\})", one, text)


def minified_script(source, name):
    """The script made small by terser: compressed, its local names shortened; the names it
    gives the page (Shell, Module, the program's functions) stay."""
    terser = shutil.which("terser")
    if not terser:
        sys.exit("assemble.py: --minify needs terser (scripts/setup-web installs Debian's)")
    result = subprocess.run(
        [terser, "--compress", "passes=2", "--mangle", "--ecma", "2020"],
        input=source, capture_output=True, text=True, timeout=120, check=False,
        env=dict(os.environ, NODE_PATH="/usr/share/nodejs"))
    if result.returncode != 0:
        sys.exit(f"assemble.py: terser could not read {name}:\n{result.stderr}")
    return result.stdout.strip()


def minified_style(style):
    """The style without its comments and the blanks around its punctuation."""
    style = re.sub(r"/\*.*?\*/", "", style, flags=re.S)
    style = re.sub(r"\s+", " ", style)
    return re.sub(r"\s*([{}:;,>])\s*", r"\1", style).replace(";}", "}").strip()


def inline_script(name, source):
    if re.search(r"</script", source, re.I):
        sys.exit(f"assemble.py: {name} holds '</script', which would end its element early")
    return f"<script>{source}</script>"


# The program's .wasm, compiled by the page from its own text: Emscripten takes it through
# Module.instantiateWasm.
INLINE_WASM = """var Module = { instantiateWasm: function(imports, done) {
    const text = atob("%s"), bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i)
        bytes[i] = text.charCodeAt(i);
    WebAssembly.instantiate(bytes, imports).then((r) => done(r.instance, r.module));
    return {};
} };"""


def write_with_copy(path, data):
    """The file and its compressed copy beside it (path.gz), as a server sends it: zopfli's gzip
    where Debian's zopfli is there, else gzip -9; both stamped with no time, so that the same
    file gives the same bytes."""
    with open(path, "wb") as f:
        f.write(data)
    zopfli = shutil.which("zopfli")
    if zopfli:
        packed = subprocess.run([zopfli, "-c", "--gzip", path], capture_output=True,
                                timeout=300, check=True).stdout
    else:
        packed = gzip.compress(data, 9, mtime=0)
    with open(path + ".gz", "wb") as f:
        f.write(packed)


def program_scripts(js_path, wasm_path, site_dir, minify):
    """The scripts that run the program, inline or (site_dir) from files of its own beside the
    page, named by their content; and the .wasm's file name for the page to fetch early."""
    with open(js_path, encoding="utf-8") as f:
        js = f.read()
    with open(wasm_path, "rb") as f:
        wasm = f.read()
    loader = INLINE_WASM % base64.b64encode(wasm).decode("ascii")
    if minify:
        js = minified_script(js, js_path)
        loader = minified_script(loader, "the .wasm's loader")
    if site_dir is None:
        return inline_script(wasm_path, loader) + "\n" + inline_script(js_path, js), None
    wasm_name = os.path.basename(wasm_path)
    stem = os.path.splitext(wasm_name)[0]
    quoted = f'"{wasm_name}"'
    if js.count(quoted) != 1:
        sys.exit(f"assemble.py: {js_path} names {quoted} {js.count(quoted)} times, not once")
    hashed_wasm = f"{stem}.{hashlib.sha256(wasm).hexdigest()[:12]}.wasm"
    js = js.replace(quoted, f'"{hashed_wasm}"')
    hashed_js = f"{stem}.{hashlib.sha256(js.encode()).hexdigest()[:12]}.js"
    write_with_copy(os.path.join(site_dir, hashed_wasm), wasm)
    write_with_copy(os.path.join(site_dir, hashed_js), js.encode())
    return f'<script src="{hashed_js}"></script>', hashed_wasm


def policy(page, wasm, self_origin):
    """The policy for the page's inline scripts and styles as they stand."""
    def hashes(tag):
        # Inline elements only: a script with a source is admitted (or not) by its origin.
        found = re.findall(rf"<{tag}(?![^>]*\ssrc=)[^>]*>(.*?)</{tag}>", page, re.S | re.I)
        return [f"'sha256-{base64.b64encode(hashlib.sha256(s.encode()).digest()).decode()}'"
                for s in found]
    scripts = hashes("script") + (["'self'"] if self_origin else []) + \
        (["'wasm-unsafe-eval'"] if wasm else [])
    return "; ".join([
        "default-src 'none'",
        "script-src " + (" ".join(scripts) or "'none'"),
        "style-src " + (" ".join(hashes("style")) or "'none'"),
        "img-src data:", "font-src data:",
        "connect-src " + ("'self'" if self_origin else "'none'"),
        "base-uri 'none'", "form-action 'none'",
    ])


def seal(page, wasm, self_origin):
    if page.count(CSP_SLOT) != 1:
        sys.exit("assemble.py: the page has no policy to seal")
    return page.replace(CSP_SLOT, policy(page.replace(CSP_SLOT, ""), wasm, self_origin))


def assemble(args):
    with open(os.path.join(HERE, "page.html"), encoding="utf-8") as f:
        template = f.read()
    with open(os.path.join(HERE, "shell.css"), encoding="utf-8") as f:
        style = f.read()
    with open(os.path.join(HERE, "shell.js"), encoding="utf-8") as f:
        shell = f.read()
    pictures = images(args.images)
    values = {f"image:{name}": uri for name, uri in pictures.items()}
    style = fill(style, dict(values, fonts=font_faces(args.fonts)))
    controls = ""
    if args.controls:
        with open(args.controls, encoding="utf-8") as f:
            controls = fill(f.read(), values)
    scripts = []
    for path in args.script:
        with open(path, encoding="utf-8") as f:
            source = f.read()
        scripts.append(inline_script(path, minified_script(source, path) if args.minify
                                     else source))
    preload = ""
    if args.program:
        site_dir = os.path.dirname(os.path.abspath(args.out)) if args.site else None
        program, wasm_file = program_scripts(args.program, args.program_wasm, site_dir,
                                             args.minify)
        scripts.append(program)
        if wasm_file:
            # Fetched while the page and its script still load, as the script will ask.
            preload = f'<link rel="preload" href="{wasm_file}" as="fetch" crossorigin>'
    if args.minify:
        style = minified_style(style)
        shell = minified_script(shell, "shell.js")
        template = re.sub(r">\n+<", "><", template)
    # What the page's script knows of the faces: each family's CSS size and its line.
    lines = {face["family"]: face["line"] for face in read_faces(args.fonts)}
    values.update({
        "title": html.escape(args.title), "caption": html.escape(args.caption),
        "faces": html.escape(json.dumps(lines, separators=(",", ":"))),
        "csp": CSP_SLOT, "style": style, "shell": shell, "controls": controls,
        "hidden": " hidden" if args.window_hidden else "", "scripts": "\n".join(scripts),
        "preload": preload,
    })
    return seal(fill(template, values), args.wasm, args.site)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    parser.add_argument("--fonts", required=True)
    parser.add_argument("--images", required=True)
    parser.add_argument("--title", default="")
    parser.add_argument("--caption", default="")
    parser.add_argument("--controls")
    parser.add_argument("--script", action="append", default=[])
    parser.add_argument("--window-hidden", action="store_true")
    parser.add_argument("--wasm", action="store_true")
    parser.add_argument("--minify", action="store_true")
    parser.add_argument("--program")
    parser.add_argument("--program-wasm")
    parser.add_argument("--site", action="store_true")
    args = parser.parse_args()
    page = assemble(args).encode("utf-8")
    if args.site:
        write_with_copy(args.out, page)
        return
    with open(args.out + ".tmp", "wb") as f:
        f.write(page)
    os.replace(args.out + ".tmp", args.out)


if __name__ == "__main__":
    main()
