"""The one rule for where many license texts come from, one per line.

A path (str or os.PathLike) is a file to open; a file object is read in
chunks; an iterable of lines is lines; bytes, bytearray and memoryview are
the texts themselves. A str is never texts, so that a file's name and a
file's contents cannot be taken for each other."""

from __future__ import annotations

import os
from typing import IO, Iterable, Iterator, Union

#: Bytes read from a file at a time.
CHUNK = 1 << 20

Source = Union[
    str,
    "os.PathLike[str]",
    "os.PathLike[bytes]",
    IO[bytes],
    IO[str],
    Iterable[Union[str, bytes]],
    bytes,
    bytearray,
    memoryview,
]

WHAT_TO_PASS = (
    "a path (str or os.PathLike), a binary file object, an iterable of lines, "
    "or the texts as bytes"
)


def chunks(source: object) -> Iterator[bytes]:
    """The bytes of source, in chunks cut anywhere. The kind of source is
    judged now (a TypeError for a wrong one); a file is opened, and
    read, only when the chunks are."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return iter((bytes(source),))
    if isinstance(source, str):
        if "\n" in source:
            raise TypeError(
                "source: a str is a path, and this one holds a line end; pass license "
                "texts held in a str as text.encode() or text.splitlines()"
            )
        return _file_chunks(source)
    if isinstance(source, os.PathLike):
        return _file_chunks(source)
    if hasattr(source, "read"):
        return _object_chunks(source)  # type: ignore[arg-type]
    try:
        lines = iter(source)  # type: ignore[call-overload]
    except TypeError:
        raise TypeError(f"source: {WHAT_TO_PASS}; not {type(source).__name__}") from None
    return _line_chunks(lines)


def _file_chunks(path: Union[str, "os.PathLike[str]", "os.PathLike[bytes]"]) -> Iterator[bytes]:
    with open(path, "rb") as file:
        while chunk := file.read(CHUNK):
            yield chunk


def _object_chunks(file: Union[IO[bytes], IO[str]]) -> Iterator[bytes]:
    while chunk := file.read(CHUNK):
        yield _line_bytes(chunk, "source.read()")


def _line_chunks(lines: Iterator[Union[str, bytes]]) -> Iterator[bytes]:
    pending: list[bytes] = []
    size = 0
    for line in lines:
        data = _line_bytes(line, "a line")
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


def _line_bytes(data: object, what: str) -> bytes:
    """A line or a text file's chunk as bytes: a str as UTF-8 (a character
    that surrogateescape stands for gives its byte back)."""
    if type(data) is bytes:
        return data
    if isinstance(data, str):
        return data.encode("utf-8", "surrogateescape")
    try:
        return memoryview(data).tobytes()  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(
            f"{what}: a str or a bytes-like object, not {type(data).__name__}"
        ) from None
