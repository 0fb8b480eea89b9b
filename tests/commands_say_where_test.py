#!/usr/bin/python3
"""Every command in the README and in examples/ that works only from one
folder (it names the project's files by relative paths, or reads its CMake
presets or debian/) says in its own line where to run it: a comment "# in
...". A reader who starts from a folder of their own then knows where to go.

    commands_say_where_test.py [SOURCE-DIR]"""

import glob
import os
import re
import sys

import harness

# What ties a command to the project folder (or an example's folder).
TIED = re.compile(
    r"""(^|[\s"'=(])(\./)?(examples|build|bindings|source|man|tests|debian|web|\.ci)/"""
    r"|(^|\s)\.\./|-S \.(\s|$)|cmake --(workflow|preset)|cmake --build --preset"
    r"|dpkg-buildpackage|build-dep\b.* \./"
)
SAYS_WHERE = re.compile(r"#\s+in (the |this |examples/)")


def readme_commands(path):
    """(line number, command) of the README's shell blocks: the "$ " lines of
    a transcript, or every line of a script (continued lines joined)."""
    commands = []
    with open(path, encoding="utf-8") as file:
        lines = file.read().split("\n")
    number = 0
    while number < len(lines):
        fence = re.match(r"```(\w*)$", lines[number])
        number += 1
        if not fence:
            continue
        block_start = number
        while not lines[number].startswith("```"):
            number += 1
        block = lines[block_start:number]
        number += 1
        if fence.group(1) not in ("", "sh"):
            continue
        if any(line.startswith("$ ") for line in block):
            commands += [
                (block_start + i + 1, line[2:])
                for i, line in enumerate(block)
                if line.startswith("$ ")
            ]
        elif fence.group(1) == "sh":
            joined, first = "", None
            for i, line in enumerate(block):
                if not line.strip() or line.startswith("#"):
                    continue
                first = first or block_start + i + 1
                joined += line
                if not line.endswith("\\"):
                    commands.append((first, joined))
                    joined, first = "", None
    return commands


def example_commands(source):
    """(file:line, command) of the commands in the examples' first lines."""
    commands = []
    for path in sorted(glob.glob(os.path.join(source, "examples", "**", "*"), recursive=True)):
        if not os.path.isfile(path) or path.endswith(".txt") and "CMakeLists" not in path:
            continue
        with open(path, encoding="utf-8") as file:
            for number, line in enumerate(file, 1):
                found = re.match(r"[\s/*!#]*\$ (.+)$", line) or re.match(r"#\s+(cmake .+)$", line)
                if found:
                    commands.append((f"{os.path.relpath(path, source)}:{number}", found.group(1)))
    return commands


def main():
    (source,) = harness.arguments(lambda: str(harness.PROJECT))
    commands = [
        (f"README.md:{line}", command)
        for line, command in readme_commands(os.path.join(source, "README.md"))
    ]
    commands += example_commands(source)
    tied = [(where, command) for where, command in commands if TIED.search(command)]
    failures = [(where, command) for where, command in tied if not SAYS_WHERE.search(command)]
    for where, command in failures:
        print(f"FAIL {where}: does not say where to run it: {command}")
    print(
        f"{len(tied) - len(failures)} of {len(tied)} commands tied to a folder say which "
        f"({len(commands)} commands in all)"
    )
    if not tied:
        print("FAIL found no command tied to the project folder: the reader above is broken")
        sys.exit(1)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
