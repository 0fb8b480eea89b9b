#!/usr/bin/env python3
"""Assembles hvlic.html: page.html with page.css inline, one inline script
(the layer over the module that the page shares with the npm package, then
page_core.js and page.js), the module's text in a script block that is never
run, the sample license, and a Content-Security-Policy that allows exactly
that inline script and style (by their hashes) and WebAssembly, and nothing
from anywhere else.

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


def source_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


style = (web / "page.css").read_text(encoding="utf-8")
script = "\n".join(
    [
        core.read_text(encoding="utf-8"),
        (web / "page_core.js").read_text(encoding="utf-8"),
        (web / "page.js").read_text(encoding="utf-8"),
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
