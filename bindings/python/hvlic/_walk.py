"""Many license texts, one per line, through the library's walk
(hvlic_walk_*): hvlic-batch's JSON Lines and CSV, in memory or written to a
file, and one Item per line."""

from __future__ import annotations

import ctypes
import io
import os
import struct
from typing import IO, Iterator, NamedTuple, Optional, Union

from . import _library, _sources
from ._license import (
    License,
    LicenseError,
    Verdict,
    _lib,
    _new_tuple,
    layout_format,
)
from ._sources import Source

__all__ = ["jsonl", "csv", "write_jsonl", "write_csv", "read", "Item", "Counts"]

_walk_size = _lib.hvlic_walk_size()
_walk_start = _lib.hvlic_walk_start
_walk_feed = _lib.hvlic_walk_feed
_walk_end = _lib.hvlic_walk_end
_walk_counts = _lib.hvlic_walk_counts

#: Items the walk writes per call in read(): about 1.6 MB of them.
ITEMS_PER_CALL = 1024
#: Bytes of output the walk writes per call for jsonl() and write_jsonl().
OUTPUT_BLOCK = 1 << 20

_ITEM_SIZE = ctypes.sizeof(_library.WalkItem)
_NUMBER = _library.WalkItem.number.offset
_VERDICT = _library.WalkItem.verdict.offset
_POSITION = _library.WalkItem.position.offset
_RECORD = _library.WalkItem.record.offset
_REASON = _library.WalkItem.reason.offset
# number, verdict and record of one item; its position and reason are read
# only for a refused line.
_ITEM = struct.Struct(
    f"={_NUMBER}xQ{_VERDICT - _NUMBER - 8}xi{_RECORD - _VERDICT - 4}x"
    f"{_library.RECORD_SIZE}s{_ITEM_SIZE - _RECORD - _library.RECORD_SIZE}x"
)
# The eight fields of the same item's record.
_ITEM_FIELDS = struct.Struct(layout_format(_RECORD, _ITEM_SIZE))
assert _ITEM.size == _ITEM_FIELDS.size == _ITEM_SIZE and _POSITION == _VERDICT + 4


class Item(NamedTuple):
    """One line of read()'s input: its number (from 1), and either the
    License it holds or the LicenseError that says why it was refused."""

    number: int
    license: Optional[License]
    error: Optional[LicenseError]


class Counts(NamedTuple):
    """The lines that write_jsonl() or write_csv() wrote and, of them, the refused."""

    lines: int
    refused: int


def _flags(strict: bool) -> int:
    return _library.STRICT if strict else 0


def _address(data: bytes) -> int:
    """The address of a bytes object's own bytes (no copy is made)."""
    return ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value or 0


class _Walk:
    """A walk in memory that Python owns, and an output buffer for it."""

    def __init__(self, format: int, flags: int, capacity: int) -> None:
        self.memory = ctypes.create_string_buffer(_walk_size)  # aligned as malloc aligns
        self.walk = _walk_start(self.memory, _walk_size, format, flags)
        if not self.walk:
            raise ValueError("hvlic_walk_start refused the format or flags")  # not expected
        self.capacity = capacity + _library.WALK_LINE_MAX
        self.out = ctypes.create_string_buffer(self.capacity)
        self.view = memoryview(self.out).cast("B")
        self.written = ctypes.c_size_t()

    def outputs(self, chunks: Iterator[bytes]) -> Iterator[memoryview]:
        """The walk's output for chunks, a block at a time, each valid until
        the next is asked for."""
        walk, out, capacity, written, view = (
            self.walk,
            self.out,
            self.capacity,
            self.written,
            self.view,
        )
        for chunk in chunks:
            address, length, done = _address(chunk), len(chunk), 0
            while done < length:
                consumed = _walk_feed(walk, address + done, length - done, out, capacity, written)
                done += consumed
                if written.value:
                    yield view[: written.value]
                elif not consumed:
                    raise RuntimeError("hvlic_walk_feed made no progress")  # not expected
        if _walk_end(walk, out, capacity, written):
            raise RuntimeError("hvlic_walk_end: no room")  # not expected: room is kept for it
        if written.value:
            yield view[: written.value]

    def counts(self) -> Counts:
        totals = _library.WalkTotals()
        _walk_counts(self.walk, totals)
        return Counts(totals.lines, totals.refused)


def _output_flags(strict: bool, header: Optional[bool]) -> int:
    return _flags(strict) | (_library.WALK_HEADER if header else 0)


def jsonl(source: Source, *, strict: bool = False) -> bytes:
    """hvlic-batch's JSON Lines for source, byte for byte: one JSON object per
    line, the license's fields or {"error": reason}. strict=True is
    hvlic-batch --strict.

    source is a path (str or os.PathLike), a file object, an iterable of
    lines, or the texts as bytes (see the package's help); a str is a path.
    For a large input, write_jsonl() writes the same bytes to a file in
    bounded memory."""
    return _whole(source, _library.WALK_JSONL, _flags(strict))


def csv(source: Source, *, strict: bool = False, header: bool = True) -> bytes:
    """hvlic-batch --format=csv's output for source, byte for byte: rows that
    end in CR LF, the header row first unless header=False (--no-header).
    strict=True is hvlic-batch --strict. source as for jsonl()."""
    return _whole(source, _library.WALK_CSV, _output_flags(strict, header))


def _whole(source: Source, format: int, flags: int) -> bytes:
    # BytesIO grows one buffer and hands it over as the bytes it returns,
    # without a second copy.
    chunks = _sources.chunks(source)
    walk = _Walk(format, flags, OUTPUT_BLOCK)
    output = io.BytesIO()
    for block in walk.outputs(chunks):
        output.write(block)
    return output.getvalue()


Target = Union[str, "os.PathLike[str]", IO[bytes]]


def write_jsonl(source: Source, target: Target, *, strict: bool = False) -> Counts:
    """Writes hvlic-batch's JSON Lines for source to target, byte for byte,
    in bounded memory whatever the input's size, and returns the Counts of
    lines written and refused. target is a path (str or os.PathLike: the
    file is created or replaced) or a binary file object (written, not
    closed). source as for jsonl(); strict=True is hvlic-batch --strict."""
    return _write(source, target, _library.WALK_JSONL, _flags(strict))


def write_csv(
    source: Source, target: Target, *, strict: bool = False, header: bool = True
) -> Counts:
    """Writes hvlic-batch --format=csv's output for source to target, as
    write_jsonl() writes JSON Lines; header=False is --no-header."""
    return _write(source, target, _library.WALK_CSV, _output_flags(strict, header))


def _write(source: Source, target: Target, format: int, flags: int) -> Counts:
    chunks = _sources.chunks(source)
    if isinstance(target, (str, os.PathLike)):
        with open(target, "wb") as file:
            return _write_to(chunks, file, format, flags)
    if not hasattr(target, "write"):
        raise TypeError(
            "target: a path (str or os.PathLike) or a binary file object, not "
            f"{type(target).__name__}"
        )
    return _write_to(chunks, target, format, flags)


def _write_to(chunks: Iterator[bytes], file: IO[bytes], format: int, flags: int) -> Counts:
    walk = _Walk(format, flags, OUTPUT_BLOCK)
    for block in walk.outputs(chunks):
        _write_all(file, block)
    return walk.counts()


def _write_all(file: IO[bytes], block: memoryview) -> None:
    # A raw file may write less than it is given.
    while block:
        written = file.write(block)
        if written is None or written >= len(block):
            return
        block = block[written:]


def read(source: Source, *, strict: bool = False) -> Iterator[Item]:
    """One Item per line of source, in order, however many lines are bad.

    source is a path (str or os.PathLike, opened when iteration starts and
    closed when it ends), a file object opened in binary or text mode, an
    iterable of lines (str or bytes, each with or without its line end), or
    the texts as bytes; a str is a path. Lines are split as hvlic-batch
    splits them: at LF, a CR just before it dropped, a last line without LF
    counted; a str line is taken as UTF-8. (A file opened in text mode gives
    what Python reads from it: open it with newline="" to keep a lone CR,
    as hvlic-batch does.) A file is read in chunks, so memory stays the same
    whatever its size. strict=True refuses a text shorter than 220
    characters, as Verdict.SHORT.

    >>> bad = [(item.number, str(item.error)) for item in hvlic.read("inventory.txt")
    ...        if item.error]
    """
    return _items(_sources.chunks(source), _flags(strict))


def _items(chunks: Iterator[bytes], flags: int) -> Iterator[Item]:
    # The loop that runs once per line: every name it needs is local, each
    # block's items and their fields are unpacked by two C loops, and a
    # License is one tuple of its values and its record.
    items, fields = _ITEM.iter_unpack, _ITEM_FIELDS.iter_unpack
    new, license_type, item_type = _new_tuple, License, Item
    walk = _Walk(_library.WALK_ITEMS, flags, ITEMS_PER_CALL * _ITEM_SIZE)
    for raw in walk.outputs(chunks):
        index = -1
        for (number, verdict, record), (c, t, sn, ru, au, st, et, pk) in zip(
            items(raw), fields(raw)
        ):
            index += 1
            if verdict:
                yield new(item_type, (number, None, _error(raw, index, verdict)))
                continue
            # _text_value, written out: a call per field would cost a fifth
            # of the loop.
            sn = sn.decode("utf-8", "surrogateescape").partition("\0")[0]
            pk = pk.decode("utf-8", "surrogateescape").partition("\0")[0]
            yield new(
                item_type,
                (
                    number,
                    new(license_type, (c, t, sn, ru, au, st, et, pk, record)),
                    None,
                ),
            )


def _error(raw: memoryview, index: int, verdict: int) -> LicenseError:
    start = index * _ITEM_SIZE + _REASON
    position = struct.unpack_from("=I", raw, index * _ITEM_SIZE + _POSITION)[0]
    end = start + _library.REASON_MAX
    reason = bytes(raw[start:end]).split(b"\0", 1)[0]
    judged = Verdict(verdict)
    where = position if judged is Verdict.OUTSIDE_ALPHABET else None
    return LicenseError(judged, where, reason.decode("utf-8", "replace"))
