#!/usr/bin/env python3
"""Assembles hvlic.html: page.html with page.css and page.js inline, the
WebAssembly module as base64 in a script block that is never run, the sample
license, and a Content-Security-Policy that allows exactly that inline script
and style (by their hashes) and WebAssembly, and nothing from anywhere else.

usage: assemble_page.py WEB_DIR MODULE OUTPUT

The output depends on its inputs alone, byte for byte.
"""

import base64
import hashlib
import sys
from pathlib import Path

web, module, output = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])


def source_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


style = (web / "page.css").read_text(encoding="utf-8")
script = (web / "page.js").read_text(encoding="utf-8")
sample = (web.parent / "examples/license.txt").read_text(encoding="ascii").strip()
policy = "; ".join([
    "default-src 'none'",
    f"script-src {source_hash(script)} 'wasm-unsafe-eval'",
    f"style-src {source_hash(style)}",
    "connect-src 'none'",
    "img-src 'none'",
    "font-src 'none'",
    "media-src 'none'",
    "object-src 'none'",
    "frame-src 'none'",
    "worker-src 'none'",
    "manifest-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
])
parts = {
    "{{policy}}": policy,
    "{{style}}": style,
    "{{script}}": script,
    "{{module}}": base64.b64encode(module.read_bytes()).decode(),
    "{{sample}}": sample,
}
page = (web / "page.html").read_text(encoding="utf-8")
for name, value in parts.items():
    assert page.count(name) == 1, name
    page = page.replace(name, value)
output.write_bytes(page.encode())
print(f"hvlic.html: {len(page.encode())} bytes (module {module.stat().st_size} bytes)")
