"""Creating and updating the extension as a DBA does: a database owner
without superuser creates it (it is trusted), a role without the right to
create in the database cannot, version 1.0 updates to 1.1, whose bytea forms
read every byte of a line as hvlic-batch does."""

import pytest

from conftest import batch_lines
from pg_server import error_fields


@pytest.fixture(scope="module")
def owned(server):
    server.psql(
        "CREATE ROLE license_admin LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;"
        "CREATE ROLE license_reader LOGIN NOSUPERUSER;"
        "CREATE DATABASE licenses OWNER license_admin TEMPLATE template0 ENCODING 'UTF8' "
        "LOCALE 'C';"
    )
    yield server
    server.psql("DROP DATABASE licenses; DROP ROLE license_admin; DROP ROLE license_reader;")


def test_a_database_owner_without_superuser_creates_it(owned):
    _, out, _ = owned.psql(
        "CREATE EXTENSION hvlic;"
        "SELECT rolsuper FROM pg_roles WHERE rolname = current_user;"
        "SELECT extversion FROM pg_extension WHERE extname = 'hvlic';"
        "SELECT hvlic_error(''), (hvlic(hvlic_make(1, 2, 'SN', 3, 4, 5, 6, 'K'))).sn;",
        "licenses",
        user="license_admin",
    )
    assert out == b"f\n1.1\nempty line|SN\n"
    # Another role may use it, but not drop or create it.
    status, _, stderr = owned.psql(
        "SELECT hvlic_error('AAAA') IS NULL; DROP EXTENSION hvlic;",
        "licenses",
        check=False,
        user="license_reader",
    )
    assert status != 0
    assert error_fields(stderr)[0]["message"] == "must be owner of extension hvlic"
    owned.psql("DROP EXTENSION hvlic;", "licenses", user="license_admin")


def test_a_role_that_may_not_create_in_the_database_cannot(owned):
    status, _, stderr = owned.psql(
        "CREATE EXTENSION hvlic;", "licenses", check=False, user="license_reader"
    )
    assert status != 0
    assert error_fields(stderr)[0]["message"] == 'permission denied to create extension "hvlic"'


def test_version_1_0_updates_to_1_1(owned):
    _, out, stderr = owned.psql(
        "\\set ON_ERROR_STOP off\n"
        "CREATE EXTENSION hvlic VERSION '1.0';"
        "SELECT hvlic_error('\\x41410041'::bytea);"
        "ALTER EXTENSION hvlic UPDATE;"
        "SELECT extversion FROM pg_extension WHERE extname = 'hvlic';"
        "SELECT hvlic_error('\\x41410041'::bytea), hvlic_error('AAAA');"
        "DROP EXTENSION hvlic;",
        "licenses",
        check=False,
        user="license_admin",
    )
    assert [e["sqlstate"] for e in error_fields(stderr)] == ["42883"]
    assert out == b"1.1\ncharacter outside the alphabet at column 3|\n"


def test_bytea_reads_every_byte_of_a_line(server):
    """Bytes that no text of a UTF-8 database holds: NUL, invalid UTF-8."""
    texts = [b"AA\0A", b"\xff\xfe" * 2, b"\xef\xbb\xbfAAAA", b"AAA\r", b""]
    values = ", ".join(f"('\\x{t.hex()}'::bytea)" for t in texts)
    rows = server.rows(
        f"SELECT hvlic_json(b), coalesce(hvlic_error(b, true), '-') FROM (VALUES {values}) "
        "AS v(b);",
        "utf8",
    )
    assert [r[0].encode() for r in rows[:3]] == batch_lines(texts[:3])
    assert rows[3][1].startswith("character outside the alphabet at column 4: U+000D")
    assert rows[4][1] == "empty line"
