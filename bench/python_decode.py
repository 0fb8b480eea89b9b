#!/usr/bin/python3
"""hvlic.decode beside the decoder a Python user writes by hand.

usage: bench/python_decode.py [BUILD-DIR]     (default build/default)

Makes COUNT (100000) license-like texts with bench/make_licenses.py, then
times, REPS (9) times in turn, [hvlic.decode(t) for t in texts] and the same
list built by base64.b64decode + struct.unpack_from + a dict, the cyclic
collector off during each timing; prints the CPU times (time.process_time),
their medians and the ratio. Fails when the two disagree on a sample.
The package is the source tree's, the library the build's libhvlic.so.1.
"""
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
import hvlic  # noqa: E402

COUNT = int(os.environ.get("COUNT", "100000"))
REPS = int(os.environ.get("REPS", "9"))

RECORD = struct.Struct("<64xBB32siiQQ43s")


def by_hand(text):
    """The hand-written decoder: the eight fields as a dict."""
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


def cpu_time(decoder, texts):
    gc.collect()
    gc.disable()
    start = time.process_time()
    result = [decoder(t) for t in texts]
    elapsed = time.process_time() - start
    gc.enable()
    del result
    return elapsed


def main():
    made = subprocess.run(
        [sys.executable, str(ROOT / "bench/make_licenses.py"), "--typical", str(COUNT)],
        capture_output=True,
        check=True,
    ).stdout
    texts = made.decode("ascii").split()
    for text in texts[:: max(1, COUNT // 1000)]:
        if hvlic.decode(text).as_dict() != by_hand(text):
            sys.exit(f"python_decode.py: the decoders disagree on {text}")
    times = {"hvlic.decode": [], "by hand": []}
    for _ in range(REPS):
        times["hvlic.decode"].append(cpu_time(hvlic.decode, texts))
        times["by hand"].append(cpu_time(by_hand, texts))
    for name, values in times.items():
        print(
            f"{name:13} median {statistics.median(values) * 1e3:7.1f} ms CPU "
            f"({', '.join(f'{v * 1e3:.0f}' for v in values)})"
        )
    ratios = [a / b for a, b in zip(times["hvlic.decode"], times["by hand"])]
    print(
        f"{COUNT} texts, Python {sys.version.split()[0]}; hvlic.decode / by hand: "
        f"{statistics.median(times['hvlic.decode']) / statistics.median(times['by hand']):.2f}"
        f" (per round: {', '.join(f'{r:.2f}' for r in ratios)})"
    )
    print(f"load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
