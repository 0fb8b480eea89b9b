"""Shared pieces of the monitoring tests: the built programs (from the
environment that tests/monitoring/CMakeLists.txt sets), license files made
with Python's own struct and base64, and servers started on free loopback
ports. A run whose every test was skipped (a server that cannot run here)
ends with status 77, which ctest shows as skipped."""

import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import emulator  # noqa: E402
from built_programs import use_build_folder  # noqa: E402
from license_record import license_text  # noqa: E402

# ctest and the autopkgtest name the programs; pytest alone takes the build
# folder's.
if not os.environ.get("HVLIC_METRICS"):
    use_build_folder()

PROJECT = Path(__file__).resolve().parent.parent.parent
MONITORING = PROJECT / "monitoring"
DAY = 86400


def tool(name):
    return os.environ.get(name, "")


def run(program, args, stdin=b"", cwd=None):
    """stdout, stderr and exit status of a built program."""
    done = subprocess.run(
        emulator.command(program, [os.fsencode(a) for a in args])[0],
        input=stdin,
        capture_output=True,
        cwd=cwd,
        check=False,
    )
    return done.stdout, done.stderr, done.returncode


def license_line(sn, end_time, package_key=b"PKG-1", start_time=1_700_000_000, units=(64, 48)):
    return license_text(3, 1, sn, units[0], units[1], start_time, end_time, package_key) + b"\n"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def fetch(url, timeout=2):
    with urllib.request.urlopen(url, timeout=timeout) as response:
        return response.read()


class Server:
    """A server process started by a test and stopped after it."""

    def __init__(self, argv, url, log):
        self.log = log
        with open(log, "wb") as out:
            self.process = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT)
        self.url = url
        deadline = time.monotonic() + 30
        while True:
            if self.process.poll() is not None:
                raise AssertionError(f"{argv[0]} ended: {Path(log).read_text()}")
            try:
                fetch(url)
                return
            except OSError:
                if time.monotonic() > deadline:
                    self.stop()
                    raise AssertionError(f"{argv[0]} did not answer: {Path(log).read_text()}")
                time.sleep(0.1)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def need(program):
    """The path of a program, or a skip when it is not installed."""
    found = shutil.which(program, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    if found is None:
        pytest.skip(f"{program} is not installed")
    return found


@pytest.fixture
def node_exporter(tmp_path):
    """Debian's node exporter with nothing but its textfile collector, on a
    textfile folder of the test's own: yields (folder, metrics URL)."""
    program = need("prometheus-node-exporter")
    folder = tmp_path / "textfile"
    folder.mkdir()
    port = free_port()
    server = Server(
        [
            program,
            "--collector.disable-defaults",
            "--collector.textfile",
            f"--collector.textfile.directory={folder}",
            f"--web.listen-address=127.0.0.1:{port}",
        ],
        f"http://127.0.0.1:{port}/metrics",
        tmp_path / "node-exporter.log",
    )
    yield folder, server.url
    server.stop()


def pytest_sessionfinish(session, exitstatus):
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    if reporter is None or exitstatus != 0:
        return
    if reporter.stats.get("skipped") and not reporter.stats.get("passed"):
        session.exitstatus = 77
