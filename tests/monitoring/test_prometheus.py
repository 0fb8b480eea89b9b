"""The shipped alert rules in Debian's prometheus, scraping Debian's node
exporter that serves hvlic-metrics's file, both started on free loopback
ports with 1 s intervals: a license made to end in 3 days fires the
critical ending alert, one in 20 days the warning, one in a year none; a
refused line fires its own. Read from prometheus's alerts API."""

import json
import re
import time

from conftest import (
    DAY,
    MONITORING,
    Server,
    fetch,
    free_port,
    license_line,
    need,
    run,
    tool,
)

METRICS = tool("HVLIC_METRICS")


def firing(base):
    alerts = json.loads(fetch(f"{base}/api/v1/alerts"))["data"]["alerts"]
    return {
        (a["labels"]["alertname"], a["labels"].get("sn") or a["labels"].get("file")): a
        for a in alerts
        if a["state"] == "firing"
    }


def test_alerts_fire_for_the_licenses_that_end(node_exporter, tmp_path):
    program = need("prometheus")
    folder, exporter_url = node_exporter
    now = int(time.time())
    licenses = tmp_path / "licenses.txt"
    licenses.write_bytes(
        license_line(b"SOON", now + 3 * DAY, b"PKG-S")
        + license_line(b"MONTH", now + 20 * DAY, b"PKG-M")
        + license_line(b"YEAR", now + 365 * DAY, b"PKG-Y")
        + b"not a license\n"
    )
    assert run(METRICS, ["-o", str(folder / "hvlic.prom"), str(licenses)])[2] == 1
    exporter = exporter_url.split("/")[2]
    config = tmp_path / "prometheus.yml"
    config.write_text(
        "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
        f"rule_files:\n  - {MONITORING / 'prometheus/hvlic.rules.yml'}\n"
        "scrape_configs:\n  - job_name: node\n"
        f"    static_configs:\n      - targets: ['{exporter}']\n"
    )
    port = free_port()
    base = f"http://127.0.0.1:{port}"
    server = Server(
        [
            program,
            f"--config.file={config}",
            f"--storage.tsdb.path={tmp_path / 'data'}",
            f"--web.listen-address=127.0.0.1:{port}",
        ],
        f"{base}/-/ready",
        tmp_path / "prometheus.log",
    )
    try:
        expected = {
            ("HvlicLicenseEndingVerySoon", "SOON"),
            ("HvlicLicenseEndingSoon", "MONTH"),
            ("HvlicLicenseLinesRefused", str(licenses)),
        }
        deadline = time.monotonic() + 60
        while set(firing(base)) != expected and time.monotonic() < deadline:
            time.sleep(0.5)
        alerts = firing(base)
        rules = json.loads(fetch(f"{base}/api/v1/rules"))["data"]["groups"][0]["rules"]
        assert [(r["name"], r["health"]) for r in rules] == [
            ("HvlicLicenseEndingSoon", "ok"),
            ("HvlicLicenseEndingVerySoon", "ok"),
            ("HvlicLicenseEnded", "ok"),
            ("HvlicLicenseLinesRefused", "ok"),
            ("HvlicLicenseFileUnreadable", "ok"),
            ("HvlicMetricsStale", "ok"),
        ]
        assert set(alerts) == expected
        soon = alerts[("HvlicLicenseEndingVerySoon", "SOON")]
        assert soon["labels"]["severity"] == "critical"
        assert re.fullmatch(
            rf"License SOON \(package_key PKG-S, {licenses}:1\) ends in 2d 23h \d+m \d+s",
            soon["annotations"]["summary"],
        ), soon["annotations"]["summary"]
        month = alerts[("HvlicLicenseEndingSoon", "MONTH")]
        assert month["labels"]["severity"] == "warning"
        assert re.fullmatch(
            rf"License MONTH \(package_key PKG-M, {licenses}:2\) ends in 19d 23h \d+m \d+s",
            month["annotations"]["summary"],
        ), month["annotations"]["summary"]
        refused = alerts[("HvlicLicenseLinesRefused", str(licenses))]
        assert refused["labels"]["verdict"] == "not_groups"
    finally:
        server.stop()
