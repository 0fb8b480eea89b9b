"""Inventories of any size on a Dask cluster (Debian: python3-distributed).

The files are read in blocks cut at line ends (dask.bytes.read_bytes, as
dask.bag.read_text reads them), and each block is decoded by one call into
the library on whichever worker Dask picks; a worker that dies has its
blocks decoded again elsewhere, so the result is the same. Dask is imported
when this module is, not by ``import hvlic``.

>>> from dask.distributed import Client
>>> import hvlic.dask
>>> client = Client("scheduler:8786")
>>> lines = hvlic.dask.jsonl("inventory-*.txt")           # a Bag of JSON lines
>>> lines.count().compute()                                # lines in the files
>>> lines.map(json.loads).filter(lambda v: "error" in v).take(5)
>>> hvlic.dask.jsonl_blocks("inventory-*.txt").to_textfiles("out/*.jsonl", encoding=None)
>>> frame = hvlic.dask.dataframe("inventory-*.txt")
>>> frame[frame.error != ""][["path", "line", "error"]].compute()   # refused lines

paths is a glob, a path or a list of them (str or os.PathLike), as
dask.bytes.read_bytes takes them (a URL of any file system that fsspec
knows, too); the files are read in order, as hvlic-batch reads its operands.
"""

from __future__ import annotations

import operator
import os
from typing import Sequence, Union

import dask
import dask.bag
import dask.dataframe
from dask.bytes import read_bytes

import hvlic

__all__ = ["jsonl", "jsonl_blocks", "dataframe", "COLUMNS", "DTYPES"]

#: The columns of dataframe()'s frame: the file and line number of each
#: row, then hvlic-batch's CSV columns.
COLUMNS = ("path",) + tuple(hvlic.FRAME_DTYPES)

#: The types of the columns but path (a category of the paths): as
#: hvlic.frame's, nullable numbers, the times unsigned 64-bit and exact.
DTYPES = dict(hvlic.FRAME_DTYPES)

Paths = Union[str, "os.PathLike[str]", Sequence[Union[str, "os.PathLike[str]"]]]


def _files(paths: Paths, blocksize: Union[int, str]) -> tuple[list, list]:
    """Each file's path and its delayed blocks, in order, each ending at a line end."""
    if isinstance(paths, (str, os.PathLike)):
        paths = os.fspath(paths)
    elif isinstance(paths, (list, tuple)) and all(isinstance(p, (str, os.PathLike)) for p in paths):
        paths = [os.fspath(p) for p in paths]
    else:
        raise TypeError(
            "paths: a glob, a path or a list of them (str or os.PathLike), not "
            f"{type(paths).__name__}; hvlic.jsonl and hvlic.frame take texts in memory"
        )
    _, blocks, names = read_bytes(
        paths, delimiter=b"\n", blocksize=blocksize, sample=False, include_path=True
    )
    return list(names), list(blocks)


def _lines(block: bytes, strict: bool) -> list:
    # Split at LF only: a JSON string may hold U+2028, which str.splitlines
    # would take for a line end.
    return hvlic.jsonl(block, strict=strict).decode("utf-8").split("\n")[:-1]


def jsonl(
    paths: Paths, *, strict: bool = False, blocksize: Union[int, str] = "64MiB"
) -> "dask.bag.Bag":
    """hvlic-batch's JSON Lines for the files as a Bag of lines: one str per
    input line, in order, each a JSON object without its LF (the license's
    fields or {"error": reason}), so .count() counts lines and
    .map(json.loads) gives dicts. A partition per block of about blocksize
    bytes of a file. .to_textfiles(path, last_endline=True) writes
    hvlic-batch's bytes, one file per block; jsonl_blocks() writes them
    faster. strict=True is hvlic-batch --strict."""
    _, blocks = _files(paths, blocksize)
    parts = [dask.delayed(_lines, pure=True)(block, strict) for file in blocks for block in file]
    return dask.bag.from_delayed(parts)


def _jsonl_block(block: bytes, strict: bool) -> list:
    return [hvlic.jsonl(block, strict=strict)]


def jsonl_blocks(
    paths: Paths, *, strict: bool = False, blocksize: Union[int, str] = "64MiB"
) -> "dask.bag.Bag":
    """hvlic-batch's JSON Lines for the files as a Bag of blocks: a partition
    per block of about blocksize bytes of a file, holding one bytes object,
    the block's JSON Lines as hvlic.jsonl gives them (every line with its
    LF). The partitions in order, concatenated, are hvlic-batch's output for
    the files in order, and .to_textfiles(path, encoding=None) writes them
    byte for byte, one file per block, with no Python object per line.
    strict=True is hvlic-batch --strict."""
    _, blocks = _files(paths, blocksize)
    parts = [
        dask.delayed(_jsonl_block, pure=True)(block, strict) for file in blocks for block in file
    ]
    return dask.bag.from_delayed(parts)


def _frame(block: bytes, strict: bool):
    return hvlic.frame(block, strict=strict)


def _placed(frame, file: int, before: int, paths: list):
    import numpy
    import pandas

    frame = frame.assign(line=frame["line"] + before)
    codes = numpy.full(len(frame), file, dtype="int32")
    frame.insert(0, "path", pandas.Categorical.from_codes(codes, categories=paths))
    return frame


def dataframe(
    paths: Paths, *, strict: bool = False, blocksize: Union[int, str] = "64MiB"
) -> "dask.dataframe.DataFrame":
    """hvlic-batch --format=csv's table for the files as a DataFrame, one row
    per line in order: path (the file, a category of the files' paths, as
    dask.dataframe.read_csv(include_path_column=True) gives it), line (its
    number in that file, from 1), then the nine CSV columns, typed as
    DTYPES: a refused line has the numbers missing and its reason in error,
    a decoded line an empty error. A partition per block of about blocksize
    bytes of a file. The index is each partition's own RangeIndex (from 0
    in every partition, as read_csv's), so path and line, not the index,
    say where a row comes from. strict=True is hvlic-batch --strict."""
    import pandas

    names, blocks = _files(paths, blocksize)
    meta = pandas.DataFrame({name: pandas.Series(dtype=kind) for name, kind in DTYPES.items()})
    # A file named twice is read twice, under one category.
    categories = list(dict.fromkeys(names))
    meta.insert(0, "path", pandas.Categorical([], categories=categories))
    parts = []
    for name, file in zip(names, blocks):
        index = categories.index(name)
        # A block's first line number is the sum of the rows of the file's
        # blocks before it: small tasks beside the blocks' own.
        before = 0
        for block in file:
            frame = dask.delayed(_frame, pure=True)(block, strict)
            parts.append(dask.delayed(_placed, pure=True)(frame, index, before, categories))
            before = dask.delayed(operator.add, pure=True)(before, dask.delayed(len)(frame))
    return dask.dataframe.from_delayed(parts, meta=meta, verify_meta=False)
