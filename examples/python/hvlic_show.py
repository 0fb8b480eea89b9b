#!/usr/bin/python3
"""Reads a license text from a file and shows it through libhvlic.so.1 with
ctypes: hvlic's JSON form, then the eight fields on one line as hvlic's plain
form prints them. Run it from the project folder, against the build tree
(after cmake --workflow --preset default):
    $ HVLIC_LIBRARY=build/default/libhvlic.so.1 python3 examples/python/hvlic_show.py examples/license.txt   # in the project folder
or against the installed packages (libhvlic1, python3):
    $ python3 examples/python/hvlic_show.py examples/license.txt   # in the project folder

HVLIC_LIBRARY names the copy of the library to load (default: libhvlic.so.1,
found where the system keeps its libraries).
"""
import ctypes
import os
import sys

RECORD_SIZE = 165
FORM_JSON = 2
FORM_MAX = 512


class Record(ctypes.Structure):
    _fields_ = [("bytes", ctypes.c_ubyte * RECORD_SIZE)]


class Fields(ctypes.Structure):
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


def load(path):
    lib = ctypes.CDLL(path)
    lib.hvlic_decode.argtypes = [
        ctypes.c_char_p,
        ctypes.c_size_t,
        ctypes.POINTER(Record),
        ctypes.POINTER(ctypes.c_size_t),
    ]
    lib.hvlic_decode.restype = ctypes.c_int
    lib.hvlic_read_fields.argtypes = [ctypes.POINTER(Record), ctypes.POINTER(Fields)]
    lib.hvlic_read_fields.restype = ctypes.c_int
    lib.hvlic_format.argtypes = [
        ctypes.POINTER(Record),
        ctypes.c_int,
        ctypes.c_char_p,
        ctypes.c_size_t,
    ]
    lib.hvlic_format.restype = ctypes.c_size_t
    lib.hvlic_verdict_text.argtypes = [ctypes.c_int]
    lib.hvlic_verdict_text.restype = ctypes.c_char_p
    return lib


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} LICENSE-FILE")
    lib = load(os.environ.get("HVLIC_LIBRARY", "libhvlic.so.1"))
    with open(sys.argv[1], "rb") as file:
        text = file.read().rstrip(b"\r\n")

    record, position = Record(), ctypes.c_size_t()
    verdict = lib.hvlic_decode(text, len(text), ctypes.byref(record), ctypes.byref(position))
    if verdict != 0:
        reason = lib.hvlic_verdict_text(verdict).decode()
        sys.stderr.write(f"{sys.argv[1]}: {reason} (column {position.value + 1})\n")
        sys.exit(1)

    form = ctypes.create_string_buffer(FORM_MAX)
    length = lib.hvlic_format(ctypes.byref(record), FORM_JSON, form, len(form))
    out = sys.stdout.buffer
    out.write(form.raw[:length])

    fields = Fields()
    lib.hvlic_read_fields(ctypes.byref(record), ctypes.byref(fields))
    values = [
        fields.category,
        fields.type,
        fields.sn,
        fields.resource_unit,
        fields.available_unit,
        fields.start_time,
        fields.end_time,
        fields.package_key,
    ]
    out.write(b" ".join(v if isinstance(v, bytes) else str(v).encode() for v in values) + b"\n")


if __name__ == "__main__":
    main()
