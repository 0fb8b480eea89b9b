"""License texts at the edges of the decoding rule, with the verdict and
position each must get: the table of tests/license_text_cases.h for the
tests written in Python, built the same way (the typical fixture of
tests/license_fixture.h, encoded by tests/license_record.py)."""

from license_record import license_text

# Verdict numbers of the C interface (hvlic.h).
OK, EMPTY, TOO_LONG, NOT_GROUPS, OUTSIDE_ALPHABET = range(5)

FULL = license_text(
    7, 9, b"SN-0042", 100, 42, 1700000000, 1800000000, b"KEY-ALPHA", bytes(range(0xA0, 0xE0))
)
assert len(FULL) == 220

# name: (text as bytes, verdict, position)
TEXT_CASES = {
    "220 characters": (FULL, OK, 0),
    "4 characters": (b"AAAA", OK, 0),
    "88 characters": (FULL[:88], OK, 0),
    "empty": (b"", EMPTY, 0),
    "219 characters": (FULL[:219], NOT_GROUPS, 0),
    "221 characters": (FULL + b"A", TOO_LONG, 0),
    "224 characters": (FULL + b"AAAA", TOO_LONG, 0),
    # The length is judged before any character.
    "3 refused characters": (b"!!!", NOT_GROUPS, 0),
    "228 refused characters": (b"!" * 228, TOO_LONG, 0),
    "refused at 9": (FULL[:9] + b"!" + FULL[10:12], OUTSIDE_ALPHABET, 9),
    "refused at 0 and 5": (b"-AAAA!AA", OUTSIDE_ALPHABET, 0),
    "padding": (b"AAA=", OUTSIDE_ALPHABET, 3),
    "refused last": (FULL[:219] + b"!", OUTSIDE_ALPHABET, 219),
    "high byte last": (FULL[:219] + b"\xff", OUTSIDE_ALPHABET, 219),
    "NUL inside": (b"AAAA\0AAA", OUTSIDE_ALPHABET, 4),
}
