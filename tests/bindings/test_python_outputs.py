"""hvlic.write_jsonl and hvlic.write_csv against hvlic-batch, in odd chunk
and block sizes and to files that take little at a time; hvlic.frame against
hvlic-batch's CSV, cell by cell."""

import csv
import io

import pytest

import hvlic
from conftest import EXAMPLE, batch, mixed_inventory
from test_python_walk import Pieces, sources

MIXED = mixed_inventory()
WRITERS = [
    # (call, hvlic-batch's options)
    (lambda s, t: hvlic.write_jsonl(s, t), []),
    (lambda s, t: hvlic.write_jsonl(s, t, strict=True), ["--strict"]),
    (lambda s, t: hvlic.write_csv(s, t), ["--format=csv"]),
    (
        lambda s, t: hvlic.write_csv(s, t, strict=True, header=False),
        ["--format=csv", "--strict", "--no-header"],
    ),
]


class Trickle(io.RawIOBase):
    """A binary file that takes at most 5 bytes a write."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, block):
        taken = bytes(block[:5])
        self.data += taken
        return len(taken)


@pytest.mark.parametrize("call, options", WRITERS)
@pytest.mark.parametrize("chunk, block", [(7, 1), (333, 1000), (1 << 20, 1 << 20)])
def test_writing_is_hvlic_batchs_output(call, options, chunk, block, tmp_path, monkeypatch):
    monkeypatch.setattr(hvlic._sources, "CHUNK", chunk)
    monkeypatch.setattr(hvlic._walk, "OUTPUT_BLOCK", block)
    expected = batch(MIXED, *options)
    refused = expected.count(b'{"error":') if "--format=csv" not in options else None
    for name, source in sources(MIXED, tmp_path).items():
        out = tmp_path / "out"
        counts = call(source(), out)
        assert out.read_bytes() == expected, name
        assert counts.lines == len(MIXED.split(b"\n"))
        if refused is not None:
            assert counts.refused == refused
    trickle = Trickle()
    call(Pieces(MIXED, 3), trickle)
    assert bytes(trickle.data) == expected
    buffer = io.BytesIO()
    call(io.BytesIO(MIXED), buffer)
    assert buffer.getvalue() == expected


def batch_table(data, *options):
    text = batch(data, "--format=csv", *options).decode("utf-8", "surrogateescape")
    return list(csv.reader(io.StringIO(text, newline="")))


def cell(value):
    return "" if value is None or value is hvlic_na() else str(value)


def hvlic_na():
    import pandas

    return pandas.NA


@pytest.mark.parametrize("strict", [False, True])
def test_the_frame_is_hvlic_batchs_csv_cell_by_cell(strict):
    pytest.importorskip("pandas")
    options = ["--strict"] if strict else []
    header, *rows = batch_table(MIXED, *options)
    frame = hvlic.frame(io.BytesIO(MIXED), strict=strict)
    assert list(frame.columns) == ["line", *header] == list(hvlic.FRAME_DTYPES)
    assert {name: str(kind) for name, kind in frame.dtypes.items()} == hvlic.FRAME_DTYPES
    assert list(frame.line) == list(range(1, len(rows) + 1))
    for values, row in zip(frame[header].itertuples(index=False), rows):
        assert [cell(v) for v in values] == row
    refused = frame[frame.error != ""]
    assert len(refused) == sum(1 for row in rows if row[-1])
    assert refused[list(hvlic.FIELDS)].isna().sum().sum() == len(refused) * 6  # the numbers
    assert 2**64 - 1 in [int(v) for v in frame.end_time.dropna()]


def test_the_frame_of_every_source_and_of_nothing(tmp_path):
    pytest.importorskip("pandas")
    expected = hvlic.frame(MIXED)
    for name, source in sources(MIXED, tmp_path).items():
        assert hvlic.frame(source()).equals(expected), name
    empty = hvlic.frame(b"")
    assert len(empty) == 0
    assert {name: str(kind) for name, kind in empty.dtypes.items()} == hvlic.FRAME_DTYPES
    one = hvlic.frame([EXAMPLE])
    assert one.sn[0] == "HV-2026-000417" and one.end_time[0] == 1798761600
