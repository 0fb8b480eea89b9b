#!/usr/bin/env python3
"""Writes N random license texts, one per line, to standard output.

usage: make_licenses.py N [SEED]

Every record has random bytes for its opaque block and numbers; sn and
package_key are random printable ASCII (quotes, backslashes and commas
included) of random length, as real inventories hold. The same N and SEED
give the same file. A million texts take a few seconds.
"""
import base64
import random
import sys

BATCH = 10_000
PRINTABLE = bytes(range(0x20, 0x7F))


def text_pool(rng, width, size=4096):
    """Text field values, each NUL-padded to the field's width."""
    pool = []
    for _ in range(size):
        text = bytes(rng.choices(PRINTABLE, k=rng.randint(0, width)))
        pool.append(text + bytes(width - len(text)))
    return pool


def main():
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    sns, keys = text_pool(rng, 32), text_pool(rng, 43)
    out = sys.stdout.buffer
    for start in range(0, count, BATCH):
        n = min(BATCH, count - start)
        # opaque_block, category, type (66 bytes) and the four numbers (24).
        head = rng.randbytes(66 * n)
        numbers = rng.randbytes(24 * n)
        records = b"".join(
            b"".join((head[66 * i:66 * i + 66], sn, numbers[24 * i:24 * i + 24], key))
            for i, sn, key in zip(range(n), rng.choices(sns, k=n), rng.choices(keys, k=n)))
        text = base64.b64encode(records)
        out.write(b"".join(text[k:k + 220] + b"\n" for k in range(0, len(text), 220)))


if __name__ == "__main__":
    main()
