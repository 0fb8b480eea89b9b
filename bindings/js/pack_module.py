#!/usr/bin/env python3
"""Writes the WebAssembly module as the text that hvlic.html and the npm
package both embed: the module compressed with deflate (zlib's format, level
9), in base64. The script inflates it with DecompressionStream.

usage: pack_module.py MODULE OUTPUT
"""

import base64
import sys
import zlib
from pathlib import Path

module, output = Path(sys.argv[1]), Path(sys.argv[2])
output.write_text(base64.b64encode(zlib.compress(module.read_bytes(), 9)).decode(), encoding="ascii")
