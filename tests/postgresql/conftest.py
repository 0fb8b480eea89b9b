"""The PostgreSQL server of the run, started once for all the tests here,
with the extension created in a UTF-8 database and in an SQL_ASCII one (whose
text holds any bytes but NUL)."""

import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from pg_server import Server  # noqa: E402

SOURCE = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def server():
    running = Server(os.environ["HVLIC_PG_EXTENSION"], os.environ["HVLIC_LIBRARY"],
                     SOURCE / "bindings/postgresql")
    try:
        running.create_database("utf8", "UTF8")
        running.create_database("ascii", "SQL_ASCII")
        yield running
    finally:
        running.stop()
