#!/usr/bin/env python3
"""Assembles the npm package hvlic in a folder, ready for `npm pack`: the ES
module hvlic.js (the JavaScript layer, hvlic_core.js, with the module's text
inline and a top-level await that instantiates it), the CommonJS module
hvlic.cjs (the same, instantiated at once), their declarations (hvlic.d.ts,
hvlic.d.cts), the
package's README and package.json, and the project's LICENSE.

usage: assemble_package.py SOURCE_DIR MODULE_TEXT VERSION OUTPUT_DIR

The output depends on its inputs alone, byte for byte.
"""

import json
import shutil
import sys
from pathlib import Path

source, module_text, version, output = (
    Path(sys.argv[1]),
    Path(sys.argv[2]),
    sys.argv[3],
    Path(sys.argv[4]),
)
here = source / "bindings/js"
output.mkdir(parents=True, exist_ok=True)

core = (here / "hvlic_core.js").read_text(encoding="utf-8")
text = module_text.read_text(encoding="ascii")
names = "decode, jsonl, csv, jsonlStream, csvStream, make, LicenseError, version, internal"
banner = f"""// hvlic {version}: read hvlic license texts with the hvlic library, compiled
// to WebAssembly and embedded below. Built from hvlic_core.js and the module;
// see README.md.
"""
# The ES module also serves browsers, whose main thread compiles a module
# of this size only asynchronously.
script = f"""{banner}{core}
const hvlic = await hvlicOpen("{text}");

export const {{ {names} }} = hvlic;
"""
(output / "hvlic.js").write_text(script, encoding="utf-8")
common = f"""{banner}{core}
const {{ {names} }} = hvlicOpenSync("{text}");
module.exports = {{ {names} }};
"""
(output / "hvlic.cjs").write_text(common, encoding="utf-8")

package = json.loads((here / "package.json").read_text(encoding="utf-8"))
package["version"] = version
(output / "package.json").write_text(json.dumps(package, indent=2) + "\n", encoding="utf-8")
# The same declarations for each entry: TypeScript reads a .d.ts beside an
# ES module as one, and takes .d.cts for require().
shutil.copyfile(here / "hvlic.d.ts", output / "hvlic.d.ts")
shutil.copyfile(here / "hvlic.d.ts", output / "hvlic.d.cts")
shutil.copyfile(here / "README.md", output / "README.md")
shutil.copyfile(source / "LICENSE", output / "LICENSE")
