"""hvlic-metrics as built: the metrics of a mixed fixture (refused lines, the
same sn twice in a file and in two files, a file named twice, a non-UTF-8
sn, LF and quotes in fields) line for line, the replaced output file, the
configuration file, and the failures, each with exact stderr and status."""

import os
import re
import signal
import stat
import subprocess
import time

import pytest

import emulator
from conftest import license_line, run, tool
from metrics_text import samples, shown

METRICS = tool("HVLIC_METRICS")

A_LINES = [
    license_line(b'SN-"quoted"', 1_800_000_000, b"KEY\nWITH LF"),
    b"not a license\n",
    license_line(b"DUP", 1_900_000_000, b"PKG-1"),
    license_line(b"DUP", 1_900_000_001, b"PKG-2")[:120] + b"\n",  # cut short
    b"\n",
    license_line(b"DUP", 1_900_000_001, b"PKG-2").rstrip(b"\n") + b"\r\n",
]
B_LINES = [
    license_line(b"DUP", 2_000_000_000, b"PKG-3"),
    license_line(b"\xffNOT-UTF8\xfe", 2_100_000_000, "café".encode()),
    license_line(b"A" * 32, 2_200_000_000, b"K" * 43),
]
A_STDERR = (
    b"hvlic-metrics: a.txt:2: length 13 is not a multiple of 4: U+0020 SPACE at column 4\n"
    b"hvlic-metrics: a.txt:4: shorter than 220 characters\n"
    b"hvlic-metrics: a.txt:5: empty line\n"
)


@pytest.fixture
def fixture_dir(tmp_path):
    (tmp_path / "a.txt").write_bytes(b"".join(A_LINES))
    (tmp_path / "b.txt").write_bytes(b"".join(B_LINES))
    return tmp_path


def expected_licenses():
    """(file, line, sn, package_key, end_time) of every license of the fixture."""
    return [
        ("a.txt", 1, b'SN-"quoted"', b"KEY\nWITH LF", 1_800_000_000),
        ("a.txt", 3, b"DUP", b"PKG-1", 1_900_000_000),
        ("a.txt", 6, b"DUP", b"PKG-2", 1_900_000_001),
        ("b.txt", 1, b"DUP", b"PKG-3", 2_000_000_000),
        ("b.txt", 2, b"\xffNOT-UTF8\xfe", "café".encode(), 2_100_000_000),
        ("b.txt", 3, b"A" * 32, b"K" * 43, 2_200_000_000),
    ]


def license_labels(file, line, sn, package_key):
    labels = {**shown("sn", sn), **shown("package_key", package_key)}
    labels.update(category="3", type="1", file=file, line=str(line))
    return labels


def expected_samples():
    """The samples of the fixture's a.txt and b.txt, but the run's time."""
    licenses = expected_licenses()
    want = []
    for name, value in [
        ("hvlic_license_end_time_seconds", lambda end: end),
        ("hvlic_license_start_time_seconds", lambda end: 1_700_000_000),
        ("hvlic_license_resource_units", lambda end: 64),
        ("hvlic_license_available_units", lambda end: 48),
    ]:
        for file, line, sn, key, end in licenses:
            want.append((name, license_labels(file, line, sn, key), str(value(end))))
    want += [
        ("hvlic_file_lines", {"file": "a.txt"}, "6"),
        ("hvlic_file_lines", {"file": "b.txt"}, "3"),
    ]
    for file, counts in [("a.txt", [1, 0, 1, 0, 1]), ("b.txt", [0] * 5)]:
        for verdict, count in zip(
            ["empty", "too_long", "not_groups", "outside_alphabet", "short"], counts
        ):
            want.append(
                ("hvlic_file_refused_lines", {"file": file, "verdict": verdict}, str(count))
            )
    want += [
        ("hvlic_file_read_error", {"file": "a.txt"}, "0"),
        ("hvlic_file_read_error", {"file": "b.txt"}, "0"),
    ]
    return want


def test_mixed_fixture(fixture_dir):
    out, err, status = run(METRICS, ["a.txt", "b.txt", "a.txt"], cwd=fixture_dir)
    assert err == A_STDERR + b"hvlic-metrics: a.txt: named more than once; read once\n"
    assert status == 1
    got = samples(out)
    want = expected_samples()
    assert got[:-1] == want
    name, labels, value = got[-1]
    assert (name, labels) == ("hvlic_metrics_run_timestamp_seconds", {})
    assert re.fullmatch(r"\d{10}\.\d{3}", value)
    # The tricky label sets, byte for byte as written.
    assert (
        b'hvlic_license_end_time_seconds{sn="SN-\\"quoted\\"",package_key="KEY\\nWITH LF",'
        b'category="3",type="1",file="a.txt",line="1"} 1800000000\n' in out
    )
    assert (
        b'{sn="\xef\xbf\xbdNOT-UTF8\xef\xbf\xbd",sn_hex="ff4e4f542d55544638fe",'
        b'package_key="caf\xc3\xa9",category="3",type="1",file="b.txt",line="2"} 2100000000\n'
        in out
    )
    # Every family under one HELP and one TYPE, before its samples.
    names = [line.split(b" ")[2] for line in out.split(b"\n") if line.startswith(b"# TYPE ")]
    assert len(names) == len(set(names)) == 8
    assert out.count(b"# HELP ") == 8


def test_output_file_replaced_whole(fixture_dir):
    target = fixture_dir / "out" / "hvlic.prom"
    target.parent.mkdir()
    target.write_bytes(b"old\n")
    os.chmod(target, 0o600)
    out, err, status = run(METRICS, ["-o", str(target), "b.txt"], cwd=fixture_dir)
    assert (out, err, status) == (b"", b"", 0)
    assert stat.S_IMODE(target.stat().st_mode) == 0o644
    assert os.listdir(target.parent) == ["hvlic.prom"]
    assert samples(target.read_bytes())[0][1]["sn"] == "DUP"
    # A configuration that cannot be read leaves the file as it was.
    before = target.read_bytes()
    out, err, status = run(
        METRICS, ["--config=missing.conf", "--output", str(target)], cwd=fixture_dir
    )
    assert (out, err, status) == (
        b"",
        b"hvlic-metrics: missing.conf: No such file or directory\n",
        2,
    )
    assert target.read_bytes() == before
    assert os.listdir(target.parent) == ["hvlic.prom"]


def test_output_folder_missing(fixture_dir):
    out, err, status = run(METRICS, ["-o", "nowhere/hvlic.prom", "b.txt"], cwd=fixture_dir)
    assert (out, err, status) == (
        b"",
        b"hvlic-metrics: nowhere/hvlic.prom: No such file or directory\n",
        2,
    )


def test_configuration_file(fixture_dir):
    (fixture_dir / "hvlic-metrics.conf").write_bytes(
        b"# licenses\n\n  b.txt \t\n   # not a file\r\nmissing.txt\nb.txt\n"
    )
    out, err, status = run(METRICS, ["-c", "hvlic-metrics.conf", "a.txt"], cwd=fixture_dir)
    assert err == (
        b"hvlic-metrics: missing.txt: No such file or directory\n"
        b"hvlic-metrics: b.txt: named more than once; read once\n" + A_STDERR
    )
    assert status == 2
    files = {
        labels["file"]: value
        for name, labels, value in samples(out)
        if name == "hvlic_file_read_error"
    }
    assert files == {"b.txt": "0", "missing.txt": "1", "a.txt": "0"}
    # A file that names none: only the time of the run.
    (fixture_dir / "empty.conf").write_bytes(b"# nothing yet\n")
    out, err, status = run(METRICS, ["--config=empty.conf"], cwd=fixture_dir)
    assert (err, status) == (b"", 0)
    assert [name for name, _, _ in samples(out)] == ["hvlic_metrics_run_timestamp_seconds"]


@pytest.mark.parametrize(
    "content, message",
    [
        (b"a.txt\nb\0c\n", b"hvlic-metrics: bad.conf:2: a NUL byte in a file name\n"),
        (b"x\n" * 1025, b"hvlic-metrics: bad.conf:1025: more than 1024 license files\n"),
        (b"#" * 65537, b"hvlic-metrics: bad.conf: longer than 65536 bytes\n"),
    ],
)
def test_configuration_refused(fixture_dir, content, message):
    (fixture_dir / "bad.conf").write_bytes(content)
    assert run(METRICS, ["-c", "bad.conf"], cwd=fixture_dir) == (b"", message, 2)


def test_standard_input_and_usage():
    line = license_line(b"SN-IN", 1_800_000_000)
    out, err, status = run(METRICS, [], stdin=line + b"x\n")
    assert (err, status) == (b"hvlic-metrics: -:2: length 1 is not a multiple of 4\n", 1)
    assert samples(out)[0][1]["file"] == "-"
    try_help = b"Try 'hvlic-metrics --help' for more information.\n"
    assert run(METRICS, ["--bogus"]) == (
        b"",
        b"hvlic-metrics: unknown option: '--bogus'\n" + try_help,
        2,
    )
    assert run(METRICS, ["-o"]) == (
        b"",
        b"hvlic-metrics: option requires an argument: '-o'\n" + try_help,
        2,
    )
    assert run(METRICS, ["--version"]) == (b"hvlic-metrics (hvlic) 1.2.0\n", b"", 0)
    out, err, status = run(METRICS, ["--help"])
    assert (err, status) == (b"", 0) and out.startswith(b"Usage: hvlic-metrics [OPTION]...")


def test_full_standard_output(fixture_dir):
    with open("/dev/full", "wb") as full:
        done = subprocess.run(
            emulator.command(METRICS, ["b.txt"])[0],
            stdout=full,
            stderr=subprocess.PIPE,
            cwd=fixture_dir,
            check=False,
        )
    assert (done.stderr, done.returncode) == (
        b"hvlic-metrics: standard output: No space left on device\n",
        2,
    )


def test_file_name_not_utf8(tmp_path):
    name = b"lic\xe9.txt"  # Latin-1, as an old system may name it
    (tmp_path / os.fsdecode(name)).write_bytes(license_line(b"SN-1", 1_800_000_000))
    out, err, status = run(METRICS, [os.fsdecode(name)], cwd=tmp_path)
    assert (err, status) == (b"", 0)
    assert b'file="lic\xef\xbf\xbd.txt",file_hex="6c6963e92e747874",line="1"} 1800000000\n' in out
    out.decode("utf-8")  # the whole file stays UTF-8


def test_stopped_run_leaves_the_file_as_it_was(tmp_path):
    target = tmp_path / "hvlic.prom"
    target.write_bytes(b"old\n")
    fifo = tmp_path / "licenses.fifo"
    os.mkfifo(fifo)
    process = subprocess.Popen(
        emulator.command(METRICS, ["--output", str(target), str(fifo)])[0], stderr=subprocess.PIPE
    )
    with open(fifo, "wb") as writer:
        writer.write(license_line(b"SN-1", 1_800_000_000))
        writer.flush()
        # The temporary file is there while the run waits for more input.
        while len(os.listdir(tmp_path)) < 3:
            time.sleep(0.01)
        process.send_signal(signal.SIGTERM)
        assert process.wait(10) == -signal.SIGTERM
    assert process.stderr.read() == b""
    assert target.read_bytes() == b"old\n"
    assert sorted(os.listdir(tmp_path)) == ["hvlic.prom", "licenses.fifo"]
