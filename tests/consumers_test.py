#!/usr/bin/python3
"""The example programs in C, Python, Go and Rust read examples/license.txt
through the C interface: each must print exactly hvlic's JSON form, then
hvlic's plain line built from the fields that hvlic_read_fields gave it.

    consumers_test.py HVLIC LICENSE C-PROGRAM... [--build-tree INCLUDE-DIR LIBRARY-DIR]

The C programs come built (linked to the shared library and to the archive).
The others are built here with Debian's toolchains, against the build tree's
header and library with --build-tree, else against the installed package.
Python, Go and Rust are left out, with the reason, where another
language's runtime cannot load the library: emulated builds, and instrumented
ones (HVLIC_SKIP_REASON says why)."""

import os
import subprocess
import sys
import tempfile

from emulator import command

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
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
    env = dict(os.environ, HOME=work, GOCACHE=os.path.join(work, "go-cache"),
               GOPATH=os.path.join(work, "go"), GOFLAGS="", GO111MODULE="auto")
    link = []
    if library_dir:
        env["CGO_CFLAGS"] = f"-I{include_dir}"
        env["CGO_LDFLAGS"] = f"-L{library_dir} -Wl,-rpath,{library_dir}"
        env["HVLIC_LIBRARY"] = os.path.join(library_dir, "libhvlic.so.1")
        link = ["-L", library_dir, "-C", f"link-arg=-Wl,-rpath,{library_dir}"]

    go_program = os.path.join(work, "hvlic_show_go")
    status, _, err = run([GO, "build", "-o", go_program,
                          os.path.join(EXAMPLES, "go", "hvlic_show.go")], env)
    assert status == 0, err.decode()
    rust_program = os.path.join(work, "hvlic_show_rust")
    status, _, err = run([RUSTC, "--edition", "2021", "-O", *link, "-o", rust_program,
                          os.path.join(EXAMPLES, "rust", "hvlic_show.rs")], env)
    assert status == 0, err.decode()
    return [
        ("python", [PYTHON, os.path.join(EXAMPLES, "python", "hvlic_show.py")], env),
        ("go", [go_program], env),
        ("rust", [rust_program], env),
    ]


def main():
    args = sys.argv[1:]
    include_dir = library_dir = None
    if "--build-tree" in args:
        at = args.index("--build-tree")
        include_dir, library_dir = args[at + 1], args[at + 2]
        args = args[:at]
    hvlic, license_file, c_programs = args[0], args[1], args[2:]

    with open(license_file, "rb") as file:
        text = file.read().rstrip(b"\n")
    expected = expected_output(hvlic, text)

    failures = 0
    for program in c_programs:
        argv, _ = command(program, [license_file])
        status, out, err = run(argv)
        name = os.path.basename(program)
        if (status, out, err) != (0, expected, b""):
            failures += 1
            print(f"FAIL {name}: status {status}\n{out.decode(errors='replace')}{err.decode()}")
        else:
            print(f"ok   {name}")

    skip = os.environ.get("HVLIC_SKIP_REASON") or (
        os.environ.get("HVLIC_EMULATOR") and "the library is built for another processor")
    if skip:
        print(f"skipped Python, Go and Rust: {skip}")
    else:
        with tempfile.TemporaryDirectory() as work:
            for name, argv, env in foreign_programs(work, include_dir, library_dir):
                status, out, err = run([*argv, license_file], env)
                if (status, out, err) != (0, expected, b""):
                    failures += 1
                    print(f"FAIL {name}: status {status}\n{out.decode(errors='replace')}"
                          f"{err.decode()}")
                else:
                    print(f"ok   {name}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
