"""The packaged command definitions, read by the real daemons with
configurations in a folder of the test's own: Icinga 2's CheckCommand
"hvlic" under icinga2 daemon -C, the Nagios command "check_hvlic" under
nagios4 -v, each beside a service that uses it; a service that names a
command that is not there fails, so that the checks can fail. The Nagios
command line, its arguments put in as Nagios does, runs the built plugin."""

import grp
import os
import pwd
import re
import shlex
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

from conftest import DAY, MONITORING, license_line, need, run, tool

CHECK = tool("CHECK_HVLIC")

ICINGA2_CONF = """const PluginDir = "/usr/lib/nagios/plugins"
include <itl>
include <plugins>
include "{definition}"
object Host "h" {{ check_command = "dummy" }}
object Service "hvlic" {{
  host_name = "h"
  check_command = "{command}"
  vars.hvlic_files = [ "/etc/hvlic/a.txt", "/etc/hvlic/b.txt" ]
  vars.hvlic_warning = "20"
  vars.hvlic_ignore_refused = true
}}
"""


def icinga2_validate(tmp_path, command):
    program = need("icinga2")
    (tmp_path / "icinga2.conf").write_text(
        ICINGA2_CONF.format(definition=MONITORING / "icinga2/hvlic.conf", command=command)
    )
    folders = {}
    for name in ("DataDir", "LogDir", "CacheDir", "InitRunDir", "SpoolDir"):
        folders[name] = tmp_path / name
        folders[name].mkdir()
    user = pwd.getpwuid(os.geteuid()).pw_name
    group = grp.getgrgid(os.getegid()).gr_name
    done = subprocess.run(
        [program, "daemon", "-C", "-c", str(tmp_path / "icinga2.conf")]
        + [f"-D{name}={path}" for name, path in folders.items()]
        + [f"-DRunAsUser={user}", f"-DRunAsGroup={group}"],
        capture_output=True,
        text=True,
        timeout=120,
        check=False,
    )
    return done.returncode, done.stdout + done.stderr


def test_icinga2_accepts_the_check_command(tmp_path):
    status, log = icinga2_validate(tmp_path, "hvlic")
    assert status == 0, log
    assert "Instantiated 1 Service." in log


def test_icinga2_refuses_a_missing_command(tmp_path):
    status, log = icinga2_validate(tmp_path, "hvlic_missing")
    assert status == 1
    assert "Object 'hvlic_missing' of type 'CheckCommand' does not exist." in log


NAGIOS_CFG = """log_file={dir}/nagios.log
cfg_file={dir}/objects.cfg
cfg_file={definition}
status_file={dir}/status.dat
temp_file={dir}/nagios.tmp
temp_path={dir}
lock_file={dir}/nagios.lock
check_result_path={dir}/results
object_cache_file={dir}/objects.cache
precached_object_file={dir}/objects.precache
state_retention_file={dir}/retention.dat
command_file={dir}/nagios.cmd
"""

NAGIOS_OBJECTS = """define timeperiod {{
    timeperiod_name always
    alias Always
    monday 00:00-24:00
}}
define command {{
    command_name notify-none
    command_line /bin/true
}}
define contact {{
    contact_name admin
    host_notifications_enabled 0
    service_notifications_enabled 0
    host_notification_period always
    service_notification_period always
    host_notification_options n
    service_notification_options n
    host_notification_commands notify-none
    service_notification_commands notify-none
}}
define host {{
    host_name localhost
    address 127.0.0.1
    max_check_attempts 1
    check_period always
    contacts admin
    notification_period always
}}
define service {{
    host_name localhost
    service_description hvlic
    check_command {command}!30!7!/etc/hvlic/licenses.txt
    max_check_attempts 1
    check_interval 1
    retry_interval 1
    check_period always
    contacts admin
    notification_period always
}}
"""


def nagios4_verify(command):
    program = need("nagios4")
    with tempfile.TemporaryDirectory(prefix="hvlic-nagios-") as folder:
        return nagios4_verify_in(program, Path(folder), command)


def nagios4_verify_in(program, folder, command):
    """In a folder outside pytest's own (private to its user), since nagios4
    reads its configuration as the user it runs as."""
    (folder / "results").mkdir()
    shutil.copy(MONITORING / "nagios/hvlic.cfg", folder)
    (folder / "nagios.cfg").write_text(
        NAGIOS_CFG.format(dir=folder, definition=folder / "hvlic.cfg")
    )
    (folder / "objects.cfg").write_text(NAGIOS_OBJECTS.format(command=command))
    if os.geteuid() == 0:
        # As root, nagios4 checks its folders as the user it would run as.
        try:
            user = pwd.getpwnam("nagios")
        except KeyError:
            pytest.skip("no user nagios to run nagios4 as")
        for path in (folder, folder / "results", *folder.glob("*.cfg")):
            os.chown(path, user.pw_uid, user.pw_gid)
            os.chmod(path, 0o755)
    done = subprocess.run(
        [program, "-v", str(folder / "nagios.cfg")],
        capture_output=True,
        text=True,
        timeout=120,
        check=False,
    )
    return done.returncode, done.stdout + done.stderr


def test_nagios4_accepts_the_command():
    status, log = nagios4_verify("check_hvlic")
    assert status == 0, log
    assert "Total Errors:   0" in log


def test_nagios4_refuses_a_missing_command():
    status, log = nagios4_verify("check_hvlic_missing")
    assert status == 1
    assert "Service check command 'check_hvlic_missing!30!7!/etc/hvlic/licenses.txt'" in log


def test_nagios_command_line_runs_the_plugin(tmp_path):
    definition = (MONITORING / "nagios/hvlic.cfg").read_text()
    (line,) = re.findall(r"^\s*command_line\s+(.*)$", definition, re.M)
    plugin = "/usr/lib/nagios/plugins/check_hvlic"
    assert line.startswith(plugin + " ")
    licenses = tmp_path / "-licenses.txt"  # a name that begins with a dash
    licenses.write_bytes(license_line(b"SN-1", int(time.time()) + 10 * DAY))
    arguments = {"$ARG1$": "30", "$ARG2$": "7", "$ARG3$": str(licenses.name)}
    command = re.sub(r"\$ARG\d\$", lambda m: arguments[m.group(0)], line)
    out, _, status = run(CHECK, shlex.split(command)[1:], cwd=tmp_path)
    assert status == 1
    assert out.startswith(b'HVLIC WARNING - license "SN-1" (package_key "PKG-1", -licenses')


ICINGA2_RUN_CONF = """const PluginDir = "{plugin_dir}"
const NodeName = "h"
include <itl>
include <plugins>
include "{definition}"
object IcingaApplication "app" {{ }}
object CheckerComponent "checker" {{ }}
object Host "h" {{
  check_command = "dummy"
  enable_active_checks = false
}}
object Service "hvlic" {{
  host_name = "h"
  check_command = "hvlic"
  check_interval = 1s
  vars.hvlic_files = [ "{licenses}", "-second.txt" ]
  vars.hvlic_warning = "20"
  vars.hvlic_ignore_refused = true
}}
"""


def test_icinga2_runs_the_plugin_with_the_arguments(tmp_path):
    """The daemon itself, its checker on, runs the service's check once: the
    command line that the CheckCommand makes, and the plugin's state."""
    program = need("icinga2")
    if os.environ.get("HVLIC_EMULATOR"):
        pytest.skip("icinga2 runs the plugin itself, not behind the emulator")
    (tmp_path / "-second.txt").write_bytes(license_line(b"SN-2", int(time.time()) + 400 * DAY))
    licenses = tmp_path / "first.txt"
    licenses.write_bytes(license_line(b"SN-1", int(time.time()) + 365 * DAY))
    (tmp_path / "icinga2.conf").write_text(
        ICINGA2_RUN_CONF.format(
            plugin_dir=os.path.dirname(os.path.abspath(CHECK)),
            definition=MONITORING / "icinga2/hvlic.conf",
            licenses=licenses,
        )
    )
    folders = []
    for name in ("DataDir", "LogDir", "CacheDir", "InitRunDir", "SpoolDir"):
        (tmp_path / name).mkdir()
        folders.append(f"-D{name}={tmp_path / name}")
    user = pwd.getpwuid(os.geteuid()).pw_name
    group = grp.getgrgid(os.getegid()).gr_name
    log = tmp_path / "icinga2.log"
    with open(log, "wb") as out:
        daemon = subprocess.Popen(
            [program, "daemon", "-c", str(tmp_path / "icinga2.conf"), "-x", "notice"]
            + folders
            + [f"-DRunAsUser={user}", f"-DRunAsGroup={group}"],
            stdout=out,
            stderr=subprocess.STDOUT,
            cwd=tmp_path,
        )
    try:
        deadline = time.monotonic() + 60
        while "terminated with exit code" not in log.read_text():
            assert daemon.poll() is None, log.read_text()
            assert time.monotonic() < deadline, log.read_text()
            time.sleep(0.2)
    finally:
        daemon.terminate()
        daemon.wait(30)
    ran = re.search(r"Running command (.*): PID (\d+)", log.read_text())
    assert ran, log.read_text()
    assert ran.group(1) == (
        f"'{os.path.abspath(CHECK)}' '--ignore-refused' '-c' '7' '-w' '20' '--' "
        f"'{licenses}' '-second.txt'"
    )
    assert f"PID {ran.group(2)} (" in log.read_text()
    assert re.search(rf"PID {ran.group(2)} \(.*\) terminated with exit code 0", log.read_text())
