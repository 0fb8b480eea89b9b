#!/usr/bin/env python3
"""GNU parallel runs hvlic-batch unchanged: `parallel --pipe --keep-order`
over several blocks gives the same output, byte for byte, as one process.

usage: test_parallel.py [HVLIC_BATCH]

Exits 77 (skipped) when GNU parallel is not installed or executables run
under an emulator ($HVLIC_EMULATOR).
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import harness  # noqa: E402
from license_record import license_text  # noqa: E402


def main():
    batch = os.path.abspath(harness.arguments(lambda: harness.built("hvlic-batch"))[0])
    if os.environ.get("HVLIC_EMULATOR", "").strip():
        harness.skip("HVLIC_EMULATOR is set")
    if shutil.which("parallel") is None:
        harness.skip("GNU parallel is not installed")

    rng = random.Random(7)
    lines = []
    for i in range(5000):
        text = license_text(
            rng.randint(0, 255),
            rng.randint(0, 255),
            b"SN-%d" % i,
            rng.randint(-(2**31), 2**31 - 1),
            rng.randint(-(2**31), 2**31 - 1),
            rng.randint(0, 2**64 - 1),
            rng.randint(0, 2**64 - 1),
            b'K,"%d' % i,
        )
        # Some refused lines among them, so error records keep their place too.
        lines.append(text if i % 97 else text[:-1])
    data = b"".join(line + b"\n" for line in lines)

    failures = 0
    with tempfile.NamedTemporaryFile() as source:
        source.write(data)
        source.flush()
        for options in (["--format=jsonl"], ["--format=csv", "--no-header"]):
            single = subprocess.run(
                [batch, *options, source.name],
                stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL,
                check=False,
            ).stdout
            # 64 KiB blocks: about 18 blocks over 4 jobs.
            with open(source.name, "rb") as stdin:
                split = subprocess.run(
                    [
                        "parallel",
                        "--will-cite",
                        "--pipe",
                        "--keep-order",
                        "--block",
                        "64k",
                        "-j",
                        "4",
                        batch,
                        *options,
                    ],
                    stdin=stdin,
                    stdout=subprocess.PIPE,
                    stderr=subprocess.DEVNULL,
                    check=False,
                ).stdout
            blocks = -(-len(data) // 65536)
            if split != single or single.count(b"\n") != len(lines):
                print(
                    f"FAIL {options}: {blocks} blocks, outputs differ "
                    f"({len(single)} and {len(split)} bytes)"
                )
                failures += 1
            else:
                print(f"ok {options}: {len(lines)} lines in {blocks} blocks")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
