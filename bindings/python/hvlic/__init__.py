"""Read and write hvlic license texts.

A license text is 4 to 220 characters of base64 (A-Z a-z 0-9 + /, no
padding), a multiple of 4 long; it carries a 165-byte license record with
eight fields. This package is a thin layer over the C library libhvlic.so.1,
which does all the decoding, formatting and encoding:

>>> import hvlic
>>> license = hvlic.decode(open("license.txt").read().strip())
>>> license.sn, license.end_time
('HV-2026-000417', 1798761600)
>>> print(license.format(hvlic.Form.JSON), end="")   # exactly as hvlic prints it

decode() raises LicenseError (a ValueError) for a text that does not decode;
make() writes the license text of eight field values.

For many texts, one per line, every call takes its source the same way:

- a path, a str or an os.PathLike: the file is opened and read in chunks;
- a file object opened in binary mode (or text mode), read in chunks;
- an iterable of lines (str or bytes, with or without their line ends);
- bytes, bytearray or memoryview: the texts themselves, held in memory.

A str is always a path, never texts: pass texts held in a str as
``text.encode()`` or ``text.splitlines()``. Anything else is a TypeError.

>>> for item in hvlic.read("inventory.txt"):      # one Item per line
...     if item.error:
...         print(f"line {item.number}: {item.error}")
>>> hvlic.write_jsonl("inventory.txt", "licenses.jsonl")   # as hvlic-batch, in bounded memory
>>> table = hvlic.frame("inventory.txt")           # a pandas DataFrame, refused lines too

jsonl() and csv() give hvlic-batch's output as bytes; write_jsonl() and
write_csv() write it to a file. Every call is safe from any number of
threads. HVLIC_LIBRARY, when set, names the library file to load.
"""

from ._license import (
    DTYPES,
    FIELDS,
    Form,
    License,
    LicenseError,
    Verdict,
    __version__,
    decode,
    make,
)
from ._walk import Counts, Item, csv, jsonl, read, write_csv, write_jsonl
from ._frame import COLUMNS, FRAME_DTYPES, frame
from ._license import _from_record  # noqa: F401  (1.1's pickles of a License name it here)

__all__ = [
    "decode",
    "make",
    "read",
    "jsonl",
    "csv",
    "write_jsonl",
    "write_csv",
    "frame",
    "Item",
    "Counts",
    "License",
    "LicenseError",
    "Verdict",
    "Form",
    "FIELDS",
    "DTYPES",
    "COLUMNS",
    "FRAME_DTYPES",
    "__version__",
]
