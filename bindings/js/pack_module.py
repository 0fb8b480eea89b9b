#!/usr/bin/env python3
"""Writes the WebAssembly module as the text that the npm package embeds
(base64), or with --deflate as hvlic.html embeds it, where room counts: the
module compressed with deflate (zlib's format, level 9), in base64. The
script inflates it with DecompressionStream.

usage: pack_module.py [--deflate] MODULE OUTPUT
"""

import base64
import sys
import zlib
from pathlib import Path

deflate = sys.argv[1] == "--deflate"
module, output = (Path(a) for a in sys.argv[1 + deflate : 3 + deflate])
data = module.read_bytes()
output.write_text(
    base64.b64encode(zlib.compress(data, 9) if deflate else data).decode(), encoding="ascii"
)
