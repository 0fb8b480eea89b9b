#!/usr/bin/python3
"""The shared library's ABI against every released one in abi/: every
function, struct and enum that a program built against a release uses must be
as it was. New functions and new enum values are additions and pass.

    abi_test.py ABI-DIR LIBRARY SOURCE-DIR CXX

ABI-DIR holds libhvlic.so.1.abi, the latest release's baseline, and
libhvlic.so.1-VERSION.abi and hvlic-VERSION.h (its header) for each earlier
release. First the guard proves that it can fail: the library is rebuilt from
a copy of the sources with one change planted at a time, and each planted
break must be caught by the latest baseline and each planted addition let
through. Then the freshly built LIBRARY is compared with every baseline.

Last, a program built as against each earlier release runs on LIBRARY: the C
example (examples/c/hvlic_show.c) compiled with that release's header and
linked with a stand-in library that has exactly that release's symbols and
versions, so that it asks for nothing newer, must print what the example
built against LIBRARY prints.

Exits 77 (skipped) with the reason when HVLIC_SKIP_REASON is set."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

ABIDW, ABIDIFF = "/usr/bin/abidw", "/usr/bin/abidiff"


def abi_of(library, out):
    """The ABI of library as the baseline was written, without build paths."""
    subprocess.run(
        [ABIDW, "--no-corpus-path", "--no-comp-dir-path", "--out-file", out, library], check=True
    )
    return out


def compatible(baseline, current):
    """abidiff's verdict: (True, "") when only additions (or nothing) changed."""
    done = subprocess.run(
        [ABIDIFF, "--no-added-syms", baseline, current], capture_output=True, text=True, check=False
    )
    return done.returncode == 0, done.stdout + done.stderr


def plant(path, old, new):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    assert old in text, f"{old!r} not in {path}"
    with open(path, "w", encoding="utf-8") as file:
        file.write(text.replace(old, new, 1))


# (what is planted, [(file, old text, new text)...], must the guard pass it?)
PLANTS = [
    ("nothing", [], True),
    (
        "a struct member's type changed",
        [("hvlic.h", "int32_t resource_unit;", "int64_t resource_unit;")],
        False,
    ),
    (
        "two struct members swapped",
        [
            (
                "hvlic.h",
                "int32_t resource_unit;\n    int32_t available_unit;",
                "int32_t available_unit;\n    int32_t resource_unit;",
            )
        ],
        False,
    ),
    (
        "an enum value changed",
        [("hvlic.h", "HVLIC_INVALID_ARGUMENT = 5", "HVLIC_INVALID_ARGUMENT = 9")],
        False,
    ),
    ("a function removed", [("hvlic.map", "hvlic_make;", "")], False),
    (
        "a function's parameter changed",
        [
            ("hvlic.h", "int form, char *out", "long form, char *out"),
            ("hvlic.cpp", "int form, char* out", "long form, char* out"),
        ],
        False,
    ),
    (
        "an enum value added",
        [("hvlic.h", "HVLIC_SHORT = 6", "HVLIC_SHORT = 6,\n    HVLIC_PLANTED = 7")],
        True,
    ),
    (
        "a function added in a new version node",
        [
            (
                "hvlic.map",
                "} HVLIC_1.0;",
                "} HVLIC_1.0;\nHVLIC_9.9 { global: hvlic_planted; } HVLIC_1.1;",
            ),
            ("hvlic.cpp", '}  // extern "C"', "HVLIC_API int hvlic_planted(void) { return 0; }\n}"),
        ],
        True,
    ),
]


def build_copy(source_dir, work, cxx):
    """The shared library built from the C++ sources in work, as the project
    builds it (hidden visibility, the version script, debug info)."""
    sources = sorted(os.path.join(work, f) for f in os.listdir(work) if f.endswith(".cpp"))
    library = os.path.join(work, "libhvlic.so.1")
    subprocess.run(
        [
            cxx,
            "-std=c++20",
            "-O2",
            "-g",
            "-fPIC",
            "-shared",
            "-fvisibility=hidden",
            "-fno-exceptions",
            "-fno-rtti",
            "-DHVLIC_BUILDING_LIBRARY",
            f"-I{work}",
            f"-ffile-prefix-map={work}/=source/license/",
            "-Wl,-soname,libhvlic.so.1",
            f"-Wl,--version-script={os.path.join(work, 'hvlic.map')}",
            "-o",
            library,
            *sources,
        ],
        check=True,
    )
    return library


def guard_catches_planted_changes(baseline, source_dir, cxx, scratch):
    ok = True
    for what, edits, passes in PLANTS:
        work = os.path.join(scratch, re.sub(r"\W+", "_", what))
        shutil.copytree(source_dir, work)
        for file, old, new in edits:
            plant(os.path.join(work, file), old, new)
        library = build_copy(source_dir, work, cxx)
        verdict, report = compatible(baseline, abi_of(library, os.path.join(work, "abi.xml")))
        expected = "passes" if passes else "is refused"
        if verdict == passes:
            print(f"ok   planted {what}: {expected}")
        else:
            ok = False
            print(f"FAIL planted {what}: should be {expected} by the guard\n{report}")
    return ok


def old_program_runs(abi_dir, release, library, source_dir, scratch):
    """The C example built as against `release` runs on library unchanged."""
    project = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    example = os.path.join(project, "examples/c/hvlic_show.c")
    license_file = os.path.join(project, "examples/license.txt")
    with open(os.path.join(abi_dir, f"libhvlic.so.1-{release}.abi"), encoding="utf-8") as file:
        symbols = re.findall(r"<elf-symbol name='(\w+)' version='(HVLIC_[\d.]+)'", file.read())
    work = os.path.join(scratch, f"release-{release}")
    os.makedirs(os.path.join(work, "include"))
    shutil.copy(os.path.join(abi_dir, f"hvlic-{release}.h"), os.path.join(work, "include/hvlic.h"))
    # The stand-in: each symbol in its version node, never called.
    nodes = {}
    for name, node in symbols:
        nodes.setdefault(node, []).append(name)
    script, parent = [], ""
    for node in sorted(nodes, key=lambda n: [int(p) for p in n[6:].split(".")]):
        local = "" if parent else "local: *;"
        script.append(f"{node} {{ global: {'; '.join(nodes[node])}; {local} }} {parent};")
        parent = node
    with open(os.path.join(work, "stand-in.map"), "w", encoding="utf-8") as file:
        file.write("\n".join(script) + "\n")
    with open(os.path.join(work, "stand-in.c"), "w", encoding="utf-8") as file:
        file.write("".join(f"void {name}(void) {{}}\n" for name, _ in symbols))
    stand_in = os.path.join(work, "libhvlic.so.1")
    subprocess.run(
        [
            "cc",
            "-shared",
            "-fPIC",
            "-Wl,-soname,libhvlic.so.1",
            f"-Wl,--version-script={work}/stand-in.map",
            "-o",
            stand_in,
            f"{work}/stand-in.c",
        ],
        check=True,
    )
    old = os.path.join(work, "hvlic_show")
    subprocess.run(
        ["cc", "-std=c99", f"-I{work}/include", "-o", old, example, stand_in], check=True
    )
    new = os.path.join(work, "hvlic_show_now")
    subprocess.run(["cc", "-std=c99", f"-I{source_dir}", "-o", new, example, library], check=True)

    versions = subprocess.run(
        ["readelf", "--wide", "-V", old], capture_output=True, text=True, check=True
    ).stdout
    asked = set(re.findall(r"Name: (HVLIC_[\d.]+)", versions))
    env = dict(os.environ, LD_LIBRARY_PATH=os.path.dirname(library))
    ran_old = subprocess.run([old, license_file], capture_output=True, env=env, check=False)
    ran_new = subprocess.run([new, license_file], capture_output=True, env=env, check=False)
    # The example may use only older calls than the release's newest: it
    # must ask for some of the release's nodes and for nothing newer.
    ok = (
        asked
        and asked <= set(nodes)
        and ran_old.returncode == 0
        and ran_old.stdout
        and (ran_old.stdout, ran_old.stderr) == (ran_new.stdout, ran_new.stderr)
    )
    print(
        ("ok   " if ok else "FAIL ") + f"a program built against {release} (asking for "
        f"{', '.join(sorted(asked))}) runs on {library}"
    )
    if not ok:
        print(f"  built then: {ran_old}\n  built now:  {ran_new}")
    return ok


def main():
    if os.environ.get("HVLIC_SKIP_REASON"):
        print(f"skipped: {os.environ['HVLIC_SKIP_REASON']}")
        sys.exit(77)
    abi_dir, library, source_dir, cxx = sys.argv[1:5]
    latest = os.path.join(abi_dir, "libhvlic.so.1.abi")
    earlier = sorted(
        os.path.join(abi_dir, f)
        for f in os.listdir(abi_dir)
        if re.fullmatch(r"libhvlic\.so\.1-[\d.]+\.abi", f)
    )
    assert earlier, f"no earlier release's baseline in {abi_dir}"
    with tempfile.TemporaryDirectory() as scratch:
        ok = guard_catches_planted_changes(latest, source_dir, cxx, scratch)
        current = abi_of(library, os.path.join(scratch, "current.xml"))
        for baseline in [*earlier, latest]:
            verdict, report = compatible(baseline, current)
            print(("ok   " if verdict else "FAIL ") + f"{library} against {baseline}")
            if not verdict:
                ok = False
                print(report)
        for baseline in earlier:
            release = re.fullmatch(r"libhvlic\.so\.1-([\d.]+)\.abi", os.path.basename(baseline))[1]
            ok = old_program_runs(abi_dir, release, library, source_dir, scratch) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
