"""One license text: decode() into a License, make() from field values."""

from __future__ import annotations

import ctypes
import enum
import operator
import struct
from collections import _tuplegetter  # type: ignore[attr-defined]
from typing import Any, Optional, Union

from . import _library

_lib = _library.load()
_decode = _lib.hvlic_decode
_check = _lib.hvlic_check
_diagnose = _lib.hvlic_diagnose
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

# The record's layout: each field's offset, width and struct code (numbers
# little-endian). The fields are read from the record in Python, many at a
# time, as the C interface would read them one call per record; the layout
# is checked against hvlic_read_fields when the package is imported.
LAYOUT = (
    # name, offset, width, code
    ("category", 64, 1, "B"),
    ("type", 65, 1, "B"),
    ("sn", 66, 32, "32s"),
    ("resource_unit", 98, 4, "i"),
    ("available_unit", 102, 4, "i"),
    ("start_time", 106, 8, "Q"),
    ("end_time", 114, 8, "Q"),
    ("package_key", 122, 43, "43s"),
)


def layout_format(at: int, size: int) -> str:
    """A struct format that reads the eight fields of a record found at
    offset at of a unit of size bytes."""
    codes, place = ["<"], 0
    for _, offset, width, code in LAYOUT:
        codes.append(f"{at + offset - place}x{code}")
        place = at + offset + width
    codes.append(f"{size - place}x")
    return "".join(codes)


_FIELDS = struct.Struct(layout_format(0, _library.RECORD_SIZE))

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
    # A NUL is never part of a UTF-8 sequence, so decoding the whole field
    # and cutting at its first NUL gives what decoding up to the NUL gives.
    return raw.decode("utf-8", "surrogateescape").partition("\0")[0]


class License(tuple):
    """A decoded license: its 165-byte record and the record's eight fields.

    An immutable value, made by decode() and read(). The fields, in record order:
    category and type (0..255), sn (str), resource_unit and available_unit
    (signed 32-bit), start_time and end_time (0..2**64 - 1, exact), and
    package_key (str). A text field's bytes that are not UTF-8 are held as
    surrogates (the "surrogateescape" error handler), so
    ``license.sn.encode("utf-8", "surrogateescape")`` gives the field's bytes.
    Fields are read by name, or all at once with as_dict(). Licenses are
    equal when their records are.
    """

    # The values sit in a tuple, read by the same C getters that a
    # namedtuple's fields have: a license costs one allocation, and a field
    # read no Python call. The sequence itself is not part of the value.
    __slots__ = ()

    category: int = _tuplegetter(0, "category, 0..255.")
    type: int = _tuplegetter(1, "type, 0..255.")
    sn: str = _tuplegetter(2, "sn: at most 32 bytes, up to the field's first NUL.")
    resource_unit: int = _tuplegetter(3, "resource_unit, signed 32-bit.")
    available_unit: int = _tuplegetter(4, "available_unit, signed 32-bit.")
    start_time: int = _tuplegetter(5, "start_time, unsigned 64-bit.")
    end_time: int = _tuplegetter(6, "end_time, unsigned 64-bit.")
    package_key: str = _tuplegetter(
        7, "package_key: at most 43 bytes, up to the field's first NUL."
    )
    record: bytes = _tuplegetter(8, "The 165 bytes of the license record, opaque_block included.")

    def __new__(cls, *args: Any, **kwargs: Any) -> "License":
        raise TypeError("License values are made by hvlic.decode()")

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError(f"License is immutable: cannot set {name!r}")

    def __delattr__(self, name: str) -> None:
        raise AttributeError(f"License is immutable: cannot delete {name!r}")

    def _not_a_sequence(self, *args: Any) -> Any:
        raise TypeError("a License's fields are read by name (license.sn) or as_dict()")

    __iter__ = __len__ = __getitem__ = __contains__ = _not_a_sequence  # type: ignore
    __add__ = __mul__ = __rmul__ = _not_a_sequence  # type: ignore
    __lt__ = __le__ = __gt__ = __ge__ = _not_a_sequence  # type: ignore
    count = index = _not_a_sequence  # type: ignore

    def __bool__(self) -> bool:
        return True

    @property
    def opaque_block(self) -> bytes:
        """The record's first 64 bytes, which hvlic never shows."""
        return self.record[: _library.OPAQUE_SIZE]

    def as_dict(self) -> dict[str, Any]:
        """The eight fields by name, in record order: make(**as_dict()) writes them back."""
        return dict(zip(FIELDS, _values(self)))

    def format(self, form: int = Form.PLAIN) -> str:
        """Exactly what hvlic prints for this license in form (Form.PLAIN, .XML or
        .JSON; any other number gives ""), text values raw, as a str decoded
        like the text fields."""
        form = operator.index(form)
        if not -(2**31) <= form < 2**31:
            return ""
        out = ctypes.create_string_buffer(_library.FORM_MAX)
        length = _format(self.record, form, out, _library.FORM_MAX)
        return out.raw[:length].decode("utf-8", "surrogateescape")

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, License):
            return NotImplemented
        return self.record == other.record

    def __ne__(self, other: object) -> bool:
        if not isinstance(other, License):
            return NotImplemented
        return self.record != other.record

    def __hash__(self) -> int:
        return hash(self.record)

    def __repr__(self) -> str:
        values = ", ".join(f"{name}={value!r}" for name, value in zip(FIELDS, _values(self)))
        return f"License({values})"

    def __reduce__(self) -> tuple:
        return (_from_record, (self.record,))


_new_tuple = tuple.__new__
_tuple_slice = tuple.__getitem__


def _values(license: License) -> tuple:
    return _tuple_slice(license, slice(0, 8))


def _license(record: bytes) -> License:
    """The License of a record given as 165 bytes."""
    c, t, sn, ru, au, st, et, pk = _FIELDS.unpack(record)
    return _new_tuple(License, (c, t, _text_value(sn), ru, au, st, et, _text_value(pk), record))


def _from_record(record: bytes) -> License:
    if len(record) != _library.RECORD_SIZE:
        raise ValueError(f"a license record is {_library.RECORD_SIZE} bytes, not {len(record)}")
    return _license(bytes(record))


def _check_layout() -> None:
    # A record whose every field has a value that no other layout reads the
    # same, read by the library and by LAYOUT.
    fields = _Fields(
        7, 201, b"s" * 31 + b"n", -5, 2**31 - 3, 2**64 - 11, 2**40 + 9, b"k" * 42
    )
    out = ctypes.create_string_buffer(_library.TEXT_MAX + 1)
    _make(fields, bytes(range(64)), out, len(out))
    record = _Record()
    _decode(out.value, _library.TEXT_MAX, record, None)
    license = _license(bytes(record))
    _read_fields(record, fields)
    expected = tuple(getattr(fields, name) for name in FIELDS)
    if _values(license) != tuple(v.decode() if type(v) is bytes else v for v in expected):
        raise ImportError("hvlic: the record layout disagrees with libhvlic.so.1", name="hvlic")


_check_layout()


def _utf8(text: str) -> bytes:
    """A str as the bytes hvlic-batch would read from a UTF-8 file: a
    character that "surrogateescape" stands for gives its byte back; any
    other lone surrogate is kept as its three bytes."""
    try:
        return text.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError:
        return text.encode("utf-8", "surrogatepass")


def _as_bytes(text: object) -> bytes:
    try:
        return memoryview(text).tobytes()  # type: ignore[arg-type]
    except TypeError:
        if isinstance(text, (str, bytes)):
            raise
        raise TypeError(
            f"a license text is a str or a bytes-like object, not {type(text).__name__}"
        ) from None


def decode(text: Union[str, BytesLike], *, strict: bool = False) -> License:
    """Decode a license text (str, or bytes, bytearray, memoryview) into a License.

    A str is judged by its characters: a character outside the alphabet
    (é, a zero width space, a surrogate) is refused where it stands, its
    position and the words' column counted in characters. Bytes are judged
    as hvlic-batch judges a line, a column counting bytes.

    Raises LicenseError, with its verdict and position, when the text is
    empty, longer than 220 characters, not a multiple of 4 long or holds a
    character outside the alphabet, and with strict=True also when it is
    shorter than 220 characters (Verdict.SHORT: a text cut short); TypeError
    for anything else than a text.
    """
    # The common case first: an ASCII str or bytes, one call into the library.
    if type(text) is bytes:
        data = text
    elif isinstance(text, str):
        if not text.isascii():
            _refuse_characters(str(text), _library.STRICT if strict else 0)
        data = text.encode("ascii")
    else:
        data = _as_bytes(text)
    record = _Record()
    if strict:
        if _check(data, len(data), _library.STRICT, record, None, None, 0):
            _refuse(data, _library.STRICT)
    elif _decode(data, len(data), record, None):
        _refuse(data, 0)
    return _license(bytes(record))


def _judge(data: bytes, flags: int) -> tuple[Verdict, Optional[int], str, Any]:
    position = ctypes.c_size_t()
    finding = _library.Finding()
    reason = ctypes.create_string_buffer(_library.REASON_MAX)
    verdict = _diagnose(
        data,
        len(data),
        flags,
        _Record(),
        ctypes.byref(position),
        ctypes.byref(finding),
        reason,
        _library.REASON_MAX,
    )
    where = position.value if verdict == Verdict.OUTSIDE_ALPHABET else None
    return Verdict(verdict), where, reason.value.decode("utf-8", "replace"), finding


def _refuse(data: bytes, flags: int) -> None:
    position = ctypes.c_size_t()
    reason = ctypes.create_string_buffer(_library.REASON_MAX)
    verdict = Verdict(
        _check(
            data,
            len(data),
            flags,
            None,
            ctypes.byref(position),
            reason,
            _library.REASON_MAX,
        )
    )
    where = position.value if verdict is Verdict.OUTSIDE_ALPHABET else None
    raise LicenseError(verdict, where, reason.value.decode("utf-8", "replace"))


def _refuse_characters(text: str, flags: int) -> None:
    """Refuses a str that holds a character beyond ASCII, judged by its
    characters: the library judges the text with each such character as one
    byte outside the alphabet ("?"), so lengths, positions and columns are
    counted in characters. A blank or invisible character beyond ASCII (a
    no-break or zero width space), found in the text's UTF-8, is named by
    the library in a text where it alone keeps its bytes: every character
    before it is one byte, so its column is its column in characters."""
    standins = text.encode("ascii", "replace")
    verdict, where, reason, _ = _judge(standins, flags)
    data = _utf8(text)
    *_, finding = _judge(data, flags)
    if finding.code_point >= 0x80:
        index = len(data[: finding.column - 1].decode("utf-8", "surrogateescape"))
        after = index + 1
        alone = standins[:index] + text[index].encode("utf-8") + standins[after:]
        *_, naming, _ = _judge(alone, flags)
        start = naming.find(": U+")
        if start >= 0:
            # The reason of the text without any blank, then the naming.
            *_, bare, _ = _judge(standins.translate(_BLANKS_AS_STANDINS), flags)
            reason = bare + naming[start:]
    raise LicenseError(verdict, where, reason)


_BLANKS_AS_STANDINS = bytes.maketrans(b" \t\r\n", b"????")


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
