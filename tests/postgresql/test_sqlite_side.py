"""The SQLite extension gives PostgreSQL's results for the same texts and
values: hvlic_error, hvlic_json, hvlic_record, hvlic_form and hvlic_make, and
a refusal with the same reason in the words of one text. Skipped where the
SQLite extension is not built (the PostgreSQL package's test)."""

import os
import sqlite3

import pytest

from conftest import literal, representable
from license_text_cases import TEXT_CASES
from pg_server import error_fields
from verdict_words import ROWS

EXTENSION = os.environ.get("HVLIC_SQLITE_EXTENSION")
pytestmark = pytest.mark.skipif(not EXTENSION, reason="the SQLite extension is not built")


@pytest.fixture
def sqlite():
    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)
    yield db
    db.close()


def texts():
    found = [case[0] for case in TEXT_CASES.values()] + [row.text for row in ROWS]
    return [t for t in dict.fromkeys(found) if representable(t, "utf8")]


HEX = "coalesce(encode(convert_to({}, 'UTF8'), 'hex'), '-')"


def test_the_same_results_for_the_same_texts(server, sqlite):
    chosen = texts()
    assert len(chosen) > 30
    calls = [(text, strict) for text in chosen for strict in (0, 1)]
    rows = server.rows(
        "".join(
            f"SELECT {HEX.format(f'hvlic_error({t}, {bool(s)})')}, "
            f"{HEX.format(f'hvlic_json({t}, {bool(s)})::text')}, "
            f"{HEX.format(f'hvlic_form({t}, 1)')};\n"
            for t, s in ((literal(text, "utf8"), strict) for text, strict in calls)
        ),
        "utf8",
    )
    refused = [(text, strict) for (text, strict), row in zip(calls, rows) if row[0] != "-"]
    _, _, stderr = server.psql(
        "\\set ON_ERROR_STOP off\n"
        + "".join(
            f"SELECT hvlic_record({literal(text, 'utf8')}, {bool(strict)});\n"
            for text, strict in refused
        ),
        "utf8",
        check=False,
    )
    details = dict(zip(refused, (e["DETAIL"] for e in error_fields(stderr))))
    assert len(details) == len(refused) > 10
    for (text, strict), row in zip(calls, rows):
        value = text.decode()
        error, line, form = sqlite.execute(
            "SELECT hvlic_error(?1, ?2), hvlic_json(?1, ?2), hvlic_form(?1, 1)", (value, strict)
        ).fetchone()
        as_hex = [v.encode().hex() if v is not None else "-" for v in (error, line, form)]
        assert as_hex == row, (text, strict)
        if (text, strict) in details:
            with pytest.raises(sqlite3.OperationalError) as refusal:
                sqlite.execute("SELECT hvlic_record(?, ?)", (value, strict)).fetchone()
            words = details[(text, strict)]
            assert str(refusal.value) == f"hvlic_record: invalid license text: {words}"


def test_make_gives_the_same_text(server, sqlite):
    values = [
        "0, 0, '', 0, 0, 0, 0, ''",
        "255, 255, 'Zürich ✓', 2147483647, -2147483648, 18446744073709551615, 7, 'Köln €'",
        "1, 2, 'a\"b\\\\c', -1, 1, 1700000000, 1800000000, '<&>'",
    ]
    for arguments in values:
        made = server.value(f"SELECT hvlic_make({arguments})", "utf8")
        lite = arguments.replace("18446744073709551615", "'18446744073709551615'")
        assert sqlite.execute(f"SELECT hvlic_make({lite})").fetchone() == (made,)
    block = "'\\x" + "ab" * 64 + "'::bytea"
    made = server.value(f"SELECT hvlic_make(1, 2, 'S', 3, 4, 5, 6, 'K', {block})", "utf8")
    lite = sqlite.execute(
        "SELECT hvlic_make(1, 2, 'S', 3, 4, 5, 6, 'K', x'" + "ab" * 64 + "')"
    ).fetchone()
    assert lite == (made,)
