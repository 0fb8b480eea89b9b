"""tests/license_text_cases.tsv, the license texts at the edges of the
decoding rule with the verdict and position that each must get, read for the
tests written in Python:

    from license_text_cases import TEXT_CASES
    for name, (text, verdict, position) in TEXT_CASES.items():   # text: bytes
        ...

Verdicts are the C interface's numbers (hvlic.h), also named below. See the
table's comment lines for its format."""

import re
from pathlib import Path

from verdict_words import text_of

TABLE = Path(__file__).resolve().parent / "license_text_cases.tsv"

# Verdict numbers of the C interface (hvlic.h).
OK, EMPTY, TOO_LONG, NOT_GROUPS, OUTSIDE_ALPHABET = range(5)
VERDICTS = {
    "OK": OK,
    "EMPTY": EMPTY,
    "TOO_LONG": TOO_LONG,
    "NOT_GROUPS": NOT_GROUPS,
    "OUTSIDE_ALPHABET": OUTSIDE_ALPHABET,
}


def read(path=TABLE):
    """name: (text as bytes, verdict, position), in the table's order."""
    lines = [
        line
        for line in path.read_text(encoding="utf-8").split("\n")
        if line and not line.startswith("#")
    ]
    assert lines[0] == "name\ttext\tverdict\tposition", lines[0]
    rows = [line.split("\t") for line in lines[1:]]
    full = next(text for name, text, _, _ in rows if name == "220 characters")
    assert len(full) == 220

    def with_full(recipe):
        return re.sub(
            r"\{full(?::(\d+))?\}",
            lambda m: full if m[1] is None else full[: int(m[1])],
            recipe,
        )

    return {
        name: (text_of(with_full(recipe)), VERDICTS[verdict], int(position))
        for name, recipe, verdict, position in rows
    }


TEXT_CASES = read()
FULL = TEXT_CASES["220 characters"][0]
