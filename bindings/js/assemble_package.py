#!/usr/bin/env python3
"""Assembles the npm package hvlic in a folder, ready for `npm pack`: the ES
module hvlic.js (the JavaScript layer, src/*.js, with the module's text
inline and a top-level await that instantiates it), the CommonJS module
hvlic.cjs (the same, instantiated at once), their declarations (hvlic.d.ts,
hvlic.d.cts), the package's README and package.json, and the project's
LICENSE.

usage: assemble_package.py SOURCE_DIR MODULE_TEXT VERSION OUTPUT_DIR
       assemble_package.py --shared SOURCE_DIR OUTPUT_FILE

With --shared it writes the part of the layer that hvlic.html shares (the
module's loading, its memory, the arguments and the walk) as one script.

The output depends on its inputs alone, byte for byte.
"""

import json
import shutil
import sys
from pathlib import Path

# The layer's files, in the order in which they are joined.
SHARED = ["load.js", "memory.js", "arguments.js", "walk.js"]
PACKAGE = SHARED + ["license.js", "make.js", "batch.js", "web_streams.js", "api.js"]


def joined(here, names):
    return "\n".join((here / "src" / name).read_text(encoding="utf-8") for name in names)


def main(argv):
    if argv[1] == "--shared":
        here = Path(argv[2]) / "bindings/js"
        layer = '"use strict";\n' + joined(here, SHARED)
        Path(argv[3]).write_text(layer, encoding="utf-8")
        return
    source, module_text, version, output = Path(argv[1]), Path(argv[2]), argv[3], Path(argv[4])
    here = source / "bindings/js"
    output.mkdir(parents=True, exist_ok=True)

    core = joined(here, PACKAGE)
    text = module_text.read_text(encoding="ascii")
    names = "decode, jsonl, csv, jsonlStream, csvStream, make, LicenseError, version"
    banner = f"""// hvlic {version}: read hvlic license texts with the hvlic library, compiled
// to WebAssembly and embedded below. Built from bindings/js/src and the
// module; see README.md.
"""
    # The ES module also serves browsers, whose main thread compiles a module
    # of this size only asynchronously.
    script = f"""{banner}{core}
const hvlic = hvlicApi(await hvlicInstantiate("{text}"));

export const {{ {names} }} = hvlic;
"""
    (output / "hvlic.js").write_text(script, encoding="utf-8")
    common = f""""use strict";
{banner}{core}
const {{ {names} }} = hvlicApi(hvlicInstantiateSync("{text}"));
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


main(sys.argv)
