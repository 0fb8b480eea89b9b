#!/usr/bin/env python3
"""Assembles hvlic.html: page.html with page.css inline, one inline script
(the layer over the module that the page shares with the npm package, then
page_core.js, the page's calls over its module, then the page's scripts in
the order of SCRIPTS, inside one function of their own), the module's text in
a script block that is never run, the sample license, and a
Content-Security-Policy that allows exactly that inline script and style (by
their hashes) and WebAssembly, and nothing from anywhere else.

usage: assemble_page.py WEB_DIR LAYER_JS MODULE_TEXT OUTPUT

The output depends on its inputs alone, byte for byte.
"""

import base64
import hashlib
import sys
from pathlib import Path

web, core, module_text, output = (
    Path(sys.argv[1]),
    Path(sys.argv[2]),
    Path(sys.argv[3]),
    Path(sys.argv[4]),
)


# The page's scripts, each of one job, in the order they are joined: what
# they share, then the parts that use it, then the start.
SCRIPTS = [
    "page_basics.js",
    "line_reading.js",
    "hints.js",
    "byte_display.js",
    "table_rows.js",
    "table_view.js",
    "hvlic_output.js",
    "copy_download.js",
    "page_run.js",
    "text_run.js",
    "file_run.js",
    "worker.js",
    "input_box.js",
    "page_events.js",
]


def source_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


style = (web / "page.css").read_text(encoding="utf-8")
scripts = sorted(p.name for p in web.glob("*.js"))
assert scripts == sorted([*SCRIPTS, "page_core.js"]), f"SCRIPTS leaves out one of {scripts}"
page_script = "".join(
    f"// ---- {name} ----\n" + (web / name).read_text(encoding="utf-8") for name in SCRIPTS
)
script = "\n".join(
    [
        core.read_text(encoding="utf-8"),
        (web / "page_core.js").read_text(encoding="utf-8"),
        '(() => {\n"use strict";\n' + page_script + "})();\n",
    ]
)
sample = (web.parent / "examples/license.txt").read_text(encoding="ascii").strip()
policy = "; ".join(
    [
        "default-src 'none'",
        f"script-src {source_hash(script)} 'wasm-unsafe-eval'",
        f"style-src {source_hash(style)}",
        "connect-src 'none'",
        "img-src 'none'",
        "font-src 'none'",
        "media-src 'none'",
        "object-src 'none'",
        "frame-src 'none'",
        # The page reads files in a worker made from its own script.
        "worker-src blob:",
        "manifest-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ]
)
parts = {
    "{{policy}}": policy,
    "{{style}}": style,
    "{{script}}": script,
    "{{module}}": module_text.read_text(encoding="ascii"),
    "{{sample}}": sample,
}
page = (web / "page.html").read_text(encoding="utf-8")
for name, value in parts.items():
    assert page.count(name) == 1, name
    page = page.replace(name, value)
output.write_bytes(page.encode())
print(f"hvlic.html: {len(page.encode())} bytes (module as text {module_text.stat().st_size} bytes)")
