"""hvlic-metrics's file as Debian's prometheus-node-exporter serves it: the
exporter, started on a free loopback port with nothing but its textfile
collector, reads the mixed fixture's metrics without a parse error, and
every sample it serves equals the license files' fields."""

import time

from conftest import fetch, run, tool
from metrics_text import samples
from test_metrics import A_STDERR, expected_samples, fixture_dir  # noqa: F401

METRICS = tool("HVLIC_METRICS")


def served(url):
    """The served samples of hvlic: the exporter gives each series of a family
    the family's every label name, empty where the file had none; an empty
    label is an absent one to Prometheus."""
    text = fetch(url)
    return {
        (name, frozenset((k, v) for k, v in labels.items() if v)): float(value)
        for name, labels, value in samples(text)
        if name.startswith(("hvlic_", "node_textfile_scrape_error"))
    }


def test_served_equal_to_the_files(node_exporter, fixture_dir):  # noqa: F811
    folder, url = node_exporter
    before = time.time()
    out, err, status = run(
        METRICS, ["-o", str(folder / "hvlic.prom"), "a.txt", "b.txt", "a.txt"], cwd=fixture_dir
    )
    assert (out, status) == (b"", 1)
    assert err == A_STDERR + b"hvlic-metrics: a.txt: named more than once; read once\n"
    got = served(url)
    assert got.pop(("node_textfile_scrape_error", frozenset())) == 0
    run_time = got.pop(("hvlic_metrics_run_timestamp_seconds", frozenset()))
    assert before - 1 <= run_time <= time.time() + 1
    want = {
        (name, frozenset(labels.items())): float(value)
        for name, labels, value in expected_samples()
    }
    assert got == want
    # The non-UTF-8 sn comes back byte for byte from its hexadecimal label.
    (sn_hex,) = {dict(labels)["sn_hex"] for _, labels in got if "sn_hex" in dict(labels)}
    assert bytes.fromhex(sn_hex) == b"\xffNOT-UTF8\xfe"


def test_rewritten_file_replaces_the_series(node_exporter, fixture_dir):  # noqa: F811
    folder, url = node_exporter
    target = str(folder / "hvlic.prom")
    assert run(METRICS, ["-o", target, "a.txt"], cwd=fixture_dir)[2] == 1
    assert run(METRICS, ["-o", target, "b.txt"], cwd=fixture_dir)[2] == 0
    files = {
        dict(labels)["file"]
        for name, labels in served(url)
        if name == "hvlic_license_end_time_seconds"
    }
    assert files == {"b.txt"}
