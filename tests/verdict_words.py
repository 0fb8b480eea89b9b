"""tests/verdict_words.tsv, the one table of license texts and the exact
reasons that every layer gives, read for the Python tests:

    from verdict_words import ROWS
    for row in ROWS:   # row.recipe, row.text (bytes), row.strict, row.reason
        ...

row.reason is "" for a text that decodes. See the table's comment lines for
its format. ONE_TEXT_ROWS are tests/text_words.tsv's, in the same form: the
words for one whole text (hvlic_diagnose with HVLIC_TEXT_WORDS), whose texts
may hold an LF."""

import re
from pathlib import Path
from typing import NamedTuple

TABLE = Path(__file__).resolve().parent / "verdict_words.tsv"


class Row(NamedTuple):
    recipe: str
    text: bytes
    strict: bool
    reason: str


def text_of(recipe):
    """The bytes of a recipe: {N} is N letters A; \\t \\r \\n \\\\ and \\xNN escapes."""
    out = bytearray()
    for piece in re.finditer(r"\{(\d+)\}|\\x([0-9A-Fa-f]{2})|\\(.)|(.)", recipe, re.S):
        count, hex_byte, escape, plain = piece.groups()
        if count is not None:
            out += b"A" * int(count)
        elif hex_byte is not None:
            out.append(int(hex_byte, 16))
        elif escape is not None:
            out += {"t": b"\t", "r": b"\r", "n": b"\n", "\\": b"\\"}[escape]
        else:
            out += plain.encode("utf-8")
    return bytes(out)


def read(path=TABLE):
    rows = []
    lines = [
        line
        for line in path.read_text(encoding="utf-8").split("\n")
        if line and not line.startswith("#")
    ]
    assert lines[0] == "text\tstrict\treason", lines[0]
    for line in lines[1:]:
        recipe, strict, reason = line.split("\t")
        rows.append(Row(recipe, text_of(recipe), strict == "1", reason))
    return rows


ROWS = read()
ONE_TEXT_ROWS = read(TABLE.with_name("text_words.tsv"))
