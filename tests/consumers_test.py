#!/usr/bin/python3
"""The example programs in C, Python, Go and Rust read examples/license.txt
through the C interface: each must print exactly hvlic's JSON form, then
hvlic's plain line built from the fields that hvlic_read_fields gave it.

    consumers_test.py HVLIC LICENSE C-PROGRAM... [--build-tree INCLUDE-DIR LIBRARY-DIR]
    consumers_test.py HVLIC LICENSE C-PROGRAM... --uninstalled BUILD-DIR [--cmake CMAKE]

The C programs come built (linked to the shared library and to the archive).
The others are built here with Debian's toolchains, against the header and
library in the directories given with --build-tree, else against the
installed package. With --uninstalled, each example (C, C++, Python, Go and
Rust) is instead built and run by the very commands that its first lines give
for the build tree, from a folder where examples/ and build/default/ are the
project's examples and BUILD-DIR: through BUILD-DIR's hvlic-uninstalled.pc and
hvlic++-uninstalled.pc, without LD_LIBRARY_PATH. Then, with CMAKE, BUILD-DIR
as a CMake package (hvlic_DIR) must give the same imported targets as an
install of it to a temporary prefix, and the CMake examples must build against
both; the README's C program must run against that prefix with the line that
cmake --install gave, and not without it. Everything but the C
programs is left out, with the reason, where another language's runtime
cannot load the library: emulated builds, and instrumented ones
(HVLIC_SKIP_REASON says why)."""

import os
import re
import shlex
import subprocess
import sys
import tempfile

import harness
from emulator import command

SOURCE = str(harness.PROJECT)
EXAMPLES = os.path.join(SOURCE, "examples")
# The examples whose first lines say how to build and run them, each with the
# form of its output: "c" is hvlic's JSON form and plain line, "fields" one
# field per line.
DOCUMENTED = [
    ("c/hvlic_show.c", "c"),
    ("python/hvlic_show.py", "c"),
    ("go/hvlic_show.go", "c"),
    ("rust/hvlic_show.rs", "c"),
    ("consumer/main.cpp", "fields"),
]
FIELDS = (
    "category",
    "type",
    "sn",
    "resource_unit",
    "available_unit",
    "start_time",
    "end_time",
    "package_key",
)
GO, RUSTC, PYTHON = "/usr/bin/go", "/usr/bin/rustc", "/usr/bin/python3"


def run(argv, env=None):
    done = subprocess.run(argv, capture_output=True, env=env, check=False)
    return done.returncode, done.stdout, done.stderr


def expected_output(hvlic, text):
    out = b""
    for form in ("2", "0"):
        argv, _ = command(hvlic, [text, form])
        status, stdout, stderr = run(argv)
        assert status == 0 and stderr == b"", (form, status, stderr)
        out += stdout
    return out


def foreign_programs(work, include_dir, library_dir):
    """(name, argv, env) of the Python, Go and Rust programs, built in work."""
    env = dict(
        os.environ,
        HOME=work,
        GOCACHE=os.path.join(work, "go-cache"),
        GOPATH=os.path.join(work, "go"),
        GOFLAGS="",
        GO111MODULE="auto",
    )
    link = []
    if library_dir:
        env["CGO_CFLAGS"] = f"-I{include_dir}"
        env["CGO_LDFLAGS"] = f"-L{library_dir} -Wl,-rpath,{library_dir}"
        env["HVLIC_LIBRARY"] = os.path.join(library_dir, "libhvlic.so.1")
        link = ["-L", library_dir, "-C", f"link-arg=-Wl,-rpath,{library_dir}"]

    go_program = os.path.join(work, "hvlic_show_go")
    status, _, err = run(
        [GO, "build", "-o", go_program, os.path.join(EXAMPLES, "go", "hvlic_show.go")], env
    )
    assert status == 0, err.decode()
    rust_program = os.path.join(work, "hvlic_show_rust")
    status, _, err = run(
        [
            RUSTC,
            "--edition",
            "2021",
            "-O",
            *link,
            "-o",
            rust_program,
            os.path.join(EXAMPLES, "rust", "hvlic_show.rs"),
        ],
        env,
    )
    assert status == 0, err.decode()
    return [
        ("python", [PYTHON, os.path.join(EXAMPLES, "python", "hvlic_show.py")], env),
        ("go", [go_program], env),
        ("rust", [rust_program], env),
    ]


def build_tree_commands(path):
    """The shell commands that the example's first lines give for the build
    tree: the lines "$ ..." after the one that names the build tree, up to the
    one that names the installed packages."""
    commands, inside = [], False
    with open(path, encoding="utf-8") as source:
        for line in source:
            if "installed packages" in line:
                break
            if "against the build tree" in line:
                inside = True
            elif inside and (found := re.match(r"[\s/*!#]*\$ (.+)$", line)):
                commands.append(found.group(1))
    return commands


def check_build_tree_commands(build_dir, expected):
    """Runs each example's build-tree commands as written, from a folder that
    looks like the project's; every one must print the expected output."""
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        os.symlink(os.path.abspath(EXAMPLES), os.path.join(work, "examples"))
        os.mkdir(os.path.join(work, "build"))
        os.symlink(os.path.abspath(build_dir), os.path.join(work, "build", "default"))
        env = {
            k: v
            for k, v in os.environ.items()
            if k not in ("LD_LIBRARY_PATH", "PKG_CONFIG_PATH", "HVLIC_LIBRARY")
            and not k.startswith(("CGO_", "GO"))
        }
        # Debian's toolchains, as on a fresh machine, not a user's own (rustup's).
        env.update(
            HOME=work,
            GOCACHE=os.path.join(work, "go-cache"),
            GOPATH=os.path.join(work, "go"),
            PATH="/usr/bin:/bin",
        )
        for example, form in DOCUMENTED:
            commands = build_tree_commands(os.path.join(EXAMPLES, example))
            if not commands:
                failures += 1
                print(f"FAIL {example}: its first lines give no build-tree commands")
                continue
            done = subprocess.run(
                ["/bin/sh", "-e", "-c", "\n".join(commands)],
                cwd=work,
                env=env,
                capture_output=True,
                check=False,
            )
            want = expected[form]
            if (done.returncode, done.stdout, done.stderr) != (0, want, b""):
                failures += 1
                print(
                    f"FAIL {example}, as its first lines say: status {done.returncode}\n"
                    f"{done.stdout.decode(errors='replace')}{done.stderr.decode()}"
                )
            else:
                print(f"ok   {example}, as its first lines say")
    return failures


def readme_c_program():
    """The C program of the README's section on the C interface."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    section = text[text.index("### From C") :]
    return re.search(r"```c\n(.*?)```", section, re.S).group(1)


# Lists the imported targets that find_package(hvlic) defines, one per line.
TARGETS_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(targets LANGUAGES NONE)
find_package(hvlic 1.0 CONFIG REQUIRED)
get_property(targets DIRECTORY PROPERTY IMPORTED_TARGETS)
list(SORT targets)
foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    message(NOTICE "${target} ${type}")
endforeach()
"""


def loader_finds(program, library, env):
    """Where the loader finds library for program under env: a path, or None."""
    status, out, err = run(["ldd", program], env)
    assert status == 0, err.decode()
    found = re.search(
        rb"^\s*" + re.escape(library.encode()) + rb" => (.*?)(?: \(0x\w+\))?$", out, re.M
    )
    assert found, out.decode()
    where = found.group(1).decode()
    return None if where == "not found" else where


def cmake_checks(cmake, build_dir, expected):
    """find_package(hvlic) from the build folder and from an install of it;
    the README's C program against the install."""
    check = harness.Checks(show_passes=True)

    with tempfile.TemporaryDirectory() as work:
        env = {
            k: v
            for k, v in os.environ.items()
            if k not in ("LD_LIBRARY_PATH", "PKG_CONFIG_PATH", "CMAKE_PREFIX_PATH")
        }
        prefix = os.path.join(work, "prefix")
        status, out, err = run([cmake, "--install", build_dir, "--prefix", prefix], env)
        last = out.decode().splitlines()[-1] if out else ""
        check("cmake --install", (status, err), (0, b""))
        found = re.search(r"run programs with LD_LIBRARY_PATH=(\S+), ", last)
        check(
            "cmake --install says how programs find libhvlic.so.1",
            found and os.path.realpath(found.group(1)),
            os.path.realpath(f"{prefix}/lib"),
        )

        # The same imported targets, from the build folder and the prefix.
        targets = os.path.join(work, "targets")
        os.mkdir(targets)
        with open(os.path.join(targets, "CMakeLists.txt"), "w", encoding="utf-8") as file:
            file.write(TARGETS_PROJECT)
        listed = {}
        for where, option in (
            ("build folder", f"-Dhvlic_DIR={build_dir}"),
            ("prefix", f"-DCMAKE_PREFIX_PATH={prefix}"),
        ):
            status, _, err = run(
                [cmake, "-S", targets, "-B", os.path.join(work, f"targets {where}"), option], env
            )
            listed[where] = (status, err.decode())
        check(
            "find_package(hvlic) from the build folder and from the prefix",
            listed["build folder"],
            listed["prefix"],
        )
        check(
            "find_package(hvlic) targets",
            listed["prefix"],
            (0, "hvlic::hvlic SHARED_LIBRARY\nhvlic::license STATIC_LIBRARY\n"),
        )

        # The CMake examples, built against each; run from another folder.
        for where, option in (
            ("build folder", f"-Dhvlic_DIR={build_dir}"),
            ("prefix", f"-DCMAKE_PREFIX_PATH={prefix}"),
        ):
            for example, program, args, want in (
                ("c", "hvlic_show", [os.path.join(EXAMPLES, "license.txt")], expected["c"]),
                ("consumer", "hvlic-consumer", [expected["text"]], expected["fields"]),
            ):
                binary = os.path.join(work, f"{example} {where}")
                status, out, err = run(
                    [
                        cmake,
                        "-S",
                        os.path.join(EXAMPLES, example),
                        "-B",
                        binary,
                        "-G",
                        "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release",
                        option,
                    ],
                    env,
                )
                if status == 0:
                    status, out, err = run([cmake, "--build", binary], env)
                result = (
                    (status, err.decode())
                    if status
                    else run(
                        [os.path.join(binary, program), *args],
                        dict(env, LD_LIBRARY_PATH=f"{prefix}/lib"),
                    )
                )
                check(
                    f"examples/{example} with find_package from the {where}", result, (0, want, b"")
                )

        # The README's C program against the prefix: it needs the line that
        # the install gave, and runs with it.
        source = os.path.join(work, "show.c")
        with open(source, "w", encoding="utf-8") as file:
            file.write(readme_c_program())
        pc_env = dict(env, PKG_CONFIG_PATH=f"{prefix}/lib/pkgconfig")
        status, flags, err = run(["pkg-config", "--cflags", "--libs", "hvlic"], pc_env)
        check("pkg-config hvlic from the prefix", (status, err), (0, b""))
        show = os.path.join(work, "show")
        status, _, err = run(["cc", "-std=c99", source, *shlex.split(flags.decode()), "-o", show])
        check("the README's C program builds against the prefix", (status, err.decode()), (0, ""))
        # Without the line the prefix's copy is out of the loader's reach. A
        # machine with libhvlic1 installed lends the program its own copy.
        system_copy = loader_finds(show, "libhvlic.so.1", env)
        if system_copy is None:
            status, _, err = run([show, expected["text"].decode()], env)
            check(
                "it needs the library's directory",
                (status, b"libhvlic.so.1: cannot open shared object file" in err),
                (127, True),
            )
        else:
            check(
                f"it needs the library's directory (the loader finds the system's {system_copy})",
                os.path.realpath(system_copy).startswith(os.path.realpath(prefix) + os.sep),
                False,
            )
        if found:
            status, out, err = run(
                [show, expected["text"].decode()], dict(env, LD_LIBRARY_PATH=found.group(1))
            )
            check(
                "it runs with the line that cmake --install gave",
                (status, out, err),
                (0, expected["readme"], b""),
            )
    return check.failures


def main():
    args = sys.argv[1:]
    include_dir = library_dir = uninstalled = cmake = None
    if "--cmake" in args:
        at = args.index("--cmake")
        cmake = args[at + 1]
        del args[at : at + 2]
    if "--build-tree" in args:
        at = args.index("--build-tree")
        include_dir, library_dir = args[at + 1], args[at + 2]
        args = args[:at]
    if "--uninstalled" in args:
        at = args.index("--uninstalled")
        uninstalled = args[at + 1]
        args = args[:at]
    hvlic, license_file, c_programs = args[0], args[1], args[2:]

    with open(license_file, "rb") as file:
        text = file.read().rstrip(b"\n")
    expected = expected_output(hvlic, text)

    failures = 0
    for program in c_programs:
        if "static" in os.path.basename(program):
            dynamic = subprocess.run(
                ["readelf", "--dynamic", program], capture_output=True, text=True, check=True
            ).stdout
            runtime = [lib for lib in ("libstdc++", "libhvlic") if lib in dynamic]
            if runtime:
                failures += 1
                print(
                    f"FAIL {os.path.basename(program)} needs {runtime}: not linked to the archive "
                    "by the C compiler alone"
                )
        argv, _ = command(program, [license_file])
        status, out, err = run(argv)
        name = os.path.basename(program)
        if (status, out, err) != (0, expected, b""):
            failures += 1
            print(f"FAIL {name}: status {status}\n{out.decode(errors='replace')}{err.decode()}")
        else:
            print(f"ok   {name}")

    skip = os.environ.get("HVLIC_SKIP_REASON") or (
        os.environ.get("HVLIC_EMULATOR") and "the library is built for another processor"
    )
    if skip:
        print(f"skipped the other languages: {skip}")
    elif uninstalled:
        plain = expected.splitlines(True)[-1]
        fields = b"".join(
            b"%-16s%s\n" % (name.encode() + b":", value)
            for name, value in zip(FIELDS, plain.rstrip(b"\n").split(b" "))
        )
        failures += check_build_tree_commands(uninstalled, {"c": expected, "fields": fields})
        if cmake:
            values = plain.rstrip(b"\n").split(b" ")
            json = expected[: -len(plain)]
            readme = json + b"%s expires %s\n" % (values[2], values[6])
            failures += cmake_checks(
                cmake,
                uninstalled,
                {"c": expected, "fields": fields, "text": text, "readme": readme},
            )
    else:
        with tempfile.TemporaryDirectory() as work:
            for name, argv, env in foreign_programs(work, include_dir, library_dir):
                status, out, err = run([*argv, license_file], env)
                if (status, out, err) != (0, expected, b""):
                    failures += 1
                    print(
                        f"FAIL {name}: status {status}\n{out.decode(errors='replace')}"
                        f"{err.decode()}"
                    )
                else:
                    print(f"ok   {name}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
