#!/usr/bin/env python3
"""Runs the built hvlic as a user would and checks its exact stdout, stderr and exit status.

usage: cli_test.py [HVLIC PROJECT_DIR] [--case GROUP[::ROW] | --list]
"""
import json
import random
import subprocess
import sys
import xml.etree.ElementTree as ET

import harness
from emulator import command
from full_pipe import run_into_full_pipe
from license_record import FIELDS, license_text
from sealed_output import run_into_sealed_output

HVLIC, PROJECT = harness.arguments(lambda: harness.built("hvlic"), lambda: str(harness.PROJECT))
SOURCE = "source/license/hv_license_utils.cpp"


def report(routine, message):
    with open(f"{PROJECT}/{SOURCE}", encoding="utf-8") as source:
        line = next(n for n, text in enumerate(source, 1) if f'HVLIC_ERR("{message}")' in text)
    return f"[{SOURCE}]({line:05d}) - {routine}]\n  error: {message}\n\n".encode()


def run(args, argv0=HVLIC, stdout=subprocess.PIPE):
    argv, executable = command(HVLIC, args, argv0)
    result = subprocess.run(
        argv, executable=executable, stdout=stdout, stderr=subprocess.PIPE, check=False
    )
    return result.stdout, result.stderr, result.returncode


EXAMPLE = open(f"{PROJECT}/examples/license.txt", "rb").read().strip()
PLAIN = b"3 1 HV-2026-000417 64 48 1767225600 1798761600 PKG-ENTERPRISE-7F3A-91C2\n"
XML = b"""<hv_license>
<category>3</category>
<type>1</type>
<sn>HV-2026-000417</sn>
<resource_unit>64</resource_unit>
<available_unit>48</available_unit>
<start_time>1767225600</start_time>
<end_time>1798761600</end_time>
<package_key>PKG-ENTERPRISE-7F3A-91C2</package_key>
</hv_license>
"""
JSON = b"""{
    "category": 3,
    "type": 1,
    "sn": "HV-2026-000417",
    "resource_unit": 64,
    "available_unit": 48,
    "start_time": 1767225600,
    "end_time": 1798761600,
    "package_key": "PKG-ENTERPRISE-7F3A-91C2"
}
"""
DECODE_FAILED = (
    b"error: license decode failure\n",
    report("_hvlic_decode", "HALVO base64 decode failure"),
    1,
)


def usage(name):
    return (b"usage: " + name + b" {license_string} [display_format]\n", b"", 1)


ok = lambda out: (out, b"", 0)  # noqa: E731

# name, argv[0], operands, expected (stdout, stderr, exit status)
CASES = [
    ("no operand", HVLIC, [], usage(HVLIC.encode())),
    ("three operands", HVLIC, [EXAMPLE, b"2", b"x"], usage(HVLIC.encode())),
    ("name as invoked", "./some dir/hvlic", [], usage(b"./some dir/hvlic")),
    ("empty name", "", [b"a", b"b", b"c", b"d"], usage(b"")),
    ("empty text", HVLIC, [b""], DECODE_FAILED),
    ("empty text, form never read", HVLIC, [b"", b"2"], DECODE_FAILED),
    ("dash operand is a text", HVLIC, [b"--help"], DECODE_FAILED),
    ("219 characters", HVLIC, [EXAMPLE[:219], b"1"], DECODE_FAILED),
    ("224 characters", HVLIC, [EXAMPLE + b"AAAA"], DECODE_FAILED),
    ("padding character", HVLIC, [EXAMPLE[:216] + b"AAA="], DECODE_FAILED),
    ("byte above 127", HVLIC, [b"\xff" + EXAMPLE[1:]], DECODE_FAILED),
    ("form absent", HVLIC, [EXAMPLE], ok(PLAIN)),
    ("form 0", HVLIC, [EXAMPLE, b"0"], ok(PLAIN)),
    ("form 1", HVLIC, [EXAMPLE, b"1"], ok(XML)),
    ("form 2", HVLIC, [EXAMPLE, b"2"], ok(JSON)),
    ("empty form", HVLIC, [EXAMPLE, b""], ok(PLAIN)),
    ("word form", HVLIC, [EXAMPLE, b"json"], ok(PLAIN)),
    ("negative zero", HVLIC, [EXAMPLE, b"-0"], ok(PLAIN)),
    ("two signs", HVLIC, [EXAMPLE, b"+-2"], ok(PLAIN)),
    ("space after sign", HVLIC, [EXAMPLE, b"- 2"], ok(PLAIN)),
    ("digits then letters", HVLIC, [EXAMPLE, b"2abc"], ok(JSON)),
    ("leading blanks and plus", HVLIC, [EXAMPLE, b" \t\n+1"], ok(XML)),
    ("leading zeros", HVLIC, [EXAMPLE, b"0002"], ok(JSON)),
    # The edges of the white-space, sign and digit classes, and bytes past ASCII.
    ("vertical tab, form feed, carriage return", HVLIC, [EXAMPLE, b"\v\f\r2"], ok(JSON)),
    ("backspace is not white space", HVLIC, [EXAMPLE, b"\x082"], ok(PLAIN)),
    ("shift out is not white space", HVLIC, [EXAMPLE, b"\x0e2"], ok(PLAIN)),
    ("unit separator is not white space", HVLIC, [EXAMPLE, b"\x1f2"], ok(PLAIN)),
    ("start of heading is not white space", HVLIC, [EXAMPLE, b"\x012"], ok(PLAIN)),
    ("'!' is not white space", HVLIC, [EXAMPLE, b"!2"], ok(PLAIN)),
    ("byte 0x80 before the digits", HVLIC, [EXAMPLE, b"\x802"], ok(PLAIN)),
    ("byte 0x85 (next line) before the digits", HVLIC, [EXAMPLE, b"\x852"], ok(PLAIN)),
    ("byte 0xA0 (no-break space) before the digits", HVLIC, [EXAMPLE, b" \xa02"], ok(PLAIN)),
    ("byte 0xFF before the digits", HVLIC, [EXAMPLE, b"\xff2"], ok(PLAIN)),
    ("'*' is not a sign", HVLIC, [EXAMPLE, b"*2"], ok(PLAIN)),
    ("',' is not a sign", HVLIC, [EXAMPLE, b",2"], ok(PLAIN)),
    ("'.' is not a sign", HVLIC, [EXAMPLE, b".2"], ok(PLAIN)),
    ("'/' is not a digit", HVLIC, [EXAMPLE, b"/2"], ok(PLAIN)),
    ("'/' ends the digits", HVLIC, [EXAMPLE, b"1/1"], ok(XML)),
    ("':' ends the digits", HVLIC, [EXAMPLE, b"2:1"], ok(JSON)),
    ("form 3", HVLIC, [EXAMPLE, b"3"], ok(b"")),
    ("form -1", HVLIC, [EXAMPLE, b"-1"], ok(b"")),
    ("form -2", HVLIC, [EXAMPLE, b"-2"], ok(b"")),
    ("INT32_MAX", HVLIC, [EXAMPLE, b"2147483647"], ok(b"")),
    ("INT32_MIN", HVLIC, [EXAMPLE, b"-2147483648"], ok(b"")),
    # Beyond 32 bits the number saturates; wrapping would select a form.
    ("2^32 + 2 saturates", HVLIC, [EXAMPLE, b"4294967298"], ok(b"")),
    ("2^32 saturates", HVLIC, [EXAMPLE, b"4294967296"], ok(b"")),
    ("-(2^32 - 2) saturates", HVLIC, [EXAMPLE, b"-4294967294"], ok(b"")),
    ("many digits", HVLIC, [EXAMPLE, b"9" * 40 + b"1"], ok(b"")),
    ("four characters", HVLIC, [b"AAAA"], ok(b"0 0  0 0 0 0 \n")),
    (
        "88 characters",
        HVLIC,
        [license_text(200, 255, b"", 0, 0, 0, 0, b"")[:88]],
        ok(b"200 255  0 0 0 0 \n"),
    ),
    (
        "extreme numbers",
        HVLIC,
        [license_text(255, 0, b"S" * 32, -1, -(2**31), 2**64 - 1, 2**63, b"K" * 43)],
        ok(
            b"255 0 "
            + b"S" * 32
            + b" -1 -2147483648 18446744073709551615 9223372036854775808 "
            + b"K" * 43
            + b"\n"
        ),
    ),
    (
        "text values are raw",
        HVLIC,
        [license_text(1, 2, b'<a href="x">&amp;\\', 3, 4, 5, 6, b"\x1b[31mred\xff"), b"2"],
        ok(
            b'{\n    "category": 1,\n    "type": 2,\n    "sn": "<a href="x">&amp;\\",\n'
            b'    "resource_unit": 3,\n    "available_unit": 4,\n    "start_time": 5,\n'
            b'    "end_time": 6,\n    "package_key": "\x1b[31mred\xff"\n}\n'
        ),
    ),
]


check = harness.Checks()


def check_table():
    return sum(
        check(name, run(args, argv0), expected)
        for name, argv0, args, expected in harness.rows(CASES)
    )


def check_full_disk():
    """Output that cannot be written is a failure, not a silent success: a
    full disk (ENOSPC), and a sealed file (EPERM, errno 1, which a write that
    retried what it should report would retry forever)."""
    show_failed = (b"", report("_hvlic_show", "standard output write failure"), 1)
    failures = 0
    for form, expected in (
        (b"0", show_failed),
        (b"1", show_failed),
        (b"2", show_failed),
        (b"3", (b"", b"", 0)),
    ):
        with open("/dev/full", "wb") as full:
            _, err, status = run([EXAMPLE, form], stdout=full)
        failures += check(f"/dev/full, form {form.decode()}", (b"", err, status), expected)
        argv, executable = command(HVLIC, [EXAMPLE, form])
        failures += check(
            f"sealed file, form {form.decode()}", run_into_sealed_output(argv, executable), expected
        )
    return failures


def check_non_blocking_full_pipe():
    """A non-blocking standard output whose pipe is full is waited for: once a
    reader drains the pipe, the whole form arrives and the status is 0."""
    argv, executable = command(HVLIC, [EXAMPLE, b"2"])
    return check(
        "non-blocking full pipe", run_into_full_pipe(argv, executable), run([EXAMPLE, b"2"])
    )


def check_well_formed():
    """Random printable values: JSON and XML parse back to the fields, the
    plain line splits back."""
    rng = random.Random(20261216)
    printable = [c for c in range(0x20, 0x7F) if c not in b' "\\<&']
    failures = 0
    for i in range(40):
        sn = bytes(rng.choices(printable, k=rng.randint(0, 32)))
        key = bytes(rng.choices(printable, k=rng.randint(0, 43)))
        values = (
            rng.randint(0, 255),
            rng.randint(0, 255),
            sn.decode(),
            rng.randint(-(2**31), 2**31 - 1),
            rng.randint(-(2**31), 2**31 - 1),
            rng.randint(0, 2**64 - 1),
            rng.randint(0, 2**64 - 1),
            key.decode(),
        )
        expected = dict(zip(FIELDS, values))
        text = license_text(*values[:2], sn, *values[3:7], key, opaque=rng.randbytes(64))

        plain = run([text])[0].decode()
        as_text = [str(v) for v in values]
        failures += check(f"plain {i}", plain.rstrip("\n").split(" "), as_text)

        document = json.loads(run([text, b"2"])[0])
        failures += check(f"json {i}", list(document.items()), list(expected.items()))

        root = ET.fromstring(run([text, b"1"])[0])
        failures += check(
            f"xml {i}",
            [root.tag] + [(e.tag, e.text or "") for e in root],
            ["hv_license"] + [(k, str(v)) for k, v in expected.items()],
        )
    return failures


def main():
    failures = harness.run_groups(
        {
            "table": check_table,
            "full disk": check_full_disk,
            "non-blocking full pipe": check_non_blocking_full_pipe,
            "well-formed": check_well_formed,
        }
    )
    print(
        f"{len(CASES)} table cases, failing output, non-blocking and well-formedness checks: "
        f"{failures} failed"
    )
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
