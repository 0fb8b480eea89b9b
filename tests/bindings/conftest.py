"""What the binding tests share: the built programs, named by the
environment that tests/bindings/CMakeLists.txt sets (HVLIC_TOOL, HVLIC_BATCH,
HVLIC_SQLITE_EXTENSION; HVLIC_LIBRARY and PYTHONPATH point the package at
the build) or, run by pytest alone, from the build folder
(tests/built_programs.py), and the table of edge texts."""

import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from built_programs import batch_lines, hvlic_output, program, use_build_folder  # noqa: E402,F401
from license_text_cases import TEXT_CASES  # noqa: E402,F401

PROJECT = Path(__file__).resolve().parent.parent.parent
EXAMPLE = (PROJECT / "examples/license.txt").read_bytes().strip()


# The built programs, from ctest's environment or else the build folder.
use_build_folder()


@pytest.fixture(scope="session")
def batch_json():
    """hvlic-batch's JSON line for each edge text that holds no LF, by case name."""
    names = list(TEXT_CASES)
    return dict(zip(names, batch_lines([TEXT_CASES[n][0] for n in names])))


def batch(data, *options):
    """hvlic-batch's standard output for data on its standard input."""
    done = subprocess.run(
        [program("HVLIC_BATCH"), *options], input=data, capture_output=True, check=False
    )
    assert done.returncode in (0, 1), done.stderr
    return done.stdout


def mixed_inventory(count=40, seed=1):
    """An inventory with every kind of line: whole and short license texts,
    every refusal, blank and invisible characters, CR LF ends, bytes that are
    not UTF-8 in the text fields and in a line, a long line, and no LF after
    the last line."""
    import random

    from license_record import license_text

    rng = random.Random(seed)
    whole = [
        license_text(
            rng.randrange(256),
            rng.randrange(256),
            b"SN-%d" % i,
            rng.randrange(-(2**31), 2**31),
            rng.randrange(2**31),
            rng.randrange(2**64),
            2**64 - 1 - i,
            bytes(rng.choices(b'\xff\x80,"\r\nAz \\', k=rng.randrange(20))),
            bytes(rng.randrange(256) for _ in range(64)),
        )
        for i in range(count)
    ]
    odd = [
        b"",
        b"AAAA",
        whole[0][:120],
        whole[1] + b"A",
        whole[2][:219],
        whole[3][:9] + b"!" + whole[3][10:],
        b" " + whole[4],
        whole[5] + b" ",
        whole[6] + b"\t",
        b"\xef\xbb\xbf" + whole[7],
        b"\xc2\xa0" + whole[8],
        whole[9][:100] + b"\xe2\x80\x8b" + whole[9][100:],
        b"\xff\xfe" * 3,
        b"A" * 5000,
        b"\r",
        whole[10] + b"\r",
        b"AA\rA" + b"AAAA",
        b"\0AAA",
    ]
    lines = whole + odd
    rng.shuffle(lines)
    ends = [b"\n", b"\r\n"]
    return b"".join(line + rng.choice(ends) for line in lines) + whole[0][:44]
