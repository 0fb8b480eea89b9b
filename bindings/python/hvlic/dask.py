"""Inventories of any size on a Dask cluster (Debian: python3-distributed).

The files are read in blocks cut at line ends, and each block is decoded
by one call of hvlic.jsonl or hvlic.csv on whichever worker Dask picks; a
worker that dies has its blocks decoded again elsewhere, so the result is
the same. Dask is imported when this module is, not by ``import hvlic``.

>>> from dask.distributed import Client
>>> import hvlic.dask
>>> client = Client("scheduler:8786")
>>> hvlic.dask.jsonl("inventory-*.txt", strict=True).to_textfiles("licenses/*.jsonl",
...                                                              encoding=None)
>>> frame = hvlic.dask.dataframe("inventory-*.txt")
>>> (frame.error != "").sum().compute()      # refused lines
"""

from __future__ import annotations

import io
from typing import Sequence, Union

import dask
import dask.bag
import dask.dataframe
from dask.bytes import read_bytes

import hvlic

__all__ = ["jsonl", "dataframe", "COLUMNS", "DTYPES"]

#: The columns of hvlic-batch's CSV, and so of dataframe()'s frame.
COLUMNS = hvlic.FIELDS + ("error",)

#: The columns' pandas types: nullable numbers (a refused line has none),
#: the times unsigned 64-bit and exact.
DTYPES = {
    "category": "UInt8",
    "type": "UInt8",
    "sn": "object",
    "resource_unit": "Int32",
    "available_unit": "Int32",
    "start_time": "UInt64",
    "end_time": "UInt64",
    "package_key": "object",
    "error": "object",
}

Paths = Union[str, Sequence[str]]


def _blocks(paths: Paths, blocksize: Union[int, str]) -> list:
    """Delayed bytes of every file's blocks, in order, each ending at a line end."""
    _, blocks = read_bytes(paths, delimiter=b"\n", blocksize=blocksize, sample=False)
    return [block for file_blocks in blocks for block in file_blocks]


def _jsonl_block(block: bytes, strict: bool) -> list:
    return [hvlic.jsonl(block, strict=strict)]


def jsonl(
    paths: Paths, *, strict: bool = False, blocksize: Union[int, str] = "64MiB"
) -> "dask.bag.Bag":
    """hvlic-batch's JSON Lines for the files, as a Bag with one partition per
    block of about blocksize bytes of a file, cut at a line end, in order.
    A partition holds one bytes object: its block's JSON Lines, as
    hvlic.jsonl gives them (valid UTF-8, every line with its LF), so the
    partitions in order, concatenated, are hvlic-batch's output for the
    files in order, and .to_textfiles(...) writes them byte for byte, one
    file per block (encoding=None writes the bytes without decoding them
    first). .map(bytes.splitlines).flatten() gives the lines one by one.
    paths is a glob, a path or a list of them, as dask.bytes.read_bytes
    takes them. strict=True is hvlic-batch --strict."""
    parts = [
        dask.delayed(_jsonl_block, pure=True)(block, strict) for block in _blocks(paths, blocksize)
    ]
    return dask.bag.from_delayed(parts)


def _frame(block: bytes, strict: bool):
    import numpy
    import pandas

    output = hvlic.csv(block, strict=strict)
    # Every column as text first: pandas reads a nullable UInt64 column that
    # has a missing value through doubles, which round times above 2**53.
    # Text fields keep "" and their bytes (as License's do: UTF-8,
    # surrogateescape).
    frame = pandas.read_csv(
        io.BytesIO(output),
        dtype=str,
        keep_default_na=False,
        encoding="utf-8",
        encoding_errors="surrogateescape",
    )
    for name, kind in DTYPES.items():
        if kind == "object":
            continue
        text = frame[name].to_numpy(dtype=object)
        missing = text == ""
        values = numpy.zeros(len(text), dtype=kind.lower())
        values[~missing] = text[~missing].astype(values.dtype)
        frame[name] = pandas.arrays.IntegerArray(values, missing)
    return frame


def dataframe(
    paths: Paths, *, strict: bool = False, blocksize: Union[int, str] = "64MiB"
) -> "dask.dataframe.DataFrame":
    """hvlic-batch --format=csv's table for the files as a DataFrame, one row
    per line in order, with its nine columns (COLUMNS, typed as DTYPES); a
    refused line has the numbers missing and its reason in error, a decoded
    line an empty error. Partitions as jsonl()'s."""
    import pandas

    meta = pandas.DataFrame({name: pandas.Series(dtype=kind) for name, kind in DTYPES.items()})
    parts = [dask.delayed(_frame, pure=True)(block, strict) for block in _blocks(paths, blocksize)]
    return dask.dataframe.from_delayed(parts, meta=meta, verify_meta=False)
