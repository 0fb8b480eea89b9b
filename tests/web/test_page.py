#!/usr/bin/python3
"""hvlic.html in real browsers, loaded from file://: headless Chromium through
Selenium and Firefox ESR through puppeteer-core over WebDriver BiDi.

One table of cases goes through the text box or in as an opened file; what
the page shows (textContent, and the bytes of its downloads) must equal what
hvlic and hvlic-batch, run as built, print for the same bytes, and chosen rows
carry their texts and exactly their hints (data-hint). Copy and download are
disabled, with a note, while there is nothing to copy. At 640 px every hint
and message of the table wraps inside its visible part. Then: no request of
any kind reaches a server on 127.0.0.1 while the page is used and while the
test makes requests from inside it; the Tab key reaches every control; in
Chromium, axe-core finds nothing in four states of the page, each in the
light and the dark scheme.

usage: test_page.py PAGE HVLIC HVLIC_BATCH

HVLIC_WEB_BROWSERS chooses the browsers (default "chromium,firefox"); both
need `npm ci` in this folder first (puppeteer-core, axe-core).
"""

import base64
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
from license_record import license_text  # noqa: E402
from verdict_words import read as verdict_words  # noqa: E402

PAGE, HVLIC, BATCH = (os.path.abspath(a) for a in sys.argv[1:4])
SAMPLE = (HERE.parent.parent / "examples/license.txt").read_bytes().strip()
HARNESS = (HERE / "harness.js").read_text()
AXE = HERE / "node_modules/axe-core/axe.min.js"
ROWS_SHOWN = 100
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}", file=sys.stderr)


# ---- The cases ----


def fields(
    category=1,
    type_=2,
    sn=b"SN",
    resource_unit=3,
    available_unit=4,
    start_time=1767225600,
    end_time=1798761600,
    package_key=b"KEY",
):
    return license_text(
        category, type_, sn, resource_unit, available_unit, start_time, end_time, package_key
    )


# Every byte but NUL (which ends a text field) in some sn or package_key.
EVERY_BYTE = [
    fields(
        sn=bytes(range(b, min(b + 32, 256))),
        package_key=bytes(range(b + 32, min(b + 75, 256))) if b + 32 < 256 else b"",
    )
    for b in range(1, 256, 75)
]
HOSTILE = fields(sn=b"<img src=x onerror=alert(1)>", package_key=b"</td><b>&amp;")
BIG = fields(
    category=255,
    type_=255,
    resource_unit=-(2**31),
    available_unit=2**31 - 1,
    start_time=2**53 + 1,
    end_time=2**64 - 1,
)
NAMED_UTF8 = fields(
    sn="Zoë—測試 🙂".encode(), package_key="ключ".encode(), end_time=253402300800
)  # 10000-01-01
DECODED = [SAMPLE, HOSTILE, BIG, NAMED_UTF8, *EVERY_BYTE]

REFUSED = [
    b"",  # empty line
    SAMPLE + b"AAAA",  # longer than 220 characters
    b"ABCDE",  # length not a multiple of 4
    b"AB\xc3\xa9",  # outside the alphabet: a two-byte character
    b"ABC=",  # padding
    b"AB\xe2\x80\x8bCDEF",  # a zero-width space
    b'"' + SAMPLE[:200] + b'"',  # quoted
    SAMPLE[:102],
    SAMPLE[102:],  # split over two lines
    b"A" * 100_000,  # a very long line
]
MIXED = [*DECODED, *REFUSED, SAMPLE]

# What a paste does to a text: cut it, split it, or bring in characters that
# do not show.
ZWSP, NBSP, BOM = "\u200b".encode(), "\u00a0".encode(), "\ufeff".encode()
ACCIDENTS = [
    SAMPLE[:120],
    SAMPLE[120:],  # split at a multiple of 4: both decode, both short
    b"",  # an empty line beside a short one is no half of a split
    SAMPLE[:88],  # cut where type ends: every later field zero
    b"   ",  # blank
    SAMPLE[:100] + ZWSP + SAMPLE[100:],  # 221 characters in 223 bytes
    SAMPLE[:60] + NBSP + SAMPLE[60:120] + ZWSP + SAMPLE[120:],
    b"AAAA\tAAAA",
    SAMPLE[:132],  # cut inside resource_unit
    SAMPLE[:96] + b" " + SAMPLE[96:104],  # a space inside a short text
]


def text_case(name, lines, forms=(), paste=False, select=None, joined=None):
    """joined: {line: text} for the first piece of a wrapped text, whose
    output is that of the text joined."""
    text = b"\n".join(lines).decode()
    case = {
        "name": name,
        "text": text,
        "forms": list(forms),
        "paste": paste,
        "expect": text.replace("\r\n", "\n").encode(),
        "joined": joined or {},
    }
    if select is not None:
        case["select"] = select
    return case


def file_case(name, data, forms=()):
    return {
        "name": name,
        "file": base64.b64encode(data).decode(),
        "forms": list(forms),
        "expect": data,
    }


CASES = [
    text_case("sample", [SAMPLE], forms=[0]),
    # The last line has no LF; every decoded line's three forms are compared.
    text_case("mixed, text box", MIXED, forms=range(len(DECODED)), select=9),
    text_case("CR LF in the text box is LF", [SAMPLE + b"\r", b"AAAA\r", b"AAA"]),
    file_case(
        "mixed, opened file with CR LF and raw bytes",
        b"\r\n".join(
            MIXED
            + [b"AB\x00D", b"AB\xffD", b"\xef\xbb\xbf" + SAMPLE, b"AAAA\r", b"\r", b"\xff" * 300]
        )
        + b"\r\n",
        forms=[0, 2],
    ),
    dict(
        text_case("more lines than the table shows", [SAMPLE, b"AAAA", b""] * 84, forms=[0]),
        pages=251,
    ),
    text_case("nothing", []),
    # The first piece of a wrapped text shows the joined text's output.
    text_case("cut, split and contaminated", ACCIDENTS, forms=[0, 3], joined={0: SAMPLE}),
    text_case("a small paste", [b"AAAA", SAMPLE], paste=True),
    # Over a mebibyte: the box is hidden, the page decodes what it holds.
    text_case("a large paste", [SAMPLE, b"AAAA" * 30] * 4000, forms=[0], paste=True),
]

# Wraps as mail clients and PEM-style tools leave them, among lines that are
# no wrap: prose, a run of 220 characters that does not decode, two whole
# texts.
WRAPPED = [
    b"Here is the license:",
    SAMPLE[:76],
    SAMPLE[76:152],
    SAMPLE[152:],  # 76 columns: 3 lines
    b"",
    SAMPLE[:64],
    SAMPLE[64:128],
    SAMPLE[128:192],
    SAMPLE[192:],  # 64 columns: 4 lines
    b"Thanks, and regards from the support team.",
    b"A" * 75 + b"!",
    b"A" * 76,
    b"A" * 68,  # 220 characters, no text
    SAMPLE,
    SAMPLE,
    "see\u200b below:".encode(),  # prose with one invisible character
    SAMPLE[:76] + b"  ",
    b" " + SAMPLE[76:152],
    SAMPLE[152:] + b"\t",  # blanks around the pieces
]
NOW = 1798761600  # 2027-01-01T00:00:00Z, the clock of the expiry case
DAY = 86400
CASES += [
    text_case("wrapped", WRAPPED),
    file_case("wrapped, opened file", b"\n".join(WRAPPED) + b"\n"),
    dict(
        text_case(
            "expiry",
            [
                fields(end_time=NOW + 14 * DAY + 3600),
                fields(end_time=NOW - 3 * DAY - 3600),
                fields(end_time=NOW + 5 * 365 * DAY),
                fields(end_time=NOW + 600),
            ],
        ),
        now=NOW * 1000,
    ),
]
# A wrap quoted in a reply; texts cut at a length that is a multiple of 4
# (148, which decodes) and one that is not (150); a space and a zero-width
# space inside a text.
CASES += [
    text_case("quoted wrap", [b"> " + SAMPLE[:76], b"> " + SAMPLE[76:152], b"> " + SAMPLE[152:]]),
    text_case("cut texts", [SAMPLE[:150], SAMPLE[:148]]),
    text_case(
        "blanks inside", [SAMPLE[:100] + b" " + SAMPLE[100:], SAMPLE[:100] + ZWSP + SAMPLE[100:]]
    ),
]
# Rows that must show no date or expiry of a value that is zero only because
# a cut or a piece left it out.
NO_ZERO_DATES = ("wrapped", "wrapped, opened file", "quoted wrap", "cut texts")
# Rows whose reason names a character at a column that nothing else names.
NAMED_ONCE = [("blanks inside", 0, "column 101"), ("blanks inside", 1, "column 101")]
# The one table of reasons that every layer gives, as an opened file (the
# page has no strict reading).
WORDS = [row for row in verdict_words() if not row.strict]
CASES.append(file_case("the words of every layer", b"\n".join(row.text for row in WORDS) + b"\n"))
LARGE = ("a large paste",)
# The status line of a case, in full.
STATUS = [
    ("wrapped", "19 lines, 4 decoded, 5 refused, 10 pieces of 3 wrapped license texts."),
    ("sample", "1 line, 1 decoded, 0 refused."),
    ("quoted wrap", "3 lines, 0 decoded, 0 refused, 3 pieces of 1 wrapped license text."),
]
# The "Join lines" buttons a case shows: only for text in the box.
JOINS = [("wrapped", 10), ("wrapped, opened file", 0)]

# (case, line, texts the row must show, its hints (data-hint) in order)
MIXED_ROWS = "mixed, text box"
ACCIDENT_ROWS = "cut, split and contaminated"
ROW_TEXTS = [
    (
        "sample",
        0,
        ["HV-2026-000417", "1767225600", "2026-01-01T00:00:00Z", "2027-01-01T00:00:00Z"],
        [],
    ),
    (MIXED_ROWS, 1, ["<img src=x onerror=alert(1)>", "</td><b>&amp;"], []),
    (
        MIXED_ROWS,
        2,
        [
            "9007199254740993",
            "18446744073709551615",
            "-2147483648",
            "2147483647",
            "beyond the date range of browsers, which ends at 275760-09-13T00:00:00Z",
        ],
        [],
    ),
    (MIXED_ROWS, 3, ["Zoë—測試 🙂", "ключ", "1970:10000-01-01T00:00:00Z"], []),
    (
        MIXED_ROWS,
        4,
        ["\\x01\\x02", "\\x1b", "\\x1f ", "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJK"],
        [],
    ),
    (MIXED_ROWS, 8, ["empty line"], []),
    (MIXED_ROWS, 9, ["longer than 220 characters (this line has 224 characters)"], []),
    # Cut at a length that is no multiple of 4: cut short all the same.
    (MIXED_ROWS, 10, ["length 5 is not a multiple of 4", "Short: 5 of 220 characters"], ["short"]),
    (MIXED_ROWS, 11, ["column 3", "c3 a9", "U+00E9"], []),
    (MIXED_ROWS, 12, ["column 4", "padding"], ["padding"]),
    # The reason names the invisible character, in every layer's words.
    (
        MIXED_ROWS,
        13,
        [
            "length 9 is not a multiple of 4: U+200B ZERO WIDTH SPACE at column 3 "
            "(this line has 7 characters in 9 bytes",
            "\\xe2\\x80\\x8b",
            "U+200B ZERO WIDTH SPACE at column 3",
        ],
        ["invisible"],
    ),
    (MIXED_ROWS, 14, ["length 202", "quotes"], ["around"]),
    (
        MIXED_ROWS,
        15,
        ["length 102", "Split: lines 16–17, joined, are one license text."],
        ["split"],
    ),
    (
        MIXED_ROWS,
        16,
        ["length 118", "Split: lines 16–17, joined, are one license text."],
        ["split"],
    ),
    (MIXED_ROWS, 17, ["100,000 bytes"], []),
    # Two pieces of one text, not two texts cut short.
    (
        ACCIDENT_ROWS,
        0,
        ["Split: lines 1–2, joined, are one license text.", "Join lines 1–2", "HV-2026-000417"],
        ["split"],
    ),
    (ACCIDENT_ROWS, 1, ["Split: lines 1–2, joined, are one license text."], ["split"]),
    (ACCIDENT_ROWS, 2, ["empty line"], []),
    (
        ACCIDENT_ROWS,
        3,
        [
            "Short: 88 of 220",
            "sn, resource_unit, available_unit, start_time, end_time and package_key are missing",
        ],
        ["short"],
    ),
    (
        ACCIDENT_ROWS,
        4,
        ["3 invisible or space-like characters", "U+0020 SPACE at column 1"],
        ["invisible"],
    ),
    (
        ACCIDENT_ROWS,
        5,
        [
            "longer than 220 characters: U+200B ZERO WIDTH SPACE at column 101, and without it "
            "the text decodes (this line has 221 characters in 223 bytes",
            "It holds 1 invisible or space-like character",
        ],
        ["invisible"],
    ),
    (
        ACCIDENT_ROWS,
        6,
        [
            "U+00A0 NO-BREAK SPACE at column 61",
            "the others: U+200B ZERO WIDTH SPACE at column 123",
            "Delete them and this line decodes",
        ],
        ["invisible"],
    ),
    (ACCIDENT_ROWS, 7, ["U+0009 CHARACTER TABULATION at column 5"], ["invisible"]),
    (
        ACCIDENT_ROWS,
        8,
        [
            "Short: 132 of 220",
            "The text ends inside resource_unit. available_unit, "
            "start_time, end_time and package_key are missing",
        ],
        ["short"],
    ),
    (ACCIDENT_ROWS, 9, ["U+0020 SPACE at column 97"], ["invisible"]),
    ("mixed, opened file with CR LF and raw bytes", 19, ["column 3", "\\x00", "00"], []),
    ("mixed, opened file with CR LF and raw bytes", 20, ["column 3", "\\xff", "ff, not UTF-8"], []),
    (
        "mixed, opened file with CR LF and raw bytes",
        21,
        ["longer than 220", "U+FEFF BYTE ORDER MARK at column 1"],
        ["invisible"],
    ),
    ("more lines than the table shows", 1, ["Short: 4 of 220", "category, type, sn,"], ["short"]),
    ("wrapped", 0, ["Here is the license:"], []),
    *[
        (
            "wrapped",
            line,
            [f"Split: lines {first}\u2013{last}, joined, are one license text."],
            hints,
        )
        for first, last, hints in (
            (2, 4, ["split"]),
            (6, 9, ["split"]),
            (17, 19, ["split", "invisible"]),
        )
        for line in range(first - 1, last)
    ],
    ("wrapped", 9, ["Thanks, and regards"], []),
    ("wrapped", 10, ["column 76"], []),
    ("wrapped", 11, ["Short: 76 of 220"], ["short"]),
    ("wrapped", 12, ["Short: 68 of 220"], ["short"]),
    ("wrapped", 13, ["HV-2026-000417"], []),
    ("wrapped", 14, ["HV-2026-000417"], []),
    (
        "wrapped",
        15,
        ["It holds 1 invisible or space-like character", "U+200B ZERO WIDTH SPACE at column 4"],
        ["invisible"],
    ),
    (
        "wrapped, opened file",
        2,
        ["Split: lines 2\u20134, joined, are one license text."],
        ["split"],
    ),
    # The first piece shows the joined text's values; the others none.
    *[
        (name, line, texts, ["split"])
        for name in ("wrapped", "wrapped, opened file")
        for line, texts in (
            (
                1,
                [
                    "Values joined from lines 2\u20134.",
                    "HV-2026-000417",
                    "PKG-ENTERPRISE-7F3A-91C2",
                ],
            ),
            (2, ["No values of its own: a piece of the license on line 2."]),
            (3, ["Its values are shown on line 2."]),
        )
    ],
    ("quoted wrap", 0, ["Values joined from lines 1\u20133.", "HV-2026-000417"], ["split"]),
    (
        "cut texts",
        0,
        ["Short: 150 of 220 characters, and not a multiple of 4.", "The text ends inside"],
        ["short"],
    ),
    (
        "cut texts",
        1,
        [
            "Short: 148 of 220 characters.",
            "The text ends inside start_time. end_time and package_key are missing",
            "cut short",
            "missing",
        ],
        ["short"],
    ),
    ("blanks inside", 0, ["U+0020 SPACE at column 101", "marked in the line"], ["invisible"]),
    ("blanks inside", 1, ["U+200B ZERO WIDTH SPACE at column 101"], ["invisible"]),
    ("expiry", 0, ["2027-01-15T01:00:00Z", "ends in 14 days"], []),
    ("expiry", 1, ["ended 3 days ago"], []),
    ("expiry", 2, ["ends in 5 years"], []),
    ("expiry", 3, ["ends today"], []),
]

# What the copy and download buttons offer: (case, when, the disabled ones,
# the heading over hvlic's output, the notes that say why).
EVERY_BUTTON = [
    "copy-form",
    "download-form",
    "copy-jsonl",
    "download-jsonl",
    "copy-csv",
    "download-csv",
]
OFFERED = [
    (
        "nothing",
        "offered",
        EVERY_BUTTON,
        "hvlic output for the selected line",
        ["no license text has been given", "no license text has been given"],
    ),
    ("sample", "offered", [], "hvlic output for line 1", []),
    (
        MIXED_ROWS,
        "selected",
        ["copy-form", "download-form"],
        "hvlic output for line 10",
        ["line 10 is refused"],
    ),
]


def run(program, args, stdin=b""):
    return subprocess.run([program, *args], input=stdin, capture_output=True, check=False).stdout


def expected(case):
    data = case["expect"]
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    lines = [line[:-1] if line.endswith(b"\r") else line for line in lines]
    return {
        "jsonl": run(BATCH, ["--format=jsonl"], data),
        "csv": run(BATCH, ["--format=csv"], data),
        "lines": len(lines),
        "forms": {
            str(i): [
                run(HVLIC, [case.get("joined", {}).get(i, lines[i]).decode(), str(form)])
                for form in range(3)
            ]
            for i in case["forms"]
        },
    }


EXPECTED = {case["name"]: expected(case) for case in CASES}
BROWSER_CASES = [{k: v for k, v in case.items() if k not in ("expect", "joined")} for case in CASES]
NARROW = {
    k: v
    for k, v in text_case("narrow", [*ACCIDENTS, *REFUSED]).items()
    if k not in ("expect", "joined")
}
# Every kind of row, and more rows than the table's frame holds.
SCREEN = {
    k: v
    for k, v in text_case(
        "screen", [*DECODED, *ACCIDENTS, *REFUSED, *WRAPPED, *[SAMPLE] * 60]
    ).items()
    if k not in ("expect", "joined")
}
WIDTHS = (375, 768, 1280)
# A small file, then a big one made in the page (megabytes), then a paste;
# the sample, for copying one value.
RUN_OWNS = [
    next(c for c in BROWSER_CASES if c["name"] == "wrapped, opened file"),
    30,
    next(c for c in BROWSER_CASES if c["name"] == "sample"),
]
SAMPLE_CASE = RUN_OWNS[2]

# Known problems among 260 lines: a short text (a note), a refused line
# without a note, a refused one with a note, and a text wrapped in two.
PROBLEM_LINES = [SAMPLE] * 260
PROBLEM_LINES[4], PROBLEM_LINES[129], PROBLEM_LINES[199] = b"AAAA", b"ABCDE", b"ABC="
PROBLEM_LINES[250], PROBLEM_LINES[251] = SAMPLE[:120], SAMPLE[120:]
PROBLEMS = {
    k: v for k, v in text_case("problems", PROBLEM_LINES).items() if k not in ("expect", "joined")
}
PROBLEMS_SEEN = {
    "counts": {"all": "All lines (260)", "refused": "Refused (2)", "notes": "With notes (5)"},
    "shown": {
        "all": list(range(10)),
        "refused": [129, 199],
        "notes": [4, 129, 199, 250, 251],
        "all-pressed": "true",
        "refused-pressed": "true",
        "notes-pressed": "true",
    },
    # From line 101, where the filter of notes left the selection, on page 2.
    "walked": [129, 199, 250, 251, 4, 129],
    "focus": "129",
    "goTo": {"selected": 5, "filter": "all", "shown": True},
    "status": "260 lines, 256 decoded, 2 refused, 2 pieces of 1 wrapped license text.",
}


def compare(browser, results):
    check(len(results) == len(CASES), f"{browser}: {len(results)} results for {len(CASES)} cases")
    by_name = {r["name"]: r for r in results}
    for case in CASES:
        name = case["name"]
        got, want = by_name.get(name), EXPECTED[name]
        if got is None:
            check(False, f"{browser}: {name}: no result")
            continue
        where = f"{browser}: {name}"
        check(got["jsonl"] == want["jsonl"].decode(), f"{where}: JSON Lines text")
        # Without lines there is nothing to download.
        downloads = [got["jsonlBytes"], got["csvBytes"]]
        if want["lines"]:
            downloads = [base64.b64decode(d or "") for d in downloads]
        check(
            downloads[0] == (want["jsonl"] if want["lines"] else None),
            f"{where}: JSON Lines download",
        )
        check(downloads[1] == (want["csv"] if want["lines"] else None), f"{where}: CSV download")
        check(got["csv"] == want["csv"].decode(errors="replace"), f"{where}: CSV text")
        check(
            len(got["rows"]) == min(want["lines"], ROWS_SHOWN),
            f"{where}: {len(got['rows'])} rows for {want['lines']} lines",
        )
        check(got["markup"] == 0, f"{where}: a license value became markup")
        check(
            got["left"] == {"stored": 0, "cookie": "", "address": f"file://{PAGE}"},
            f"{where}: the page left {got['left']}",
        )
        check(got["boxHidden"] == (name in LARGE), f"{where}: box hidden: {got['boxHidden']}")
        if "file" in case:
            check(
                got["boxLength"] == 0,
                f"{where}: the text box received {got['boxLength']} characters of the file",
            )
        for line, forms in want["forms"].items():
            shown = got["forms"].get(line, [])
            for form, output in enumerate(forms):
                ok = (
                    form < len(shown)
                    and base64.b64decode(shown[form]["bytes"]) == output
                    and shown[form]["text"] == output.decode(errors="replace")
                )
                check(ok, f"{where}: line {int(line) + 1}, form {form} differs from hvlic's")
    paged = by_name.get("more lines than the table shows", {}).get("pages")
    want = [
        {"lines": list(range(100, 200)), "selected": "101"},
        {"lines": list(range(200, 251)), "selected": "251", "form": "0 0  0 0 0 0 \n"},
    ]
    check(paged == want, f"{browser}: pages of 251 lines: {str(paged)[:300]}")
    for name, line, texts, hints in ROW_TEXTS:
        rows = by_name.get(name, {}).get("rows", [])
        row = rows[line] if line < len(rows) else ""
        for text in texts:
            check(text in row, f"{browser}: {name}: row {line + 1} lacks {text!r}: {row[:300]!r}")
        shown = by_name.get(name, {}).get("hints", [])
        shown = shown[line] if line < len(shown) else None
        check(shown == hints, f"{browser}: {name}: row {line + 1} hints {shown}, not {hints}")
        check(
            "split" in hints or "Split:" not in row,
            f"{browser}: {name}: row {line + 1} is " "called half of a split",
        )
    for name, key, disabled, heading, notes in OFFERED:
        offered = by_name.get(name, {}).get(key) or {}
        check(
            offered.get("disabled") == disabled
            and offered.get("heading") == heading
            and all(any(n in note for note in offered.get("notes", [])) for n in notes)
            and len(offered.get("notes", [])) == len(notes),
            f"{browser}: {name}: buttons offered {offered}",
        )
    problems = by_name.get("the words of every layer", {}).get("problems", [])
    for line, row in enumerate(WORDS):
        got = problems[line] if line < len(problems) else None
        check(
            got == row.reason,
            f"{browser}: {row.recipe!r} is refused as {got!r}, not {row.reason!r}",
        )
    for name in NO_ZERO_DATES:
        for line, row in enumerate(by_name.get(name, {}).get("rows", [])):
            check(
                "1970-01-01" not in row and "years ago" not in row,
                f"{browser}: {name}: row {line + 1} shows a zero as a date: {row[:300]!r}",
            )
    for name, line, column in NAMED_ONCE:
        got = by_name.get(name, {})
        row, problem = (
            got.get("rows", [""] * (line + 1))[line],
            got.get("problems", [""] * (line + 1))[line],
        )
        check(
            column in problem and column not in row.replace(problem, "", 1),
            f"{browser}: {name}: row {line + 1} names {column} beside its reason: {row[:300]!r}",
        )
    for name, status in STATUS:
        got = by_name.get(name, {}).get("status")
        check(got == status, f"{browser}: {name}: the status line says {got!r}")
    for name, joins in JOINS:
        got = by_name.get(name, {}).get("joins")
        check(got == joins, f"{browser}: {name}: {got} join buttons, not {joins}")
    download = by_name.get("sample", {}).get("offered", {}).get("downloadForm")
    check(
        download == "Download hvlic-line-1.txt",
        f"{browser}: the form's download is named {download!r}",
    )


# ---- The server that must hear nothing ----


class Listener(http.server.BaseHTTPRequestHandler):
    heard = []

    def do_GET(self):  # noqa: N802 (the standard library's name)
        Listener.heard.append(self.path)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", "3")
        self.end_headers()
        self.wfile.write(b"ok\n")

    do_POST = do_GET

    def log_message(self, *args):
        pass


def start_listener():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Listener)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def check_silence(browser, tried):
    """After the probe the browser has left the page for {base}/control: that
    one request shows the server can be heard, and it must be all it heard."""
    check(len(tried) >= 10, f"{browser}: only {tried} tried")
    deadline = time.monotonic() + 5
    while not Listener.heard and time.monotonic() < deadline:
        time.sleep(0.05)
    # The browser may ask for the control page's icon too.
    heard = [path for path in Listener.heard if path != "/favicon.ico"]
    check(heard == ["/control"], f"{browser}: the server heard {Listener.heard}")
    Listener.heard.clear()


def check_narrow(browser, narrow):
    """At 640 px (a 1280 px screen at 200 % zoom)."""
    check(narrow["width"] == 640 and narrow["hints"] >= 10, f"{browser}: narrow page: {narrow}")
    check(
        narrow["outside"] == [],
        f"{browser}: at 640 px these run past the table: {narrow['outside']}",
    )
    check(not narrow["boxScrolls"], f"{browser}: at 640 px the text box scrolls sideways")


def check_layout(browser, where, layout):
    """Every value of every row in view inside the window, no sideways
    scrolling, and the column headers in view over scrolled rows."""
    width = layout["width"]
    check(
        layout["scrollWidth"] == width,
        f"{browser}: {where}: the page is {layout['scrollWidth']} px wide",
    )
    check(not layout["tableScrolls"], f"{browser}: {where}: the table scrolls sideways")
    check(layout["rows"] == ROWS_SHOWN, f"{browser}: {where}: {layout['rows']} rows")
    check(layout["cut"] == [], f"{browser}: {where}: cut or outside: {layout['cut'][:5]}")
    check(layout["headersInside"], f"{browser}: {where}: a column header is cut")
    # Cards below 60rem (960 px) carry their own labels; the table has headers.
    check(layout["table"] == (width > 960), f"{browser}: {where}: table layout {layout['table']}")
    if layout["table"]:
        check(
            layout["header"] == {"scrolled": True, "top": [0]},
            f"{browser}: {where}: headers over scrolled rows: {layout['header']}",
        )


def check_problems(browser, seen):
    for key, want in PROBLEMS_SEEN.items():
        check(seen.get(key) == want, f"{browser}: problems: {key} is {seen.get(key)}, not {want}")


def check_focus(browser, focused):
    wanted = {
        "input",
        "sample",
        "clear",
        "file",
        "form-number",
        "copy-form",
        "download-form",
        "copy-jsonl",
        "download-jsonl",
        "copy-csv",
        "download-csv",
    }
    missing = wanted - set(focused)
    check(not missing, f"{browser}: the Tab key never reached {sorted(missing)}")


def check_run_owns(browser, seen):
    """A small case, then a file read: nothing of the small case stays while
    the file is read, every control that would act on it is disabled with a
    note, and the file is named; after Cancel, the downloads hold the output
    of the lines read; a paste then owns the page."""
    before, stopped, pasted = seen["before"], seen["stopped"], seen["pasted"]
    check(before["rows"] > 0 and before["enabled"], f"{browser}: run: before {before}")
    for moment in ("atOnce", "reading"):
        now = seen[moment]
        check(
            now["state"] == "busy"
            and now["rows"] == 0
            and now["counts"] == ""
            and now["outputs"] == ""
            and now["enabled"] == []
            and len(now["notes"]) == 3
            and now["file"] == "big.txt"
            and now["status"].startswith("Reading big.txt\u2026"),
            f"{browser}: run, {moment}: {now}",
        )
    check(
        stopped["state"] == "ready"
        and stopped["status"].startswith("Stopped after ")
        and "big.txt (" in stopped["status"]
        and stopped["rows"] > 0
        and "download-jsonl" in stopped["enabled"]
        and "copy-jsonl" not in stopped["enabled"],
        f"{browser}: run, stopped: {stopped}",
    )
    lines = int(stopped["status"].split(": ")[2].split(" line")[0].replace(",", ""))
    want = run(BATCH, ["--format=jsonl"], (SAMPLE + b"\n") * lines)
    check(
        base64.b64decode(seen.get("stoppedJsonl") or "") == want,
        f"{browser}: run, stopped: the JSON Lines download is not that of its {lines} lines",
    )
    check(
        pasted["status"] == "1 line, 1 decoded, 0 refused."
        and pasted["rows"] == 1
        and pasted["file"] == "",
        f"{browser}: run, pasted after: {pasted}",
    )


def check_copies(browser, before, copies):
    """One value copied by key, confirmed beside it; a clipboard that refuses
    said so."""
    value, refused = copies["value"], copies["refused"]
    check(
        value["said"] == "sn copied." and value["copied"] == ["HV-2026-000417"],
        f"{browser}: copying sn by key: {value['said']!r}, {value['copied']}",
    )
    check(
        refused["said"].startswith(
            "Not copied: the browser refused the clipboard (Write permission denied.)"
        ),
        f"{browser}: a clipboard that refuses: {refused['said']!r}",
    )
    # A confirmation moves nothing; words of a failure, which may take two
    # lines, move nothing beside them.
    moved = set(value["places"].split()) - set(before.split())
    check(not moved, f"{browser}: the words 'sn copied.' moved buttons: {sorted(moved)[:5]}")
    moved = [p for p in set(refused["places"].split()) - set(before.split()) if "-jsonl:" in p]
    check(not moved, f"{browser}: the words 'Not copied' moved buttons: {moved}")


AUDIT = """return axe.run(document, { resultTypes: ["violations"] }).then((found) =>
  found.violations.map((v) => `${v.id} (${v.impact}): ` +
                       v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")));"""


def audit(driver, state):
    """axe-core on the page as it stands, in the light and the dark scheme."""
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd(
            "Emulation.setEmulatedMedia",
            {"features": [{"name": "prefers-color-scheme", "value": scheme}]},
        )
        found = driver.execute_script(AUDIT)
        check(found == [], f"chromium: axe-core, {state}, {scheme}: {found}")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


# A block of 100 lines: whole texts, refused lines, a short text and a text
# wrapped over three lines; 10,000 of them make 1,000,000 lines of 208 MB,
# read in pieces of a mebibyte, so that some wraps straddle two pieces.
BIG_BLOCK = (
    [SAMPLE] * 90
    + [HOSTILE] * 3
    + [b"AAAA", b"ABCDE", b"ABC=", b"", SAMPLE[:76], SAMPLE[76:152], SAMPLE[152:]]
)
BIG_REPEATS = 10_000
BIG_STATUS = (
    "1,000,000 lines, 940,000 decoded, 30,000 refused, "
    "30,000 pieces of 10,000 wrapped license texts."
)


def big_file(driver, page):
    """The file through the file input: progress moves, Cancel stops the run
    at once and leaves the page usable; a second run completes, with the
    counts, the filter, next problem, and a JSON Lines download byte-equal to
    hvlic-batch's output. No task of the page's main thread takes over 200 ms
    meanwhile (the browser's long-task timing)."""
    import hashlib
    from selenium.webdriver.common.by import By

    data = (b"\n".join(BIG_BLOCK) + b"\n") * BIG_REPEATS
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp, "licenses.txt")
        path.write_bytes(data)
        want = hashlib.sha256(run(BATCH, ["--format=jsonl"], data)).hexdigest()
        del data
        driver.set_script_timeout(600)
        driver.get(page)
        driver.execute_script(f"{HARNESS}\nreturn settled();")
        driver.execute_script(
            """
            window.longTasks = [];
            new PerformanceObserver((list) => {
              for (const e of list.getEntries()) longTasks.push(Math.round(e.duration));
            }).observe({ type: "longtask" });"""
        )
        state = (
            "return [document.body.dataset.state, document.getElementById('progress').value,"
            " document.getElementById('status').textContent]"
        )

        def wait(until, seconds):
            deadline = time.monotonic() + seconds
            seen = driver.execute_script(state)
            while not until(seen) and time.monotonic() < deadline:
                time.sleep(0.05)
                seen = driver.execute_script(state)
            return seen

        driver.execute_script(AXE.read_text())
        driver.find_element(By.ID, "file").send_keys(str(path))
        wait(lambda s: s[1] > 20_000_000, 300)
        # At once: no line after the press is read; the page is ready as soon
        # as it has drawn the rows read so far.
        driver.find_element(By.ID, "cancel").click()
        pressed = driver.execute_script("return document.getElementById('progress').value")
        stopped = wait(lambda s: s[0] == "ready", 10)
        check(
            stopped[2].startswith(f"Stopped after {pressed / 1e6:.1f} MB of 207.9 MB: "),
            f"chromium: big file: Cancel at {pressed} bytes left {stopped}",
        )
        rows = driver.execute_script("return document.querySelectorAll('#records tbody tr').length")
        check(rows == ROWS_SHOWN, f"chromium: big file: {rows} rows after Cancel")
        before = driver.execute_script("return longTasks.length")
        audit(driver, "a file's run stopped")
        driver.execute_script("longTasks.length = arguments[0]", before)

        driver.execute_script(
            "window.progressSeen = new Set(); window.watch = setInterval(() =>"
            " progressSeen.add(document.getElementById('progress').value), 50);"
        )
        # As a click on the file input does, so that the same file is read again.
        driver.execute_script("document.getElementById('file').value = ''")
        driver.find_element(By.ID, "file").send_keys(str(path))
        wait(lambda s: s[1] > 20_000_000, 300)
        # The run owns the page: nothing of the stopped run is shown or offered.
        now = driver.execute_script(f"{HARNESS}\nreturn pageNow();")
        check(
            now["rows"] == 0 and now["counts"] == "" and now["enabled"] == [],
            f"chromium: big file: during the second run the page shows {now}",
        )
        # axe-core's own tasks are no part of the page's.
        before = driver.execute_script("return longTasks.length")
        audit(driver, "a file being read")
        driver.execute_script("longTasks.length = arguments[0]", before)
        done = wait(lambda s: s[0] == "ready" and not s[2].startswith("Stopped"), 900)
        moved = driver.execute_script("clearInterval(watch); return progressSeen.size")
        check(
            done[2] == f"licenses.txt ({path.stat().st_size:,} bytes): {BIG_STATUS}",
            f"chromium: big file: the status line says {done[2]!r}",
        )
        check(moved >= 3, f"chromium: big file: the progress took {moved} values")
        pager = driver.execute_script("return document.getElementById('page-range').textContent")
        check(
            pager == "lines 1\u2013100 of 1,000,000",
            f"chromium: big file: the pager says {pager!r}",
        )
        long_tasks = driver.execute_script("return longTasks")
        check(
            all(t <= 200 for t in long_tasks), f"chromium: big file: long tasks of {long_tasks} ms"
        )
        print(f"chromium: big file: the main thread's long tasks: {long_tasks} ms")
        problems = driver.execute_script(
            """
            const text = (e) => e.textContent;
            const counts = Array.from(document.querySelectorAll('[data-filter]'), text);
            document.querySelector('[data-filter="refused"]').click();
            return new Promise((resume) => setTimeout(() => {
              const refused = Array.from(document.querySelectorAll('#records tbody tr'),
                                         (r) => r.dataset.line);
              document.querySelector('[data-filter="all"]').click();
              const goTo = document.getElementById('go-to-line');
              goTo.value = '1';
              goTo.dispatchEvent(new Event('change'));
              setTimeout(() => {
                document.querySelector('[data-action="next-problem"]').click();
                setTimeout(() => resume({ counts, refused: refused.slice(0, 3),
                  next: document.getElementById('selected-line').textContent }), 500);
              }, 500);
            }, 500));"""
        )
        check(
            problems
            == {
                "counts": ["All lines (1,000,000)", "Refused (30,000)", "With notes (60,000)"],
                "refused": ["94", "95", "96"],
                "next": "94",
            },
            f"chromium: big file: filter and next problem: {problems}",
        )
        got = driver.execute_script(
            f"""{HARNESS}
            return downloadedBlob("download-jsonl").then((blob) => blob.arrayBuffer())
              .then((bytes) => crypto.subtle.digest("SHA-256", bytes))
              .then((hash) => Array.from(new Uint8Array(hash),
                                         (b) => b.toString(16).padStart(2, "0")).join(""));"""
        )
        check(
            got == want,
            "chromium: big file: the JSON Lines download differs from hvlic-batch's output",
        )


def emulate(driver, width, media="", scheme="light"):
    driver.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": False},
    )
    driver.execute_cdp_cmd(
        "Emulation.setEmulatedMedia",
        {"media": media, "features": [{"name": "prefers-color-scheme", "value": scheme}]},
    )


def screens(driver, page):
    """375, 768 and 1280 px in both schemes; the selected row's focus ring
    whole; A4 portrait in print media (186 mm between the margins, 703 px)."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    driver.get(page)
    driver.execute_script(f"{HARNESS}\nreturn settled();")
    driver.execute_script(f"{HARNESS}\nreturn feed(arguments[0]);", SCREEN)
    for width in WIDTHS:
        for scheme in ("light", "dark"):
            emulate(driver, width, scheme=scheme)
            check_layout(
                "chromium",
                f"{width} px, {scheme}",
                driver.execute_script(f"{HARNESS}\nreturn hvlicLayout();"),
            )
            broken = driver.execute_script(f"{HARNESS}\nreturn hvlicUnbroken();")
            check(broken == [], f"chromium: {width} px, {scheme}: broken values {broken}")
    emulate(driver, 1280)
    driver.find_element("css selector", "#records tbody tr[data-line='3']").click()
    ActionChains(driver).send_keys(Keys.ARROW_DOWN).perform()
    ring = driver.execute_script(
        """
        const row = document.activeElement, frame = row.closest('.table-wrap');
        const style = getComputedStyle(row), box = row.getBoundingClientRect();
        const outer = frame.getBoundingClientRect(), grow = parseFloat(style.outlineOffset) +
          parseFloat(style.outlineWidth), left = outer.left + frame.clientLeft;
        return { line: row.dataset.line, selected: row.getAttribute('aria-selected'),
                 role: row.getAttribute('role'), drawn: style.outlineStyle !== 'none',
                 whole: box.left - grow >= left - 0.5 &&
                        box.right + grow <= left + frame.clientWidth + 0.5 };"""
    )
    check(
        ring == {"line": "4", "selected": "true", "role": "row", "drawn": True, "whole": True},
        f"chromium: the selected row's focus ring: {ring}",
    )
    for scheme in ("light", "dark"):
        emulate(driver, 703, media="print", scheme=scheme)
        printed = driver.execute_script(f"{HARNESS}\nreturn hvlicPrinted();")
        broken = driver.execute_script(f"{HARNESS}\nreturn hvlicUnbroken();")
        check(broken == [], f"chromium: print media, {scheme}: broken values {broken}")
        check(printed == [], f"chromium: print media, {scheme}: controls shown: {printed}")
        layout = driver.execute_script(f"{HARNESS}\nreturn hvlicLayout();")
        check(
            layout["table"]
            and layout["headersInside"]
            and layout["cut"] == []
            and not layout["tableScrolls"]
            and layout["scrollWidth"] == layout["width"],
            f"chromium: print media on A4, {scheme}: {layout}",
        )
        # Black on white, whatever the screen's scheme.
        ink = driver.execute_script(
            "return [getComputedStyle(document.querySelector('#records td')).color,"
            " getComputedStyle(document.body).backgroundColor]"
        )
        check(
            ink == ["rgb(0, 0, 0)", "rgb(255, 255, 255)"], f"chromium: print media, {scheme}: {ink}"
        )
    # Copy says so beside the button pressed, in a live region.
    emulate(driver, 1280)
    driver.find_element("id", "copy-jsonl").click()
    said = ["", ""]
    deadline = time.monotonic() + 5
    while said[1] == "" and time.monotonic() < deadline:
        time.sleep(0.05)
        said = driver.execute_script(
            "const s = document.getElementById('copy-jsonl-done');"
            "return [s.getAttribute('role'), s.textContent];"
        )
    check(
        said[0] == "status"
        and (said[1] == "JSON Lines copied." or said[1].startswith("Not copied: ")),
        f"chromium: copy said {said} beside the button",
    )
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def audits(driver, page):
    """The four states: empty, the sample, a mix with a refused line selected
    (and the batch outputs open), and the second page of 251 lines."""
    feed = f"{HARNESS}\nreturn feed(arguments[0]);"
    driver.get(page)
    driver.execute_script(f"{HARNESS}\nreturn settled();")
    driver.execute_script(AXE.read_text())
    audit(driver, "the empty page")
    driver.execute_script(feed, {"text": SAMPLE.decode()})
    audit(driver, "the sample")
    driver.execute_script(feed, {"text": b"\n".join([*MIXED, *ACCIDENTS]).decode()})
    driver.execute_script(
        "document.querySelector('#records tr[data-line=\"9\"]').click();"
        "for (const d of document.querySelectorAll('details')) d.open = true;"
    )
    audit(driver, "a mix with a refused line selected")
    paged = next(c for c in BROWSER_CASES if c.get("pages"))
    driver.execute_script(feed, paged)
    driver.execute_script("document.getElementById('next-page').click();")
    audit(driver, "251 lines, the second page")
    driver.execute_script(feed, PROBLEMS)
    driver.execute_script("document.querySelector('[data-filter=\"refused\"]').click();")
    audit(driver, "the refused lines of 260")
    driver.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride",
        {"width": 375, "height": 800, "deviceScaleFactor": 1, "mobile": False},
    )
    driver.execute_script(feed, SCREEN)
    audit(driver, "every kind of row at 375 px")
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


# ---- Chromium ----


def chromium(base):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    options = webdriver.ChromeOptions()
    for argument in (
        "--headless=new",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-dev-shm-usage",
        "--no-first-run",
    ):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        page = f"file://{PAGE}"
        driver.get(page)
        results = driver.execute_script(
            f"{HARNESS}\nreturn hvlicHarness(arguments[0]);", BROWSER_CASES
        )
        compare("chromium", results)
        if os.environ.get("HVLIC_WEB_BIG", "1") == "1":
            began = time.monotonic()
            big_file(driver, page)
            print(f"chromium: the 208 MB file in {time.monotonic() - began:.1f} s")

        driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": 640, "height": 900, "deviceScaleFactor": 1, "mobile": False},
        )
        check_narrow(
            "chromium",
            driver.execute_script(f"{HARNESS}\nreturn hvlicNarrow(arguments[0]);", NARROW),
        )
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        screens(driver, page)
        audits(driver, page)
        # Nothing but wrapped texts, from a file on disk (read in chunks), 15
        # of the worker's pieces of a mebibyte: wherever a piece ends, it
        # ends inside a wrap (two times in three) or between two.
        wraps = (b"\n".join([SAMPLE[:76], SAMPLE[76:152], SAMPLE[152:]]) + b"\n") * 70_000
        with tempfile.TemporaryDirectory() as tmp:
            path = Path(tmp, "licenses.txt")
            path.write_bytes(wraps)
            driver.execute_script(f"{HARNESS}\nreturn settled();")
            driver.find_element(By.ID, "file").send_keys(str(path))
            time.sleep(0.5)
            status = driver.execute_script(
                f"{HARNESS}\nreturn settled().then(() =>"
                " document.getElementById('status').textContent);"
            )
        check(
            status == f"licenses.txt ({len(wraps):,} bytes): 210,000 lines, 0 decoded, 0 refused, "
            "210,000 pieces of 70,000 wrapped license texts.",
            f"chromium: wraps across pieces: {status}",
        )
        check_problems(
            "chromium",
            driver.execute_script(f"{HARNESS}\nreturn hvlicProblems(arguments[0]);", PROBLEMS),
        )
        check_run_owns(
            "chromium",
            driver.execute_script(f"{HARNESS}\nreturn hvlicRunOwnsPage(...arguments);", *RUN_OWNS),
        )
        before = driver.execute_script(
            f"{HARNESS}\nreturn hvlicCopyReady(arguments[0]);", SAMPLE_CASE
        )
        driver.switch_to.active_element.send_keys(Keys.ENTER)
        check_copies(
            "chromium", before, driver.execute_script(f"{HARNESS}\nreturn hvlicCopyDone();")
        )
        joined = driver.execute_script(
            f"{HARNESS}\nreturn hvlicJoin(arguments[0]);",
            next(c for c in BROWSER_CASES if c["name"] == "wrapped"),
        )
        check(
            joined["label"] == "Join lines 2\u20134"
            and joined["lines"][1] == SAMPLE.decode()
            and len(joined["lines"]) == len(WRAPPED) - 2
            and joined["status"]
            == "17 lines, 5 decoded, 5 refused, 7 pieces of 2 wrapped license texts."
            and joined["focus"] == "1",
            f"chromium: joining lines 2-4: {joined}",
        )

        # A real file chooser, for the file case.
        case = next(c for c in CASES if "file" in c)
        with tempfile.NamedTemporaryFile(suffix=".txt") as file:
            file.write(case["expect"])
            file.flush()
            driver.execute_script(
                "const i = document.getElementById('input'); i.value = '';"
                "i.dispatchEvent(new Event('input'));"
            )
            driver.find_element(By.ID, "file").send_keys(file.name)
            deadline = time.monotonic() + 10
            jsonl = ""
            while not jsonl and time.monotonic() < deadline:
                time.sleep(0.05)
                jsonl = driver.execute_script(
                    "return document.body.dataset.state === 'ready' ?"
                    " document.getElementById('jsonl').textContent : ''"
                )
            check(
                jsonl == EXPECTED[case["name"]]["jsonl"].decode(),
                "chromium: file chooser: JSON Lines text",
            )

        # With the sample in: copy and download are disabled while there is
        # nothing to copy.
        driver.get(page)
        driver.execute_script(f"{HARNESS}\nreturn settled();")
        driver.execute_script("document.getElementById('sample').click()")
        driver.execute_script(f"{HARNESS}\nreturn settled();")
        focused = []
        for _ in range(40):
            ActionChains(driver).send_keys(Keys.TAB).perform()
            focused.append(driver.execute_script("return document.activeElement.id"))
        check_focus("chromium", focused)

        # Keys in the table move the selection, and hvlic's output with it.
        driver.find_element(By.ID, "sample").click()
        driver.execute_script(
            "const i = document.getElementById('input'); i.value += '\\nAAAA';"
            "i.dispatchEvent(new Event('input'));"
        )
        driver.execute_script(f"{HARNESS}\nreturn settled();")
        driver.find_element(By.CSS_SELECTOR, "#records tbody tr").click()
        ActionChains(driver).send_keys(Keys.ARROW_DOWN).perform()
        form = driver.execute_script("return document.getElementById('form').textContent")
        check(form == "0 0  0 0 0 0 \n", f"chromium: ArrowDown showed {form!r}")
        check(
            driver.execute_script("return document.activeElement.dataset.line") == "1",
            "chromium: ArrowDown did not move the focus to line 2",
        )

        driver.get(page)
        driver.execute_script(f"{HARNESS}\nreturn settled();")
        driver.find_element(By.ID, "sample").click()
        for button in ("copy-form", "copy-jsonl", "copy-csv"):
            driver.find_element(By.ID, button).click()
        tried = driver.execute_script(f"{HARNESS}\nreturn hvlicProbe(arguments[0]);", base)
        errors = [
            e["message"]
            for e in driver.get_log("browser")
            if e["level"] == "SEVERE"
            and "Content Security Policy" not in e["message"]
            and "127.0.0.1" not in e["message"]
        ]
        check(errors == [], f"chromium: errors on the console: {errors}")
        driver.get(f"{base}/control")
        check_silence("chromium", tried)
    finally:
        driver.quit()


# ---- Firefox ----


def firefox(base):
    with tempfile.TemporaryDirectory() as tmp:
        cases, result = Path(tmp, "cases.json"), Path(tmp, "result.json")
        cases.write_text(
            json.dumps(
                {
                    "cases": BROWSER_CASES,
                    "narrow": NARROW,
                    "screen": SCREEN,
                    "widths": WIDTHS,
                    "problems": PROBLEMS,
                    "runOwns": RUN_OWNS,
                    "sample": SAMPLE_CASE,
                }
            )
        )
        done = subprocess.run(
            [
                "node",
                str(HERE / "firefox.mjs"),
                PAGE,
                str(HERE / "harness.js"),
                str(cases),
                base,
                str(result),
            ],
            check=False,
            timeout=300,
        )
        check(done.returncode == 0, f"firefox: the driver failed ({done.returncode})")
        if done.returncode != 0:
            return
        got = json.loads(result.read_text())
    compare("firefox", got["results"])
    check_narrow("firefox", got["narrow"])
    for width, layout, broken in zip(WIDTHS, got["layouts"], got["unbroken"]):
        check_layout("firefox", f"{width} px", layout)
        check(broken == [], f"firefox: {width} px: broken values {broken}")
    check_problems("firefox", got["problems"])
    check_run_owns("firefox", got["runOwns"])
    check_copies("firefox", got["copyBefore"], got["copies"])
    check_focus("firefox", got["focused"])
    check(got["errors"] == [], f"firefox: errors in the page: {got['errors']}")
    check_silence("firefox", got["tried"])


def main():
    server, base = start_listener()
    browsers = os.environ.get("HVLIC_WEB_BROWSERS", "chromium,firefox").split(",")
    for browser in browsers:
        began = time.monotonic()
        {"chromium": chromium, "firefox": firefox}[browser](base)
        print(f"{browser}: {time.monotonic() - began:.1f} s")
    server.shutdown()
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    print(f"hvlic.html: {len(CASES)} cases passed in {', '.join(browsers)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
