"""hvlic-make, run as built: one table of operands against exact stdout,
stderr and exit status, then the round trip of its texts through hvlic in
all three display forms.

usage: test_hvlic_make.py HVLIC_MAKE HVLIC

Expected license texts come from tests/license_record.py, independently of
the C++ codec.
"""

import json
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from emulator import command  # noqa: E402
from full_pipe import run_into_full_pipe  # noqa: E402
from license_record import FIELDS, license_text as record_text  # noqa: E402
from sealed_output import run_into_sealed_output  # noqa: E402

MAKE = HVLIC = ""

ZERO_BLOCK = bytes(64)
OPAQUE_HEX = bytes(range(64)).hex()
OPAQUE_HEX_MIXED = "aB" * 64
# Every hexadecimal digit in both cases, each as a high and as a low digit.
HEX_DIGITS = "0123456789abcdefABCDEF"
OPAQUE_HEX_ALL = (HEX_DIGITS + HEX_DIGITS[1:] + HEX_DIGITS[0]).ljust(128, "0")
SN_32 = b"S" * 31 + b"Z"
KEY_43 = b"K" * 42 + b"Z"
U64_MAX = 2**64 - 1


def license_text(*fields, opaque=ZERO_BLOCK):
    """The expected output of hvlic-make: the text and one newline."""
    return record_text(*fields, opaque=opaque) + b"\n"


def run(program, args, stdout=subprocess.PIPE):
    args = [a if isinstance(a, bytes) else str(a).encode() for a in args]
    argv, executable = command(program, args)
    done = subprocess.run(
        argv, executable=executable, stdout=stdout, stderr=subprocess.PIPE, check=False
    )
    return done.stdout, done.stderr, done.returncode


def bad(name, problem, shown):
    return b"hvlic-make: %s: %s: '%s'\n" % (name.encode(), problem.encode(), shown)


BYTE = "not a whole number in 0..255"
INT32 = "not a whole number in -2147483648..2147483647"
UINT64 = "not a whole number in 0..18446744073709551615"
HEX = "not 128 hexadecimal digits"

BASE = ["7", "9", "SN-1", "100", "42", "1700000000", "1800000000", "KEY"]


def with_operand(index, value):
    args = list(BASE)
    if index == len(args):
        args.append(value)
    else:
        args[index] = value
    return args


# (name, operands, field values of the expected record or None, expected stderr)
GOOD = [
    ("plain", BASE, (7, 9, b"SN-1", 100, 42, 1700000000, 1800000000, b"KEY"), b""),
    (
        "upper bounds, full text fields",
        ["255", "255", SN_32, "2147483647", "2147483647", str(U64_MAX), str(U64_MAX), KEY_43],
        (255, 255, SN_32, 2**31 - 1, 2**31 - 1, U64_MAX, U64_MAX, KEY_43),
        b"",
    ),
    (
        "lower bounds, empty text fields",
        ["0", "0", "", "-2147483648", "-1", "0", "0", ""],
        (0, 0, b"", -(2**31), -1, 0, 0, b""),
        b"",
    ),
    (
        "leading zeros are decimal, -0 is 0",
        ["007", "0255", "s", "-0", "-010", "0000000000000000000000001", "08", "k"],
        (7, 255, b"s", 0, -10, 1, 8, b"k"),
        b"",
    ),
    (
        "text fields are raw bytes",
        ["1", "2", b'a b"\\<&\n\t\xff', "3", "4", "5", "6", "\u00e9" * 21],
        (1, 2, b'a b"\\<&\n\t\xff', 3, 4, 5, 6, "\u00e9".encode() * 21),
        b"",
    ),
    (
        "times past 31 and 32 bits",
        ["7", "9", "SN-1", "100", "42", str(2**31), str(2**32), "KEY"],
        (7, 9, b"SN-1", 100, 42, 2**31, 2**32, b"KEY"),
        b"",
    ),
    (
        "times with eight distinct bytes, and 2^64 - 2",
        ["7", "9", "SN-1", "100", "42", str(0x0123456789ABCDEF), str(2**64 - 2), "KEY"],
        (7, 9, b"SN-1", 100, 42, 0x0123456789ABCDEF, 2**64 - 2, b"KEY"),
        b"",
    ),
    (
        "time 2^63",
        with_operand(6, str(2**63)),
        (7, 9, b"SN-1", 100, 42, 1700000000, 2**63, b"KEY"),
        b"",
    ),
    (
        "sn counted in bytes: 16 two-byte characters fit",
        with_operand(2, "\u00e9" * 16),
        (7, 9, "\u00e9".encode() * 16, 100, 42, 1700000000, 1800000000, b"KEY"),
        b"",
    ),
]
GOOD_OPAQUE = [
    ("opaque_block given", with_operand(8, OPAQUE_HEX), bytes(range(64))),
    ("opaque_block in mixed case", with_operand(8, OPAQUE_HEX_MIXED), b"\xab" * 64),
    (
        "opaque_block: every digit, both cases, both places",
        with_operand(8, OPAQUE_HEX_ALL),
        bytes.fromhex(OPAQUE_HEX_ALL),
    ),
]

# (name, operands, expected stderr); stdout is empty and the status 1.
BAD = [
    ("category 256", with_operand(0, "256"), bad("category", BYTE, b"256")),
    ("category negative", with_operand(0, "-1"), bad("category", BYTE, b"-1")),
    ("category -0", with_operand(0, "-0"), bad("category", BYTE, b"-0")),
    ("category empty", with_operand(0, ""), bad("category", BYTE, b"")),
    ("category plus sign", with_operand(0, "+1"), bad("category", BYTE, b"+1")),
    ("category leading space", with_operand(0, " 1"), bad("category", BYTE, b" 1")),
    ("category trailing space", with_operand(0, "1 "), bad("category", BYTE, b"1 ")),
    ("category fraction", with_operand(0, "1.0"), bad("category", BYTE, b"1.0")),
    ("category hexadecimal", with_operand(0, "0x10"), bad("category", BYTE, b"0x10")),
    ("category exponent", with_operand(0, "1e2"), bad("category", BYTE, b"1e2")),
    ("type 256", with_operand(1, "256"), bad("type", BYTE, b"256")),
    ("type far beyond 64 bits", with_operand(1, "9" * 30), bad("type", BYTE, b"9" * 30)),
    (
        "resource_unit above int32",
        with_operand(3, "2147483648"),
        bad("resource_unit", INT32, b"2147483648"),
    ),
    (
        "resource_unit below int32",
        with_operand(3, "-2147483649"),
        bad("resource_unit", INT32, b"-2147483649"),
    ),
    ("resource_unit double minus", with_operand(3, "--1"), bad("resource_unit", INT32, b"--1")),
    ("resource_unit lone minus", with_operand(3, "-"), bad("resource_unit", INT32, b"-")),
    ("resource_unit plus sign", with_operand(3, "+5"), bad("resource_unit", INT32, b"+5")),
    ("resource_unit word", with_operand(3, "ten"), bad("resource_unit", INT32, b"ten")),
    (
        "available_unit digits then letters",
        with_operand(4, "1a"),
        bad("available_unit", INT32, b"1a"),
    ),
    ("available_unit empty", with_operand(4, ""), bad("available_unit", INT32, b"")),
    ("start_time negative", with_operand(5, "-1"), bad("start_time", UINT64, b"-1")),
    ("start_time -0", with_operand(5, "-0"), bad("start_time", UINT64, b"-0")),
    (
        "start_time 2^64",
        with_operand(5, str(2**64)),
        bad("start_time", UINT64, str(2**64).encode()),
    ),
    (
        "start_time ten times the maximum",
        with_operand(5, "184467440737095516150"),
        bad("start_time", UINT64, b"184467440737095516150"),
    ),
    ("end_time empty", with_operand(6, ""), bad("end_time", UINT64, b"")),
    (
        "end_time 2^64 + 5",
        with_operand(6, str(2**64 + 5)),
        bad("end_time", UINT64, str(2**64 + 5).encode()),
    ),
    ("category '/' next to the digits", with_operand(0, "/"), bad("category", BYTE, b"/")),
    ("type ':' next to the digits", with_operand(1, "1:"), bad("type", BYTE, b"1:")),
    ("start_time '/' next to the digits", with_operand(5, "/"), bad("start_time", UINT64, b"/")),
    ("end_time ':' next to the digits", with_operand(6, "1:"), bad("end_time", UINT64, b"1:")),
    ("category byte above 127", with_operand(0, b"\xb2"), bad("category", BYTE, b"\\xB2")),
    (
        "resource_unit byte above 127",
        with_operand(3, b"-1\xb9"),
        bad("resource_unit", INT32, b"-1\\xB9"),
    ),
    ("start_time byte above 127", with_operand(5, b"1\x80"), bad("start_time", UINT64, b"1\\x80")),
    ("end_time byte above 127", with_operand(6, b"\xff9"), bad("end_time", UINT64, b"\\xFF9")),
    ("sn 33 bytes", with_operand(2, SN_32 + b"!"), bad("sn", "longer than 32 bytes", SN_32 + b"!")),
    (
        "sn 17 two-byte characters",
        with_operand(2, "\u00e9" * 17),
        bad("sn", "longer than 32 bytes", b"\\xC3\\xA9" * 17),
    ),
    (
        "sn shown escaped",
        with_operand(2, b"x\\y\n\x7f\x01" + b"s" * 30),
        bad("sn", "longer than 32 bytes", b"x\\\\y\\x0A\\x7F\\x01" + b"s" * 30),
    ),
    (
        "sn shown at the edges of printable ASCII",
        with_operand(2, b"\x1f ~\x7f\x80\t" + b"s" * 28),
        bad("sn", "longer than 32 bytes", b"\\x1F ~\\x7F\\x80\\x09" + b"s" * 28),
    ),
    (
        "package_key 44 bytes",
        with_operand(7, KEY_43 + b"!"),
        bad("package_key", "longer than 43 bytes", KEY_43 + b"!"),
    ),
    (
        "opaque_block 127 digits",
        with_operand(8, OPAQUE_HEX[:127]),
        bad("opaque_block", HEX, OPAQUE_HEX[:127].encode()),
    ),
    (
        "opaque_block 129 digits",
        with_operand(8, OPAQUE_HEX + "0"),
        bad("opaque_block", HEX, OPAQUE_HEX.encode() + b"0"),
    ),
    (
        "opaque_block non-hex digit",
        with_operand(8, OPAQUE_HEX[:-1] + "g"),
        bad("opaque_block", HEX, OPAQUE_HEX[:-1].encode() + b"g"),
    ),
    *[
        (
            f"opaque_block with {c!r}, next to a hexadecimal digit",
            with_operand(8, c + OPAQUE_HEX[1:]),
            bad("opaque_block", HEX, c.encode() + OPAQUE_HEX[1:].encode()),
        )
        for c in "/:@G`g"
    ],
    (
        "opaque_block with a space",
        with_operand(8, " " + OPAQUE_HEX[1:]),
        bad("opaque_block", HEX, b" " + OPAQUE_HEX[1:].encode()),
    ),
    ("opaque_block empty", with_operand(8, ""), bad("opaque_block", HEX, b"")),
    (
        "only the first bad operand is reported",
        ["x", "y", "", "z", "z", "z", "z", ""],
        bad("category", BYTE, b"x"),
    ),
]

USAGE_COUNTS = [0, 1, 7, 10, 11]

HELP = b"""Usage: hvlic-make category type sn resource_unit available_unit start_time
                  end_time package_key [opaque_block]
Write the license text (220 characters and a newline) of the record whose
fields are given, in the order in which hvlic shows them.

  category, type         a whole number in 0..255
  sn                     text of at most 32 bytes
  resource_unit, available_unit
                         a whole number in -2147483648..2147483647
  start_time, end_time   a whole number in 0..18446744073709551615
  package_key            text of at most 43 bytes
  opaque_block           128 hexadecimal digits, the record's first 64 bytes
                         (absent: 64 zero bytes)

  --help     show this help and exit
  --version  show the version and exit

Exit status: 0 when the text was written, 1 otherwise (wrong operand count,
an operand not valid for its field, output that cannot be written).
"""


def usage():
    return (
        b"usage: %s category type sn resource_unit available_unit start_time "
        b"end_time package_key [opaque_block]\n" % MAKE.encode()
    )


def options():
    """(name, operands, expected stdout, stderr, status): --help and --version
    are options only as the one operand."""
    return [
        ("--help", ["--help"], HELP, b"", 0),
        ("--version", ["--version"], b"hvlic-make (hvlic) 1.2.0\n", b"", 0),
        ("--help with another operand", ["--help", "x"], b"", usage(), 1),
        (
            "--version among eight operands is a category",
            ["--version", *BASE[1:]],
            b"",
            bad("category", BYTE, b"--version"),
            1,
        ),
        ("-h is no option", ["-h"], b"", usage(), 1),
    ]


class MakeTable(unittest.TestCase):
    def test_good_operands(self):
        cases = [(n, a, license_text(*f), e) for n, a, f, e in GOOD]
        cases += [(n, a, license_text(*GOOD[0][2], opaque=o), b"") for n, a, o in GOOD_OPAQUE]
        for name, args, stdout, stderr in cases:
            with self.subTest(name):
                self.assertEqual(run(MAKE, args), (stdout, stderr, 0))

    def test_bad_operands(self):
        for name, args, stderr in BAD:
            with self.subTest(name):
                self.assertEqual(run(MAKE, args), (b"", stderr, 1))

    def test_operand_count(self):
        for count in USAGE_COUNTS:
            with self.subTest(count=count):
                self.assertEqual(run(MAKE, ["1"] * count), (b"", usage(), 1))

    def test_options(self):
        for name, args, stdout, stderr, status in options():
            with self.subTest(name):
                self.assertEqual(run(MAKE, args), (stdout, stderr, status))

    def test_write_failure(self):
        """A full disk (ENOSPC) and a file sealed against writes (EPERM, errno
        1, which a write that retried what it should report would retry
        forever): the cause named, status 1, for the text and for --help."""
        for args in (BASE, ["--help"]):
            with self.subTest("/dev/full", args=args[0]), open("/dev/full", "wb") as full:
                _, stderr, status = run(MAKE, args, stdout=full)
                self.assertEqual(
                    (stderr, status), (b"hvlic-make: standard output: No space left on device\n", 1)
                )
            with self.subTest("sealed file", args=args[0]):
                argv, executable = command(MAKE, [a.encode() for a in args])
                self.assertEqual(
                    run_into_sealed_output(argv, executable),
                    (b"", b"hvlic-make: standard output: Operation not permitted\n", 1),
                )

    def test_non_blocking_full_pipe(self):
        """A full pipe in non-blocking mode is waited for: no write failure, the whole line."""
        argv, executable = command(MAKE, [a.encode() for a in BASE])
        self.assertEqual(run_into_full_pipe(argv, executable), (license_text(*GOOD[0][2]), b"", 0))


# Records that go through hvlic and come back field for field. Their text
# values avoid < & " \ and control characters, so XML and JSON parse.
ROUND_TRIP = [
    (BASE, (7, 9, "SN-1", 100, 42, 1700000000, 1800000000, "KEY")),
    (
        ["255", "0", SN_32, "-2147483648", "2147483647", str(U64_MAX), "0", KEY_43, OPAQUE_HEX],
        (255, 0, SN_32.decode(), -(2**31), 2**31 - 1, U64_MAX, 0, KEY_43.decode()),
    ),
    (
        ["0", "255", "", "-1", "0", "0", str(U64_MAX), "", OPAQUE_HEX_MIXED],
        (0, 255, "", -1, 0, 0, U64_MAX, ""),
    ),
    (
        ["1", "2", "wide", "-5", "5", str(2**32), str(0x0123456789ABCDEF), "times"],
        (1, 2, "wide", -5, 5, 2**32, 0x0123456789ABCDEF, "times"),
    ),
    (
        ["3", "1", "has space>'", "64", "48", "1767225600", "1798761600", "PKG-7F3A 'q'>"],
        (3, 1, "has space>'", 64, 48, 1767225600, 1798761600, "PKG-7F3A 'q'>"),
    ),
]


class RoundTrip(unittest.TestCase):
    def make(self, args):
        text, stderr, status = run(MAKE, args)
        self.assertEqual((stderr, status), (b"", 0))
        return text.rstrip(b"\n")

    def show(self, text, form):
        stdout, stderr, status = run(HVLIC, [text, form])
        self.assertEqual((stderr, status), (b"", 0))
        return stdout.decode()

    def test_plain(self):
        for args, values in ROUND_TRIP:
            with self.subTest(args=args):
                expected = " ".join(str(v) for v in values) + "\n"
                self.assertEqual(self.show(self.make(args), "0"), expected)

    def test_plain_raw_bytes(self):
        sn, key = b'a"b\\c<&\td', b"\xff\x01 e"
        text = self.make(["1", "2", sn, "3", "4", "5", "6", key])
        stdout, _, status = run(HVLIC, [text])
        self.assertEqual((stdout, status), (b"1 2 " + sn + b" 3 4 5 6 " + key + b"\n", 0))

    def test_xml(self):
        for args, values in ROUND_TRIP:
            with self.subTest(args=args):
                root = ET.fromstring(self.show(self.make(args), "1"))
                self.assertEqual(root.tag, "hv_license")
                self.assertEqual([child.tag for child in root], list(FIELDS))
                self.assertEqual([child.text or "" for child in root], [str(v) for v in values])

    def test_json(self):
        for args, values in ROUND_TRIP:
            with self.subTest(args=args):
                shown = json.loads(self.show(self.make(args), "2"))
                self.assertEqual(list(shown.items()), list(zip(FIELDS, values)))


if __name__ == "__main__":
    MAKE, HVLIC = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
