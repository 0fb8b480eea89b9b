"""Every function of the extension over the shared edge texts and a few
licenses at the edges of their fields, compared with what hvlic and
hvlic-batch print for the same bytes, in a UTF-8 database and in an SQL_ASCII
one (whose text holds bytes that are not UTF-8)."""

import base64
import json

import pytest

from conftest import SOURCE, batch_lines, hvlic_output, literal, representable
from license_record import license_text
from library_words import text_words
from license_text_cases import TEXT_CASES

EXAMPLE = (SOURCE / "examples/license.txt").read_bytes().strip()

# name: license text (bytes); the edge texts first, then field edges.
CASES = {name: case[0] for name, case in TEXT_CASES.items()}
CASES.update(
    {
        "example": EXAMPLE,
        "times 2^53 + 1 and 2^64 - 1": license_text(
            1, 2, b"SN", 0, 0, 2**53 + 1, 2**64 - 1, b"K"
        ),
        "times 2^63 and 0": license_text(1, 2, b"SN", 0, 0, 2**63, 0, b"K"),
        "non-UTF-8 sn": license_text(3, 4, b"HV-\xff\xfe-1", 5, 6, 7, 8, b"KEY"),
        "non-UTF-8 package_key": license_text(3, 4, b"SN", 5, 6, 7, 8, b"KEY-\xc3"),
        "UTF-8 fields": license_text(255, 0, "Zürich ✓".encode(), 1, 2, 3, 4, "Köln €".encode()),
        "full-width fields": license_text(
            9, 9, b"S" * 32, -1, -(2**31), 1, 2, b"P" * 43, bytes(range(64))
        ),
        "quote and backslash": license_text(1, 1, b'a"b\\c', 2**31 - 1, 0, 0, 0, b"<&>"),
        "cut to 120": EXAMPLE[:120],
    }
)
FORMS = (0, 1, 2, 3, -1)

# One row per text: the results of every function, each as hexadecimal bytes
# ('-' for NULL), hvlic() and hvlic_record() caught only as SQLSTATE 22P02,
# with the error's DETAIL.
HELPERS = r"""
CREATE FUNCTION pg_temp.h(value text) RETURNS text LANGUAGE sql
    AS $$ SELECT coalesce(encode(convert_to(value, current_setting('server_encoding')), 'hex'),
                          '-') $$;
CREATE FUNCTION pg_temp.fields(license text, strict boolean) RETURNS text LANGUAGE plpgsql AS $$
DECLARE l hvlic_license; detail text;
BEGIN
    IF strict THEN l := hvlic(license, true); ELSE l := hvlic(license); END IF;
    RETURN concat_ws(',', pg_temp.h(l.category::text), pg_temp.h(l.type::text), pg_temp.h(l.sn),
                     pg_temp.h(l.resource_unit::text), pg_temp.h(l.available_unit::text),
                     pg_temp.h(l.start_time::text), pg_temp.h(l.end_time::text),
                     pg_temp.h(l.package_key));
EXCEPTION WHEN invalid_text_representation THEN
    GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
    RETURN 'refused,' || pg_temp.h(detail);
END $$;
CREATE FUNCTION pg_temp.record(license text, strict boolean) RETURNS text LANGUAGE plpgsql AS $$
DECLARE detail text;
BEGIN
    IF strict THEN RETURN encode(hvlic_record(license, true), 'hex'); END IF;
    RETURN encode(hvlic_record(license), 'hex');
EXCEPTION WHEN invalid_text_representation THEN
    GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
    RETURN 'refused,' || pg_temp.h(detail);
END $$;
"""


def row_query(text, database):
    t = literal(text, database)
    forms = ", ".join(f"pg_temp.h(hvlic_form({t}, {form}))" for form in FORMS)
    return (
        f"SELECT pg_temp.h(hvlic_json({t})::text), pg_temp.h(hvlic_json({t}, true)::text), "
        f"pg_temp.h(hvlic_json({t}, false)::text), "
        f"pg_temp.h(hvlic_error({t})), pg_temp.h(hvlic_error({t}, true)), "
        f"pg_temp.fields({t}, false), pg_temp.fields({t}, true), "
        f"pg_temp.record({t}, false), pg_temp.record({t}, true), {forms};\n"
    )


def unhex(value):
    return None if value == "-" else bytes.fromhex(value)


def expected_fields(line, database, text, strict):
    """hvlic()'s columns as hvlic-batch's JSON line gives them: numbers as
    decimal text, a text field given in hexadecimal as its bytes in an
    SQL_ASCII database and NULL in a UTF-8 one; for a refused text, the
    library's reason for one text."""
    values = json.loads(line)
    if "error" in values:
        return ["refused", text_words(text, strict).reason.encode()]
    columns = []
    for name in RECORD_FIELDS:
        value = values[name]
        if isinstance(value, dict):
            columns.append(bytes.fromhex(value["hex"]) if database == "ascii" else None)
        elif isinstance(value, str):
            columns.append(value.encode())
        else:
            columns.append(str(value).encode())
    return columns


RECORD_FIELDS = (
    "category",
    "type",
    "sn",
    "resource_unit",
    "available_unit",
    "start_time",
    "end_time",
    "package_key",
)


def record_bytes(text):
    """The record that a text which decodes carries, by Python's base64."""
    return base64.b64decode(text).ljust(165, b"\0")


def actual_fields(value):
    parts = value.split(",")
    if parts[0] == "refused":
        return ["refused", unhex(parts[1])]
    return [unhex(p) for p in parts]


@pytest.mark.parametrize("database", ["utf8", "ascii"])
def test_every_function_as_hvlic_and_hvlic_batch(server, database):
    names = [n for n, t in CASES.items() if representable(t, database) and b"\n" not in t]
    texts = [CASES[n] for n in names]
    lines = batch_lines(texts)
    strict_lines = batch_lines(texts, "--strict")
    script = HELPERS + "".join(row_query(t, database) for t in texts)
    rows = server.rows(script, database)
    assert len(rows) == len(texts)
    checked_forms = 0
    for name, text, line, strict_line, row in zip(names, texts, lines, strict_lines, rows):
        (
            json_plain,
            json_strict,
            json_false,
            error,
            error_strict,
            fields,
            fields_strict,
            record,
            record_strict,
            *forms,
        ) = row
        assert unhex(json_plain) == line, name
        assert unhex(json_false) == line, name
        assert unhex(json_strict) == strict_line, name
        reason = json.loads(line).get("error")
        strict_reason = json.loads(strict_line).get("error")
        assert unhex(error) == (reason.encode() if reason else None), name
        assert unhex(error_strict) == (strict_reason.encode() if strict_reason else None), name
        assert actual_fields(fields) == expected_fields(line, database, text, False), name
        assert actual_fields(fields_strict) == expected_fields(
            strict_line, database, text, True
        ), name
        for got, why, strict in ((record, reason, False), (record_strict, strict_reason, True)):
            if why:
                assert actual_fields(got) == ["refused", text_words(text, strict).reason.encode()]
            else:
                assert bytes.fromhex(got) == record_bytes(text), name
        for form, got in zip(FORMS, forms):
            shown = hvlic_output(text, form)
            if shown is not None and database == "utf8":
                try:
                    shown.decode()
                except UnicodeDecodeError:
                    shown = None  # not valid in the database's encoding
            assert unhex(got) == shown, (name, form)
            checked_forms += shown is not None
    assert checked_forms > 20


def test_make_writes_the_text_back(server):
    """hvlic_make of a license's own fields and opaque block gives its text;
    the eight fields alone give the text of a zero opaque block."""
    for name in (
        "220 characters",
        "example",
        "times 2^53 + 1 and 2^64 - 1",
        "UTF-8 fields",
        "full-width fields",
        "quote and backslash",
    ):
        text = CASES[name]
        t = literal(text, "utf8")
        made = server.value(
            f"SELECT hvlic_make(l.category, l.type, l.sn, l.resource_unit, l.available_unit, "
            f"l.start_time, l.end_time, l.package_key, substring(hvlic_record({t}) for 64)) "
            f"FROM hvlic({t}) AS l",
            "utf8",
        )
        assert made.encode() == text, name
        zero = server.value(
            f"SELECT hvlic_make(l.category, l.type, l.sn, l.resource_unit, l.available_unit, "
            f"l.start_time, l.end_time, l.package_key) FROM hvlic({t}) AS l",
            "utf8",
        )
        assert base64.b64decode(zero)[64:] == record_bytes(text)[64:], name
        assert base64.b64decode(zero)[:64] == bytes(64), name


# (arguments, SQLSTATE, detail): a value outside its field's range is
# refused with the field's name, in hvlic-make's words.
MAKE_REFUSALS = [
    ("256, 0, 'S', 0, 0, 0, 0, 'K'", "22003", "category: not a whole number in 0..255"),
    ("0, -1, 'S', 0, 0, 0, 0, 'K'", "22003", "type: not a whole number in 0..255"),
    ("0, 0, repeat('s', 33), 0, 0, 0, 0, 'K'", "22001", "sn: longer than 32 bytes"),
    ("0, 0, 'S', 0, 0, 0, 0, repeat('k', 44)", "22001", "package_key: longer than 43 bytes"),
    ("0, 0, 'ü' || repeat('s', 31), 0, 0, 0, 0, 'K'", "22001", "sn: longer than 32 bytes"),
    (
        "0, 0, 'S', 0, 0, -1, 0, 'K'",
        "22003",
        "start_time: not a whole number in 0..18446744073709551615",
    ),
    (
        "0, 0, 'S', 0, 0, 0, 18446744073709551616, 'K'",
        "22003",
        "end_time: not a whole number in 0..18446744073709551615",
    ),
    (
        "0, 0, 'S', 0, 0, 1.5, 0, 'K'",
        "22003",
        "start_time: not a whole number in 0..18446744073709551615",
    ),
    (
        "0, 0, 'S', 0, 0, 'NaN', 0, 'K'",
        "22003",
        "start_time: not a whole number in 0..18446744073709551615",
    ),
    (
        "0, 0, 'S', 0, 0, 0, 'Infinity', 'K'",
        "22003",
        "end_time: not a whole number in 0..18446744073709551615",
    ),
    ("0, 0, 'S', 0, 0, 0, 0, 'K', '\\x00'", "22023", "opaque_block: not 64 bytes"),
]


@pytest.mark.parametrize("arguments, sqlstate, detail", MAKE_REFUSALS)
def test_make_refuses_a_value_outside_its_field(server, arguments, sqlstate, detail):
    from pg_server import error_fields

    _, _, stderr = server.psql(f"SELECT hvlic_make({arguments})", "utf8", check=False)
    (error,) = error_fields(stderr)
    field = detail.split(":")[0]
    assert (error["sqlstate"], error["message"], error["DETAIL"]) == (
        sqlstate,
        f'invalid value for license field "{field}"',
        detail,
    )


def test_make_takes_the_largest_values(server):
    made = server.value(
        "SELECT hvlic_make(255, 255, repeat('s', 32), 2147483647, -2147483648, "
        "18446744073709551615, 5.000, repeat('k', 43))",
        "utf8",
    )
    assert made.encode() == license_text(
        255, 255, b"s" * 32, 2**31 - 1, -(2**31), 2**64 - 1, 5, b"k" * 43
    )


def test_no_memory_is_kept_per_call(server):
    """100,000 calls of every function in one PL/pgSQL block (whose
    expressions keep their function contexts across the loop) leave the
    backend's memory as it was after the first thousand: nothing is allocated
    outside the call's context, and a refusal leaves nothing behind either."""
    t = literal(CASES["non-UTF-8 sn"], "utf8")
    _, _, messages = server.psql(
        f"""
DO $$
DECLARE before bigint; after bigint; l hvlic_license; x text; t text := {t};
BEGIN
    FOR i IN 1..101000 LOOP
        IF i = 1001 THEN
            SELECT sum(total_bytes) INTO before FROM pg_backend_memory_contexts;
        END IF;
        l := hvlic(t);
        x := hvlic_json(t)::text || coalesce(hvlic_error(t, true), '') || hvlic_form(t, 1)
             || coalesce(hvlic_form(t, 0), '') || hvlic_record(t)::text
             || hvlic_make(l.category, l.type, 'SN', 1, 2, l.start_time, l.end_time, 'K');
        BEGIN
            l := hvlic(left(t, i % 220));
        EXCEPTION WHEN invalid_text_representation THEN
            NULL;
        END;
    END LOOP;
    SELECT sum(total_bytes) INTO after FROM pg_backend_memory_contexts;
    RAISE WARNING 'grown by % bytes', after - before;
END $$;""",
        "utf8",
    )
    grown = int(messages.split("grown by ")[1].split()[0])
    # A leak of 8 bytes a call would be 800,000.
    assert grown < 64 * 1024, messages


@pytest.mark.parametrize("database", ["utf8", "ascii"])
def test_the_shared_table_of_reasons(server, database):
    """Every row of tests/verdict_words.tsv that the database's text can
    hold: hvlic_error gives the row's reason, hvlic() raises 22P02 with it,
    in the words of one text, as its DETAIL, hvlic_json gives it as the error
    object."""
    from verdict_words import ROWS

    rows = [row for row in ROWS if representable(row.text, database)]
    script = HELPERS + "".join(
        f"SELECT pg_temp.h(hvlic_error({literal(row.text, database)}, {row.strict})), "
        f"pg_temp.fields({literal(row.text, database)}, {row.strict}), "
        f"pg_temp.h(hvlic_json({literal(row.text, database)}, {row.strict})::text);\n"
        for row in rows
    )
    results = server.rows(script, database)
    assert len(results) == len(rows) > 10
    for row, (error, fields, line) in zip(rows, results):
        if row.reason:
            assert unhex(error) == row.reason.encode(), row.recipe
            assert actual_fields(fields) == [
                "refused",
                text_words(row.text, row.strict).reason.encode(),
            ], row.recipe
            assert json.loads(unhex(line)) == {"error": row.reason}, row.recipe
        else:
            assert unhex(error) is None and not fields.startswith("refused"), row.recipe
