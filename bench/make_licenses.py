#!/usr/bin/env python3
"""Writes N random license texts, one per line, to standard output.

usage: make_licenses.py [--typical] N [SEED]

By default every record has random bytes for its opaque block and numbers,
and sn and package_key are random printable ASCII (quotes, backslashes and
commas included) of random length: the writers' slow paths, escaping and
quoting, are taken often. With --typical the values look like the bundled
example license's: a small category and type, units below 10,000, times
between 2020 and 2040, sn HV-YYYY-NNNNNN and package_key
PKG-<word>-XXXX-XXXX. The same options, N and SEED give the same file. A
million texts take a few seconds.
"""
import base64
import random
import struct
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


def typical_pool(rng, width, make, size=4096):
    """License-like text field values, each NUL-padded to the field's width."""
    return [make(rng).ljust(width, b"\0") for _ in range(size)]


def typical_sn(rng):
    return b"HV-%d-%06d" % (rng.randint(2020, 2040), rng.randrange(10**6))


def typical_key(rng):
    word = rng.choice([b"BASIC", b"STANDARD", b"ENTERPRISE", b"CLUSTER"])
    return b"PKG-%s-%04X-%04X" % (word, rng.randrange(65536), rng.randrange(65536))


def typical_numbers(rng, n):
    """category and type, and the four numbers, of n records as struct packs them."""
    small, numbers = bytearray(), bytearray()
    for _ in range(n):
        start = rng.randint(1577836800, 2208988800)
        small += struct.pack("<BB", rng.randrange(10), rng.randrange(4))
        numbers += struct.pack(
            "<iiQQ",
            rng.randrange(10000),
            rng.randrange(10000),
            start,
            start + rng.randint(86400, 5 * 365 * 86400),
        )
    return bytes(small), bytes(numbers)


def main():
    args = sys.argv[1:]
    typical = args[:1] == ["--typical"]
    if typical:
        args = args[1:]
    count = int(args[0])
    rng = random.Random(int(args[1]) if len(args) > 1 else 1)
    if typical:
        sns, keys = typical_pool(rng, 32, typical_sn), typical_pool(rng, 43, typical_key)
    else:
        sns, keys = text_pool(rng, 32), text_pool(rng, 43)
    out = sys.stdout.buffer
    for start in range(0, count, BATCH):
        n = min(BATCH, count - start)
        # opaque_block (64 bytes), category and type (2), the four numbers (24).
        opaque = rng.randbytes(64 * n)
        if typical:
            small, numbers = typical_numbers(rng, n)
        else:
            small, numbers = rng.randbytes(2 * n), rng.randbytes(24 * n)
        records = b"".join(
            b"".join(
                (
                    opaque[64 * i : 64 * i + 64],
                    small[2 * i : 2 * i + 2],
                    sn,
                    numbers[24 * i : 24 * i + 24],
                    key,
                )
            )
            for i, sn, key in zip(range(n), rng.choices(sns, k=n), rng.choices(keys, k=n))
        )
        text = base64.b64encode(records)
        out.write(b"".join(text[k : k + 220] + b"\n" for k in range(0, len(text), 220)))


if __name__ == "__main__":
    main()
