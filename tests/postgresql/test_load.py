"""The README's command that loads a license file into a table: run as it
is written, on a mixed file (every refusal, blank and invisible characters,
CR LF and bare CR, tabs, backslashes, NUL, bytes that are not UTF-8, a long
line, no LF at the end), every line a row whose reason and JSON line are
hvlic-batch's."""

import importlib.util
import os
import subprocess

from conftest import SOURCE, program
from pg_server import BINDIR


def mixed_file():
    path = SOURCE / "tests/bindings/conftest.py"
    spec = importlib.util.spec_from_file_location("bindings_conftest", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return b"\\\t\\\\x41\r\n\t\r\rA\n" + module.mixed_inventory()


def readme_load_command():
    readme = (SOURCE / "README.md").read_text()
    section = readme[readme.index("### From SQL (PostgreSQL)") :]
    block = section[section.index("```sh\n") + 6 :]
    (command,) = block[: block.index("```")].strip().splitlines()
    return command


def test_the_readme_command_loads_every_line(server, tmp_path):
    data = mixed_file()
    assert all(byte in data for byte in (b"\0", b"\xff", b"\t", b"\\", b"\r\n", b"\r\r"))
    (tmp_path / "licenses.txt").write_bytes(data)
    server.psql(
        "CREATE TABLE license_lines (id bigint GENERATED ALWAYS AS IDENTITY, "
        "line bytea NOT NULL);",
        "utf8",
    )
    try:
        env = dict(
            os.environ,
            PATH=f"{BINDIR}:{os.environ['PATH']}",
            PGHOST=str(server.socket_dir),
            PGPORT="5432",
            PGUSER="postgres",
            PGDATABASE="utf8",
        )
        subprocess.run(
            ["bash", "-euo", "pipefail", "-c", readme_load_command()],
            cwd=tmp_path,
            env=env,
            check=True,
        )
        _, loaded, _ = server.psql(
            "SELECT hvlic_json(line) FROM license_lines ORDER BY id;", "utf8"
        )
        _, reasons, _ = server.psql(
            "SELECT coalesce(hvlic_error(line, true), '') FROM license_lines ORDER BY id;",
            "utf8",
        )
    finally:
        server.psql("DROP TABLE license_lines;", "utf8")
    batch = subprocess.run(
        [program("HVLIC_BATCH")], input=data, capture_output=True, check=False
    ).stdout
    assert loaded == batch
    # The last line has no LF and is a row all the same.
    assert len(reasons.splitlines()) == data.count(b"\n") + 1
