"""What the binding tests share: the built programs, named by the
environment that tests/bindings/CMakeLists.txt sets (HVLIC_TOOL, HVLIC_BATCH,
HVLIC_SQLITE_EXTENSION; HVLIC_LIBRARY and PYTHONPATH point the package at
the build), and the table of edge texts."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from license_text_cases import TEXT_CASES  # noqa: E402,F401

PROJECT = Path(__file__).resolve().parent.parent.parent
EXAMPLE = (PROJECT / "examples/license.txt").read_bytes().strip()


def program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} is not set: run the tests through ctest")
    return path


def hvlic_output(text, form):
    """What the built hvlic prints for text in form, or None when it refuses."""
    done = subprocess.run([program("HVLIC_TOOL"), text, str(form)], capture_output=True,
                          check=False)
    return done.stdout if done.returncode == 0 else None


def batch_lines(texts):
    """hvlic-batch's JSON lines for texts, one per text, without their LF."""
    done = subprocess.run([program("HVLIC_BATCH")], input=b"".join(t + b"\n" for t in texts),
                          capture_output=True, check=False)
    lines = done.stdout.split(b"\n")
    assert lines[-1] == b"" and len(lines) == len(texts) + 1
    return lines[:-1]


@pytest.fixture(scope="session")
def batch_json():
    """hvlic-batch's JSON line for each edge text that holds no LF, by case name."""
    names = list(TEXT_CASES)
    return dict(zip(names, batch_lines([TEXT_CASES[n][0] for n in names])))
