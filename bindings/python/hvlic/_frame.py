"""Many license texts, one per line, as a pandas DataFrame: hvlic-batch's
CSV table, typed, with each line's number; built from the walk's items by
NumPy, column by column."""

from __future__ import annotations

from typing import Any

from . import _library, _sources
from ._license import FIELDS, LAYOUT, _text_value
from ._sources import Source
from ._walk import _ITEM_SIZE, _NUMBER, _REASON, _RECORD, _VERDICT, _Walk, _flags

__all__ = ["frame", "COLUMNS", "FRAME_DTYPES"]

#: The columns of hvlic-batch's CSV: the eight fields, then error.
COLUMNS = FIELDS + ("error",)

#: The types of frame()'s columns, line first: nullable numbers (a refused
#: line has none), the times unsigned 64-bit and exact; texts as str, ""
#: where the CSV cell is empty.
FRAME_DTYPES = {
    "line": "int64",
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

#: Items the walk writes per call in frame().
FRAME_ITEMS = 16384

_NUMPY_CODES = {"B": "u1", "i": "<i4", "Q": "<u8"}


def _item_dtype() -> Any:
    import numpy

    names, formats, offsets = (
        ["number", "verdict", "reason"],
        ["=u8", "=i4", "S192"],
        [],
    )
    offsets += [_NUMBER, _VERDICT, _REASON]
    for name, offset, width, code in LAYOUT:
        names.append(name)
        formats.append(_NUMPY_CODES.get(code, f"S{width}"))
        offsets.append(_RECORD + offset)
    return numpy.dtype(
        {"names": names, "formats": formats, "offsets": offsets, "itemsize": _ITEM_SIZE}
    )


def frame(source: Source, *, strict: bool = False) -> Any:
    """hvlic-batch --format=csv's table for source as a pandas DataFrame: one
    row per line, in order, numbered from 1 in column line, then the nine
    CSV columns (COLUMNS), typed as FRAME_DTYPES. A refused line has its
    numbers missing (pandas.NA), its texts "" and its reason in error; a
    decoded line an empty error. The index is a RangeIndex from 0.

    source is a path (str or os.PathLike), a file object, an iterable of
    lines, or the texts as bytes, as for read(); a str is a path.
    strict=True is hvlic-batch --strict. Needs pandas (Debian:
    python3-pandas).

    >>> table = hvlic.frame("inventory.txt")
    >>> table[table.error != ""][["line", "error"]]     # the refused lines
    """
    import numpy
    import pandas

    chunks = _sources.chunks(source)
    dtype = _item_dtype()
    walk = _Walk(_library.WALK_ITEMS, _flags(strict), FRAME_ITEMS * _ITEM_SIZE)
    numbers: dict[str, list] = {name: [] for name in FRAME_DTYPES}
    texts: dict[str, list] = {"sn": [], "package_key": [], "error": []}
    for block in walk.outputs(chunks):
        items = numpy.frombuffer(block, dtype=dtype)
        refused = items["verdict"] != 0
        numbers["line"].append(items["number"].astype("int64"))
        numbers["refused"] = numbers.get("refused", []) + [refused]
        for name, kind in FRAME_DTYPES.items():
            if kind in ("object", "int64"):
                continue
            numbers[name].append(items[name].astype(kind.lower()))
        for name in ("sn", "package_key"):
            texts[name].extend(map(_text_value, items[name].tolist()))
        errors = [""] * len(items)
        for index in numpy.flatnonzero(refused).tolist():
            errors[index] = _text_value(items["reason"][index])
        texts["error"].extend(errors)
    refused = _joined(numpy, numbers.pop("refused", []), "bool")
    columns: dict[str, Any] = {}
    for name, kind in FRAME_DTYPES.items():
        if kind == "object":
            columns[name] = pandas.Series(texts[name], dtype=object)
        elif kind == "int64":
            columns[name] = _joined(numpy, numbers[name], kind)
        else:
            values = _joined(numpy, numbers[name], kind.lower())
            columns[name] = pandas.arrays.IntegerArray(values, refused.copy())
    return pandas.DataFrame(columns)


def _joined(numpy: Any, parts: list, kind: str) -> Any:
    return numpy.concatenate(parts) if parts else numpy.zeros(0, dtype=kind)
