#!/usr/bin/env python3
"""Writes N random license texts, one per line, to standard output.

usage: make_licenses.py N [SEED]

Each record has a random opaque block and random numbers; sn and package_key
are random printable ASCII (quotes, backslashes and commas included) of
random length, as real inventories hold. The same SEED gives the same file.
"""
import base64
import random
import struct
import sys

RECORD = struct.Struct("<64sBB32siiQQ43s")
PRINTABLE = bytes(range(0x20, 0x7F))
BATCH = 10000


def main():
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    out = sys.stdout.buffer
    # A pool of text values and opaque blocks, drawn from per record, keeps
    # the generator fast enough for millions of lines.
    sns = [bytes(rng.choices(PRINTABLE, k=rng.randint(0, 32))) for _ in range(4096)]
    keys = [bytes(rng.choices(PRINTABLE, k=rng.randint(0, 43))) for _ in range(4096)]
    blocks = [rng.randbytes(64) for _ in range(4096)]
    pack = RECORD.pack
    for start in range(0, count, BATCH):
        records = b"".join(
            pack(rng.choice(blocks), rng.getrandbits(8), rng.getrandbits(8), rng.choice(sns),
                 rng.getrandbits(32) - 2**31, rng.getrandbits(32) - 2**31,
                 rng.getrandbits(64), rng.getrandbits(64), rng.choice(keys))
            for _ in range(min(BATCH, count - start)))
        text = base64.b64encode(records)
        out.write(b"\n".join(text[i:i + 220] for i in range(0, len(text), 220)) + b"\n")


if __name__ == "__main__":
    main()
