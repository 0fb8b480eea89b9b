#!/usr/bin/python3
"""hvlic_json in PostgreSQL beside its own json_build_object, and with two
parallel workers beside none.

usage: bench/postgresql_json.py [BUILD-DIR]     (default build/default)

Starts a PostgreSQL 15 server of its own with BUILD-DIR's extension (as
tests/postgresql does), fills a table t(license text) with COUNT (1000000)
license-like texts from bench/make_licenses.py, then runs in turn, REPS (9)
times,
    SELECT sum(length(hvlic_json(license)::text)) FROM t        no workers
    SELECT sum(length(json_build_object('license', license)::text)) FROM t
    SELECT sum(length(hvlic_json(license)::text)) FROM t        2 workers
timing each as the server's execution time (EXPLAIN (ANALYZE, TIMING OFF))
and as the CPU time of the backend that runs it (read from its
/proc/self/stat with pg_read_file: on a loaded machine the serial queries'
CPU time is the steadier figure), and prints the medians and their ratios.
Fails when a query gives a wrong result (a refused row, a parallel sum that
differs, no workers launched).
"""
import json
import os
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests/postgresql"))
from pg_server import Server  # noqa: E402

BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/default")
COUNT = int(os.environ.get("COUNT", "1000000"))
REPS = int(os.environ.get("REPS", "9"))

SERIAL = "SET max_parallel_workers_per_gather = 0;"
PARALLEL = (
    "SET max_parallel_workers_per_gather = 2; SET parallel_setup_cost = 0; "
    "SET parallel_tuple_cost = 0; SET min_parallel_table_scan_size = 0;"
)
HVLIC_JSON = "SELECT sum(length(hvlic_json(license)::text)) FROM t"
QUERIES = {
    "hvlic_json": (SERIAL, HVLIC_JSON),
    "json_build_object": (
        SERIAL,
        "SELECT sum(length(json_build_object('license', license)::text)) FROM t",
    ),
    "hvlic_json, 2 workers": (PARALLEL, HVLIC_JSON),
}


CPU = "SELECT pg_read_file('/proc/self/stat');"


def cpu_ms(stat):
    """The user and system time of a process, in ms, from /proc/PID/stat."""
    fields = stat[stat.rindex(")") + 2 :].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def execution(server, settings, query):
    """The server's execution time of query in ms, the backend's CPU time in
    ms (its own /proc/self/stat before and after; workers not included), and
    the plan's Gather."""
    out = server.psql(
        f"{settings} {CPU} EXPLAIN (ANALYZE, TIMING OFF, FORMAT JSON) {query}; " f"{CPU}", "bench"
    )[1].decode()
    before, rest = out.split("\n", 1)
    plan_text, after = rest.rstrip("\n").rsplit("\n", 1)
    plan = json.loads(plan_text)[0]
    gather = (
        plan["Plan"]
        if plan["Plan"]["Node Type"] == "Gather"
        else next((p for p in plan["Plan"].get("Plans", []) if p["Node Type"] == "Gather"), None)
    )
    return plan["Execution Time"], cpu_ms(after) - cpu_ms(before), gather


def main():
    made = subprocess.run(
        [sys.executable, str(ROOT / "bench/make_licenses.py"), "--typical", str(COUNT)],
        capture_output=True,
        check=True,
    ).stdout
    server = Server(
        BUILD / "postgresql/hvlic.so",
        os.path.realpath(BUILD / "libhvlic.so.1"),
        ROOT / "bindings/postgresql",
        options=["-c shared_buffers=512MB", "-c jit=off"],
    )
    try:
        server.create_database("bench", "UTF8")
        server.psql(
            b"CREATE TABLE t (license text);\nCOPY t FROM STDIN;\n"
            + made
            + b"\\.\nVACUUM ANALYZE t;\n",
            "bench",
        )
        refused = server.value(
            "SELECT count(*) FROM t WHERE hvlic_error(license) IS NOT NULL", "bench"
        )
        serial = server.value(f"{SERIAL} {HVLIC_JSON}", "bench")
        parallel = server.value(f"{PARALLEL} {HVLIC_JSON}", "bench")
        if refused != "0" or serial != parallel:
            sys.exit(f"postgresql_json.py: {refused} rows refused; sums {serial}, {parallel}")
        times = {name: [] for name in QUERIES}
        cpu = {name: [] for name in QUERIES}
        for _ in range(REPS):
            for name, (settings, query) in QUERIES.items():
                elapsed, used, gather = execution(server, settings, query)
                if settings == PARALLEL and (not gather or gather["Workers Launched"] != 2):
                    sys.exit(
                        f"postgresql_json.py: the parallel plan launched no 2 workers: {gather}"
                    )
                times[name].append(elapsed)
                cpu[name].append(used)
        for name, values in times.items():
            print(
                f"{name:22} median {statistics.median(values):7.1f} ms "
                f"({', '.join(f'{v:.0f}' for v in values)}); "
                f"leader's CPU median {statistics.median(cpu[name]):7.1f} ms"
            )
        median = {name: statistics.median(values) for name, values in times.items()}
        cpu_median = {name: statistics.median(values) for name, values in cpu.items()}
        print(
            f"{COUNT} rows, PostgreSQL {server.value('SHOW server_version', 'bench')}; "
            f"hvlic_json / json_build_object: "
            f"{median['hvlic_json'] / median['json_build_object']:.2f} in time, "
            f"{cpu_median['hvlic_json'] / cpu_median['json_build_object']:.2f} in CPU time; "
            f"no workers / 2 workers: {median['hvlic_json'] / median['hvlic_json, 2 workers']:.2f}"
        )
        print(f"load average {os.getloadavg()[0]:.1f}")
    finally:
        server.stop()


if __name__ == "__main__":
    main()
