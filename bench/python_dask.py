#!/usr/bin/python3
"""hvlic.dask.jsonl on two local Dask workers beside one hvlic-batch.

usage: bench/python_dask.py [BUILD-DIR]     (default build/default)

Writes COUNT (1000000) license-like texts (bench/make_licenses.py --typical)
into FILES (2) files, starts `dask scheduler` and two `dask worker`
processes (one thread each) on the loopback, then times, REPS (5) times in
turn, the wall time of
    hvlic-batch FILES... > out.jsonl
    hvlic.dask.jsonl(FILES).to_textfiles("out/*.jsonl", encoding=None)
(the cluster's start not counted) and prints the medians and their ratio.
Fails when the files written differ from hvlic-batch's output. The
cluster's processes are killed at the end, whatever happens.
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/default")
os.environ.setdefault("HVLIC_LIBRARY", str(BUILD / "libhvlic.so.1"))
os.environ["PYTHONPATH"] = os.pathsep.join(
    [str(ROOT / "bindings/python")] + os.environ.get("PYTHONPATH", "").split(os.pathsep)
)
sys.path.insert(0, str(ROOT / "bindings/python"))
import hvlic.dask  # noqa: E402

COUNT = int(os.environ.get("COUNT", "1000000"))
FILES = int(os.environ.get("FILES", "2"))
REPS = int(os.environ.get("REPS", "5"))
BATCH = str(BUILD / "hvlic-batch")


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


def run_dask(paths, out):
    start_time = time.perf_counter()
    written = hvlic.dask.jsonl(paths).to_textfiles(os.path.join(out, "*.jsonl"), encoding=None)
    return time.perf_counter() - start_time, written


def main():
    from dask.distributed import Client

    processes = []
    with tempfile.TemporaryDirectory() as directory:
        try:
            made = subprocess.run(
                [sys.executable, str(ROOT / "bench/make_licenses.py"), "--typical", str(COUNT)],
                capture_output=True,
                check=True,
            ).stdout.splitlines(keepends=True)
            paths = []
            for index in range(FILES):
                path = os.path.join(directory, f"inventory-{index}.txt")
                Path(path).write_bytes(b"".join(made[index::FILES]))
                paths.append(path)
            del made
            client = Client(scheduler_file=cluster(directory, processes), timeout=120)
            client.wait_for_workers(2, timeout=120)
            times = {"hvlic-batch": [], "hvlic.dask.jsonl": []}
            expected = os.path.join(directory, "batch.jsonl")
            for round_ in range(REPS):
                times["hvlic-batch"].append(run_batch(paths, expected))
                out = os.path.join(directory, f"dask-{round_}")
                elapsed, written = run_dask(paths, out)
                times["hvlic.dask.jsonl"].append(elapsed)
                if round_ == 0:
                    joined = b"".join(
                        Path(p).read_bytes()
                        for p in sorted(written, key=lambda p: int(Path(p).stem))
                    )
                    if joined != Path(expected).read_bytes():
                        sys.exit("python_dask.py: the files written differ from hvlic-batch's")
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
    median = {name: statistics.median(values) for name, values in times.items()}
    for name, values in times.items():
        print(
            f"{name:17} median {median[name] * 1e3:8.1f} ms wall "
            f"({', '.join(f'{v * 1e3:.0f}' for v in values)})"
        )
    print(
        f"{COUNT} lines in {FILES} files, two workers of one thread; "
        f"hvlic.dask.jsonl / hvlic-batch: {median['hvlic.dask.jsonl'] / median['hvlic-batch']:.2f}"
    )
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
