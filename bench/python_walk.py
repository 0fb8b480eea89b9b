#!/usr/bin/python3
"""hvlic.jsonl beside hvlic-batch, and hvlic.read beside a hand-written
per-line decoder, on the same file.

usage: bench/python_walk.py [BUILD-DIR]     (default build/default)

Writes COUNT (1000000) license-like texts (bench/make_licenses.py --typical)
to a file, then, REPS (5) times in turn:
  - hvlic-batch FILE > /dev/null, its user CPU time (getrusage of the child);
  - hvlic.jsonl(data) over the file's bytes, already read, its user CPU time;
  - for item in hvlic.read(FILE), CPU time (time.process_time), and again
    reading each license's end_time (the fields' first read);
  - for line in open(FILE, "rb"), decoded by base64 + struct + a dict, CPU time;
the cyclic collector off during the Python timings. Prints the medians and
the two ratios; fails when hvlic.jsonl's output differs from hvlic-batch's
or the two per-line readers disagree. The package is the source tree's,
the library and hvlic-batch the build's.
"""
import base64
import binascii
import gc
import os
import resource
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/default")
os.environ.setdefault("HVLIC_LIBRARY", str(BUILD / "libhvlic.so.1"))
sys.path.insert(0, str(ROOT / "bindings/python"))
import hvlic  # noqa: E402

COUNT = int(os.environ.get("COUNT", "1000000"))
REPS = int(os.environ.get("REPS", "5"))
BATCH = str(BUILD / "hvlic-batch")

RECORD = struct.Struct("<64xBB32siiQQ43s")


def by_hand(line):
    """The hand-written per-line decoder: the eight fields as a dict, or the
    error for a line that is not a license text."""
    try:
        record = base64.b64decode(line.rstrip(b"\r\n"), validate=True)
    except binascii.Error as error:
        return {"error": str(error)}
    if len(record) != 165:
        return {"error": "not a license"}
    (
        category,
        type_,
        sn,
        resource_unit,
        available_unit,
        start_time,
        end_time,
        key,
    ) = RECORD.unpack_from(record)
    return {
        "category": category,
        "type": type_,
        "sn": sn.split(b"\0", 1)[0].decode("utf-8", "surrogateescape"),
        "resource_unit": resource_unit,
        "available_unit": available_unit,
        "start_time": start_time,
        "end_time": end_time,
        "package_key": key.split(b"\0", 1)[0].decode("utf-8", "surrogateescape"),
    }


def batch_user_time(path):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    with open(os.devnull, "wb") as null:
        subprocess.run([BATCH, path], stdout=null, check=True)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - before


def jsonl_user_time(data):
    gc.collect()
    gc.disable()
    before = os.times().user
    output = hvlic.jsonl(data)
    elapsed = os.times().user - before
    gc.enable()
    del output
    return elapsed


def loop_time(loop, path):
    gc.collect()
    gc.disable()
    start = time.process_time()
    loop(path)
    elapsed = time.process_time() - start
    gc.enable()
    return elapsed


def with_read(path):
    for item in hvlic.read(path):
        pass


def with_read_field(path):
    for item in hvlic.read(path):
        if item.license is not None:
            item.license.end_time


def with_hand(path):
    with open(path, "rb") as file:
        for line in file:
            fields = by_hand(line)
            if "error" not in fields:
                fields["end_time"]


def check(path, data):
    done = subprocess.run([BATCH, path], capture_output=True, check=True)
    if hvlic.jsonl(data) != done.stdout:
        sys.exit("python_walk.py: hvlic.jsonl differs from hvlic-batch")
    step = max(1, COUNT // 1000)
    with open(path, "rb") as file:
        for number, (item, line) in enumerate(zip(hvlic.read(path), file), 1):
            if number % step == 0 and (
                item.number != number or item.license.as_dict() != by_hand(line)
            ):
                sys.exit(f"python_walk.py: the readers disagree on line {number}")


def main():
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "inventory.txt")
        with open(path, "wb") as file:
            subprocess.run(
                [sys.executable, str(ROOT / "bench/make_licenses.py"), "--typical", str(COUNT)],
                stdout=file,
                check=True,
            )
        data = Path(path).read_bytes()
        check(path, data)
        times = {
            "hvlic-batch": [],
            "hvlic.jsonl": [],
            "hvlic.read": [],
            "read + field": [],
            "by hand": [],
        }
        for _ in range(REPS):
            times["hvlic-batch"].append(batch_user_time(path))
            times["hvlic.jsonl"].append(jsonl_user_time(data))
            times["hvlic.read"].append(loop_time(with_read, path))
            times["read + field"].append(loop_time(with_read_field, path))
            times["by hand"].append(loop_time(with_hand, path))
    median = {name: statistics.median(values) for name, values in times.items()}
    for name, values in times.items():
        print(
            f"{name:12} median {median[name] * 1e3:8.1f} ms CPU "
            f"({', '.join(f'{v * 1e3:.0f}' for v in values)})"
        )
    print(f"{COUNT} lines, {len(data)} bytes, Python {sys.version.split()[0]}")
    print(
        f"hvlic.jsonl / hvlic-batch (user CPU): "
        f"{median['hvlic.jsonl'] / median['hvlic-batch']:.2f}"
    )
    print(
        f"hvlic.read / by hand (CPU): {median['hvlic.read'] / median['by hand']:.2f}; "
        f"reading end_time too: {median['read + field'] / median['by hand']:.2f}"
    )
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
