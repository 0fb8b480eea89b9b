#!/usr/bin/python3
"""Every manual page in man/ reads with man -l as shipped, from any folder,
and reads the same once installed, by its name.

    man_pages_test.py [MAN-DIR SOURCE-DIR BUILD-DIR CMAKE] [--case PAGE | --list]

A page that documents calls of another page (hvlic_decode.3) must show that
page, which names the call. The installed pages come from cmake --install of
BUILD-DIR to a temporary prefix and are read with man -M PREFIX/share/man.
HVLIC_SKIP_REASON, when set, says why the test is skipped (status 77).
HVLIC_PAGES_NOT_BUILT names, space-separated, the pages of parts that this
build leaves out (the PostgreSQL extension's, say): they are read from the
tree only.

Every page formats without a warning (groff -ww), and the page of each tool
with options names every long option that the tool's --help lists (the
built tool, run behind $HVLIC_EMULATOR in a cross build)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import emulator
import harness

# The tools whose --help lists options: (page, the built program's name).
TOOLS_WITH_OPTIONS = [
    ("hvlic-batch.1", "hvlic-batch"),
    ("hvlic-metrics.1", "hvlic-metrics"),
    ("check_hvlic.1", "check_hvlic"),
]

ENV = {
    "PATH": "/usr/bin:/bin",
    "LC_ALL": "C.UTF-8",
    "MANWIDTH": "80",
    "MANPAGER": "cat",
    "PAGER": "cat",
}


def man(argv, cwd):
    done = subprocess.run(
        ["man", "--nh", "--nj", *argv], cwd=cwd, env=ENV, capture_output=True, check=False
    )
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode()


def title(page):
    """HVLIC-MAKE(1): the heading man shows for a page, from its .TH line."""
    with open(page, encoding="utf-8") as file:
        found = re.search(r"^\.TH (\S+) (\S+)", file.read(), re.M)
    if not found:
        return "a heading from a .TH line in the page"
    return f"{found.group(1)}({found.group(2)})".replace("\\-", "-")


def main():
    harness.skip_if_asked()
    man_dir, source_dir, build_dir, cmake = harness.arguments(
        lambda: str(harness.PROJECT / "man"),
        lambda: str(harness.PROJECT),
        lambda: str(harness.build_folder()),
        lambda: "cmake",
    )
    not_built = os.environ.get("HVLIC_PAGES_NOT_BUILT", "").split()
    if not shutil.which("man", path=ENV["PATH"]):
        sys.exit("man not found: install man-db")
    pages = sorted(name for name in os.listdir(man_dir) if re.search(r"\.[1-8]$", name))
    check = harness.Checks(show_passes=True)

    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        done = subprocess.run(
            [cmake, "--install", build_dir, "--prefix", prefix], capture_output=True, check=False
        )
        check("cmake --install", (done.returncode, done.stderr), (0, b""))

        def read_pages():
            for (name,) in harness.rows([(name,) for name in pages]):
                page = os.path.realpath(os.path.join(man_dir, name))
                heading = title(page)
                # From a folder of its own, by its full path; from the project
                # folder, by man/NAME as a reader there types it.
                status, out, err = man(["-l", os.path.join(os.path.abspath(man_dir), name)], work)
                name_section = out.split("\n\n")[1] if "\n\n" in out else ""
                call = name.rsplit(".", 1)[0]
                check(
                    f"man -l {name} from another folder",
                    (status, err, out.split(" ", 1)[0], call in name_section),
                    (0, "", heading, True),
                )
                relative = man(
                    ["-l", os.path.relpath(os.path.join(man_dir, name), source_dir)], source_dir
                )
                check(f"man -l {name} from the project folder", relative, (status, out, err))
                section = name.rsplit(".", 1)[1]
                if name in not_built:
                    continue
                installed = man(["-M", os.path.join(prefix, "share", "man"), section, call], work)
                check(f"man {section} {call}, installed", installed, (status, out, err))
            return check.failures

        def groff_warnings():
            for (name,) in harness.rows([(name,) for name in pages]):
                done = subprocess.run(
                    ["groff", "-man", "-ww", "-z", os.path.join(man_dir, name)],
                    capture_output=True,
                    env=ENV,
                    check=False,
                )
                check(f"groff -ww {name}", (done.returncode, done.stderr), (0, b""))
            return check.failures

        def options_named():
            for name, program in harness.rows(TOOLS_WITH_OPTIONS):
                argv = emulator.command(os.path.join(build_dir, program), ["--help"])[0]
                done = subprocess.run(argv, capture_output=True, check=False)
                options = sorted(set(re.findall(rb"--[a-z][a-z-]+", done.stdout)))
                _, page_text, _ = man(["-l", os.path.join(os.path.abspath(man_dir), name)], work)
                missing = [o.decode() for o in options if o.decode() not in page_text]
                check(
                    f"{name} names the options of {program} --help",
                    (bool(options), missing),
                    (True, []),
                )
            return check.failures

        harness.run_groups({"pages": read_pages, "groff": groff_warnings, "options": options_named})
    sys.exit(check.status())


if __name__ == "__main__":
    main()
