#!/usr/bin/python3
"""The README's quick start: exactly two commands, one line each. The first
is run as written, in a copy of the project, and must build hvlic alone and
show the example license as hvlic's JSON form; the second, which runs every
test and so this one, is CI's test command (.ci/run runs both from the
README). Here both must install only packages that are installed already:
apt-get and sudo are stand-ins that check that, so nothing is installed and
nothing is fetched.

    quick_start_test.py [SOURCE-DIR HVLIC]

HVLIC (a build's hvlic) gives the expected output. HVLIC_SKIP_REASON, when
set, says why the test is skipped (status 77)."""

import os
import re
import stat
import subprocess
import sys
import tempfile

import harness

# apt-get update does nothing; apt-get install succeeds when every package
# named is installed, and names the others. Each call is logged.
APT_GET = """#!/bin/sh
echo "apt-get $*" >> "$APT_LOG"
[ "$1" = update ] && exit 0
[ "$1" = install ] || { echo "apt-get: unexpected: $*" >&2; exit 100; }
shift
status=0
for package in "$@"; do
    case $package in -*) continue ;; esac
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        { echo "apt-get: $package is not installed here" >&2; status=100; }
done
exit $status
"""
SUDO = """#!/bin/sh
exec "$@"
"""


def quick_start(readme):
    """The command lines of the quick start's shell block."""
    with open(readme, encoding="utf-8") as file:
        text = file.read()
    section = text[text.index("## Quick start\n") :]
    section = section[: section.index("\n## ", 1)]
    blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
    if len(blocks) != 1:
        return None
    return [line for line in blocks[0].splitlines() if line.strip() and not line.startswith("#")]


def write_script(path, text):
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    os.chmod(path, stat.S_IRWXU)


def installed_packages(line):
    """The packages that a command line's apt-get install names."""
    found = re.search(r"apt-get install (.*?)(&&|$)", line)
    return {word for word in found.group(1).split() if not word.startswith("-")} if found else set()


def main():
    harness.skip_if_asked()
    source, hvlic = harness.arguments(lambda: str(harness.PROJECT), lambda: harness.built("hvlic"))
    check = harness.Checks(show_passes=True)

    lines = quick_start(os.path.join(source, "README.md"))
    check("the quick start is one block of two command lines", lines and len(lines), 2)
    if not lines or len(lines) != 2:
        sys.exit(1)
    build, test = lines
    check(
        "the second command runs every test",
        re.search(r"&& cmake --workflow --preset default(\s+#.*)?$", test) is not None,
        True,
    )
    for name, line in (("first", build), ("second", test)):
        check(
            f"the {name} command installs its packages with apt-get install -y",
            re.search(r"apt-get install -y [a-z0-9]", line) is not None,
            True,
        )
    # Each command works alone on a fresh machine: the tests need what the
    # build needs too.
    check(
        "the second command installs the first command's packages too",
        sorted(installed_packages(build) - installed_packages(test)),
        [],
    )

    with open(os.path.join(source, "examples", "license.txt"), encoding="ascii") as file:
        text = file.read().rstrip("\n")
    expected = subprocess.run([hvlic, text, "2"], capture_output=True, check=True).stdout

    with tempfile.TemporaryDirectory() as work:
        project = os.path.join(work, "hvlic")
        harness.copy_tree(source, project)
        stand_ins = os.path.join(work, "bin")
        os.mkdir(stand_ins)
        write_script(os.path.join(stand_ins, "apt-get"), APT_GET)
        write_script(os.path.join(stand_ins, "sudo"), SUDO)
        log = os.path.join(work, "apt.log")
        env = {
            "PATH": f"{stand_ins}:/usr/bin:/bin",
            "HOME": work,
            "LC_ALL": "C.UTF-8",
            "APT_LOG": log,
        }

        # The second command's packages, without running it.
        install = re.match(r"(.*?&& )?(.*apt-get install .*?) &&", test).group(2)
        done = subprocess.run(
            ["/bin/bash", "-c", install], cwd=project, env=env, capture_output=True, check=False
        )
        check(
            "the second command's packages are installed here",
            (done.returncode, done.stderr.decode()),
            (0, ""),
        )

        open(log, "w", encoding="utf-8").close()
        done = subprocess.run(
            ["/bin/bash", "-c", build], cwd=project, env=env, capture_output=True, check=False
        )
        check(
            "the first command succeeds, quietly on standard error",
            (done.returncode, done.stderr.decode()),
            (0, ""),
        )
        check(
            "the first command ends by showing the example license as JSON",
            done.stdout[-len(expected) :],
            expected,
        )
        with open(log, encoding="utf-8") as file:
            calls = [call.split()[1] for call in file]
        check(
            "the first command runs apt-get update, then apt-get install",
            calls,
            ["update", "install"],
        )
        built = os.path.join(project, "build", "default")
        check(
            "it builds hvlic alone: no other tool, no test",
            [
                name
                for name in ("hvlic", "hvlic-make", "hvlic-batch", "libhvlic.so", "tests")
                if os.path.exists(os.path.join(built, name))
            ],
            ["hvlic"],
        )
    sys.exit(check.status())


if __name__ == "__main__":
    main()
