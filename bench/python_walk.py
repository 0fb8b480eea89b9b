#!/usr/bin/python3
"""hvlic.jsonl, hvlic.write_jsonl and hvlic.frame beside hvlic-batch and
pandas, and hvlic.read beside a hand-written per-line decoder, on the same
file.

usage: bench/python_walk.py [BUILD-DIR]     (default build/default)

Writes COUNT (1000000) license-like texts (bench/make_licenses.py --typical)
to a file, then, REPS (5) times in turn:
  - hvlic-batch FILE > /dev/null, its user CPU time (getrusage of the child);
  - hvlic.jsonl(data) over the file's bytes, already read, and
    hvlic.write_jsonl(FILE, os.devnull), their user CPU time;
  - for item in hvlic.read(FILE), CPU time (time.process_time); again
    reading each license's end_time; again reading all eight values;
  - for line in open(FILE, "rb"), decoded by base64 + struct + a dict, CPU time;
  - hvlic.frame(FILE), and pandas.read_csv of hvlic-batch --format=csv's
    output for the file with the frame's types, CPU time, and the bytes
    each frame holds (DataFrame.memory_usage(deep=True));
the cyclic collector off during the Python timings. Prints the medians and
the ratios; fails when hvlic.jsonl's or write_jsonl's output differs from
hvlic-batch's, the per-line readers disagree, or the frames differ. The
package is the source tree's, the library and hvlic-batch the build's.
"""
import binascii
import gc
import io
import os
import resource
import subprocess
import sys
import tempfile
from pathlib import Path

from python_bench import BATCH, by_hand, cpu_time, load, make_licenses, report, setting

import hvlic

COUNT = setting("COUNT", 1_000_000)
REPS = setting("REPS", 5)


def batch_user_time(path):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
    with open(os.devnull, "wb") as null:
        subprocess.run([BATCH, path], stdout=null, check=True)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - before


def user_time(work, *arguments):
    """The user CPU time of work(*arguments), the cyclic collector off."""
    gc.collect()
    gc.disable()
    before = os.times().user
    result = work(*arguments)
    elapsed = os.times().user - before
    gc.enable()
    del result
    return elapsed


def with_read(path):
    for item in hvlic.read(path):
        pass


def with_read_field(path):
    for item in hvlic.read(path):
        if item.license is not None:
            item.license.end_time


def with_read_values(path):
    for item in hvlic.read(path):
        license = item.license
        if license is not None:
            license.category, license.type, license.sn, license.resource_unit
            license.available_unit, license.start_time, license.end_time, license.package_key


def with_hand(path):
    with open(path, "rb") as file:
        for line in file:
            try:
                fields = by_hand(line.rstrip(b"\r\n"))
            except (binascii.Error, ValueError):
                continue
            fields["category"], fields["type"], fields["sn"], fields["resource_unit"]
            fields["available_unit"], fields["start_time"], fields["end_time"]
            fields["package_key"]


def read_csv(data):
    import pandas

    types = {name: kind for name, kind in hvlic.FRAME_DTYPES.items() if name != "line"}
    return pandas.read_csv(
        io.BytesIO(data),
        dtype=types,
        keep_default_na=False,
        na_values={name: [""] for name, kind in types.items() if kind != "object"},
        encoding="utf-8",
        encoding_errors="surrogateescape",
    )


def check(path, data, csv):
    done = subprocess.run([BATCH, path], capture_output=True, check=True)
    if hvlic.jsonl(data) != done.stdout:
        sys.exit("python_walk.py: hvlic.jsonl differs from hvlic-batch")
    written = io.BytesIO()
    hvlic.write_jsonl(path, written)
    if written.getvalue() != done.stdout:
        sys.exit("python_walk.py: hvlic.write_jsonl differs from hvlic-batch")
    step = max(1, COUNT // 1000)
    with open(path, "rb") as file:
        for number, (item, line) in enumerate(zip(hvlic.read(path), file), 1):
            if number % step == 0 and (
                item.number != number or item.license.as_dict() != by_hand(line.rstrip(b"\n"))
            ):
                sys.exit(f"python_walk.py: the readers disagree on line {number}")
    frame = hvlic.frame(path).drop(columns="line")
    if not frame.equals(read_csv(csv)):
        sys.exit("python_walk.py: hvlic.frame differs from pandas.read_csv of the CSV")


def main():
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "inventory.txt")
        with open(path, "wb") as file:
            make_licenses(COUNT, file)
        data = Path(path).read_bytes()
        csv = subprocess.run([BATCH, "--format=csv", path], capture_output=True).stdout
        check(path, data, csv)
        names = ["hvlic-batch", "hvlic.jsonl", "write_jsonl", "hvlic.read", "read + field"]
        names += ["read + values", "by hand", "hvlic.frame", "pandas.read_csv"]
        times = {name: [] for name in names}
        for _ in range(REPS):
            times["hvlic-batch"].append(batch_user_time(path))
            times["hvlic.jsonl"].append(user_time(hvlic.jsonl, data))
            times["write_jsonl"].append(user_time(hvlic.write_jsonl, path, os.devnull))
            times["hvlic.read"].append(cpu_time(with_read, path))
            times["read + field"].append(cpu_time(with_read_field, path))
            times["read + values"].append(cpu_time(with_read_values, path))
            times["by hand"].append(cpu_time(with_hand, path))
            times["hvlic.frame"].append(cpu_time(hvlic.frame, path))
            times["pandas.read_csv"].append(cpu_time(read_csv, csv))
        ours = hvlic.frame(path).memory_usage(deep=True).sum()
        theirs = read_csv(csv).memory_usage(deep=True).sum()
    median = report(times)
    print(f"{COUNT} lines, {len(data)} bytes")
    print(
        f"hvlic.jsonl / hvlic-batch (user CPU): {median['hvlic.jsonl'] / median['hvlic-batch']:.2f}"
    )
    print(
        f"write_jsonl / hvlic-batch (user CPU): {median['write_jsonl'] / median['hvlic-batch']:.2f}"
    )
    hand = median["by hand"]
    print(
        f"hvlic.read / by hand: {median['hvlic.read'] / hand:.2f}; reading end_time too: "
        f"{median['read + field'] / hand:.2f}; all eight values: "
        f"{median['read + values'] / hand:.2f}"
    )
    print(
        f"hvlic.frame / pandas.read_csv: {median['hvlic.frame'] / median['pandas.read_csv']:.2f}"
        f" time, {ours / theirs:.2f} memory ({ours / 1e6:.0f} against {theirs / 1e6:.0f} MB)"
    )
    load()


if __name__ == "__main__":
    main()
