"""What libhvlic.so.1 says of one text, read through its C interface with
ctypes: the reason in the words of one text and the finding behind it, which
the extension's errors must carry unchanged."""

import ctypes
import os
from typing import NamedTuple

STRICT = 1
TEXT_WORDS = 8
DECODES_WITHOUT = 1
REASON_MAX = 192


class Finding(ctypes.Structure):
    _fields_ = [
        ("code_point", ctypes.c_uint32),
        ("column", ctypes.c_uint32),
        ("size", ctypes.c_uint32),
        ("flags", ctypes.c_uint32),
    ]


class Words(NamedTuple):
    reason: str  # "" for a text that decodes
    hint: str  # the HINT that the extension adds, or ""


def _library():
    library = ctypes.CDLL(os.environ.get("HVLIC_LIBRARY") or "libhvlic.so.1")
    library.hvlic_diagnose.restype = ctypes.c_int
    library.hvlic_diagnose.argtypes = [
        ctypes.c_char_p,
        ctypes.c_size_t,
        ctypes.c_uint,
        ctypes.c_void_p,
        ctypes.c_void_p,
        ctypes.POINTER(Finding),
        ctypes.c_char_p,
        ctypes.c_size_t,
    ]
    library.hvlic_character_name.restype = ctypes.c_char_p
    library.hvlic_character_name.argtypes = [ctypes.c_uint32]
    return library


def text_words(text, strict=False):
    """The reason for text as one text, and the extension's hint for it."""
    library = _library()
    finding = Finding()
    reason = ctypes.create_string_buffer(REASON_MAX)
    flags = TEXT_WORDS | (STRICT if strict else 0)
    library.hvlic_diagnose(
        text, len(text), flags, None, None, ctypes.byref(finding), reason, REASON_MAX
    )
    hint = ""
    if finding.flags & DECODES_WITHOUT:
        name = library.hvlic_character_name(finding.code_point) or b"character"
        hint = (
            f"Remove the U+{finding.code_point:04X} {name.decode()} at column {finding.column}:"
            " the text decodes without it."
        )
    return Words(reason.value.decode(), hint)
