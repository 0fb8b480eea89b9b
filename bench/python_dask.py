#!/usr/bin/python3
"""hvlic.dask's block and line Bags on two local Dask workers beside one
hvlic-batch.

usage: bench/python_dask.py [BUILD-DIR]     (default build/default)

Writes COUNT (1000000) license-like texts (bench/make_licenses.py --typical)
into FILES (2) files, starts `dask scheduler` and two `dask worker`
processes (one thread each) on the loopback, then times, REPS (5) times in
turn, the wall time of
    hvlic-batch FILES... > out.jsonl
    hvlic.dask.jsonl_blocks(FILES).to_textfiles("out/*.jsonl", encoding=None)
    hvlic.dask.jsonl(FILES).to_textfiles("out/*.jsonl", last_endline=True)
(the cluster's start not counted) and prints the medians and their ratios.
Fails when the files written differ from hvlic-batch's output. The
cluster's processes are killed at the end, whatever happens.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from python_bench import BATCH, ROOT, load, make_licenses, report, setting

import hvlic.dask

# The workers import the package from the source tree too.
os.environ["PYTHONPATH"] = os.pathsep.join(
    [str(ROOT / "bindings/python")] + os.environ.get("PYTHONPATH", "").split(os.pathsep)
)
COUNT = setting("COUNT", 1_000_000)
FILES = setting("FILES", 2)
REPS = setting("REPS", 5)


def start(directory, processes, name, *arguments):
    with open(os.path.join(directory, f"{name}.log"), "wb") as log:
        processes.append(
            subprocess.Popen(
                ["dask", *arguments],
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=subprocess.STDOUT,
                start_new_session=True,
            )
        )


def cluster(directory, processes):
    """Starts the scheduler and two workers; returns the scheduler file."""
    scheduler_file = os.path.join(directory, "scheduler.json")
    start(
        directory,
        processes,
        "scheduler",
        "scheduler",
        "--host",
        "127.0.0.1",
        "--port",
        "0",
        "--no-dashboard",
        "--no-show",
        "--scheduler-file",
        scheduler_file,
    )
    deadline = time.monotonic() + 120
    while not os.path.exists(scheduler_file) or not os.path.getsize(scheduler_file):
        if time.monotonic() > deadline or processes[0].poll() is not None:
            sys.exit("python_dask.py: the scheduler did not start")
        time.sleep(0.1)
    for name in ("w1", "w2"):
        start(
            directory,
            processes,
            name,
            "worker",
            "--scheduler-file",
            scheduler_file,
            "--host",
            "127.0.0.1",
            "--nthreads",
            "1",
            "--no-nanny",
            "--no-dashboard",
            "--local-directory",
            os.path.join(directory, name),
        )
    return scheduler_file


def run_batch(paths, out):
    start_time = time.perf_counter()
    with open(out, "wb") as file:
        status = subprocess.run([BATCH, *paths], stdout=file).returncode
    elapsed = time.perf_counter() - start_time
    if status not in (0, 1):
        sys.exit("python_dask.py: hvlic-batch failed")
    return elapsed


def run_blocks(paths, out):
    start_time = time.perf_counter()
    bag = hvlic.dask.jsonl_blocks(paths)
    written = bag.to_textfiles(os.path.join(out, "*.jsonl"), encoding=None)
    return time.perf_counter() - start_time, written


def run_lines(paths, out):
    start_time = time.perf_counter()
    bag = hvlic.dask.jsonl(paths)
    written = bag.to_textfiles(os.path.join(out, "*.jsonl"), last_endline=True)
    return time.perf_counter() - start_time, written


def joined(written):
    return b"".join(Path(p).read_bytes() for p in sorted(written, key=lambda p: int(Path(p).stem)))


def main():
    from dask.distributed import Client

    processes = []
    with tempfile.TemporaryDirectory() as directory:
        try:
            made = make_licenses(COUNT).splitlines(keepends=True)
            paths = []
            for index in range(FILES):
                path = os.path.join(directory, f"inventory-{index}.txt")
                Path(path).write_bytes(b"".join(made[index::FILES]))
                paths.append(path)
            del made
            client = Client(scheduler_file=cluster(directory, processes), timeout=120)
            client.wait_for_workers(2, timeout=120)
            runs = {"hvlic.dask.jsonl_blocks": run_blocks, "hvlic.dask.jsonl": run_lines}
            times = {"hvlic-batch": [], **{name: [] for name in runs}}
            expected = os.path.join(directory, "batch.jsonl")
            for round_ in range(REPS):
                times["hvlic-batch"].append(run_batch(paths, expected))
                for name, run in runs.items():
                    out = os.path.join(directory, f"{name}-{round_}")
                    elapsed, written = run(paths, out)
                    times[name].append(elapsed)
                    if round_ == 0 and joined(written) != Path(expected).read_bytes():
                        sys.exit(f"python_dask.py: {name}'s files differ from hvlic-batch's")
                    for path in written:
                        os.remove(path)
            client.close()
        finally:
            for process in processes:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
    median = report(times, "ms wall")
    batch = median["hvlic-batch"]
    print(
        f"{COUNT} lines in {FILES} files, two workers of one thread; / hvlic-batch: "
        f"blocks {median['hvlic.dask.jsonl_blocks'] / batch:.2f}, "
        f"lines {median['hvlic.dask.jsonl'] / batch:.2f}"
    )
    load()


if __name__ == "__main__":
    main()
