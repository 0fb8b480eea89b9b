#!/usr/bin/env python3
"""Assembles the npm package hvlic in a folder, ready for `npm pack`: the ES
module hvlic.js for browsers and bundlers (the JavaScript layer, src/*.js,
with the module's text inline, ready at once where the module compiles at
once, else once `ready` resolves), the Node.js entries hvlic.node.js and
hvlic.node.cjs (the same, compiled at once, with the Node streams), their
declarations (hvlic.d.ts and node.d.ts, and .d.cts for require()), the
package's README, CHANGELOG and package.json, and the project's LICENSE.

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
NODE = PACKAGE + ["node_streams.js"]
CALLS = "decode, jsonl, csv, jsonlStream, csvStream, make"
NODE_CALLS = CALLS + ", jsonlTransform, csvTransform"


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

    text = module_text.read_text(encoding="ascii")
    banner = f"""// hvlic {version}: read hvlic license texts with the hvlic library, compiled
// to WebAssembly and embedded below. Built from bindings/js/src and the
// module; see README.md.
"""
    every = f"ready, {CALLS}, LicenseError, version"
    # For browsers and bundlers: no top-level await, so that a worker's
    # first message is not lost while the module loads.
    browser = f"""{banner}{joined(here, PACKAGE)}
const hvlic = hvlicLoading("{text}");
export const {{ ready, {CALLS} }} = hvlic;
export const version = "{version}";
export {{ LicenseError }};
export default {{ {every} }};
"""
    (output / "hvlic.js").write_text(browser, encoding="utf-8")
    # For Node.js, ES module and CommonJS: the module compiled at once, and
    # the Node streams besides.
    node_every = f"ready, {NODE_CALLS}, LicenseError, version"
    node = f"""{banner}import {{ Transform }} from "node:stream";
{joined(here, NODE)}
const hvlic = hvlicCalls(hvlicInstantiateSync("{text}"), Transform);
export const ready = Promise.resolve();
export const {{ {NODE_CALLS} }} = hvlic;
export const version = "{version}";
export {{ LicenseError }};
export default {{ {node_every} }};
"""
    (output / "hvlic.node.js").write_text(node, encoding="utf-8")
    common = f""""use strict";
{banner}const {{ Transform }} = require("node:stream");
{joined(here, NODE)}
const hvlic = hvlicCalls(hvlicInstantiateSync("{text}"), Transform);
const ready = Promise.resolve();
const version = "{version}";
module.exports = {{ ready, ...hvlic, LicenseError, version }};
"""
    (output / "hvlic.node.cjs").write_text(common, encoding="utf-8")

    package = json.loads((here / "package.json").read_text(encoding="utf-8"))
    package["version"] = version
    (output / "package.json").write_text(json.dumps(package, indent=2) + "\n", encoding="utf-8")
    # The declarations of each entry: TypeScript reads a .d.ts beside an ES
    # module as one, and takes .d.cts for require(), which has no default.
    for name in ["hvlic", "node"]:
        declared = (here / f"{name}.d.ts").read_text(encoding="utf-8")
        (output / f"{name}.d.ts").write_text(declared, encoding="utf-8")
        common = declared.split("// ESM only:")[0].replace(
            'from "./hvlic.js"', 'from "./hvlic.cjs"'
        )
        (output / f"{name}.d.cts").write_text(common.rstrip() + "\n", encoding="utf-8")
    shutil.copyfile(here / "README.md", output / "README.md")
    shutil.copyfile(here / "CHANGELOG.md", output / "CHANGELOG.md")
    shutil.copyfile(source / "LICENSE", output / "LICENSE")


main(sys.argv)
