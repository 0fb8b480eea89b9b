"""License records and texts for the command-line tests, made with Python's own
struct and base64 (the license alphabet is RFC 4648's; 165 bytes need no
padding), independently of the C++ codec."""

import base64
import struct

RECORD = struct.Struct("<64sBB32siiQQ43s")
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


def license_text(
    category,
    type_,
    sn,
    resource_unit,
    available_unit,
    start_time,
    end_time,
    package_key,
    opaque=bytes(64),
):
    """The license text of a record with these field values."""
    record = RECORD.pack(
        opaque,
        category,
        type_,
        sn,
        resource_unit,
        available_unit,
        start_time,
        end_time,
        package_key,
    )
    assert len(record) == 165
    return base64.b64encode(record)
