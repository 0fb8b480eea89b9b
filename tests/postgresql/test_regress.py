"""The extension's pg_regress suite (bindings/postgresql/sql, expected), as
`make installcheck` runs it, against the run's server."""

import subprocess

from conftest import SOURCE
from pg_server import BINDIR, PG_REGRESS


def test_pg_regress(server, tmp_path):
    run = subprocess.run(
        [
            str(PG_REGRESS),
            f"--host={server.socket_dir}",
            "--port=5432",
            "--user=postgres",
            f"--inputdir={SOURCE / 'bindings/postgresql'}",
            f"--outputdir={tmp_path}",
            f"--bindir={BINDIR}",
            "--dbname=regress_hvlic",
            "hvlic",
        ],
        capture_output=True,
        text=True,
        check=False,
    )
    diffs = tmp_path / "regression.diffs"
    assert run.returncode == 0, run.stdout + (diffs.read_text() if diffs.exists() else run.stderr)
