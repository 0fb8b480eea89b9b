"""Finding libhvlic.so.1 and declaring the C calls that the package makes.

The library is looked for, in this order: the path in HVLIC_LIBRARY when that
is set; libhvlic.so.1 in the library directory of the prefix that this
package is installed under (PREFIX/lib/python3/dist-packages/hvlic/ gives
PREFIX/lib and PREFIX/lib/<multiarch>), so that ``cmake --install --prefix P``
works without LD_LIBRARY_PATH; then the system's, by its soname.
"""

from __future__ import annotations

import ctypes
import os
import sysconfig
from pathlib import Path

SONAME = "libhvlic.so.1"
RECORD_SIZE = 165
TEXT_MAX = 220
FORM_MAX = 512
OPAQUE_SIZE = 64
REASON_MAX = 192
STRICT = 1
WALK_JSONL = 0
WALK_CSV = 1
WALK_ITEMS = 2
WALK_ENTRIES = 3
WALK_HEADER = 2
WALK_LINE_MAX = 1024
TEXT_WORDS = 8
FINDING_DECODES_WITHOUT = 1
FINDING_UTF16 = 2

Record = ctypes.c_ubyte * RECORD_SIZE


class Fields(ctypes.Structure):
    """hvlic_fields: the eight fields as C values, texts NUL-terminated."""

    _fields_ = [
        ("category", ctypes.c_uint8),
        ("type", ctypes.c_uint8),
        ("sn", ctypes.c_char * 33),
        ("resource_unit", ctypes.c_int32),
        ("available_unit", ctypes.c_int32),
        ("start_time", ctypes.c_uint64),
        ("end_time", ctypes.c_uint64),
        ("package_key", ctypes.c_char * 44),
    ]


class WalkItem(ctypes.Structure):
    """hvlic_walk_item: one line as the walk's HVLIC_WALK_ITEMS format gives it."""

    _fields_ = [
        ("number", ctypes.c_uint64),
        ("offset", ctypes.c_uint64),
        ("length", ctypes.c_uint64),
        ("verdict", ctypes.c_int32),
        ("position", ctypes.c_uint32),
        ("record", Record),
        ("reason", ctypes.c_char * REASON_MAX),
    ]


class Finding(ctypes.Structure):
    """hvlic_finding: the first blank or invisible character of a refused text."""

    _fields_ = [
        ("code_point", ctypes.c_uint32),
        ("column", ctypes.c_uint32),
        ("size", ctypes.c_uint32),
        ("flags", ctypes.c_uint32),
    ]


class WalkTotals(ctypes.Structure):
    """hvlic_walk_totals: the lines a walk has written and, of them, the refused."""

    _fields_ = [("lines", ctypes.c_uint64), ("refused", ctypes.c_uint64)]


def candidates() -> list[str]:
    """The places to load the library from, in the order they are tried."""
    chosen = os.environ.get("HVLIC_LIBRARY")
    if chosen:
        return [chosen]
    found = []
    package = Path(__file__).resolve().parent
    # PREFIX/lib/python3/dist-packages/hvlic
    if package.parent.name == "dist-packages" and package.parent.parent.name.startswith("python3"):
        libdir = package.parents[2]
        multiarch = sysconfig.get_config_var("MULTIARCH")
        if multiarch:
            found.append(str(libdir / multiarch / SONAME))
        found.append(str(libdir / SONAME))
    found.append(SONAME)
    return found


def load() -> ctypes.CDLL:
    """The first library among candidates() that loads, its calls declared."""
    tried = []
    for place in candidates():
        # A path that is not there is not worth a dlopen; a bare soname is
        # the dynamic loader's to find.
        if "/" in place and not os.path.exists(place):
            tried.append(f"{place} (no such file)")
            continue
        try:
            return declare(ctypes.CDLL(place))
        except (OSError, AttributeError) as error:
            tried.append(f"{place} ({error})")
    raise ImportError("hvlic: cannot load libhvlic.so.1; tried: " + "; ".join(tried), name="hvlic")


def declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    """Argument and result types of every call the package makes."""
    size_p = ctypes.POINTER(ctypes.c_size_t)
    record_p = ctypes.POINTER(Record)
    # A record that is only read may be a Record or the 165 bytes of one.
    record_in = ctypes.c_void_p
    pointer = ctypes.c_void_p
    lib.hvlic_decode.argtypes = [ctypes.c_char_p, ctypes.c_size_t, record_p, size_p]
    lib.hvlic_decode.restype = ctypes.c_int
    lib.hvlic_read_fields.argtypes = [record_in, ctypes.POINTER(Fields)]
    lib.hvlic_read_fields.restype = ctypes.c_int
    lib.hvlic_format.argtypes = [
        record_in,
        ctypes.c_int,
        ctypes.c_char_p,
        ctypes.c_size_t,
    ]
    lib.hvlic_format.restype = ctypes.c_size_t
    lib.hvlic_make.argtypes = [
        ctypes.POINTER(Fields),
        ctypes.c_char_p,
        ctypes.c_char_p,
        ctypes.c_size_t,
    ]
    lib.hvlic_make.restype = ctypes.c_int
    lib.hvlic_verdict_text.argtypes = [ctypes.c_int]
    lib.hvlic_verdict_text.restype = ctypes.c_char_p
    lib.hvlic_version.argtypes = []
    lib.hvlic_version.restype = ctypes.c_char_p
    lib.hvlic_check.argtypes = [
        ctypes.c_char_p,
        ctypes.c_size_t,
        ctypes.c_uint,
        record_p,
        size_p,
        ctypes.c_char_p,
        ctypes.c_size_t,
    ]
    lib.hvlic_check.restype = ctypes.c_int
    lib.hvlic_walk_size.argtypes = []
    lib.hvlic_walk_size.restype = ctypes.c_size_t
    lib.hvlic_walk_start.argtypes = [
        pointer,
        ctypes.c_size_t,
        ctypes.c_int,
        ctypes.c_uint,
    ]
    lib.hvlic_walk_start.restype = pointer
    lib.hvlic_walk_feed.argtypes = [
        pointer,
        pointer,
        ctypes.c_size_t,
        pointer,
        ctypes.c_size_t,
        size_p,
    ]
    lib.hvlic_walk_feed.restype = ctypes.c_size_t
    lib.hvlic_walk_end.argtypes = [pointer, pointer, ctypes.c_size_t, size_p]
    lib.hvlic_walk_end.restype = ctypes.c_int
    lib.hvlic_walk_counts.argtypes = [pointer, ctypes.POINTER(WalkTotals)]
    lib.hvlic_walk_counts.restype = None
    lib.hvlic_diagnose.argtypes = [
        ctypes.c_char_p,
        ctypes.c_size_t,
        ctypes.c_uint,
        record_p,
        size_p,
        ctypes.POINTER(Finding),
        ctypes.c_char_p,
        ctypes.c_size_t,
    ]
    lib.hvlic_diagnose.restype = ctypes.c_int
    return lib
