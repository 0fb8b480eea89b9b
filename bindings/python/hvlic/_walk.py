"""Many license texts, one per line, through the library's walk
(hvlic_walk_*): hvlic-batch's JSON Lines and CSV for a whole input, and one
Item per line for a file or any iterable of lines, read in chunks."""

from __future__ import annotations

import ctypes
import os
import struct
from typing import IO, Iterable, Iterator, NamedTuple, Optional, Union

from . import _library
from . import License, LicenseError, Verdict, _lib, _new_license, _set_record

__all__ = ["jsonl", "csv", "read", "Item"]

_walk_size = _lib.hvlic_walk_size()
_walk_start = _lib.hvlic_walk_start
_walk_feed = _lib.hvlic_walk_feed
_walk_end = _lib.hvlic_walk_end

#: Bytes read from a file at a time by read().
CHUNK = 1 << 20
#: Items the walk writes per call in read(): about 1.6 MB of them.
ITEMS_PER_CALL = 4096

_ITEM_SIZE = ctypes.sizeof(_library.WalkItem)
_NUMBER = _library.WalkItem.number.offset
_VERDICT = _library.WalkItem.verdict.offset
_POSITION = _library.WalkItem.position.offset
_RECORD = _library.WalkItem.record.offset
_REASON = _library.WalkItem.reason.offset
# number, verdict, position and record of one item; its reason is read only
# for a refused line.
_ITEM = struct.Struct(
    f"={_NUMBER}xQ{_VERDICT - _NUMBER - 8}xiI{_RECORD - _POSITION - 4}x"
    f"{_library.RECORD_SIZE}s{_ITEM_SIZE - _RECORD - _library.RECORD_SIZE}x"
)
assert _ITEM.size == _ITEM_SIZE and _POSITION == _VERDICT + 4


class Item(NamedTuple):
    """One line of read()'s input: its number (from 1), and either the
    License it holds or the LicenseError that says why it was refused."""

    number: int
    license: Optional[License]
    error: Optional[LicenseError]


_new_item = tuple.__new__


def _start(format: int, flags: int) -> tuple:
    """A walk in memory that Python owns: (the memory, the walk)."""
    memory = ctypes.create_string_buffer(_walk_size)  # aligned as malloc aligns
    walk = _walk_start(memory, _walk_size, format, flags)
    if not walk:
        raise ValueError("hvlic_walk_start refused the format or flags")  # not expected
    return memory, walk


def _flags(strict: bool) -> int:
    return _library.STRICT if strict else 0


def _address(data: bytes) -> int:
    """The address of a bytes object's own bytes (no copy is made)."""
    return ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value or 0


def _input(data: object, what: str) -> bytes:
    """data as bytes: a str as UTF-8 (a character that surrogateescape
    stands for gives its byte back), a bytes-like object as its bytes."""
    if type(data) is bytes:
        return data
    if isinstance(data, str):
        return data.encode("utf-8", "surrogateescape")
    try:
        return memoryview(data).tobytes()  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(
            f"{what}: a str or a bytes-like object, not " f"{type(data).__name__}"
        ) from None


# The output is written straight into the bytes object that is returned, as
# a C extension would build it: made without contents, filled, then cut to
# the length written (a reallocation in place), with no copy of its hundreds
# of megabytes. Until it is handed over, the object is owned through a raw
# pointer that nothing else can see.
_new_bytes = ctypes.pythonapi.PyBytes_FromStringAndSize
_new_bytes.argtypes = [ctypes.c_void_p, ctypes.c_ssize_t]
_new_bytes.restype = ctypes.c_void_p
_bytes_data = ctypes.pythonapi.PyBytes_AsString
_bytes_data.argtypes = [ctypes.c_void_p]
_bytes_data.restype = ctypes.c_void_p
_resize_bytes = ctypes.pythonapi._PyBytes_Resize
_resize_bytes.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_ssize_t]
_resize_bytes.restype = ctypes.c_int
_release = ctypes.pythonapi.Py_DecRef
_release.argtypes = [ctypes.c_void_p]
_release.restype = None


def _convert(data: bytes, format: int, flags: int) -> bytes:
    """The walk's output for the whole of data, in as few calls as the
    output's size allows: one, when the first guess at it holds."""
    length = len(data)
    memory, walk = _start(format, flags)
    written = ctypes.c_size_t()
    address = _address(data)
    # A license line gives about as many bytes as it has; the output grows
    # when refused or empty lines give more.
    capacity = length + (length >> 3) + 2 * _library.WALK_LINE_MAX
    output = ctypes.c_void_p(_new_bytes(None, capacity))
    if not output:
        raise MemoryError
    try:
        done = used = 0
        while True:
            room = capacity - used
            if done == length or room < 2 * _library.WALK_LINE_MAX:
                if done == length and room >= _library.WALK_LINE_MAX:
                    break
                capacity *= 2
                if _resize_bytes(ctypes.byref(output), capacity):
                    output = ctypes.c_void_p()  # freed by the failed resize
                    raise MemoryError
                continue
            done += _walk_feed(
                walk, address + done, length - done, _bytes_data(output) + used, room, written
            )
            used += written.value
        if _walk_end(walk, _bytes_data(output) + used, capacity - used, written):
            raise RuntimeError("hvlic_walk_end: no room")  # room is kept for it
        used += written.value
        if _resize_bytes(ctypes.byref(output), used):
            output = ctypes.c_void_p()
            raise MemoryError
        result = ctypes.cast(output, ctypes.py_object).value
    finally:
        if output:
            _release(output)
    return result


def jsonl(data: Union[str, bytes, bytearray, memoryview], *, strict: bool = False) -> bytes:
    """hvlic-batch's JSON Lines for data (one license text per line; a str is
    taken as UTF-8), byte for byte: one JSON object per line, the license's
    fields or {"error": reason}. strict=True is hvlic-batch --strict."""
    return _convert(_input(data, "data"), _library.WALK_JSONL, _flags(strict))


def csv(
    data: Union[str, bytes, bytearray, memoryview], *, strict: bool = False, header: bool = True
) -> bytes:
    """hvlic-batch --format=csv's output for data, byte for byte: rows that end
    in CR LF, the header row first unless header=False (--no-header).
    strict=True is hvlic-batch --strict."""
    flags = _flags(strict) | (_library.WALK_HEADER if header else 0)
    return _convert(_input(data, "data"), _library.WALK_CSV, flags)


Source = Union[str, "os.PathLike[str]", bytes, IO[bytes], IO[str], Iterable[Union[str, bytes]]]


def read(source: Source, *, strict: bool = False) -> Iterator[Item]:
    """One Item per line of source, in order, however many lines are bad.

    source is a path (str, bytes or os.PathLike, opened when iteration
    starts and closed when it ends), a file object opened in binary or text
    mode, or an iterable of lines (str or bytes, each with or without its
    line end). Lines are split as hvlic-batch splits them: at LF, a CR just
    before it dropped, a last line without LF counted; a str is taken as
    UTF-8. (A file opened in text mode gives what Python reads from it: open
    it with newline="" to keep a lone CR, as hvlic-batch does.) A file is read CHUNK bytes at a time, so memory stays the same
    whatever its size. strict=True refuses a text shorter than 220
    characters, as Verdict.SHORT.

    >>> bad = [(item.number, str(item.error)) for item in hvlic.read("inventory.txt")
    ...        if item.error]
    """
    if isinstance(source, (str, bytes)) or hasattr(source, "__fspath__"):
        chunks = _file_chunks(source)  # type: ignore[arg-type]
    elif hasattr(source, "read"):
        chunks = _object_chunks(source)  # type: ignore[arg-type]
    else:
        try:
            lines = iter(source)  # type: ignore[arg-type]
        except TypeError:
            raise TypeError(
                "source: a path, a file object or an iterable of lines, not "
                f"{type(source).__name__}"
            ) from None
        chunks = _line_chunks(lines)
    return _items(chunks, _flags(strict))


def _file_chunks(path: Union[str, bytes, "os.PathLike[str]"]) -> Iterator[bytes]:
    with open(path, "rb") as file:
        while chunk := file.read(CHUNK):
            yield chunk


def _object_chunks(file: Union[IO[bytes], IO[str]]) -> Iterator[bytes]:
    while chunk := file.read(CHUNK):
        yield _input(chunk, "source.read()")


def _line_chunks(lines: Iterator[Union[str, bytes]]) -> Iterator[bytes]:
    pending: list[bytes] = []
    size = 0
    for line in lines:
        data = _input(line, "a line")
        if not data.endswith(b"\n"):
            data += b"\n"
        pending.append(data)
        size += len(data)
        if size >= CHUNK:
            yield b"".join(pending)
            pending.clear()
            size = 0
    if pending:
        yield b"".join(pending)


def _items(chunks: Iterator[bytes], flags: int) -> Iterator[Item]:
    # The loop that runs once per line: every name it needs is local.
    unpack = _ITEM.iter_unpack
    new_license, set_record, new_item = _new_license, _set_record, _new_item
    for raw in _item_blocks(chunks, flags):
        first = _first_number(raw)
        for number, verdict, position, record in unpack(raw):
            if verdict:
                start = (number - first) * _ITEM_SIZE + _REASON
                reason = bytes(raw[start : start + _library.REASON_MAX]).split(b"\0", 1)[0]
                reason = reason.decode("utf-8", "replace")
                verdict = Verdict(verdict)
                where = position if verdict is Verdict.OUTSIDE_ALPHABET else None
                yield new_item(Item, (number, None, LicenseError(verdict, where, reason)))
            else:
                license = new_license(License)
                set_record(license, record)
                yield new_item(Item, (number, license, None))


def _first_number(raw: bytes) -> int:
    return struct.unpack_from("=Q", raw, _NUMBER)[0]


def _item_blocks(chunks: Iterator[bytes], flags: int) -> Iterator[memoryview]:
    """The walk's items for chunks, up to ITEMS_PER_CALL items at a time, each
    block valid until the next is asked for."""
    memory, walk = _start(_library.WALK_ITEMS, flags)
    capacity = ITEMS_PER_CALL * _ITEM_SIZE + _library.WALK_LINE_MAX
    out = ctypes.create_string_buffer(capacity)
    view, written = memoryview(out).cast("B"), ctypes.c_size_t()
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
