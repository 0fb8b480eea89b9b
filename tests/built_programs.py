"""The built programs for the pytest suites (tests/bindings, tests/postgresql,
tests/monitoring).

ctest names them in the environment (HVLIC_TOOL, HVLIC_BATCH, ...), and so
does the autopkgtest, with the installed ones. Run by pytest alone, a suite
takes them from the build folder instead: $HVLIC_BUILD_DIR, else
build/default in the project folder."""

import os
import re
import subprocess
import sys

import pytest

from harness import PROJECT, build_folder

# What ctest sets, as files of the build folder.
BUILT = {
    "HVLIC_TOOL": "hvlic",
    "HVLIC_BATCH": "hvlic-batch",
    "HVLIC_LIBRARY": "libhvlic.so.1",
    "HVLIC_SQLITE_EXTENSION": "sqlite/hvlic.so",
    "HVLIC_PG_EXTENSION": "postgresql/hvlic.so",
    "HVLIC_METRICS": "hvlic-metrics",
    "CHECK_HVLIC": "check_hvlic",
}


def use_build_folder():
    """Outside ctest and the autopkgtest (HVLIC_TOOL unset), points the
    environment at the build folder's programs, and Python at the package in
    the tree, as ctest would."""
    if os.environ.get("HVLIC_TOOL"):
        return
    folder = build_folder()
    if not (folder / "hvlic").exists():
        raise pytest.UsageError(
            f"no hvlic in {folder}: build it (cmake --workflow --preset default), "
            "or name the build folder in HVLIC_BUILD_DIR"
        )
    for variable, name in BUILT.items():
        if (folder / name).exists():
            os.environ.setdefault(variable, str(folder / name))
    cache = (folder / "CMakeCache.txt").read_text(encoding="utf-8", errors="replace")
    pg_config = re.search(r"^HVLIC_PG_CONFIG:\w+=(.+)$", cache, re.M)
    if pg_config:
        os.environ.setdefault("HVLIC_PG_CONFIG", pg_config.group(1))
    package = str(PROJECT / "bindings" / "python")
    os.environ.setdefault("PYTHONPATH", package)
    os.environ.setdefault("PYTHONDONTWRITEBYTECODE", "1")
    sys.dont_write_bytecode = True
    if package not in sys.path:
        sys.path.insert(0, package)


def program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} is not set, and the build folder has no such program")
    return path


def hvlic_output(text, form):
    """What the built hvlic prints for text in form, or None when it refuses."""
    done = subprocess.run(
        [program("HVLIC_TOOL"), text, str(form)], capture_output=True, check=False
    )
    return done.stdout if done.returncode == 0 else None


def batch_lines(texts, *options):
    """hvlic-batch's JSON lines for texts (none holding LF), without their LF."""
    done = subprocess.run(
        [program("HVLIC_BATCH"), *options],
        input=b"".join(t + b"\n" for t in texts),
        capture_output=True,
        check=False,
    )
    lines = done.stdout.split(b"\n")
    assert lines[-1] == b"" and len(lines) == len(texts) + 1
    return lines[:-1]
