"""The PostgreSQL server of the run, started once for all the tests here
(with the built extension, or the installed one when HVLIC_PG_EXTENSION is
not set),
with the extension created in a UTF-8 database and in an SQL_ASCII one (whose
text holds any bytes but NUL)."""

import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from built_programs import batch_lines, hvlic_output, program, use_build_folder  # noqa: E402,F401
from pg_server import Server  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def server():
    # HVLIC_PG_EXTENSION unset: the installed extension (the autopkgtest).
    extension = os.environ.get("HVLIC_PG_EXTENSION")
    running = (
        Server(extension, os.environ.get("HVLIC_LIBRARY"), SOURCE / "bindings/postgresql")
        if extension
        else Server()
    )
    try:
        running.create_database("utf8", "UTF8")
        running.create_database("ascii", "SQL_ASCII")
        yield running
    finally:
        running.stop()


# The built programs, from ctest's environment or else the build folder.
use_build_folder()


def literal(data, database):
    """An SQL expression of type text whose bytes are data, in either database."""
    encoding = "UTF8" if database == "utf8" else "SQL_ASCII"
    return f"convert_from('\\x{data.hex()}'::bytea, '{encoding}')"


def representable(data, database):
    """Whether the database's text can hold data: never a NUL, in a UTF-8
    database only valid UTF-8."""
    if b"\0" in data:
        return False
    try:
        data.decode() if database == "utf8" else None
    except UnicodeDecodeError:
        return False
    return True
