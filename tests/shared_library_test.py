#!/usr/bin/python3
"""libhvlic.so.1 as a program's loader sees it: its soname, the symbols it
exports (exactly the C interface, all in version node HVLIC_1.0 or later),
and the libraries it needs (the C library alone).

    shared_library_test.py [LIBRARY HEADER MAP]

HVLIC_INSTRUMENTED set: an instrumented build's library also needs its
runtime, so the needed libraries are not checked."""

import os
import re
import subprocess
import sys

import harness


def readelf(*args):
    return subprocess.run(
        ["readelf", "--wide", *args], capture_output=True, text=True, check=True
    ).stdout


def main():
    library, header, version_map = harness.arguments(
        lambda: harness.built("libhvlic.so.1"),
        lambda: str(harness.PROJECT / "source/license/hvlic.h"),
        lambda: str(harness.PROJECT / "source/license/hvlic.map"),
    )
    with open(header, encoding="utf-8") as file:
        declared = set(re.findall(r"^HVLIC_API [^(]*?\**(hvlic_\w+)\(", file.read(), re.M))
    with open(version_map, encoding="utf-8") as file:
        nodes = set(re.findall(r"^(HVLIC_\d+\.\d+) \{", file.read(), re.M))

    failures = []
    exported = {}
    for line in readelf("--dyn-syms", library).splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name, for defined global symbols.
        if len(fields) >= 8 and fields[4] in ("GLOBAL", "WEAK") and fields[6] != "UND":
            name, _, version = fields[7].partition("@")
            exported[name] = version.lstrip("@")
    functions = {name for name in exported if name not in nodes}
    if functions != declared:
        failures.append(f"exported {sorted(functions)}, the header declares {sorted(declared)}")
    for name in sorted(functions):
        if exported[name] not in nodes:
            failures.append(f"{name} has version {exported[name]!r}, not one of {sorted(nodes)}")

    dynamic = readelf("--dynamic", library)
    soname = re.findall(r"\(SONAME\).*\[(.+)\]", dynamic)
    if soname != ["libhvlic.so.1"]:
        failures.append(f"soname {soname}")
    needed = re.findall(r"\(NEEDED\).*\[(.+)\]", dynamic)
    if not os.environ.get("HVLIC_INSTRUMENTED") and needed != ["libc.so.6"]:
        failures.append(f"needs {needed}, not the C library alone")

    for failure in failures:
        print("FAIL", failure)
    print(f"{len(functions)} functions exported, needs {needed}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
