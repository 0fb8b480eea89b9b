"""check_hvlic as built: for each threshold case its exit status, status line
and performance data, byte for byte; each UNKNOWN case with its line; the
guidelines' options. The licenses end a whole number of days from now, so
that the days left print the same through the seconds the test takes."""

import os
import time

import pytest

from conftest import DAY, license_line, run, tool

CHECK = tool("CHECK_HVLIC")
NOW = int(time.time())


def end_in(days):
    return NOW + days * DAY


def date(seconds):
    return time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime(seconds))


@pytest.fixture
def files(tmp_path):
    lines = {
        "year.txt": [license_line(b"YEAR", end_in(365), b"PKG-Y")],
        "month.txt": [license_line(b"MONTH", end_in(20), b"PKG-M")],
        "soon.txt": [license_line(b"SOON", end_in(3), b"PKG|S")],
        "ended.txt": [license_line(b"ENDED", end_in(-3), b"PKG-E")],
        "refused.txt": [license_line(b"YEAR", end_in(365), b"PKG-Y"), b"!bad\n"],
        "only-refused.txt": [b"x\n", b"\n"],
        "empty.txt": [],
        "odd.txt": [license_line(b'S"\xff\n', end_in(365), b"K")],
    }
    for name, content in lines.items():
        (tmp_path / name).write_bytes(b"".join(content))
    return tmp_path


def line(state, sn, key, place, days, licenses=1, refused="0 lines refused", w="30:", c="7:"):
    when = f"ends in {days:.1f} days" if days >= 0 else f"ended {-days:.1f} days ago"
    count = "1 license" if licenses == 1 else f"{licenses} licenses"
    refused_count = refused.split(" ")[0]
    return (
        f'HVLIC {state} - license "{sn}" (package_key "{key}", {place}) {when} '
        f"({date(end_in(days))}); {count}, {refused} | 'days_left'={days:.2f};{w};{c};; "
        f"'licenses'={licenses};;;0; 'refused'={refused_count};;;0;\n"
    ).encode()


FIRST_REFUSED = "refused.txt:2: character outside the alphabet at column 1)"
THRESHOLD_CASES = [
    # args, exit status, expected line
    (["year.txt"], 0, line("OK", "YEAR", "PKG-Y", "year.txt:1", 365)),
    (["month.txt"], 1, line("WARNING", "MONTH", "PKG-M", "month.txt:1", 20)),
    (["-w", "10", "month.txt"], 0, line("OK", "MONTH", "PKG-M", "month.txt:1", 20, w="10:")),
    (["soon.txt"], 2, line("CRITICAL", "SOON", "PKG\\x7cS", "soon.txt:1", 3)),
    (["-c", "2", "soon.txt"], 1, line("WARNING", "SOON", "PKG\\x7cS", "soon.txt:1", 3, c="2:")),
    (["ended.txt"], 2, line("CRITICAL", "ENDED", "PKG-E", "ended.txt:1", -3)),
    # The license that ends first decides, whichever file holds it.
    (
        ["year.txt", "month.txt", "ended.txt"],
        2,
        line("CRITICAL", "ENDED", "PKG-E", "ended.txt:1", -3, licenses=3),
    ),
    # The guidelines' forms: START:END, ~, @ (inside alerts).
    (
        ["--warning=@0:30", "--critical=@~:0", "month.txt"],
        1,
        line("WARNING", "MONTH", "PKG-M", "month.txt:1", 20, w="@0:30", c="@~:0"),
    ),
    (
        ["-w", "0:10", "-c", "0:400", "month.txt"],
        1,
        line("WARNING", "MONTH", "PKG-M", "month.txt:1", 20, w="0:10", c="0:400"),
    ),
    (
        ["-w", "-5", "-c", "-4", "ended.txt"],
        0,
        line("OK", "ENDED", "PKG-E", "ended.txt:1", -3, w="-5:", c="-4:"),
    ),
    # Refused lines warn, unless ignored; the first is named.
    (
        ["refused.txt"],
        1,
        line(
            "WARNING",
            "YEAR",
            "PKG-Y",
            "refused.txt:1",
            365,
            refused="1 line refused (first: " + FIRST_REFUSED,
        ),
    ),
    (
        ["--ignore-refused", "refused.txt", "only-refused.txt"],
        0,
        line(
            "OK",
            "YEAR",
            "PKG-Y",
            "refused.txt:1",
            365,
            refused="3 lines refused (first: " + FIRST_REFUSED,
        ),
    ),
    # A line that monitoring reads: no LF, no |, UTF-8 only.
    (["odd.txt"], 0, line("OK", "S\\x22\\xff\\x0a", "K", "odd.txt:1", 365)),
]


@pytest.mark.parametrize("args, status, expected", THRESHOLD_CASES)
def test_thresholds(files, args, status, expected):
    assert run(CHECK, args, cwd=files) == (expected, b"", status)


def test_line_as_written(files):
    out, _, _ = run(CHECK, ["month.txt"], cwd=files)
    assert out == (
        b'HVLIC WARNING - license "MONTH" (package_key "PKG-M", month.txt:1) ends in 20.0 days ('
        + date(end_in(20)).encode()
        + b"); 1 license, 0 lines refused | 'days_left'=20.00;30:;7:;; 'licenses'=1;;;0; "
        b"'refused'=0;;;0;\n"
    )


UNKNOWN_CASES = [
    (["missing.txt"], "cannot read missing.txt: No such file or directory"),
    (["year.txt", "."], "cannot read .: Is a directory"),
    (["empty.txt"], "no license in empty.txt"),
    (
        ["only-refused.txt"],
        "no license in only-refused.txt: 2 lines refused (first: only-refused.txt:1: "
        "length 1 is not a multiple of 4)",
    ),
    (
        ["empty.txt", "only-refused.txt"],
        "no license in the 2 files: 2 lines refused (first: "
        "only-refused.txt:1: length 1 is not a multiple of 4)",
    ),
    ([], "no license file given (see check_hvlic --help)"),
    (["-w", "abc", "year.txt"], "invalid warning range 'abc' (see check_hvlic --help)"),
    (["-c", "10:5", "year.txt"], "invalid critical range '10:5' (see check_hvlic --help)"),
    (["-t", "1.5", "year.txt"], "invalid timeout '1.5': whole seconds (see check_hvlic --help)"),
    (["-x", "year.txt"], "unknown option '-x' (see check_hvlic --help)"),
    (["-w"], "option '-w' requires an argument (see check_hvlic --help)"),
]


@pytest.mark.parametrize("args, problem", UNKNOWN_CASES)
def test_unknown(files, args, problem):
    assert run(CHECK, args, cwd=files) == (f"HVLIC UNKNOWN - {problem}\n".encode(), b"", 3)


def test_timeout(files):
    os.mkfifo(files / "never.fifo")  # no writer: opening it blocks
    started = time.monotonic()
    result = run(CHECK, ["-t", "1", "year.txt", "never.fifo"], cwd=files)
    assert result == (b"HVLIC UNKNOWN - timed out after 1 s reading never.fifo\n", b"", 3)
    assert time.monotonic() - started < 10


def test_help_and_version():
    assert run(CHECK, ["-V"]) == (b"check_hvlic (hvlic) 1.2.0\n", b"", 0)
    assert run(CHECK, ["--version"]) == (b"check_hvlic (hvlic) 1.2.0\n", b"", 0)
    out, err, status = run(CHECK, ["--help"])
    assert (err, status) == (b"", 0)
    assert (
        b"Usage: check_hvlic [-w RANGE] [-c RANGE] [-t SECONDS] [--ignore-refused] FILE...\n" in out
    )
