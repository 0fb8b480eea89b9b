#!/usr/bin/python3
"""hvlic_json beside SQLite's own json_object on the same table.

usage: bench/sqlite_json.py [BUILD-DIR]     (default build/default)

Fills an in-memory table t(license) with COUNT (1000000) license-like texts
from bench/make_licenses.py, loads BUILD-DIR/sqlite/hvlic.so, then runs in
turn, REPS (9) times,
    SELECT sum(length(hvlic_json(license))) FROM t
    SELECT sum(length(json_object('license', license))) FROM t
and prints the CPU times (time.process_time), the medians and their ratio.
Runs under Debian's /usr/bin/python3, whose sqlite3 loads extensions.
"""
import os
import sqlite3
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/default")
COUNT = int(os.environ.get("COUNT", "1000000"))
REPS = int(os.environ.get("REPS", "9"))

QUERIES = {
    "hvlic_json": "SELECT sum(length(hvlic_json(license))) FROM t",
    "json_object": "SELECT sum(length(json_object('license', license))) FROM t",
}


def main():
    made = subprocess.run(
        [sys.executable, str(ROOT / "bench/make_licenses.py"), "--typical", str(COUNT)],
        capture_output=True,
        check=True,
    ).stdout
    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(str(BUILD / "sqlite/hvlic.so"))
    db.execute("CREATE TABLE t(license TEXT)")
    db.executemany("INSERT INTO t VALUES (?)", ((line,) for line in made.decode().split()))
    db.commit()
    (refused,) = db.execute(
        "SELECT count(*) FROM t, hvlic(t.license) WHERE error IS NOT NULL"
    ).fetchone()
    if refused:
        sys.exit(f"sqlite_json.py: {refused} texts refused")
    times = {name: [] for name in QUERIES}
    for _ in range(REPS):
        for name, query in QUERIES.items():
            start = time.process_time()
            db.execute(query).fetchone()
            times[name].append(time.process_time() - start)
    for name, values in times.items():
        print(
            f"{name:12} median {statistics.median(values) * 1e3:7.1f} ms CPU "
            f"({', '.join(f'{v * 1e3:.0f}' for v in values)})"
        )
    ratio = statistics.median(times["hvlic_json"]) / statistics.median(times["json_object"])
    print(f"{COUNT} rows, SQLite {sqlite3.sqlite_version}; hvlic_json / json_object: {ratio:.2f}")
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
