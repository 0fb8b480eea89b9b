"""The SQLite extension hvlic.so, from Python's sqlite3 and from the sqlite3
shell: the edge texts through hvlic(...), hvlic_json (byte for byte
hvlic-batch's lines) and hvlic_form (byte for byte hvlic's output); NULL and
BLOB arguments; exact 64-bit times; raw text fields; the strict argument;
the shared table of reasons (tests/verdict_words.tsv); the functions in a
generated column, an index and a view with trusted_schema=OFF."""

import base64
import importlib.util
import json
import os
import sqlite3
import subprocess
from pathlib import Path

import pytest

import hvlic
from conftest import EXAMPLE, TEXT_CASES, batch_lines, hvlic_output
from verdict_words import ROWS as VERDICT_WORDS

EXTENSION = os.environ.get("HVLIC_SQLITE_EXTENSION", "")


def text_words(text, strict):
    """The library's reason for text in the words of one text
    (tests/postgresql/library_words.py, over the built libhvlic.so.1)."""
    path = Path(__file__).resolve().parents[1] / "postgresql/library_words.py"
    spec = importlib.util.spec_from_file_location("library_words", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.text_words(text, strict)


COLUMNS = (
    "category",
    "type",
    "sn",
    "resource_unit",
    "available_unit",
    "start_time",
    "end_time",
    "package_key",
    "error",
)


def connect(path=":memory:"):
    db = sqlite3.connect(path)
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)
    db.enable_load_extension(False)
    return db


@pytest.fixture
def db():
    connection = connect()
    yield connection
    connection.close()


def as_arguments(data):
    """The text as a BLOB, and as TEXT when it is UTF-8."""
    arguments = [data]
    try:
        arguments.append(data.decode("utf-8"))
    except UnicodeDecodeError:
        pass
    return arguments


def row(db, text):
    rows = db.execute("SELECT * FROM hvlic(?)", (text,)).fetchall()
    assert len(rows) == 1
    return dict(zip(COLUMNS, rows[0]))


@pytest.mark.parametrize("name", TEXT_CASES)
def test_edge_texts_agree_with_the_tools(db, name, batch_json):
    data, verdict, _ = TEXT_CASES[name]
    for text in as_arguments(data):
        (json_line,) = db.execute("SELECT hvlic_json(?)", (text,)).fetchone()
        assert json_line.encode() == batch_json[name]
        result = row(db, text)
        expected = json.loads(batch_json[name])
        if verdict == 0:
            assert result == dict(expected, error=None)
            for form in range(3):
                (shown,) = db.execute("SELECT hvlic_form(?, ?)", (text, form)).fetchone()
                assert shown.encode() == hvlic_output(data, form)
        else:
            assert result == dict.fromkeys(COLUMNS[:-1], None) | {"error": expected["error"]}
            assert db.execute("SELECT hvlic_form(?, 2)", (text,)).fetchone() == (None,)


def batch_strict_lines(texts):
    """hvlic-batch --strict's JSON lines for texts, without their LF."""
    done = subprocess.run(
        [os.environ["HVLIC_BATCH"], "--strict"],
        input=b"".join(t + b"\n" for t in texts),
        capture_output=True,
        check=False,
    )
    return done.stdout.split(b"\n")[:-1]


@pytest.mark.parametrize("row", VERDICT_WORDS, ids=lambda r: f"{r.recipe}/{int(r.strict)}")
def test_the_shared_reasons(db, row):
    json_line = (batch_strict_lines if row.strict else batch_lines)([row.text])[0]
    for text in as_arguments(row.text):
        (error,) = db.execute("SELECT error FROM hvlic(?, ?)", (text, int(row.strict))).fetchone()
        assert error == (row.reason or None)
        (line,) = db.execute("SELECT hvlic_json(?, ?)", (text, int(row.strict))).fetchone()
        assert line.encode() == json_line
        if row.reason:
            assert json.loads(line) == {"error": row.reason}


@pytest.mark.parametrize("row", VERDICT_WORDS, ids=lambda r: f"{r.recipe}/{int(r.strict)}")
def test_error_record_and_scalar_on_the_shared_texts(db, row):
    """hvlic_error gives the row's reason; hvlic and hvlic_record raise an
    error with it in the words of one text, or give the license's JSON
    object and its 165 bytes."""
    strict = int(row.strict)
    for text in as_arguments(row.text):
        (error,) = db.execute("SELECT hvlic_error(?, ?)", (text, strict)).fetchone()
        assert error == (row.reason or None)
        if row.reason:
            for function in ("hvlic", "hvlic_record"):
                with pytest.raises(sqlite3.OperationalError) as refused:
                    db.execute(f"SELECT {function}(?, ?)", (text, strict)).fetchone()
                words = text_words(row.text, row.strict).reason
                assert str(refused.value) == f"{function}: invalid license text: {words}"
            assert db.execute("SELECT hvlic_or_null(?, ?)", (text, strict)).fetchone() == (None,)
        else:
            license, record, line, or_null = db.execute(
                "SELECT hvlic(?1, ?2), hvlic_record(?1, ?2), hvlic_json(?1, ?2), "
                "hvlic_or_null(?1, ?2)",
                (text, strict),
            ).fetchone()
            assert license == line == or_null and json.loads(license)["category"] >= 0
            assert record == base64.b64decode(row.text).ljust(165, b"\0")


def test_make_writes_a_license_back(db):
    made = db.execute(
        "SELECT hvlic_make(category, type, sn, resource_unit, available_unit, start_time, "
        "end_time, package_key, substr(hvlic_record(?1), 1, 64)) FROM hvlic(?1)",
        (EXAMPLE,),
    ).fetchone()
    assert made == (EXAMPLE.decode(),)
    largest = db.execute(
        "SELECT hvlic_make(255, 255, ?, 2147483647, -2147483648, '18446744073709551615', "
        "5.0, ?)",
        ("s" * 32, b"k" * 43),
    ).fetchone()[0]
    assert largest == hvlic.make(
        category=255,
        type=255,
        sn="s" * 32,
        resource_unit=2**31 - 1,
        available_unit=-(2**31),
        start_time=2**64 - 1,
        end_time=5,
        package_key="k" * 43,
    )


# (arguments, error): a value outside its field, in hvlic-make's words.
MAKE_REFUSALS = [
    ("256, 0, 'S', 0, 0, 0, 0, 'K'", "category: not a whole number in 0..255"),
    ("0, 1.5, 'S', 0, 0, 0, 0, 'K'", "type: not a whole number in 0..255"),
    (
        "0, 0, 'S', 2147483648, 0, 0, 0, 'K'",
        "resource_unit: not a whole number in -2147483648..2147483647",
    ),
    (
        "0, 0, 'S', 0, 'x', 0, 0, 'K'",
        "available_unit: not a whole number in -2147483648..2147483647",
    ),
    ("0, 0, 'S', 0, 0, -1, 0, 'K'", "start_time: not a whole number in 0..18446744073709551615"),
    (
        "0, 0, 'S', 0, 0, 0, '18446744073709551616', 'K'",
        "end_time: not a whole number in 0..18446744073709551615",
    ),
    ("0, 0, printf('%.33c', 's'), 0, 0, 0, 0, 'K'", "sn: longer than 32 bytes"),
    ("0, 0, x'410042', 0, 0, 0, 0, 'K'", "sn: holds a NUL byte"),
    ("0, 0, 'S', 0, 0, 0, 0, printf('%.44c', 'k')", "package_key: longer than 43 bytes"),
    ("0, 0, 'S', 0, 0, 0, 0, 'K', zeroblob(63)", "opaque_block: not 64 bytes"),
    ("0, 0, 'S', 0, 0, 0, 0, 'K', printf('%.64c', 'o')", "opaque_block: not 64 bytes"),
]


@pytest.mark.parametrize("arguments, message", MAKE_REFUSALS)
def test_make_refuses_a_value_outside_its_field(db, arguments, message):
    with pytest.raises(sqlite3.OperationalError) as refused:
        db.execute(f"SELECT hvlic_make({arguments})").fetchone()
    assert str(refused.value) == "hvlic_make: " + message


CUT = EXAMPLE[:120].decode()


def test_strict_refuses_a_cut_text_only_when_asked(db):
    cut_json = batch_lines([CUT.encode()])[0].decode()
    for strict, error in [
        ((), None),
        ((0,), None),
        ((1,), "shorter than 220 characters"),
        (("1",), "shorter than 220 characters"),
        (("TRUE",), "shorter than 220 characters"),
        (("false",), None),
        ((1.0,), "shorter than 220 characters"),
    ]:
        placeholders = ", ?" * len(strict)
        result = db.execute(
            f"SELECT error, sn, strict FROM hvlic(?{placeholders})", (CUT, *strict)
        ).fetchone()
        assert result == (error, None if error else "HV-2026-000417", 1 if error else 0), strict
        (line,) = db.execute(f"SELECT hvlic_json(?{placeholders})", (CUT, *strict)).fetchone()
        assert line == (cut_json if error is None else '{"error":"%s"}' % error)
    # A whole text decodes either way; a NULL strict gives NULL and no row.
    assert row(db, EXAMPLE.decode())["error"] is None
    assert db.execute("SELECT error FROM hvlic(?, 1)", (EXAMPLE.decode(),)).fetchone() == (None,)
    assert db.execute("SELECT hvlic_json(?, NULL)", (CUT,)).fetchone() == (None,)
    assert db.execute("SELECT * FROM hvlic(?, NULL)", (CUT,)).fetchall() == []


def test_strict_in_a_join_counts_no_cut_text(db):
    db.execute("CREATE TABLE inventory(license TEXT, strict INTEGER)")
    db.executemany(
        "INSERT INTO inventory VALUES (?, ?)",
        [(EXAMPLE.decode(), 1), (CUT, 1), (CUT, 0), ("AAA!", 1)],
    )
    counted = db.execute(
        "SELECT count(*) FROM inventory, hvlic(inventory.license, 1) " "WHERE error IS NULL"
    ).fetchone()
    assert counted == (1,)
    # The strict argument from the row itself, and the join the other way round.
    errors = db.execute(
        "SELECT error FROM hvlic(inventory.license, inventory.strict) "
        "JOIN inventory ORDER BY inventory.rowid"
    ).fetchall()
    assert errors == [
        (None,),
        ("shorter than 220 characters",),
        (None,),
        ("character outside the alphabet at column 4",),
    ]


def test_null_gives_null_and_no_row(db):
    assert (
        db.execute(
            "SELECT hvlic_json(NULL), hvlic_form(NULL, 0), hvlic_form(?, NULL), hvlic(NULL), "
            "hvlic_error(NULL), hvlic_record(NULL, 1), hvlic_error(?, NULL), "
            "hvlic_make(1, 2, 'S', 3, 4, 5, NULL, 'K')",
            (EXAMPLE, "AAA"),
        ).fetchone()
        == (None,) * 8
    )
    assert db.execute("SELECT * FROM hvlic(NULL)").fetchall() == []


# (statement, its error): an argument left out, or a strict that is not 0,
# 1, true, false or NULL, is an error that names the function.
ARGUMENT_MISTAKES = [
    ("SELECT * FROM hvlic()", "hvlic: missing argument: hvlic(text [, strict])"),
    ("SELECT count(*) FROM hvlic", "hvlic: missing argument: hvlic(text [, strict])"),
    ("SELECT hvlic()", "wrong number of arguments to function hvlic()"),
    ("SELECT hvlic_error()", "wrong number of arguments to function hvlic_error()"),
    ("SELECT hvlic_form('AAAA')", "wrong number of arguments to function hvlic_form()"),
    ("SELECT hvlic_make(1, 2, 'S')", "wrong number of arguments to function hvlic_make()"),
    ("SELECT * FROM hvlic('AAAA', 'yes')", "hvlic: strict must be 0, 1, true, false or NULL"),
    ("SELECT hvlic('AAAA', 2)", "hvlic: strict must be 0, 1, true, false or NULL"),
    ("SELECT hvlic_json('AAAA', -7)", "hvlic_json: strict must be 0, 1, true, false or NULL"),
    ("SELECT hvlic_error('AAAA', 0.5)", "hvlic_error: strict must be 0, 1, true, false or NULL"),
    (
        "SELECT hvlic_record('AAAA', x'01')",
        "hvlic_record: strict must be 0, 1, true, false or NULL",
    ),
]


@pytest.mark.parametrize("statement, message", ARGUMENT_MISTAKES)
def test_argument_mistakes_are_errors(db, statement, message):
    with pytest.raises(sqlite3.OperationalError) as error:
        db.execute(statement).fetchall()
    assert str(error.value) == message


@pytest.mark.parametrize("form", [3, -1, 2**31, 2**32 + 2, -(2**63), "4294967298"])
def test_other_form_numbers_give_an_empty_text(db, form):
    assert db.execute("SELECT hvlic_form(?, ?)", (EXAMPLE, form)).fetchone() == ("",)


def test_a_number_argument_is_read_as_its_text(db):
    assert row(db, 1234)["error"] is None  # '1234': four characters of the alphabet
    assert row(db, 12.5)["error"] == "character outside the alphabet at column 3"


TIMES = [
    (0, 0),
    (2**53 + 1, 2**53 + 1),
    (2**63 - 1, 2**63 - 1),
    (2**63, "9223372036854775808"),
    (2**64 - 1, "18446744073709551615"),
]


@pytest.mark.parametrize("time, value", TIMES)
def test_times_are_exact(db, time, value):
    text = hvlic.make(
        category=0,
        type=0,
        sn="",
        resource_unit=-1,
        available_unit=-(2**31),
        start_time=time,
        end_time=time,
        package_key="",
    )
    result = row(db, text)
    assert (result["start_time"], result["end_time"]) == (value, value)
    assert (result["resource_unit"], result["available_unit"]) == (-1, -(2**31))
    (line,) = db.execute("SELECT hvlic_json(?)", (text,)).fetchone()
    assert json.loads(line)["end_time"] == time


def test_text_fields_that_are_not_utf8_are_blobs(db):
    sn, key = b"\xff\xfeSN", "cl\u00e9-\u2603".encode()
    text = hvlic.make(
        category=1,
        type=2,
        sn=sn,
        resource_unit=3,
        available_unit=4,
        start_time=5,
        end_time=6,
        package_key=key,
    )
    result = row(db, text)
    assert result["sn"] == sn and result["package_key"] == key.decode()
    for form in range(3):
        (shown,) = db.execute("SELECT hvlic_form(?, ?)", (text, form)).fetchone()
        assert isinstance(shown, bytes) and shown == hvlic_output(text.encode(), form)
    (line,) = db.execute("SELECT hvlic_json(?)", (text,)).fetchone()
    assert line.encode() == batch_lines([text.encode()])[0]
    assert '"sn":{"hex":"fffe534e"}' in line


def test_joins_in_either_order(db):
    db.execute("CREATE TABLE inventory(customer TEXT, license TEXT)")
    texts = [
        hvlic.make(
            category=1,
            type=1,
            sn=f"SN-{i}",
            resource_unit=i,
            available_unit=i,
            start_time=i,
            end_time=i,
            package_key=f"PKG-{i % 3}",
        )
        for i in range(9)
    ]
    db.executemany(
        "INSERT INTO inventory VALUES (?, ?)",
        [(f"c{i}", t) for i, t in enumerate(texts)] + [("bad", "AAA!"), ("none", None)],
    )
    grouped = db.execute(
        "SELECT package_key, count(*) FROM inventory, hvlic(inventory.license) "
        "WHERE error IS NULL GROUP BY package_key ORDER BY 1"
    ).fetchall()
    assert grouped == [("PKG-0", 3), ("PKG-1", 3), ("PKG-2", 3)]
    reversed_order = db.execute(
        "SELECT customer, error FROM hvlic(inventory.license) " "JOIN inventory ORDER BY customer"
    ).fetchall()
    assert (
        len(reversed_order) == 10
        and ("bad", "character outside the alphabet at column 4") in reversed_order
    )


def test_schema_uses_with_trusted_schema_off(tmp_path):
    path = tmp_path / "licenses.db"
    db = connect(path)
    db.executescript(
        """
        PRAGMA trusted_schema = OFF;
        CREATE TABLE t(license TEXT,
                       json TEXT GENERATED ALWAYS AS (hvlic_json(license)) VIRTUAL,
                       plain TEXT GENERATED ALWAYS AS (hvlic_form(license, 0)) STORED);
        CREATE INDEX t_json ON t(hvlic_json(license));
        CREATE VIEW v AS SELECT sn, end_time, error FROM t, hvlic(t.license);
    """
    )
    db.executemany("INSERT INTO t(license) VALUES (?)", [(EXAMPLE.decode(),), ("AAA!",)])
    db.commit()
    db.close()

    db = connect(path)
    db.execute("PRAGMA trusted_schema = OFF")
    example_json = batch_lines([EXAMPLE])[0].decode()
    assert db.execute(
        "SELECT json, plain FROM t WHERE hvlic_json(license) = ?", (example_json,)
    ).fetchall() == [(example_json, hvlic_output(EXAMPLE, 0).decode())]
    plan = " ".join(
        r[-1]
        for r in db.execute(
            "EXPLAIN QUERY PLAN SELECT * FROM t WHERE hvlic_json(license) = ?", (example_json,)
        )
    )
    assert "t_json" in plan
    assert db.execute("SELECT * FROM v ORDER BY sn").fetchall() == [
        (None, None, "character outside the alphabet at column 4"),
        ("HV-2026-000417", 1798761600, None),
    ]
    # The same view over a function that is not innocuous is refused: the
    # setting is in force.
    db.create_function("plain_copy", 1, lambda x: x, deterministic=True)
    db.execute("CREATE VIEW w AS SELECT plain_copy(license) FROM t")
    with pytest.raises(sqlite3.OperationalError, match="unsafe use of plain_copy"):
        db.execute("SELECT * FROM w").fetchall()
    db.close()


def shell(*sql, expect_status=0):
    """Runs the sqlite3 shell on an in-memory database with the extension
    loaded the shell's way (no entry point named), then sql."""
    env = dict(os.environ)
    if "HVLIC_SHELL_ASAN_OPTIONS" in env:  # a sanitizer build: leaks count here
        env["ASAN_OPTIONS"] = env["HVLIC_SHELL_ASAN_OPTIONS"]
    done = subprocess.run(
        ["sqlite3", "-bail", "-batch", ":memory:", ".load " + EXTENSION.removesuffix(".so"), *sql],
        capture_output=True,
        env=env,
        check=False,
    )
    assert (
        done.returncode == expect_status if expect_status is not None else done.returncode != 0
    ), done.stderr
    return done.stdout + done.stderr


def test_the_sqlite3_shell():
    names = [n for n in TEXT_CASES if b"\n" not in TEXT_CASES[n][0]]
    blobs = ", ".join(f"(x'{TEXT_CASES[n][0].hex()}')" for n in names)
    out = shell(
        f"CREATE TABLE t(license); INSERT INTO t VALUES {blobs};",
        "SELECT hvlic_json(license) FROM t ORDER BY rowid;",
    )
    assert out == b"".join(line + b"\n" for line in batch_lines([TEXT_CASES[n][0] for n in names]))

    example = EXAMPLE.decode()
    assert (
        shell(".mode list", f"SELECT hvlic_form('{example}', 1);")
        == hvlic_output(EXAMPLE, 1) + b"\n"
    )
    assert (
        shell(".mode csv", f"SELECT sn, typeof(end_time) FROM hvlic('{example}');")
        == b"HV-2026-000417,integer\r\n"
    )
    text = hvlic.make(
        category=0,
        type=0,
        sn="",
        resource_unit=0,
        available_unit=0,
        start_time=0,
        end_time=2**64 - 1,
        package_key="",
    )
    assert (
        shell(f"SELECT end_time, typeof(end_time) FROM hvlic('{text}');")
        == b"18446744073709551615|text\n"
    )


def test_results_past_sqlites_length_limit_are_errors():
    setup = f"CREATE TABLE t(license); INSERT INTO t VALUES ('{EXAMPLE.decode()}');"
    for query in (
        "SELECT hvlic_json(license) FROM t;",
        "SELECT hvlic_form(license, 2) FROM t;",
        "SELECT sn FROM t, hvlic(t.license);",
    ):
        out = shell(setup, ".limit length 150", query, expect_status=None)
        assert b"too big" in out or b"vtable constructor failed" in out
