"""The service and timer that rewrite the metrics, as this build configured
them: systemd-analyze verify finds nothing to say of them (an unknown or
misspelt setting is a warning there), and the service's command, pointed at
a configuration and an output folder of the test's own, writes the metrics
of the license files that the configuration names."""

import os
import re
import shlex
import shutil
import subprocess
from pathlib import Path

from conftest import MONITORING, license_line, need, run, tool
from metrics_text import samples

METRICS = tool("HVLIC_METRICS")
SERVICE = Path(tool("HVLIC_BUILD_DIR")) / "hvlic-metrics.service"
TIMER = MONITORING / "systemd/hvlic-metrics.timer"


def exec_start():
    (line,) = re.findall(r"^ExecStart=(.*)$", SERVICE.read_text(), re.M)
    return shlex.split(line)


def test_units_verify(tmp_path):
    program = need("systemd-analyze")
    # The command must exist for verify: the built one stands in.
    text = SERVICE.read_text().replace(exec_start()[0], os.path.abspath(METRICS))
    (tmp_path / "hvlic-metrics.service").write_text(text)
    shutil.copy(TIMER, tmp_path)
    done = subprocess.run(
        [program, "verify", "--man=no", "hvlic-metrics.service", "hvlic-metrics.timer"],
        capture_output=True,
        text=True,
        cwd=tmp_path,
        check=False,
    )
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")
    assert "WantedBy=timers.target" in TIMER.read_text()
    assert "[Install]" not in SERVICE.read_text()  # started by the timer only


def test_service_command_writes_the_metrics(tmp_path):
    program, *arguments = exec_start()
    assert program.endswith("/bin/hvlic-metrics")
    assert arguments[0].startswith("--config=/") and arguments[0].endswith("/hvlic-metrics.conf")
    assert arguments[1] == "--output=/var/lib/prometheus/node-exporter/hvlic.prom"
    (tmp_path / "licenses.txt").write_bytes(license_line(b"SN-TIMER", 1_800_000_000))
    (tmp_path / "hvlic-metrics.conf").write_text(
        (MONITORING / "hvlic-metrics.conf").read_text() + f"{tmp_path / 'licenses.txt'}\n"
    )
    (tmp_path / "textfile").mkdir()
    config = f"--config={tmp_path / 'hvlic-metrics.conf'}"
    output = f"--output={tmp_path / 'textfile/hvlic.prom'}"
    assert run(METRICS, [config, output]) == (b"", b"", 0)
    written = samples((tmp_path / "textfile/hvlic.prom").read_bytes())
    assert written[0][1]["sn"] == "SN-TIMER"
    assert os.listdir(tmp_path / "textfile") == ["hvlic.prom"]
