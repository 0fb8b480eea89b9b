"""Many texts from Python: hvlic.jsonl, hvlic.csv and hvlic.read against
hvlic-batch on the same bytes, in every kind of input and cut into chunks
anywhere; strict decoding; the refusal words; read()'s memory and the
README's pandas line."""

import io
import json
import os
import random
import shutil
import subprocess
import sys
import tracemalloc
from pathlib import Path

import pytest

import hvlic
import verdict_words
from conftest import EXAMPLE, PROJECT, batch, mixed_inventory

MIXED = mixed_inventory()

FORMATS = [
    # (call, hvlic-batch's options)
    (lambda d: hvlic.jsonl(d), []),
    (lambda d: hvlic.jsonl(d, strict=True), ["--strict"]),
    (lambda d: hvlic.csv(d), ["--format=csv"]),
    (lambda d: hvlic.csv(d, header=False), ["--format=csv", "--no-header"]),
    (
        lambda d: hvlic.csv(d, strict=True, header=False),
        ["--format=csv", "--strict", "--no-header"],
    ),
]


@pytest.mark.parametrize("call, options", FORMATS)
@pytest.mark.parametrize(
    "data", [MIXED, b"", b"\n", b"\r\n", b"AAAA", b"AAAA\r", b"\n\n\nAAAA\r\n", EXAMPLE + b"\n"]
)
def test_jsonl_and_csv_are_hvlic_batchs_output(call, options, data, tmp_path):
    expected = batch(data, *options)
    for name, source in sources(data, tmp_path).items():
        if "lines" in name and data.endswith(b"\r"):
            continue  # a line given alone ends where it ends: its CR is kept
        result = call(source())
        assert type(result) is bytes
        assert result == expected, name


def test_output_larger_than_the_input_is_whole():
    # Empty lines give 23 bytes each from 1: the output buffer must grow.
    data = b"\n" * 300_000 + b"!" * 100_000
    assert hvlic.jsonl(data) == batch(data)
    assert hvlic.csv(data, strict=True) == batch(data, "--format=csv", "--strict")


CALLS = [hvlic.read, hvlic.jsonl, hvlic.csv, hvlic.frame]
WRONG_KINDS = [
    # (source, the TypeError's words)
    (None, "^source: a path .*; not NoneType$"),
    (5, "^source: a path .*; not int$"),
    (1.5, "^source: a path .*; not float$"),
    (object(), "^source: a path .*; not object$"),
    (EXAMPLE.decode() + "\n" + EXAMPLE.decode(), "^source: a str is a path, .* text.encode()"),
    ([5], "^a line: a str or a bytes-like object, not int$"),
]


@pytest.mark.parametrize("source, words", WRONG_KINDS)
def test_every_call_says_what_source_to_pass(source, words):
    for call in CALLS:
        with pytest.raises(TypeError, match=words):
            list(call(source)) if call is hvlic.read else call(source)
    with pytest.raises(TypeError, match=words):
        hvlic.write_jsonl(source, io.BytesIO())


def test_a_str_is_a_file_name_not_texts(tmp_path):
    with pytest.raises(FileNotFoundError):
        hvlic.jsonl(EXAMPLE.decode())
    with pytest.raises(TypeError, match="^target: a path .* not int$"):
        hvlic.write_jsonl(b"AAAA\n", 5)


def expected_items(data, *options):
    """(number, fields or None, reason or None) for each line, from hvlic-batch."""
    items = []
    for number, line in enumerate(batch(data, *options).splitlines(), 1):
        value = json.loads(line)
        if "error" in value:
            items.append((number, None, value["error"]))
        else:
            items.append(
                (
                    number,
                    {
                        k: bytes.fromhex(v["hex"]) if isinstance(v, dict) else v
                        for k, v in value.items()
                    },
                    None,
                )
            )
    return items


def seen(items):
    result = []
    for item in items:
        assert isinstance(item, hvlic.Item) and (item.license is None) != (item.error is None)
        if item.license is not None:
            fields = {
                k: v.encode("utf-8", "surrogateescape")
                if isinstance(v, str) and not v.isascii()
                else v
                for k, v in item.license.as_dict().items()
            }
            result.append((item.number, fields, None))
        else:
            assert isinstance(item.error, hvlic.LicenseError)
            result.append((item.number, None, str(item.error)))
    return result


class Pieces(io.RawIOBase):
    """A binary file that gives its bytes in pieces of random sizes."""

    def __init__(self, data, seed):
        self.data, self.at, self.rng = data, 0, random.Random(seed)

    def readable(self):
        return True

    def readinto(self, buffer):
        size = min(len(buffer), self.rng.randint(1, 300), len(self.data) - self.at)
        start, self.at = self.at, self.at + size
        buffer[:size] = self.data[start:][:size]
        return size


def sources(data, tmp_path):
    path = tmp_path / "inventory.txt"
    path.write_bytes(data)
    lines = data.split(b"\n")
    with_ends = [line + b"\n" for line in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    return {
        "str path": lambda: str(path),
        "Path": lambda: path,
        "bytes": lambda: data,
        "bytearray": lambda: bytearray(data),
        "memoryview": lambda: memoryview(b"x" + data)[1:],
        "binary file": lambda: open(path, "rb"),
        "BytesIO": lambda: io.BytesIO(data),
        "random pieces": lambda: Pieces(data, 7),
        "text file": lambda: open(path, encoding="utf-8", errors="surrogateescape", newline=""),
        "lines with ends": lambda: iter(with_ends),
        "lines without ends": lambda: [line.rstrip(b"\n") for line in with_ends],
        "str lines": lambda: (line.decode("utf-8", "surrogateescape") for line in with_ends),
    }


@pytest.mark.parametrize("strict", [False, True])
def test_read_gives_every_line_of_every_source(tmp_path, strict):
    expected = expected_items(MIXED, *(["--strict"] if strict else []))
    assert any(e[2] for e in expected) and any(e[1] for e in expected)
    for name, source in sources(MIXED, tmp_path).items():
        assert seen(hvlic.read(source(), strict=strict)) == expected, name


def test_read_in_small_chunks_and_few_items_a_call(tmp_path, monkeypatch):
    monkeypatch.setattr(hvlic._sources, "CHUNK", 7)
    monkeypatch.setattr(hvlic._walk, "ITEMS_PER_CALL", 3)
    expected = expected_items(MIXED)
    for name, source in sources(MIXED, tmp_path).items():
        assert seen(hvlic.read(source())) == expected, name


def test_read_refusals_are_license_errors(tmp_path):
    data = b"AAAA\n\nAA!A\n" + EXAMPLE[:120] + b"\r\n" + EXAMPLE + b"\n"
    items = list(hvlic.read(io.BytesIO(data), strict=True))
    assert [
        (i.number, i.error and i.error.verdict, i.error and i.error.position) for i in items
    ] == [
        (1, hvlic.Verdict.SHORT, None),
        (2, hvlic.Verdict.EMPTY, None),
        (3, hvlic.Verdict.OUTSIDE_ALPHABET, 2),
        (4, hvlic.Verdict.SHORT, None),
        (5, None, None),
    ]
    assert str(items[2].error) == "character outside the alphabet at column 3"
    assert items[4].license == hvlic.decode(EXAMPLE)
    assert [i.number for i in hvlic.read(io.BytesIO(data))] == [1, 2, 3, 4, 5]
    assert [bool(i.license) for i in hvlic.read(io.BytesIO(data))] == [1, 0, 0, 1, 1]


@pytest.mark.parametrize("source", [5, None, 1.5])
def test_read_takes_only_sources(source):
    with pytest.raises(TypeError, match="^source: "):
        hvlic.read(source)


def test_read_holds_one_chunk_whatever_the_file(tmp_path):
    path = tmp_path / "big.txt"
    with open(path, "wb") as file:
        for _ in range(100):
            file.write((EXAMPLE + b"\n") * 900 + b"AAA\n" * 100)  # 20 MB in all
    tracemalloc.start()
    try:
        lines = refused = 0
        for item in hvlic.read(path):
            lines += 1
            refused += item.error is not None
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert (lines, refused) == (100_000, 10_000)
    assert peak < 8 << 20


STRICT_CASES = [
    # (text, strict, verdict or None, message)
    (EXAMPLE, True, None, None),
    (EXAMPLE[:120], False, None, None),
    (EXAMPLE[:120], True, hvlic.Verdict.SHORT, "shorter than 220 characters"),
    (b"AAAA", True, hvlic.Verdict.SHORT, "shorter than 220 characters"),
    (EXAMPLE[:219], True, hvlic.Verdict.NOT_GROUPS, "length 219 is not a multiple of 4"),
    (b"", True, hvlic.Verdict.EMPTY, "empty line"),
    (b"AA!A", True, hvlic.Verdict.OUTSIDE_ALPHABET, "character outside the alphabet at column 3"),
    (
        EXAMPLE + b" ",
        False,
        hvlic.Verdict.TOO_LONG,
        "longer than 220 characters: U+0020 SPACE at column 221, and without it the text decodes",
    ),
]


@pytest.mark.parametrize("text, strict, verdict, message", STRICT_CASES)
def test_strict_decode(text, strict, verdict, message):
    for kind in (text, text.decode("ascii"), bytearray(text)):
        if verdict is None:
            assert hvlic.decode(kind, strict=strict).record == hvlic.decode(text).record
            continue
        with pytest.raises(hvlic.LicenseError) as refused:
            hvlic.decode(kind, strict=strict)
        assert (refused.value.verdict, str(refused.value)) == (verdict, message)


@pytest.mark.parametrize("row", verdict_words.ROWS, ids=lambda row: f"{row.recipe}/{row.strict:d}")
def test_refusals_are_worded_as_every_layer_words_them(row):
    # A str beyond ASCII is judged by its characters, not as a line's bytes.
    texts = [row.text, bytearray(row.text)] + ([row.text.decode()] if row.text.isascii() else [])
    for text in texts:
        if not row.reason:
            hvlic.decode(text, strict=row.strict)
            continue
        with pytest.raises(hvlic.LicenseError) as refused:
            hvlic.decode(text, strict=row.strict)
        assert str(refused.value) == row.reason
    [item] = hvlic.read([row.text], strict=row.strict)
    assert str(item.error or "") == row.reason
    line = json.loads(hvlic.jsonl(row.text + b"\n", strict=row.strict))
    assert line.get("error", "") == row.reason


def readme_python(holding):
    """The README's Python block that holds the text holding."""
    readme = (PROJECT / "README.md").read_text()
    blocks = [block.split("```", 1)[0] for block in readme.split("```python\n")[1:]]
    [block] = [b for b in blocks if holding in b]
    return block


def test_the_readme_inventory_script(tmp_path):
    script = tmp_path / "expiring.py"
    script.write_text(readme_python("hvlic.read(sys.argv[1]"))
    early = hvlic.make(**dict(hvlic.decode(EXAMPLE).as_dict(), sn="EARLY", end_time=10))
    data = (
        EXAMPLE
        + b"\nAAAAAAAAAA!A\n"
        + early.encode()
        + b"\r\n"
        + EXAMPLE[:120]
        + b"\n"
        + b"\xc2\xa0"
        + EXAMPLE
        + b"\n"
    )
    (tmp_path / "inventory.txt").write_bytes(data)
    done = subprocess.run(
        [sys.executable, str(script), "inventory.txt", "2028-01-01T00:00+00:00"],
        cwd=tmp_path,
        capture_output=True,
        text=True,
        check=False,
    )
    assert (done.returncode, done.stdout) == (
        0,
        "HV-2026-000417 PKG-ENTERPRISE-7F3A-91C2 "
        "1798761600\nEARLY PKG-ENTERPRISE-7F3A-91C2 10\n",
    )
    assert done.stderr.splitlines() == [
        "inventory.txt:2: character outside the alphabet at column 11",
        "inventory.txt:4: shorter than 220 characters",
        "inventory.txt:5: longer than 220 characters: U+00A0 NO-BREAK SPACE at column 1, "
        "and without it the text decodes",
    ]


def test_the_readme_frame_lines(tmp_path, monkeypatch):
    # pandas is required by the tests' configuration, but for a distribution
    # package's build.
    pytest.importorskip("pandas")
    top = dict(
        category=255,
        type=0,
        sn="",
        resource_unit=-(2**31),
        available_unit=2**31 - 1,
        start_time=2**63 + 1,
        end_time=2**64 - 1,
        package_key="",
    )
    data = (hvlic.make(**top) + "\n!\n" + EXAMPLE.decode() + "\n").encode()
    (tmp_path / "inventory.txt").write_bytes(data)
    monkeypatch.chdir(tmp_path)
    found = {"hvlic": hvlic}
    exec(readme_python("hvlic.frame("), found)
    frame, refused = found["frame"], found["refused"]
    assert list(frame.columns) == ["line", *hvlic.FIELDS, "error"]
    assert str(frame.dtypes["start_time"]) == str(frame.dtypes["end_time"]) == "UInt64"
    assert [int(v) for v in frame.end_time.dropna()] == [2**64 - 1, 1798761600]
    assert [int(v) for v in frame.start_time.dropna()] == [2**63 + 1, 1767225600]
    assert list(frame.sn) == ["", "", "HV-2026-000417"]
    assert refused.values.tolist() == [[2, "length 1 is not a multiple of 4"]]


def test_a_big_file_through_the_package_as_installed(tmp_path):
    # The layout cmake --install and python3-hvlic make, imported by a fresh
    # Python with neither HVLIC_LIBRARY nor PYTHONPATH to help it.
    site = tmp_path / "lib/python3/dist-packages"
    shutil.copytree(
        Path(hvlic.__file__).parent, site / "hvlic", ignore=shutil.ignore_patterns("__pycache__")
    )
    shutil.copy(os.environ["HVLIC_LIBRARY"], tmp_path / "lib/libhvlic.so.1")
    inventory = tmp_path / "inventory.txt"
    with open(inventory, "wb") as file:
        for _ in range(50):
            file.write(MIXED + b"\n" + (EXAMPLE + b"\r\n") * 4000)  # 45 MB in all
    script = """if True:
        import sys
        sys.path.insert(0, sys.argv[1])
        import hvlic
        counts = [0, 0]
        for item in hvlic.read(sys.argv[2], strict=True):
            counts[item.error is not None] += 1
        print(hvlic._license._lib._name, *counts)
        data = open(sys.argv[2], "rb").read()
        sys.stdout.flush()
        sys.stdout.buffer.write(hvlic.jsonl(data, strict=True))
    """
    env = {k: v for k, v in os.environ.items() if k not in ("HVLIC_LIBRARY", "PYTHONPATH")}
    done = subprocess.run(
        [sys.executable, "-c", script, str(site), str(inventory)],
        capture_output=True,
        env=env,
        check=False,
    )
    assert done.returncode == 0, done.stderr
    first, output = done.stdout.split(b"\n", 1)
    expected = batch(inventory.read_bytes(), "--strict")
    refused = expected.count(b'{"error":')
    lines = expected.count(b"\n")
    assert first.decode() == f"{tmp_path / 'lib/libhvlic.so.1'} {lines - refused} {refused}"
    assert output == expected
