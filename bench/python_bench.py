"""What the Python benchmarks share: the package from the source tree over
the build's library, COUNT and REPS from the environment, the texts that
bench/make_licenses.py makes, CPU timing with the cyclic collector off, and
the decoder a Python user writes by hand (base64 + struct + a dict), the
yardstick."""

import base64
import gc
import os
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/default")
os.environ.setdefault("HVLIC_LIBRARY", str(BUILD / "libhvlic.so.1"))
sys.path.insert(0, str(ROOT / "bindings/python"))
BATCH = str(BUILD / "hvlic-batch")

RECORD = struct.Struct("<64xBB32siiQQ43s")


def setting(name, default):
    return int(os.environ.get(name, str(default)))


def make_licenses(count, file=subprocess.PIPE):
    """count license-like texts, one per line (bench/make_licenses.py --typical)."""
    return subprocess.run(
        [sys.executable, str(ROOT / "bench/make_licenses.py"), "--typical", str(count)],
        stdout=file,
        check=True,
    ).stdout


def by_hand(text):
    """The hand-written decoder: the eight fields of a text (str or bytes) as
    a dict; binascii.Error or ValueError for a text that is not a license."""
    record = base64.b64decode(text, validate=True)
    if len(record) != 165:
        raise ValueError("not a license")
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


def cpu_time(work, *arguments):
    """The CPU time of work(*arguments), the cyclic collector off."""
    gc.collect()
    gc.disable()
    start = time.process_time()
    result = work(*arguments)
    elapsed = time.process_time() - start
    gc.enable()
    del result
    return elapsed


def report(times, unit="ms CPU"):
    """Prints each timing's median and rounds; returns the medians."""
    median = {name: statistics.median(values) for name, values in times.items()}
    width = max(len(name) for name in times)
    for name, values in times.items():
        print(
            f"{name:{width}} median {median[name] * 1e3:8.1f} {unit} "
            f"({', '.join(f'{v * 1e3:.0f}' for v in values)})"
        )
    return median


def load():
    print(f"Python {sys.version.split()[0]}, load average {os.getloadavg()[0]:.1f}")
