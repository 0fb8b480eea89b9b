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
make() writes the license text of eight field values. For many texts, one
per line: jsonl() and csv() give hvlic-batch's output for a whole input, and
read() yields one Item per line of a file, never stopping at a bad one:

>>> for item in hvlic.read("inventory.txt"):
...     if item.error:
...         print(f"line {item.number}: {item.error}")

Every call is safe from any number of threads. HVLIC_LIBRARY, when set,
names the library file to load.
"""

from __future__ import annotations

import ctypes
import enum
import operator
from typing import Any, Optional, Union

from . import _library

__all__ = [
    "decode",
    "make",
    "jsonl",
    "csv",
    "read",
    "Item",
    "License",
    "LicenseError",
    "Verdict",
    "Form",
    "FIELDS",
    "DTYPES",
    "__version__",
]

_lib = _library.load()
_decode = _lib.hvlic_decode
_check = _lib.hvlic_check
_read_fields = _lib.hvlic_read_fields
_format = _lib.hvlic_format
_make = _lib.hvlic_make
_Record = _library.Record
_Fields = _library.Fields

__version__: str = _lib.hvlic_version().decode("ascii")

#: The names of the eight fields, in record order.
FIELDS = (
    "category",
    "type",
    "sn",
    "resource_unit",
    "available_unit",
    "start_time",
    "end_time",
    "package_key",
)

#: The NumPy type of each field, for a table of licenses (pandas'
#: DataFrame.astype): the times unsigned 64-bit, exact.
DTYPES = {
    "category": "uint8",
    "type": "uint8",
    "sn": "object",
    "resource_unit": "int32",
    "available_unit": "int32",
    "start_time": "uint64",
    "end_time": "uint64",
    "package_key": "object",
}

BytesLike = Union[bytes, bytearray, memoryview]


class Verdict(enum.IntEnum):
    """Why a license text was refused (the C interface's hvlic_verdict)."""

    EMPTY = 1  #: no characters
    TOO_LONG = 2  #: more than 220 characters
    NOT_GROUPS = 3  #: a length that is not a multiple of 4
    OUTSIDE_ALPHABET = 4  #: a character outside A-Z a-z 0-9 + /, at LicenseError.position
    SHORT = 6  #: decodes, but shorter than 220 characters: refused only when strict


class Form(enum.IntEnum):
    """The forms that License.format() writes, as hvlic's display-format numbers."""

    PLAIN = 0  #: one line of the eight values
    XML = 1  #: an <hv_license> fragment, ten lines
    JSON = 2  #: a JSON object, ten lines


class LicenseError(ValueError):
    """A license text that is refused.

    The message is the reason, in the words hvlic-batch writes (columns
    counted from 1), with the first blank or invisible character named when
    the text holds one. verdict is the Verdict; position is the index of the
    refused character, counted from 0 in the text as given (characters of a
    str, bytes of a bytes-like object or of a line), for
    Verdict.OUTSIDE_ALPHABET, else None.
    """

    verdict: Verdict
    position: Optional[int]

    def __init__(self, verdict: Verdict, position: Optional[int], reason: str) -> None:
        super().__init__(reason)
        self.verdict = verdict
        self.position = position

    def __reduce__(self) -> tuple:
        return (LicenseError, (self.verdict, self.position, str(self)))


def _text_value(raw: bytes) -> str:
    return raw.decode("utf-8", "surrogateescape")


class License:
    """A decoded license: its 165-byte record and the record's eight fields.

    An immutable value, made by decode() and read(). The fields, in record order:
    category and type (0..255), sn (str), resource_unit and available_unit
    (signed 32-bit), start_time and end_time (0..2**64 - 1, exact), and
    package_key (str). A text field's bytes that are not UTF-8 are held as
    surrogates (the "surrogateescape" error handler), so
    ``license.sn.encode("utf-8", "surrogateescape")`` gives the field's bytes.
    Licenses are equal when their records are.
    """

    __slots__ = ("_record", "_values")

    _record: Any
    _values: tuple

    def __new__(cls, *args: Any, **kwargs: Any) -> "License":
        raise TypeError("License values are made by hvlic.decode()")

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError(f"License is immutable: cannot set {name!r}")

    def __delattr__(self, name: str) -> None:
        raise AttributeError(f"License is immutable: cannot delete {name!r}")

    def _fields(self) -> tuple:
        # The fields are read from the record when first asked for, so that
        # decode() itself is one call into the library.
        try:
            return self._values
        except AttributeError:
            fields = _Fields()
            _read_fields(self._record, fields)
            values = (
                fields.category,
                fields.type,
                _text_value(fields.sn),
                fields.resource_unit,
                fields.available_unit,
                fields.start_time,
                fields.end_time,
                _text_value(fields.package_key),
            )
            _set_values(self, values)
            return values

    @property
    def category(self) -> int:
        """category, 0..255."""
        return self._fields()[0]

    @property
    def type(self) -> int:
        """type, 0..255."""
        return self._fields()[1]

    @property
    def sn(self) -> str:
        """sn: at most 32 bytes, up to the field's first NUL."""
        return self._fields()[2]

    @property
    def resource_unit(self) -> int:
        """resource_unit, signed 32-bit."""
        return self._fields()[3]

    @property
    def available_unit(self) -> int:
        """available_unit, signed 32-bit."""
        return self._fields()[4]

    @property
    def start_time(self) -> int:
        """start_time, unsigned 64-bit."""
        return self._fields()[5]

    @property
    def end_time(self) -> int:
        """end_time, unsigned 64-bit."""
        return self._fields()[6]

    @property
    def package_key(self) -> str:
        """package_key: at most 43 bytes, up to the field's first NUL."""
        return self._fields()[7]

    @property
    def record(self) -> bytes:
        """The 165 bytes of the license record, opaque_block included."""
        return bytes(self._record)

    @property
    def opaque_block(self) -> bytes:
        """The record's first 64 bytes, which hvlic never shows."""
        return bytes(self._record[: _library.OPAQUE_SIZE])

    def as_dict(self) -> dict[str, Any]:
        """The eight fields by name, in record order: make(**as_dict()) writes them back."""
        return dict(zip(FIELDS, self._fields()))

    def format(self, form: int = Form.PLAIN) -> str:
        """Exactly what hvlic prints for this license in form (Form.PLAIN, .XML or
        .JSON; any other number gives ""), text values raw, as a str decoded
        like the text fields."""
        form = operator.index(form)
        if not -(2**31) <= form < 2**31:
            return ""
        out = ctypes.create_string_buffer(_library.FORM_MAX)
        length = _format(self._record, form, out, _library.FORM_MAX)
        return _text_value(out.raw[:length])

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, License):
            return NotImplemented
        return bytes(self._record) == bytes(other._record)

    def __hash__(self) -> int:
        return hash(bytes(self._record))

    def __repr__(self) -> str:
        values = ", ".join(f"{name}={value!r}" for name, value in zip(FIELDS, self._fields()))
        return f"License({values})"

    def __reduce__(self) -> tuple:
        return (_from_record, (bytes(self._record),))


_new_license = object.__new__
_set_record = License._record.__set__  # type: ignore[attr-defined]
_set_values = License._values.__set__  # type: ignore[attr-defined]


def _from_record(record: bytes) -> License:
    if len(record) != _library.RECORD_SIZE:
        raise ValueError(f"a license record is {_library.RECORD_SIZE} bytes, not {len(record)}")
    license = _new_license(License)
    _set_record(license, bytes(record))
    return license


def _as_bytes(text: object) -> bytes:
    """The text as the bytes the library judges: a str as UTF-8, as
    hvlic-batch reads a file (a character that "surrogateescape" stands for
    gives its byte back; any other lone surrogate is kept as its three
    bytes, outside the alphabet too). Every character before the first
    refused one is ASCII, so a refusal's position is the same index in the
    str as in its bytes."""
    if isinstance(text, str):
        try:
            return text.encode("utf-8", "surrogateescape")
        except UnicodeEncodeError:
            return text.encode("utf-8", "surrogatepass")
    try:
        return memoryview(text).tobytes()  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(
            "a license text is a str or a bytes-like object, not " f"{type(text).__name__}"
        ) from None


def decode(text: Union[str, BytesLike], *, strict: bool = False) -> License:
    """Decode a license text (str, or bytes, bytearray, memoryview) into a License.

    A str is judged as its UTF-8 bytes, as hvlic-batch judges a line.

    Raises LicenseError, with its verdict and position, when the text is
    empty, longer than 220 characters, not a multiple of 4 long or holds a
    character outside the alphabet, and with strict=True also when it is
    shorter than 220 characters (Verdict.SHORT: a text cut short); TypeError
    for anything else than a text.
    """
    # The common case first: an ASCII str or bytes, one call into the library.
    if type(text) is str:
        try:
            data = text.encode("ascii")
        except UnicodeEncodeError:
            data = _as_bytes(text)
    elif type(text) is bytes:
        data = text
    else:
        data = _as_bytes(text)
    record = _Record()
    if strict:
        if _check(data, len(data), _library.STRICT, record, None, None, 0):
            _refuse(data, _library.STRICT)
    elif _decode(data, len(data), record, None):
        _refuse(data, 0)
    license = _new_license(License)
    _set_record(license, record)
    return license


def _refuse(data: bytes, flags: int) -> None:
    position = ctypes.c_size_t()
    reason = ctypes.create_string_buffer(_library.REASON_MAX)
    verdict = Verdict(
        _check(
            data, len(data), flags, _Record(), ctypes.byref(position), reason, _library.REASON_MAX
        )
    )
    where = position.value if verdict is Verdict.OUTSIDE_ALPHABET else None
    raise LicenseError(verdict, where, reason.value.decode("utf-8", "replace"))


def _number(name: str, value: object, low: int, high: int) -> int:
    try:
        number = operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name}: a whole number, not {type(value).__name__}") from None
    if not low <= number <= high:
        raise ValueError(f"{name}: {number} is not in {low}..{high}")
    return number


def _text(name: str, value: object, width: int) -> bytes:
    if isinstance(value, str):
        try:
            raw = value.encode("utf-8", "surrogateescape")
        except UnicodeEncodeError as error:
            raise ValueError(f"{name}: not encodable as UTF-8: {error.reason}") from None
    else:
        try:
            raw = memoryview(value).tobytes()  # type: ignore[arg-type]
        except TypeError:
            raise TypeError(
                f"{name}: a str or a bytes-like object, not " f"{type(value).__name__}"
            ) from None
    if len(raw) > width:
        raise ValueError(f"{name}: {len(raw)} bytes, longer than {width}")
    if b"\0" in raw:
        raise ValueError(f"{name}: holds a NUL byte, which would end the text")
    return raw


def make(
    *,
    category: int,
    type: int,
    sn: Union[str, BytesLike],
    resource_unit: int,
    available_unit: int,
    start_time: int,
    end_time: int,
    package_key: Union[str, BytesLike],
    opaque_block: Optional[BytesLike] = None,
) -> str:
    """The 220-character license text of a record with these field values.

    Numbers are checked against their fields' ranges (category and type
    0..255, the units signed 32-bit, the times 0..2**64 - 1); sn holds at
    most 32 bytes and package_key at most 43 (a str is encoded as UTF-8 with
    "surrogateescape"), without a NUL. opaque_block is 64 bytes (None: 64 zero
    bytes). A value outside its field raises ValueError naming the field;
    a value of the wrong kind, TypeError.
    """
    fields = _Fields()
    fields.category = _number("category", category, 0, 255)
    fields.type = _number("type", type, 0, 255)
    fields.sn = _text("sn", sn, 32)
    fields.resource_unit = _number("resource_unit", resource_unit, -(2**31), 2**31 - 1)
    fields.available_unit = _number("available_unit", available_unit, -(2**31), 2**31 - 1)
    fields.start_time = _number("start_time", start_time, 0, 2**64 - 1)
    fields.end_time = _number("end_time", end_time, 0, 2**64 - 1)
    fields.package_key = _text("package_key", package_key, 43)
    opaque = None
    if opaque_block is not None:
        opaque = _text_block(opaque_block)
    out = ctypes.create_string_buffer(_library.TEXT_MAX + 1)
    if _make(fields, opaque, out, len(out)) != _library.TEXT_MAX:
        raise ValueError("hvlic_make refused the fields")  # checked above; not expected
    return out.value.decode("ascii")


def _text_block(value: object) -> bytes:
    try:
        raw = memoryview(value).tobytes()  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(
            "opaque_block: a bytes-like object, not " f"{type(value).__name__}"
        ) from None
    if len(raw) != _library.OPAQUE_SIZE:
        raise ValueError(f"opaque_block: {len(raw)} bytes, not {_library.OPAQUE_SIZE}")
    return raw


from ._walk import Item, csv, jsonl, read  # noqa: E402  (the walk needs License above)
