"""Random inputs through every function: random bytes in an SQL_ASCII
database and random UTF-8 in a UTF-8 one, license texts with a byte changed,
cut or lengthened, and random field values for hvlic_make. Every result is
hvlic-batch's for the same bytes, a refusal raises only SQLSTATE 22P02 (22001,
22003 or 22023 for hvlic_make), and the server never restarts."""

import base64
import os
import random

import pytest

from conftest import batch_lines
from library_words import text_words

SEED = int(os.environ.get("HVLIC_TEST_SEED", "20261216"))
COUNT = 4000
ALPHABET = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def random_texts(rng, database):
    valid = [base64.b64encode(rng.randbytes(165)) for _ in range(20)]
    texts = []
    for _ in range(COUNT):
        kind = rng.randrange(5)
        if kind == 0:  # random license records: random text fields included
            text = (
                valid[rng.randrange(len(valid))]
                if rng.random() < 0.1
                else base64.b64encode(rng.randbytes(165))
            )
        elif kind == 1:  # the alphabet, any length
            text = bytes(rng.choice(ALPHABET) for _ in range(rng.randrange(0, 240)))
        elif kind == 2:  # a license with one byte changed
            text = bytearray(rng.choice(valid))
            text[rng.randrange(len(text))] = rng.randrange(1, 256)
            text = bytes(text)
        elif kind == 3:  # a license cut or lengthened
            text = rng.choice(valid)
            text = (
                text[: rng.randrange(len(text))]
                if rng.random() < 0.5
                else text
                + bytes(rng.choice(ALPHABET + b" \t=") for _ in range(rng.randrange(1, 9)))
            )
        else:  # anything
            text = rng.randbytes(rng.randrange(0, 300))
        if database == "utf8":
            text = text.decode("utf-8", errors="replace").encode()
        # The text type holds no NUL; hvlic-batch splits lines at LF (and
        # drops a CR before it).
        texts.append(text.replace(b"\0", b"").replace(b"\n", b"").replace(b"\r", b""))
    return texts


CHECKS = r"""
CREATE FUNCTION pg_temp.h(value text) RETURNS text LANGUAGE sql
    AS $$ SELECT coalesce(encode(convert_to(value, current_setting('server_encoding')), 'hex'),
                          '-') $$;
CREATE FUNCTION pg_temp.license(t text, strict boolean) RETURNS text LANGUAGE plpgsql AS $$
DECLARE l hvlic_license; detail text;
BEGIN
    l := hvlic(t, strict);
    RETURN concat_ws(',', l.category, l.type, pg_temp.h(l.sn), l.resource_unit, l.available_unit,
                     l.start_time, l.end_time, pg_temp.h(l.package_key),
                     encode(hvlic_record(t, strict), 'hex'), pg_temp.h(hvlic_form(t, 0)),
                     pg_temp.h(hvlic_form(t, 1)), pg_temp.h(hvlic_form(t, 2)));
EXCEPTION WHEN invalid_text_representation THEN
    GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
    RETURN 'refused,' || pg_temp.h(detail) || ',' || pg_temp.h(hvlic_error(t, strict))
           || ',' || (hvlic_error(t) IS NULL OR hvlic_form(t, 0) IS NULL);
END $$;
CREATE TEMPORARY TABLE raw (id integer, bytes bytea);
"""


@pytest.mark.parametrize("database", ["ascii", "utf8"])
def test_random_texts_through_every_function(server, database):
    rng = random.Random(f"{SEED}-{database}")
    texts = random_texts(rng, database)
    start = server.value("SELECT pg_postmaster_start_time()", database)
    copy = "".join(f"{i}\t\\\\x{t.hex()}\n" for i, t in enumerate(texts))
    encoding = "UTF8" if database == "utf8" else "SQL_ASCII"
    rows = server.rows(
        CHECKS
        + "COPY raw FROM STDIN;\n"
        + copy
        + "\\.\n"
        + f"SELECT id, pg_temp.h(hvlic_json(t)::text), pg_temp.h(hvlic_json(t, true)::text), "
        f"pg_temp.license(t, false), pg_temp.license(t, true) "
        f"FROM (SELECT id, convert_from(bytes, '{encoding}') AS t FROM raw) AS r ORDER BY id;",
        database,
    )
    assert len(rows) == len(texts)
    for strict, column, options in ((False, 1, ()), (True, 2, ("--strict",))):
        lines = batch_lines(texts, *options)
        for i, (row, line) in enumerate(zip(rows, lines)):
            assert bytes.fromhex(row[column]) == line, (SEED, texts[i])
            license = row[3 + strict].split(",")
            if line.startswith(b'{"error":"'):
                reason = line[len(b'{"error":"') : -2].hex()
                detail = text_words(texts[i], strict).reason.encode().hex()
                assert license == ["refused", detail, reason, "true"], (SEED, texts[i])
            else:
                assert license[0] != "refused" and len(license) == 12, (SEED, texts[i])
                # A text field not valid in the database's encoding is NULL,
                # where hvlic-batch gives its bytes in hexadecimal.
                hex_sn = b'"sn":{"hex"' in line and database == "utf8"
                hex_key = b'"package_key":{"hex"' in line and database == "utf8"
                assert (license[2] == "-", license[7] == "-") == (hex_sn, hex_key), texts[i]
    assert server.value("SELECT pg_postmaster_start_time()", database) == start


MAKE = r"""
CREATE FUNCTION pg_temp.make(c integer, ty integer, sn text, r integer, a integer, s numeric,
                             e numeric, k text, o bytea) RETURNS text LANGUAGE plpgsql AS $$
DECLARE made text; l hvlic_license; detail text;
BEGIN
    made := hvlic_make(c, ty, sn, r, a, s, e, k, o);
    l := hvlic(made, true);
    IF l IS DISTINCT FROM ROW(c, ty, sn, r, a, s, e, k)::hvlic_license
       OR substring(hvlic_record(made) for 64) <> o THEN
        RETURN 'differs';
    END IF;
    RETURN 'made';
EXCEPTION
    WHEN numeric_value_out_of_range OR string_data_right_truncation OR invalid_parameter_value THEN
        GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
        RETURN detail;
END $$;
"""


def random_fields(rng):
    def number(low, high):
        if rng.random() < 0.9:
            return rng.choice([low, high, rng.randrange(low, high + 1)])
        return rng.choice([low - 1, high + 1, rng.randrange(low - 1000, high + 1000)])

    def text(width):
        size = rng.choice(
            [0, width, rng.randrange(0, width + 1), width + 1, rng.randrange(0, width + 5)]
        )
        return "".join(rng.choice("abc-Zü'\"\\") for _ in range(size))

    def time():
        return rng.choice([str(number(0, 2**64 - 1))] * 6 + ["1.5", "7.000", "'NaN'", "-0.0"])

    block = rng.randbytes(rng.choice([64] * 8 + [63, 65, 0]))
    return (
        number(0, 255),
        number(0, 255),
        text(32),
        rng.randrange(-(2**31), 2**31),
        rng.randrange(-(2**31), 2**31),
        time(),
        time(),
        text(43),
        block,
    )


def expected_make(fields):
    category, type_, sn, _, _, start, end, key, block = fields
    for name, value in (("category", category), ("type", type_)):
        if not 0 <= value <= 255:
            return f"{name}: not a whole number in 0..255"
    if len(sn.encode()) > 32:
        return "sn: longer than 32 bytes"
    for name, value in (("start_time", start), ("end_time", end)):
        if (
            value in ("1.5", "'NaN'")
            or not 0 <= int(float(value) if "." in value else int(value)) < 2**64
        ):
            return f"{name}: not a whole number in 0..18446744073709551615"
    if len(key.encode()) > 43:
        return "package_key: longer than 43 bytes"
    if len(block) != 64:
        return "opaque_block: not 64 bytes"
    return "made"


def sql_text(value):
    return "'" + value.replace("'", "''") + "'"


def test_random_fields_through_make(server):
    rng = random.Random(f"{SEED}-make")
    cases = [random_fields(rng) for _ in range(2000)]
    calls = "".join(
        f"SELECT pg_temp.make({c}, {t}, {sql_text(sn)}, {r}, {a}, {s}, {e}, {sql_text(k)}, "
        f"'\\x{o.hex()}');\n"
        for c, t, sn, r, a, s, e, k, o in cases
    )
    results = server.psql(MAKE + calls, "utf8")[1].decode().splitlines()
    assert results == [expected_make(c) for c in cases]
    assert results.count("made") > 50
