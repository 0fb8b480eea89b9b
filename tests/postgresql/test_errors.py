"""The errors of the extension as a DBA reads them in psql (VERBOSITY
verbose): SQLSTATE 22P02 with "invalid license text", the library's reason
for one text as the DETAIL, a HINT when the text decodes without its first
blank or invisible character, the function and the value's first bytes as
the CONTEXT; hvlic_make's field errors likewise; and the argument mistakes
that PostgreSQL itself refuses."""

import pytest

from conftest import SOURCE, literal, representable
from library_words import text_words
from pg_server import error_fields
from verdict_words import ROWS

EXAMPLE = (SOURCE / "examples/license.txt").read_bytes().strip()


def shown(text):
    """The value's first 12 bytes as the CONTEXT shows them."""
    out = "".join(
        chr(b) if 0x20 <= b < 0x7F and b not in b'"\\' else f"\\x{b:02x}" for b in text[:12]
    )
    return out + ("..." if len(text) > 12 else "")


def errors_of(server, statements, database):
    """The ERRORs of statements run one after another, each on its own."""
    script = "\\set ON_ERROR_STOP off\n" + "".join(s + ";\n" for s in statements)
    return error_fields(server.psql(script, database, check=False)[2])


# (text, function call, DETAIL, HINT, CONTEXT): written out for a few texts.
EXACT = [
    (b"", "hvlic({t})", "empty text", None, 'hvlic(text), license of 0 bytes ""'),
    (
        EXAMPLE + b" ",
        "hvlic_record({t}, true)",
        "longer than 220 characters: U+0020 SPACE at column 221, and without it the text decodes",
        "Remove the U+0020 SPACE at column 221: the text decodes without it.",
        f'hvlic_record(text,boolean), license of 221 bytes "{EXAMPLE[:12].decode()}..."',
    ),
    (
        b'A"\\\xc2\xa0' + EXAMPLE[5:],
        "hvlic({t}, false)",
        "character outside the alphabet at column 2: U+00A0 NO-BREAK SPACE at column 4",
        None,
        'hvlic(text,boolean), license of 220 bytes "A\\x22\\x5c\\xc2\\xa0'
        + EXAMPLE[5:12].decode()
        + '..."',
    ),
]


@pytest.mark.parametrize("text, call, detail, hint, context", EXACT)
def test_a_refusal_as_psql_shows_it(server, text, call, detail, hint, context):
    (error,) = errors_of(server, ["SELECT " + call.format(t=literal(text, "utf8"))], "utf8")
    expected = {"sqlstate": "22P02", "message": "invalid license text", "DETAIL": detail}
    expected["CONTEXT"] = context
    if hint:
        expected["HINT"] = hint
    assert error == expected


@pytest.mark.parametrize("database", ["utf8", "ascii"])
def test_every_refusal_of_the_shared_table(server, database):
    """Each refused row of tests/verdict_words.tsv, through hvlic() and
    hvlic_record(): the library's words for one text and its finding."""
    rows = [row for row in ROWS if representable(row.text, database)]
    statements = [
        f"SELECT {function}({literal(row.text, database)}, {row.strict})"
        for row in rows
        for function in ("hvlic", "hvlic_record")
    ]
    errors = iter(errors_of(server, statements, database))
    refused = 0
    for row in rows:
        if not row.reason:
            continue
        words = text_words(row.text, row.strict)
        assert words.reason.replace("empty text", "empty line") == row.reason, row.recipe
        for function in ("hvlic", "hvlic_record"):
            error = next(errors)
            assert error["sqlstate"] == "22P02" and error["message"] == "invalid license text"
            assert error["DETAIL"] == words.reason, row.recipe
            assert error.get("HINT", "") == words.hint, row.recipe
            assert error["CONTEXT"] == (
                f"{function}(text,boolean), license of {len(row.text)} bytes "
                f'"{shown(row.text)}"'
            ), row.recipe
            refused += 1
    assert next(errors, None) is None
    assert refused > 20


def test_the_hint_appears_for_a_blank_that_hides_a_license(server):
    hinted = [row for row in ROWS if row.reason and "without it the text decodes" in row.reason]
    assert hinted
    statements = [f"SELECT hvlic({literal(row.text, 'ascii')})" for row in hinted]
    for row, error in zip(hinted, errors_of(server, statements, "ascii")):
        assert error["HINT"].startswith("Remove the U+"), row.recipe


# (arguments, SQLSTATE, field, hvlic-make's words)
MAKE_REFUSALS = [
    ("256, 0, 'S', 0, 0, 0, 0, 'K'", "22003", "category", "not a whole number in 0..255"),
    ("0, 0, repeat('s', 33), 0, 0, 0, 0, 'K'", "22001", "sn", "longer than 32 bytes"),
    (
        "0, 0, 'S', 0, 0, 0, 18446744073709551616, 'K'",
        "22003",
        "end_time",
        "not a whole number in 0..18446744073709551615",
    ),
    ("0, 0, 'S', 0, 0, 0, 0, 'K', '\\x00'", "22023", "opaque_block", "not 64 bytes"),
]


def test_make_names_the_field_and_the_function(server):
    statements = [f"SELECT hvlic_make({arguments})" for arguments, *_ in MAKE_REFUSALS]
    errors = errors_of(server, statements, "utf8")
    assert len(errors) == len(MAKE_REFUSALS)
    for (arguments, sqlstate, field, words), error in zip(MAKE_REFUSALS, errors):
        signature = "text,integer,integer,numeric,numeric,text"
        if field == "opaque_block":
            signature += ",bytea"
        assert error == {
            "sqlstate": sqlstate,
            "message": f'invalid value for license field "{field}"',
            "DETAIL": f"{field}: {words}",
            "CONTEXT": f"hvlic_make(integer,integer,{signature})",
        }, arguments


def test_argument_mistakes_name_the_function_or_the_type(server):
    errors = errors_of(
        server,
        [
            "SELECT hvlic()",
            "SELECT hvlic_json('AAAA', 2)",
            "SELECT hvlic_error('AAAA', 'maybe')",
            "SELECT hvlic_form('AAAA')",
        ],
        "utf8",
    )
    assert [(e["sqlstate"], e["message"]) for e in errors] == [
        ("42883", "function hvlic() does not exist"),
        ("42883", "function hvlic_json(unknown, integer) does not exist"),
        ("22P02", 'invalid input syntax for type boolean: "maybe"'),
        ("42883", "function hvlic_form(unknown) does not exist"),
    ]
