#!/usr/bin/env python3
"""hvlic-batch, run as built: one table of inputs and options against exact
stdout, stderr and exit status; failing output (full disk, closed pipe); the
round trip of every byte through both formats; agreement with hvlic.

usage: test_hvlic_batch.py HVLIC_BATCH HVLIC

Executables run behind the words of $HVLIC_EMULATOR when it is set (a
cross build under qemu). Expected records come from tests/license_record.py,
independently of the C++ code.
"""

import csv
import io
import json
import os
import pty
import random
import select
import signal
import subprocess
import sys
import tempfile
import tty
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import emulator  # noqa: E402
from license_record import FIELDS, license_text  # noqa: E402
from verdict_words import ROWS as VERDICT_WORDS  # noqa: E402

BATCH, HVLIC = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PROJECT = Path(__file__).resolve().parent.parent.parent


def command(program, args):
    return emulator.command(program, args)[0]


def run(args, stdin=b"", stdout=subprocess.PIPE, cwd=None):
    done = subprocess.run(
        command(BATCH, args),
        input=stdin,
        stdout=stdout,
        stderr=subprocess.PIPE,
        cwd=cwd,
        check=False,
    )
    return done.stdout, done.stderr, done.returncode


EXAMPLE = (PROJECT / "examples/license.txt").read_bytes().strip()
assert len(EXAMPLE) == 220
RECORD = (
    b'{"category":3,"type":1,"sn":"HV-2026-000417","resource_unit":64,'
    b'"available_unit":48,"start_time":1767225600,"end_time":1798761600,'
    b'"package_key":"PKG-ENTERPRISE-7F3A-91C2"}\n'
)
CSV_HEADER = (
    b"category,type,sn,resource_unit,available_unit,start_time,end_time," b"package_key,error\r\n"
)
CSV_RECORD = b"3,1,HV-2026-000417,64,48,1767225600,1798761600,PKG-ENTERPRISE-7F3A-91C2,\r\n"
FOUR = b"AAAA"
FOUR_RECORD = (
    b'{"category":0,"type":0,"sn":"","resource_unit":0,"available_unit":0,'
    b'"start_time":0,"end_time":0,"package_key":""}\n'
)

EMPTY = "empty line"
TOO_LONG = "longer than 220 characters"
SHORT = "shorter than 220 characters"


def length(n):
    return f"length {n} is not a multiple of 4"


def column(n):
    return f"character outside the alphabet at column {n}"


def hint(character, at, decodes_without=False):
    """The words that name a refused text's first blank or invisible character."""
    return f": U+{character} at column {at}" + (
        ", and without it the text decodes" if decodes_without else ""
    )


def error(problem):
    return b'{"error":"%s"}\n' % problem.encode()


def csv_error(problem):
    field = f'"{problem}"' if "," in problem else problem
    return b",,,,,,,,%s\r\n" % field.encode()


def messages(name, *problems):
    """Standard error for refused lines: (line number, problem) pairs."""
    return b"".join(
        b"hvlic-batch: %s:%d: %s\n" % (name.encode(), n, p.encode()) for n, p in problems
    )


def try_help(problem):
    return (
        b"",
        b"hvlic-batch: " + problem.encode() + b"\nTry 'hvlic-batch --help' for more information.\n",
        2,
    )


HELP = b"""Usage: hvlic-batch [OPTION]... [FILE]...
Decode license texts, one per line, and write one JSON line or CSV row per
input line, in order. With no FILE, or when FILE is -, read standard input.

  -f, --format=FORMAT  jsonl (the default): one JSON object per line;
                       csv: a header row, then one row per line
      --no-header      leave out the CSV header row
      --strict         also refuse a text shorter than 220 characters,
                       which decodes but is most likely cut short
  -h, --help           show this help and exit
      --version        show the version and exit

A refused line gives an error record and a message on standard error.
Exit status: 0 when every line decoded, 1 when any line was refused,
2 on trouble (bad usage, an input that cannot be read, failed output).
"""

MEGABYTE = b"A" * 1_000_000
BAD_AT_11 = EXAMPLE[:10] + b"!" + EXAMPLE[11:]
NUL_AT_5 = EXAMPLE[:4] + b"\0" + EXAMPLE[5:]
# The example cut after 120 characters, as a paste may cut it: it decodes, to
# the first fields and zeros.
CUT = EXAMPLE[:120]
CUT_RECORD = (
    b'{"category":3,"type":1,"sn":"HV-2026-000417","resource_unit":0,'
    b'"available_unit":0,"start_time":0,"end_time":0,"package_key":""}\n'
)

# Standard input cases: name, options, input, expected (stdout, stderr, exit status).
LINE_CASES = [
    ("one line", [], EXAMPLE + b"\n", (RECORD, b"", 0)),
    ("CRLF", [], EXAMPLE + b"\r\n" + FOUR + b"\r\n", (RECORD + FOUR_RECORD, b"", 0)),
    ("no final newline", [], FOUR + b"\n" + EXAMPLE, (FOUR_RECORD + RECORD, b"", 0)),
    ("no input", [], b"", (b"", b"", 0)),
    (
        "empty line",
        [],
        FOUR + b"\n\n" + FOUR + b"\n",
        (FOUR_RECORD + error(EMPTY) + FOUR_RECORD, messages("-", (2, EMPTY)), 1),
    ),
    ("CRLF alone is an empty line", [], b"\r\n", (error(EMPTY), messages("-", (1, EMPTY)), 1)),
    (
        "219 characters",
        [],
        EXAMPLE[:219] + b"\n",
        (error(length(219)), messages("-", (1, length(219))), 1),
    ),
    ("221 characters", [], EXAMPLE + b"A\n", (error(TOO_LONG), messages("-", (1, TOO_LONG)), 1)),
    (
        "224 characters",
        [],
        EXAMPLE + FOUR + b"\n",
        (error(TOO_LONG), messages("-", (1, TOO_LONG)), 1),
    ),
    (
        "220 characters and a CR without LF",
        [],
        EXAMPLE + b"\r",
        (
            error(TOO_LONG + hint("000D CARRIAGE RETURN", 221, True)),
            messages("-", (1, TOO_LONG + hint("000D CARRIAGE RETURN", 221, True))),
            1,
        ),
    ),
    (
        "CR only before LF is dropped",
        [],
        FOUR + b"\r\r\n",
        (
            error(length(5) + hint("000D CARRIAGE RETURN", 5, True)),
            messages("-", (1, length(5) + hint("000D CARRIAGE RETURN", 5, True))),
            1,
        ),
    ),
    (
        "refused character at column 11",
        [],
        BAD_AT_11 + b"\n",
        (error(column(11)), messages("-", (1, column(11))), 1),
    ),
    ("NUL inside", [], NUL_AT_5 + b"\n", (error(column(5)), messages("-", (1, column(5))), 1)),
    (
        "CR inside",
        [],
        b"AA\rA\n",
        (
            error(column(3) + hint("000D CARRIAGE RETURN", 3)),
            messages("-", (1, column(3) + hint("000D CARRIAGE RETURN", 3))),
            1,
        ),
    ),
    ("padding character", [], b"AAA=\n", (error(column(4)), messages("-", (1, column(4))), 1)),
    (
        "high byte in the last group",
        [],
        EXAMPLE[:216] + b"AAA\xff\n",
        (error(column(220)), messages("-", (1, column(220))), 1),
    ),
    (
        "a line of 1 MB, then a good one",
        [],
        MEGABYTE + b"\n" + EXAMPLE + b"\n",
        (error(TOO_LONG) + RECORD, messages("-", (1, TOO_LONG)), 1),
    ),
    ("a line of 1 MB without LF", [], MEGABYTE, (error(TOO_LONG), messages("-", (1, TOO_LONG)), 1)),
    (
        "binary junk",
        [],
        bytes(range(256)),
        (
            error(length(10) + hint("0009 CHARACTER TABULATION", 10))
            + error(TOO_LONG + hint("000D CARRIAGE RETURN", 3)),
            messages(
                "-",
                (1, length(10) + hint("0009 CHARACTER TABULATION", 10)),
                (2, TOO_LONG + hint("000D CARRIAGE RETURN", 3)),
            ),
            1,
        ),
    ),
    ("NUL bytes", [], b"\0\0\0\0\n", (error(column(1)), messages("-", (1, column(1))), 1)),
    (
        "csv",
        ["--format=csv"],
        EXAMPLE + b"\n\n" + BAD_AT_11 + b"\n",
        (
            CSV_HEADER + CSV_RECORD + csv_error(EMPTY) + csv_error(column(11)),
            messages("-", (2, EMPTY), (3, column(11))),
            1,
        ),
    ),
    ("csv, short option", ["-f", "csv"], EXAMPLE, (CSV_HEADER + CSV_RECORD, b"", 0)),
    ("csv without header", ["-fcsv", "--no-header"], EXAMPLE, (CSV_RECORD, b"", 0)),
    ("csv header without input", ["--format", "csv"], b"", (CSV_HEADER, b"", 0)),
    ("jsonl named", ["--format=jsonl", "--no-header"], EXAMPLE, (RECORD, b"", 0)),
    ("last format counts", ["-f", "csv", "-f", "jsonl"], EXAMPLE, (RECORD, b"", 0)),
    ("a cut text decodes", [], CUT + b"\n", (CUT_RECORD, b"", 0)),
    (
        "--strict: shorter texts refused, other refusals keep their reason",
        ["--strict"],
        b"\n".join(
            [
                EXAMPLE,
                CUT,
                FOUR,
                EXAMPLE[:216],
                b"",
                EXAMPLE[:219],
                EXAMPLE + FOUR,
                BAD_AT_11,
                BAD_AT_11[:12],
                EXAMPLE,
            ]
        )
        + b"\n",
        (
            RECORD
            + error(SHORT) * 3
            + error(EMPTY)
            + error(length(219))
            + error(TOO_LONG)
            + error(column(11)) * 2
            + RECORD,
            messages(
                "-",
                (2, SHORT),
                (3, SHORT),
                (4, SHORT),
                (5, EMPTY),
                (6, length(219)),
                (7, TOO_LONG),
                (8, column(11)),
                (9, column(11)),
            ),
            1,
        ),
    ),
    ("--strict: every text whole", ["--strict"], EXAMPLE + b"\r\n" + EXAMPLE, (RECORD * 2, b"", 0)),
    (
        "--strict, csv",
        ["--strict", "-fcsv"],
        CUT + b"\n" + EXAMPLE + b"\n",
        (CSV_HEADER + csv_error(SHORT) + CSV_RECORD, messages("-", (1, SHORT)), 1),
    ),
    (
        "--strict after a file operand",
        ["-", "--strict"],
        FOUR,
        (error(SHORT), messages("-", (1, SHORT)), 1),
    ),
    # A refused text's first blank or invisible character is named after the
    # reason, with or without --strict.
    *[
        (
            f"{what}{', --strict' if strict else ''}",
            ["--strict"] if strict else [],
            line + b"\n",
            (error(words), messages("-", (1, words)), 1),
        )
        for what, line, words in [
            ("a trailing space", EXAMPLE + b" ", TOO_LONG + hint("0020 SPACE", 221, True)),
            ("a tab first", b"\t" + EXAMPLE, TOO_LONG + hint("0009 CHARACTER TABULATION", 1, True)),
            (
                "a byte-order mark first",
                b"\xef\xbb\xbf" + EXAMPLE,
                TOO_LONG + hint("FEFF BYTE ORDER MARK", 1, True),
            ),
            (
                "a zero width space in a line of 1 MB",
                MEGABYTE[:500_000] + b"\xe2\x80\x8b" + MEGABYTE[500_000:],
                TOO_LONG + hint("200B ZERO WIDTH SPACE", 500_001),
            ),
        ]
        for strict in (False, True)
    ],
    (
        "a no-break space in a cut text",
        [],
        CUT[:60] + b"\xc2\xa0" + CUT[60:] + b"\n",
        (
            error(length(122) + hint("00A0 NO-BREAK SPACE", 61, True)),
            messages("-", (1, length(122) + hint("00A0 NO-BREAK SPACE", 61, True))),
            1,
        ),
    ),
    (
        "a no-break space in a cut text, --strict: without it, still short",
        ["--strict"],
        CUT[:60] + b"\xc2\xa0" + CUT[60:] + b"\n",
        (
            error(length(122) + hint("00A0 NO-BREAK SPACE", 61)),
            messages("-", (1, length(122) + hint("00A0 NO-BREAK SPACE", 61))),
            1,
        ),
    ),
    (
        "csv quotes a reason that holds a comma",
        ["-fcsv"],
        EXAMPLE + b" \n" + FOUR + b" \r\n",
        (
            CSV_HEADER
            + csv_error(TOO_LONG + hint("0020 SPACE", 221, True))
            + csv_error(length(5) + hint("0020 SPACE", 5, True)),
            messages(
                "-",
                (1, TOO_LONG + hint("0020 SPACE", 221, True)),
                (2, length(5) + hint("0020 SPACE", 5, True)),
            ),
            1,
        ),
    ),
    ("help", ["--help"], EXAMPLE, (HELP, b"", 0)),
    ("help, short", ["-h", "--bogus"], b"", (HELP, b"", 0)),
    ("version", ["--version"], b"", (b"hvlic-batch (hvlic) 1.2.0\n", b"", 0)),
    ("unknown format", ["--format=xml"], EXAMPLE, try_help("unknown format (jsonl or csv): 'xml'")),
    ("empty format", ["--format="], EXAMPLE, try_help("unknown format (jsonl or csv): ''")),
    ("unknown long option", ["--bogus"], EXAMPLE, try_help("unknown option: '--bogus'")),
    ("unknown short option", ["-x"], EXAMPLE, try_help("unknown option: '-x'")),
    (
        "format without value",
        ["--format"],
        EXAMPLE,
        try_help("option requires an argument: '--format'"),
    ),
    ("-f without value", ["-f"], EXAMPLE, try_help("option requires an argument: '-f'")),
    *[
        (
            f"unknown long option of {n} characters, echoed whole",
            ["--" + "o" * (n - 2)],
            EXAMPLE,
            try_help(f"unknown option: '--{'o' * (n - 2)}'"),
        )
        for n in (31, 32, 33, 200)
    ],
    (
        "unknown long option with a value, echoed whole",
        ["--" + "v" * 40 + "=" + "w" * 40],
        EXAMPLE,
        try_help(f"unknown option: '--{'v' * 40}={'w' * 40}'"),
    ),
    (
        "-- ends the options",
        ["--", "--help"],
        b"",
        (b"", b"hvlic-batch: --help: No such file or directory\n", 2),
    ),
]


def check(name, actual, expected):
    if actual == expected:
        return 0
    print(f"FAIL {name}\n  expected {expected!r:.2000}\n  actual   {actual!r:.2000}")
    return 1


def check_line_cases():
    return sum(
        check(name, run(args, stdin), expected) for name, args, stdin, expected in LINE_CASES
    )


def check_verdict_words():
    """Every text of tests/verdict_words.tsv, one a line, with and without
    --strict as the row says, in both formats: the reason of the shared table,
    in the error record and on standard error."""
    failed = 0
    for strict in (False, True):
        rows = [row for row in VERDICT_WORDS if row.strict == strict]
        stdin = b"".join(row.text + b"\n" for row in rows)
        refused = [(n, row.reason) for n, row in enumerate(rows, 1) if row.reason]
        options = ["--strict"] if strict else []
        stdout, stderr, status = run(options, stdin)
        records = stdout.splitlines(keepends=True)
        failed += check(f"verdict_words.tsv, strict {strict}: lines", len(records), len(rows))
        for row, record in zip(rows, records):
            if row.reason:
                failed += check(
                    f"verdict_words.tsv {row.recipe!r} strict {strict}", record, error(row.reason)
                )
            else:
                failed += check(
                    f"verdict_words.tsv {row.recipe!r} strict {strict} decodes",
                    record.startswith(b'{"category":'),
                    True,
                )
        failed += check(
            f"verdict_words.tsv, strict {strict}: messages",
            (stderr, status),
            (messages("-", *refused), 1 if refused else 0),
        )
        stdout, _, _ = run(options + ["--format=csv", "--no-header"], stdin)
        rows_csv = stdout.split(b"\r\n")[:-1]
        for row, line in zip(rows, rows_csv):
            if row.reason:
                failed += check(
                    f"verdict_words.tsv {row.recipe!r} strict {strict}, csv",
                    line + b"\r\n",
                    csv_error(row.reason),
                )
    return failed


def check_files():
    """Operands in order, - among them, line numbers per input, a missing or unreadable one skipped."""
    with tempfile.TemporaryDirectory() as tmp:
        Path(tmp, "a.txt").write_bytes(EXAMPLE + b"\n\n")
        Path(tmp, "b.txt").write_bytes(b"AAA\n" + FOUR)
        Path(tmp, "sub").mkdir()
        cases = [
            (
                "files and -",
                ["a.txt", "-", "b.txt"],
                FOUR + b"\n",
                (
                    RECORD + error(EMPTY) + FOUR_RECORD + error(length(3)) + FOUR_RECORD,
                    messages("a.txt", (2, EMPTY)) + messages("b.txt", (1, length(3))),
                    1,
                ),
            ),
            ("- twice reads standard input once", ["-", "-"], FOUR, (FOUR_RECORD, b"", 0)),
            (
                "missing file is skipped",
                ["a.txt", "missing.txt", "b.txt"],
                b"",
                (
                    RECORD + error(EMPTY) + error(length(3)) + FOUR_RECORD,
                    messages("a.txt", (2, EMPTY))
                    + b"hvlic-batch: missing.txt: No such file or directory\n"
                    + messages("b.txt", (1, length(3))),
                    2,
                ),
            ),
            (
                "missing file, every line decoded",
                ["missing.txt", "-"],
                EXAMPLE,
                (RECORD, b"hvlic-batch: missing.txt: No such file or directory\n", 2),
            ),
            (
                "directory",
                ["sub", "-"],
                EXAMPLE,
                (RECORD, b"hvlic-batch: sub: Is a directory\n", 2),
            ),
        ]
        return sum(
            check(name, run(args, stdin, cwd=tmp), expected)
            for name, args, stdin, expected in cases
        )


def check_failing_output():
    failures = 0
    many = (EXAMPLE + b"\n") * 100_000
    for args in ([], ["--format=csv"]):
        with open("/dev/full", "wb") as full:
            _, err, status = run(args, many, stdout=full)
        failures += check(
            f"/dev/full {args}",
            (err, status),
            (b"hvlic-batch: standard output: No space left on device\n", 2),
        )

    # A reader that goes away after the first line: the run ends quietly, by
    # SIGPIPE as filters do, or with status 2 when SIGPIPE is ignored.
    for name, ignore, expected_status in (
        ("closed pipe", False, -signal.SIGPIPE),
        ("closed pipe, SIGPIPE ignored", True, 2),
    ):
        with tempfile.TemporaryFile() as source:
            source.write(many)
            source.seek(0)
            preexec = (lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignore else None
            process = subprocess.Popen(
                command(BATCH, []),
                stdin=source,
                stdout=subprocess.PIPE,
                stderr=subprocess.PIPE,
                preexec_fn=preexec,
            )
            first = process.stdout.readline()
            process.stdout.close()
            err = process.stderr.read()
            status = process.wait()
        failures += check(name, (first, err, status), (RECORD, b"", expected_status))
    return failures


def check_terminal_output():
    """On a terminal each line is written as soon as it is decoded, before the input ends."""
    try:
        master, slave = pty.openpty()
    except OSError as e:
        print(f"skipped terminal check: {e}")
        return 0
    tty.setraw(slave)  # no translation of LF to CR LF
    process = subprocess.Popen(
        command(BATCH, []), stdin=subprocess.PIPE, stdout=slave, stderr=subprocess.PIPE
    )
    os.close(slave)
    failures = 0
    # Each line shows before the next is sent.
    for i, (line, record) in enumerate([(EXAMPLE, RECORD), (FOUR, FOUR_RECORD), (EXAMPLE, RECORD)]):
        try:
            process.stdin.write(line + b"\n")
            process.stdin.flush()
        except BrokenPipeError:
            failures += check(f"terminal line {i + 1}: hvlic-batch still reading", False, True)
            break
        seen = b""
        try:
            while len(seen) < len(record) and select.select([master], [], [], 60)[0]:
                seen += os.read(master, 4096)
        except OSError:  # EIO: no one holds the terminal any more
            pass
        failures += check(f"terminal line {i + 1}", seen, record)
    try:
        process.stdin.close()
    except BrokenPipeError:
        pass
    err = process.stderr.read()
    status = process.wait()
    os.close(master)
    return failures + check("terminal", (err, status), (b"", 0))


def check_terminal_gone():
    """A terminal whose other side has gone: the first line's write fails, and
    the run ends with a message and status 2."""
    try:
        master, slave = pty.openpty()
    except OSError as e:
        print(f"skipped terminal gone check: {e}")
        return 0
    process = subprocess.Popen(
        command(BATCH, []), stdin=subprocess.PIPE, stdout=slave, stderr=subprocess.PIPE
    )
    os.close(slave)
    os.close(master)
    _, err = process.communicate((EXAMPLE + b"\n") * 3)
    return check(
        "terminal gone",
        (err, process.returncode),
        (b"hvlic-batch: standard output: Input/output error\n", 2),
    )


def json_record(values):
    """The exact JSON line of a record whose text fields are valid UTF-8 or not."""

    def text(raw):
        try:
            return json.dumps(raw.decode("utf-8"), ensure_ascii=False).encode("utf-8")
        except UnicodeDecodeError:
            return b'{"hex":"%s"}' % raw.hex().encode()

    category, type_, sn, resource_unit, available_unit, start, end, key = values
    return (
        b'{"category":%d,"type":%d,"sn":%s,"resource_unit":%d,"available_unit":%d,'
        b'"start_time":%d,"end_time":%d,"package_key":%s}\n'
        % (category, type_, text(sn), resource_unit, available_unit, start, end, text(key))
    )


def check_exact_records(name, records):
    """Each record's text, one per line, gives exactly its JSON line."""
    lines = b"".join(license_text(*values) + b"\n" for values in records)
    expected = b"".join(json_record(values) for values in records)
    out, err, status = run([], lines)
    failures = check(f"{name}: messages and status", (err, status), (b"", 0))
    for values, got, want in zip(records, out.splitlines(True), expected.splitlines(True)):
        failures += check(f"{name}: {values[2]!r} {values[7]!r}", got, want)
    return failures + check(f"{name}: line count", out.count(b"\n"), len(records))


def check_control_bytes():
    """Every control byte 0x01..0x1F at every position of each eight-byte word
    of both text fields, the rest plain letters: escaped in JSON Lines."""
    records = []
    for byte in range(1, 0x20):
        for position in range(43):
            sn, key = bytearray(b"abcdefgh" * 4), bytearray(b"ABCDEFGH" * 5 + b"XYZ")
            if position < len(sn):
                sn[position] = byte
            key[position] = byte
            records.append((1, 2, bytes(sn), 3, 4, 5, 6, bytes(key)))
    return check_exact_records("control byte in a plain word", records)


# The range of the second byte for each lead byte of a multi-byte sequence,
# and the sequence's length; later bytes are continuations, 80..BF.
UTF8_LEADS = [
    (0xC2, 0x80, 0xBF, 2),
    (0xDF, 0x80, 0xBF, 2),
    (0xE0, 0xA0, 0xBF, 3),
    (0xE1, 0x80, 0xBF, 3),
    (0xEC, 0x80, 0xBF, 3),
    (0xED, 0x80, 0x9F, 3),
    (0xEE, 0x80, 0xBF, 3),
    (0xEF, 0x80, 0xBF, 3),
    (0xF0, 0x90, 0xBF, 4),
    (0xF1, 0x80, 0xBF, 4),
    (0xF3, 0x80, 0xBF, 4),
    (0xF4, 0x80, 0x8F, 4),
]


def utf8_edge_sequences():
    """Sequences at and just past each edge: the second byte at low - 1, low,
    high, high + 1 of its lead's range; each later byte at 7F, 80, BF, C0; and
    bytes that lead nothing."""
    sequences = [bytes([lead, 0x80]) for lead in (0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xFF)]
    for lead, low, high, size in UTF8_LEADS:
        tail = bytes([0x80] * (size - 2))
        for second in (low - 1, low, high, high + 1):
            sequences.append(bytes([lead, second]) + tail)
        for later in range(2, size):
            for byte in (0x7F, 0x80, 0xBF, 0xC0):
                sequence = bytearray([lead, low] + [0x80] * (size - 2))
                sequence[later] = byte
                sequences.append(bytes(sequence))
    return sequences


def check_utf8_edges():
    """A sequence one byte outside what its position allows is not UTF-8 and
    comes out as hex; one just inside is a string. At the start of a field and
    across a word's end."""
    records = []
    for sequence in utf8_edge_sequences():
        for offset in (0, 6):
            sn = (b"s" * offset + sequence).ljust(32, b"s")
            key = (b"k" * offset + sequence).ljust(43, b"k")
            records.append((1, 2, sn, 3, 4, 5, 6, key))
    valid = sum(1 for r in records if json_record(r).count(b'"hex"') == 0)
    assert 0 < valid < len(records), valid
    return check_exact_records("UTF-8 edge", records)


def text_bytes(value):
    """A text field as sent: a JSON string's UTF-8 bytes, or the hex object's bytes."""
    if isinstance(value, dict):
        assert list(value) == ["hex"], value
        return bytes.fromhex(value["hex"])
    return value.encode("utf-8")


def random_text(rng, size, kind):
    if kind == "bytes":  # any byte value but NUL, which ends the text
        return bytes(rng.randint(1, 255) for _ in range(rng.randint(0, size)))
    if kind == "utf-8":  # control characters, quotes, backslashes and non-ASCII
        chars = [
            chr(
                rng.choice(
                    [
                        rng.randint(1, 0x7F),
                        rng.randint(0x80, 0x7FF),
                        rng.randint(0x800, 0xD7FF),
                        rng.randint(0x10000, 0x10FFFF),
                    ]
                )
            )
            for _ in range(size)
        ]
        return "".join(chars).encode("utf-8")[:size].decode("utf-8", "ignore").encode("utf-8")
    printable = [c for c in range(0x20, 0x7F) if c not in b'"\\']
    return bytes(rng.choices(printable, k=rng.randint(0, size)))


def random_records(count):
    rng = random.Random(20261216)
    records = []
    for i in range(count):
        kind = ("bytes", "utf-8", "printable")[i % 3]
        values = (
            rng.randint(0, 255),
            rng.randint(0, 255),
            random_text(rng, 32, kind),
            rng.randint(-(2**31), 2**31 - 1),
            rng.randint(-(2**31), 2**31 - 1),
            rng.choice([0, 2**53 + 1, 2**64 - 1, rng.randint(0, 2**64 - 1)]),
            rng.randint(0, 2**64 - 1),
            random_text(rng, 43, kind),
        )
        # A text field of full width has no NUL; a shorter one ends at a NUL,
        # after which junk may follow that belongs to no text.
        sn, key = values[2], values[7]
        text = license_text(
            *values[:2],
            sn + b"\0" + rng.randbytes(31 - len(sn)) if len(sn) < 32 else sn,
            *values[3:7],
            key + b"\0" + rng.randbytes(42 - len(key)) if len(key) < 43 else key,
            opaque=rng.randbytes(64),
        )
        records.append((kind, values, text))
    # Every byte value but NUL stands in some text field.
    seen = set(b"".join(v[2] + v[7] for _, v, _ in records))
    assert seen == set(range(1, 256)), sorted(set(range(1, 256)) - seen)
    return records


def check_round_trip():
    """Python's json and csv modules read back every field of every record, byte for byte."""
    records = random_records(3000)
    lines = b"".join(text + b"\n" for _, _, text in records)
    failures = 0

    out, err, status = run([], lines)
    failures += check("round trip jsonl status", (err, status), (b"", 0))
    got = out.split(b"\n")
    failures += check("round trip jsonl lines", len(got), len(records) + 1)
    for i, ((kind, values, _), line) in enumerate(zip(records, got)):
        document = json.loads(line)
        decoded = [
            text_bytes(document[f]) if f in ("sn", "package_key") else document[f] for f in FIELDS
        ]
        failures += check(
            f"jsonl record {i} ({kind})", (list(document), decoded), (list(FIELDS), list(values))
        )
        if kind == "printable" or kind == "utf-8":
            failures += check(
                f"jsonl record {i} is a string", isinstance(document["sn"], str), True
            )

    out, err, status = run(["--format=csv"], lines)
    failures += check("round trip csv status", (err, status), (b"", 0))
    rows = list(csv.reader(io.StringIO(out.decode("latin-1"), newline="")))
    failures += check("round trip csv rows", len(rows), len(records) + 1)
    failures += check("csv header", rows[0], [*FIELDS, "error"])
    for i, ((kind, values, _), row) in enumerate(zip(records, rows[1:])):
        decoded = [
            field.encode("latin-1") if name in ("sn", "package_key") else int(field)
            for name, field in zip(FIELDS, row)
        ]
        failures += check(f"csv record {i} ({kind})", (decoded, row[8:]), (list(values), [""]))
    return failures


def check_agrees_with_hvlic():
    """A line decodes exactly when hvlic accepts it as its operand, to the same fields."""
    records = [text for kind, _, text in random_records(60) if kind == "printable"]
    lines = records + [
        b"",
        FOUR,
        EXAMPLE,
        EXAMPLE[:219],
        EXAMPLE[:216],
        EXAMPLE + b"A",
        EXAMPLE + FOUR,
        BAD_AT_11,
        b"AAA=",
        b"-_AA",
        b"\xff" + EXAMPLE[1:],
        EXAMPLE[:88],
        b" AAA",
        b"AAAA\t",
    ]
    out, _, _ = run([], b"".join(line + b"\n" for line in lines))
    failures = 0
    for i, (line, result) in enumerate(zip(lines, out.split(b"\n"))):
        batch = json.loads(result)
        done = subprocess.run(
            command(HVLIC, [line, b"2"]),
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            check=False,
        )
        if done.returncode == 0:
            failures += check(f"hvlic agreement {i}", batch, json.loads(done.stdout))
        else:
            failures += check(f"hvlic agreement {i}: refused", list(batch), ["error"])
    return failures


def main():
    failures = (
        check_line_cases()
        + check_verdict_words()
        + check_files()
        + check_failing_output()
        + check_terminal_output()
        + check_terminal_gone()
        + check_control_bytes()
        + check_utf8_edges()
        + check_round_trip()
        + check_agrees_with_hvlic()
    )
    print(
        f"{len(LINE_CASES)} line cases, {len(VERDICT_WORDS)} shared reasons, files, failing output, terminal, control bytes, "
        f"UTF-8 edges, round trip and agreement checks: {failures} failed"
    )
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
