"""The shipped alert rules under promtool: they check, and their unit tests
(monitoring/prometheus/hvlic.rules.test.yml) pass, each rule firing for its
series and for no other; a test that expects an alert for the license that
ends in a year fails, so that those tests can fail."""

import shutil
import subprocess

from conftest import MONITORING, need

RULES = MONITORING / "prometheus"


def promtool(*args, cwd=RULES):
    done = subprocess.run(
        [need("promtool"), *args], capture_output=True, text=True, cwd=cwd, check=False
    )
    return done.returncode, done.stdout, done.stderr


def test_check_rules():
    assert promtool("check", "rules", "hvlic.rules.yml") == (
        0,
        "Checking hvlic.rules.yml\n  SUCCESS: 6 rules found\n\n",
        "",
    )


def test_rule_tests_pass():
    status, out, err = promtool("test", "rules", "hvlic.rules.test.yml")
    assert (status, err) == (0, ""), out
    assert out.endswith("  SUCCESS\n\n")


def test_an_alert_for_a_license_far_from_its_end_fails_the_tests(tmp_path):
    shutil.copy(RULES / "hvlic.rules.yml", tmp_path)
    tests = (RULES / "hvlic.rules.test.yml").read_text()
    wrong = tests.replace(
        "              sn: MONTH\n              package_key: P-2\n",
        "              sn: YEAR\n              package_key: P-3\n",
        1,
    )
    assert wrong != tests
    (tmp_path / "wrong.test.yml").write_text(wrong)
    status, out, err = promtool("test", "rules", "wrong.test.yml", cwd=tmp_path)
    assert status == 1
    assert "alertname: HvlicLicenseEndingSoon" in out + err
