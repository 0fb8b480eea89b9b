"""hvlic.dask on a real cluster: Debian's `dask scheduler` and two
`dask worker` processes on the loopback, over inventories of 50 MB with
refused, short and CR LF lines, against hvlic-batch on the same files;
again with one worker killed while its tasks run. Every process the test
starts is in a process group of its own, killed whatever happens."""

import atexit
import ctypes
import io
import json
import os
import random
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

from conftest import EXAMPLE, mixed_inventory, program

BLOCKSIZE = "3MiB"  # many tasks, so that a killed worker has some under way


def die_with_parent():
    # The dask process is killed when the test process ends, even by SIGKILL.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Cluster:
    """`dask scheduler` and `dask worker` processes in process groups of their own."""

    def __init__(self, directory):
        self.directory = directory
        self.processes = {}
        self.scheduler_file = directory / "scheduler.json"
        atexit.register(self.stop)

    def start(self, name, *arguments):
        log = open(self.directory / f"{name}.log", "wb")
        process = subprocess.Popen(
            ["dask", *arguments],
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=subprocess.STDOUT,
            start_new_session=True,
            preexec_fn=die_with_parent,
        )
        log.close()
        self.processes[name] = process
        return process

    def __enter__(self):
        self.start(
            "scheduler",
            "scheduler",
            "--host",
            "127.0.0.1",
            "--port",
            "0",
            "--no-dashboard",
            "--no-show",
            "--scheduler-file",
            str(self.scheduler_file),
        )
        deadline = time.monotonic() + 120
        while not self.scheduler_file.exists() or not self.scheduler_file.read_bytes():
            assert self.processes["scheduler"].poll() is None, self.log("scheduler")
            assert time.monotonic() < deadline, "the scheduler did not start"
            time.sleep(0.1)
        for name in ("w1", "w2"):
            self.start(
                name,
                "worker",
                "--scheduler-file",
                str(self.scheduler_file),
                "--host",
                "127.0.0.1",
                "--name",
                name,
                "--nthreads",
                "1",
                "--no-nanny",
                "--no-dashboard",
                "--local-directory",
                str(self.directory / name),
            )
        return self

    def log(self, name):
        return (self.directory / f"{name}.log").read_text(errors="replace")

    def kill(self, name):
        try:
            os.killpg(self.processes[name].pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.processes[name].wait()

    def stop(self):
        for name in list(self.processes):
            self.kill(name)

    def __exit__(self, *exception):
        self.stop()
        atexit.unregister(self.stop)

    def left_running(self):
        """The process groups of the cluster that still hold a process."""
        left = []
        for name, process in self.processes.items():
            try:
                os.killpg(process.pid, 0)
                left.append(name)
            except ProcessLookupError:
                pass
        return left


@pytest.fixture(scope="module")
def inventories(tmp_path_factory):
    """Three files, 50 MB together, the last without a final LF, and
    hvlic-batch's JSON Lines and CSV for them in order."""
    directory = tmp_path_factory.mktemp("inventories")
    rng = random.Random(26)
    pool = [line for line in mixed_inventory(400, seed=3).split(b"\n")]
    paths = []
    for index, count in enumerate((90_000, 90_000, 52_000)):
        lines = rng.choices(pool, k=count)
        # whole texts for most lines, so that the files look like inventories
        lines = [
            line if rng.random() < 0.2 else EXAMPLE + rng.choice((b"", b"\r")) for line in lines
        ]
        data = b"\n".join(lines) + (b"\n" if index < 2 else b"")
        path = directory / f"inventory-{index}.txt"
        path.write_bytes(data)
        paths.append(str(path))
    assert sum(os.path.getsize(p) for p in paths) >= 50_000_000
    outputs = {}
    for name, options in (
        ("jsonl", []),
        ("csv", ["--format=csv"]),
        ("jsonl strict", ["--strict"]),
        ("csv strict", ["--format=csv", "--strict"]),
    ):
        done = subprocess.run(
            [program("HVLIC_BATCH"), *options, *paths], capture_output=True, check=False
        )
        assert done.returncode == 1  # some lines refused
        outputs[name] = done.stdout
    joined = outputs["jsonl"]
    assert b"shorter" not in joined and b"shorter than 220" in outputs["jsonl strict"]
    assert b'{"error":"' in joined
    return paths, outputs


def frame_csv(frame):
    """A frame written back as hvlic-batch writes its CSV."""
    return frame.to_csv(
        index=False, lineterminator="\r\n", na_rep="", encoding="utf-8", errors="surrogateescape"
    ).encode("utf-8", "surrogateescape")


def run(client, paths, strict):
    import json

    import hvlic.dask

    blocks = hvlic.dask.jsonl_blocks(paths, strict=strict, blocksize=BLOCKSIZE)
    lines = hvlic.dask.jsonl(paths, strict=strict, blocksize=BLOCKSIZE)
    frame = hvlic.dask.dataframe(paths, strict=strict, blocksize=BLOCKSIZE)
    return client.compute([blocks, lines.count(), lines.map(json.loads), frame])


def line_numbers(paths):
    """(path, line number) of every line of the files, in order."""
    places = []
    for path in paths:
        data = Path(path).read_bytes()
        count = data.count(b"\n") + (not data.endswith(b"\n") and data != b"")
        places += [(path, number) for number in range(1, count + 1)]
    return places


def check(futures, outputs, strict, paths):
    blocks, count, loaded, frame = (future.result(timeout=600) for future in futures)
    suffix = " strict" if strict else ""
    expected = outputs["jsonl" + suffix]
    assert len(blocks) > 10 and b"".join(blocks) == expected
    assert count == expected.count(b"\n")
    assert loaded == [json.loads(line) for line in expected.split(b"\n")[:-1]]
    assert list(frame.columns) == [
        "path",
        "line",
        "category",
        "type",
        "sn",
        "resource_unit",
        "available_unit",
        "start_time",
        "end_time",
        "package_key",
        "error",
    ]
    assert str(frame.dtypes["start_time"]) == str(frame.dtypes["end_time"]) == "UInt64"
    assert list(zip(frame.path.astype(str), frame.line)) == line_numbers(paths)
    assert frame_csv(frame.drop(columns=["path", "line"])) == outputs["csv" + suffix]


def test_jsonl_and_dataframe_on_a_cluster_with_a_worker_lost(tmp_path, inventories):
    from dask.distributed import Client

    paths, outputs = inventories
    with Cluster(tmp_path) as cluster:
        client = Client(scheduler_file=str(cluster.scheduler_file), timeout=120)
        try:
            client.wait_for_workers(2, timeout=120)
            check(run(client, paths, False), outputs, False, paths)

            futures = run(client, paths, True)
            names = {
                info["name"]: address
                for address, info in client.scheduler_info()["workers"].items()
            }
            deadline = time.monotonic() + 300
            while not client.processing(names["w1"])[names["w1"]]:
                assert time.monotonic() < deadline, "w1 was given no task"
                time.sleep(0.01)
            cluster.kill("w1")
            assert not all(future.done() for future in futures)  # killed mid-run
            check(futures, outputs, True, paths)
            assert list(client.scheduler_info()["workers"]) == [names["w2"]]
        finally:
            client.close()
    assert cluster.left_running() == []


def test_import_hvlic_leaves_dask_alone():
    script = "import sys, hvlic; hvlic.jsonl(b'AAAA'); print('dask' in sys.modules)"
    done = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, check=True
    )
    assert done.stdout == "False\n"
    done = subprocess.run(
        [sys.executable, "-c", "import sys, hvlic.dask; " "print('dask.bag' in sys.modules)"],
        capture_output=True,
        text=True,
        check=True,
    )
    assert done.stdout == "True\n"


def test_a_small_inventory_without_a_cluster(tmp_path):
    import dask
    import hvlic.dask

    data = mixed_inventory()
    (tmp_path / "a.txt").write_bytes(data)
    (tmp_path / "b.txt").write_bytes(b"")
    (tmp_path / "c.txt").write_bytes(b"AAAA\r\n\n")
    paths = [str(tmp_path / name) for name in ("a.txt", "b.txt", "c.txt")]
    expected = subprocess.run([program("HVLIC_BATCH"), *paths], capture_output=True).stdout
    csv = subprocess.run(
        [program("HVLIC_BATCH"), "--format=csv", *paths], capture_output=True
    ).stdout
    with dask.config.set(scheduler="sync"):
        # os.PathLike paths, as every hvlic call takes them
        assert hvlic.dask.jsonl([Path(p) for p in paths]).count().compute() == expected.count(b"\n")
        for blocksize in (50, 1000, 6000, "64MiB"):
            bag = hvlic.dask.jsonl_blocks(paths, blocksize=blocksize)
            assert b"".join(bag.compute()) == expected
            lines = hvlic.dask.jsonl(paths, blocksize=blocksize)
            assert lines.compute() == expected.decode().split("\n")[:-1]
            assert lines.count().compute() == expected.count(b"\n")
            frame = hvlic.dask.dataframe(paths, blocksize=blocksize).compute()
            assert frame_csv(frame.drop(columns=["path", "line"])) == csv
            assert list(zip(frame.path.astype(str), frame.line)) == line_numbers(paths)
            # Blocks inside the 5000-byte line hold no line: empty files.
            for encoding in ("utf-8", None):
                out = tmp_path / f"out-{blocksize}-{encoding}"
                names = bag.to_textfiles(str(out / "*.jsonl"), encoding=encoding)
                assert len(names) == bag.npartitions
                assert b"".join(Path(name).read_bytes() for name in names) == expected
            out = tmp_path / f"lines-{blocksize}"
            names = lines.to_textfiles(str(out / "*.jsonl"), last_endline=True)
            # A partition without lines is written as one LF.
            written = [Path(name).read_bytes() for name in names]
            assert b"".join(w for w in written if w != b"\n") == expected
        assert json.loads(expected.splitlines()[-1]) == {"error": "empty line"}


@pytest.mark.parametrize("paths", [5, None, b"a.txt", [b"a.txt"], io.BytesIO(b"AAAA\n")])
def test_paths_of_the_wrong_kind_are_named(paths):
    import hvlic.dask

    for call in (hvlic.dask.jsonl, hvlic.dask.jsonl_blocks, hvlic.dask.dataframe):
        with pytest.raises(TypeError, match="^paths: a glob, a path or a list of them"):
            call(paths)
