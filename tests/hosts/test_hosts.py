#!/usr/bin/env python3
"""hvlic-batch across hosts, over real SSH: GNU parallel splits the input over
two OpenSSH servers on the loopback, ships the static hvlic-batch to each with
--basefile and runs the shipped copy; the output equals the single process's,
byte for byte, in both formats. Then the same run with one host lost once it
has taken its first block (its sshd and every process started through it
killed): --retries moves the block to the other host and the output is still
the same, no line missing or twice.

usage: test_hosts.py [HVLIC_BATCH]

Everything the run makes lives in one temporary folder: host and user keys,
each server's configuration, the client configuration and known hosts,
PARALLEL_HOME, HOME and each host's working directory. Only sshd's
privilege-separation directory /run/sshd is made when it is missing.

Environment: HVLIC_EMULATOR (a cross build under qemu) and HVLIC_BUILD_KIND
(static, dynamic, sanitize or coverage; set by CMake). Exits 77 (skipped),
saying why, under an emulator, in sanitizer and coverage builds and where the
tools are linked dynamically (the package build): the recipe ships the static
build. Elsewhere a missing sshd, ssh, rsync or parallel is a failure.
"""

import ctypes
import filecmp
import getpass
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import harness  # noqa: E402
from license_record import license_text  # noqa: E402

LINES = 200_000
BLOCK = "2M"
HOSTS = ("host1", "host2")
PR_SET_PDEATHSIG = 1
SSHD = "/usr/sbin/sshd"  # sshd re-executes itself and wants an absolute path
# Status 1 is refused lines, not a failed job: only other failures retry a block.
REMOTE = "./hvlic-batch {options}; s=$?; [ $s -le 1 ] || exit $s"


def skip_reason():
    if os.environ.get("HVLIC_EMULATOR", "").strip():
        return "the executables run under an emulator (HVLIC_EMULATOR is set)"
    kind = os.environ.get("HVLIC_BUILD_KIND", "static")
    if kind == "sanitize":
        return "a sanitizer build, whose tools are not linked statically"
    if kind == "coverage":
        return "a coverage build, whose tools are not linked statically"
    if kind != "static":
        return (
            "the tools are linked dynamically (HVLIC_STATIC=OFF, as in the package build); "
            "the hosts run the static hvlic-batch"
        )
    return None


def missing_tools():
    return [
        tool
        for tool in (SSHD, "ssh", "ssh-keygen", "rsync", "parallel")
        if shutil.which(tool) is None
    ]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def descendants(root):
    """The processes below root, by their parent links in /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        parent = int(stat[stat.rindex(")") + 2 :].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def command_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def end_with_parent():
    """In a server about to start: SIGTERM when this script ends, however it ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Host:
    """One sshd on the loopback, with its own port, configuration and host key."""

    def __init__(self, name, folder, user_public_key):
        self.name = name
        self.folder = folder / name
        self.folder.mkdir(parents=True)
        authorized_keys = self.folder / "authorized_keys"
        shutil.copy(user_public_key, authorized_keys)
        self.key = self.folder / "host_key"
        subprocess.run(
            ["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", name, "-f", str(self.key)],
            check=True,
        )
        self.port = free_port()
        self.config = self.folder / "sshd_config"
        self.config.write_text(
            f"Port {self.port}\nListenAddress 127.0.0.1\nHostKey {self.key}\n"
            f"PidFile {self.folder / 'sshd.pid'}\nAuthorizedKeysFile {authorized_keys}\n"
            f"AllowUsers {getpass.getuser()}\n"
            "StrictModes no\nPubkeyAuthentication yes\nPasswordAuthentication no\n"
            "KbdInteractiveAuthentication no\nUsePAM no\nPermitRootLogin prohibit-password\n"
            "PrintMotd no\nPrintLastLog no\nMaxStartups 100\nMaxSessions 100\nLogLevel INFO\n"
            # Each host's own login directory, as separate machines have:
            # every command, rsync's too, starts there.
            f"SetEnv HOME={self.folder}\n"
            f'ForceCommand cd {self.folder} && eval "$SSH_ORIGINAL_COMMAND"\n'
        )
        self.process = None
        self.log = open(self.folder / "sshd.log", "wb")

    def start(self):
        self.lose()
        self.process = subprocess.Popen(
            [SSHD, "-D", "-e", "-f", str(self.config)],
            stdout=self.log,
            stderr=subprocess.STDOUT,
            preexec_fn=end_with_parent,
        )
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(
                    f"{self.name}: sshd ended at once: " + (self.folder / "sshd.log").read_text()
                )
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError(f"{self.name}: sshd does not listen on port {self.port}")

    def ssh_config(self, user_key, known_hosts):
        return (
            f"Host {self.name}\n  HostName 127.0.0.1\n  Port {self.port}\n"
            f"  User {getpass.getuser()}\n  IdentityFile {user_key}\n  IdentitiesOnly yes\n"
            f"  HostKeyAlias {self.name}\n  UserKnownHostsFile {known_hosts}\n"
            "  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n"
            "  BatchMode yes\n  LogLevel ERROR\n"
        )

    def log_tail(self):
        return (self.folder / "sshd.log").read_text(errors="replace")[-2000:]

    def known_host(self):
        kind, key = Path(f"{self.key}.pub").read_text().split()[:2]
        return f"{self.name} {kind} {key}\n"

    def hvlic_batch_running(self):
        return any(command_name(pid) == "hvlic-batch" for pid in descendants(self.process.pid))

    def freeze(self):
        """Stops (SIGSTOP) the sshd and everything below it, until nothing new
        shows up; returns the processes stopped."""
        stopped = set()
        while True:
            new = [
                pid
                for pid in [self.process.pid, *descendants(self.process.pid)]
                if pid not in stopped
            ]
            if not new:
                return stopped
            for pid in new:
                try:
                    os.kill(pid, signal.SIGSTOP)
                except ProcessLookupError:
                    pass
                stopped.add(pid)

    def cut_blocks(self, frozen):
        """The blocks (PARALLEL_SEQ in the environment) whose hvlic-batch is
        among the frozen processes and had not ended yet."""
        blocks = set()
        for pid in frozen:
            try:
                stat = Path(f"/proc/{pid}/stat").read_text()
                environment = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if command_name(pid) != "hvlic-batch" or stat[stat.rindex(")") + 2] != "T":
                continue
            blocks.update(
                int(v[len(b"PARALLEL_SEQ=") :])
                for v in environment
                if v.startswith(b"PARALLEL_SEQ=")
            )
        return blocks

    def lose_mid_block(self, still_running):
        """Waits for a block to run here, then loses the host as a machine goes
        away. Returns the blocks cut off, and when."""
        while still_running():
            if self.hvlic_batch_running():
                frozen = self.freeze()
                cut = self.cut_blocks(frozen)
                if cut:
                    self.lose()
                    return cut, time.time()
                for pid in frozen:  # it had just ended: go on and wait for the next
                    try:
                        os.kill(pid, signal.SIGCONT)
                    except ProcessLookupError:
                        pass
            time.sleep(0.005)
        return set(), time.time()

    def lose(self):
        """As when the machine goes away: the listener and all it started, killed."""
        if self.process is None or self.process.poll() is not None:
            return
        below = descendants(self.process.pid)
        self.process.kill()
        self.process.wait()
        for pid in below:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def stop(self):
        self.lose()
        self.log.close()


def make_input(path):
    """LINES license texts, every 97th refused (one character short)."""
    rng = random.Random(15)
    refused = 0
    with open(path, "wb") as out:
        for i in range(LINES):
            text = license_text(
                rng.randint(0, 255),
                rng.randint(0, 255),
                b"SN-%d" % i,
                rng.randint(-(2**31), 2**31 - 1),
                rng.randint(-(2**31), 2**31 - 1),
                rng.randint(0, 2**64 - 1),
                rng.randint(0, 2**64 - 1),
                b'K,"%d' % i,
            )
            if i % 97 == 0:
                text = text[:-1]
                refused += 1
            out.write(text + b"\n")
    return refused


def run_hosts(folder, hosts, source, options, lose=None):
    """parallel over both hosts; with lose, that host is lost once it runs its
    first block. Returns stdout, stderr, the status, the blocks the lost host
    was running and the time it was lost, and the job log's rows as
    (block, host, start time, exit value): the last attempt of each block."""
    env = dict(os.environ, HOME=str(folder / "home"), PARALLEL_HOME=str(folder / "parallel"))
    remote = REMOTE.format(options=" ".join(options))
    argv = [
        "parallel",
        "--will-cite",
        "--pipe",
        "--keep-order",
        "--block",
        BLOCK,
        "--ssh",
        f"ssh -F {folder / 'ssh_config'}",
        "--sshlogin",
        ",".join(f"2/{h.name}" for h in hosts),
        "--basefile",
        "hvlic-batch",
        "--workdir",
        "work",
        "--retries",
        "3",
        "--joblog",
        str(folder / "joblog"),
        remote,
    ]
    with open(
        source, "rb"
    ) as stdin, tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(
            argv, stdin=stdin, stdout=out, stderr=err, cwd=folder / "ship", env=env
        )
        cut, lost_at = set(), None
        if lose is not None:
            cut, lost_at = lose.lose_mid_block(lambda: process.poll() is None)
        status = process.wait(600)
        out.seek(0)
        err.seek(0)
        rows = [line.split("\t") for line in (folder / "joblog").read_text().splitlines()[1:]]
        jobs = [(int(r[0]), r[1], float(r[2]), int(r[6])) for r in rows]
        return out.read(), err.read(), status, (cut, lost_at), jobs


check = harness.Checks(show_passes=True)


def run_all(folder, batch):
    (folder / "home").mkdir()
    (folder / "parallel").mkdir()
    (folder / "ship").mkdir()
    # The copy that the hosts receive; the build tree's binary is not on any path they use.
    shutil.copy2(batch, folder / "ship" / "hvlic-batch")
    user_key = folder / "user_key"
    subprocess.run(
        ["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "hvlic-hosts", "-f", str(user_key)],
        check=True,
    )
    hosts = [Host(name, folder, f"{user_key}.pub") for name in HOSTS]
    known_hosts = folder / "known_hosts"
    known_hosts.write_text("".join(h.known_host() for h in hosts))
    (folder / "ssh_config").write_text("".join(h.ssh_config(user_key, known_hosts) for h in hosts))
    if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
        os.makedirs("/run/sshd", mode=0o755)
    try:
        for host in hosts:
            host.start()
            login = subprocess.run(
                ["ssh", "-F", str(folder / "ssh_config"), host.name, "true"],
                stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT,
                env=dict(os.environ, HOME=str(folder / "home")),
                check=False,
            )
            if login.returncode != 0:
                print(
                    f"FAIL {host.name}: no SSH login: {login.stdout.decode(errors='replace')}"
                    f"sshd says:\n{host.log_tail()}"
                )
                return 1
        source = folder / "licenses.txt"
        refused = make_input(source)
        failures = 0
        # As the README's recipe runs it: an inventory's texts are whole.
        formats = (["--format=jsonl", "--strict"], ["--format=csv", "--no-header", "--strict"])
        singles = {}
        for options in formats:
            started = time.monotonic()
            single = subprocess.run(
                [batch, *options, str(source)],
                stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL,
                check=False,
            )
            print(f"  {LINES} lines in one process in {time.monotonic() - started:.2f} s")
            singles[options[0]] = single.stdout
            failures += check(
                f"single process {options}",
                (single.stdout.count(b"\n"), single.returncode),
                (LINES, 1),
            )
        for options in formats:
            single = singles[options[0]]
            started = time.monotonic()
            out, err, status, _, jobs = run_hosts(folder, hosts, source, options)
            blocks = len(jobs)
            seconds = time.monotonic() - started
            failures += check(f"two hosts {options}: output", out == single, True)
            failures += check(
                f"two hosts {options}: status, one message per refused line",
                (status, err.count(b"\n")),
                (0, refused),
            )
            failures += check(
                f"two hosts {options}: both hosts ran blocks, none failed",
                ({job[1] for job in jobs}, [job for job in jobs if job[3] != 0]),
                (set(HOSTS), []),
            )
            print(f"  {LINES} lines in {len(jobs)} blocks over two hosts in {seconds:.2f} s")
        for host in hosts:
            shipped = folder / host.name / "work" / "hvlic-batch"
            failures += check(
                f"{host.name} holds the shipped copy, which it ran",
                shipped.is_file() and filecmp.cmp(shipped, batch, shallow=False),
                True,
            )

        for options in formats:
            single = singles[options[0]]
            out, err, status, (cut, lost_at), jobs = run_hosts(
                folder, hosts, source, options, lose=hosts[0]
            )
            # The job log keeps each block's last attempt: the blocks cut off
            # ran again on host2 after the loss, and host1 ran nothing after it.
            last = {block: (host, start) for block, host, start, _ in jobs}
            failures += check(
                f"host1 lost {options}: while running blocks {sorted(cut)}; they ran again "
                "on host2, nothing ran on host1 afterwards, every block once, none failed",
                (
                    bool(cut),
                    {b: last.get(b, ("", 0))[0] == "host2" and last[b][1] >= lost_at for b in cut},
                    [job for job in jobs if job[1] == "host1" and job[2] >= lost_at],
                    sorted(last),
                    [job for job in jobs if job[3] != 0],
                ),
                (True, {b: True for b in cut}, [], list(range(1, blocks + 1)), []),
            )
            failures += check(f"host1 lost {options}: output", out == single, True)
            # A block that ended on host1 just as it went may add ssh's own word.
            ours = [m for m in err.splitlines() if m.startswith(b"hvlic-batch: -:")]
            others = [
                m
                for m in err.splitlines()
                if m not in ours and not (m.startswith(b"Connection to ") and b" closed" in m)
            ]
            failures += check(
                f"host1 lost {options}: status, one message per refused line, "
                "no other but ssh's",
                (status, len(ours), others),
                (0, refused, []),
            )
            hosts[0].start()  # back for the next run
        return failures
    finally:
        for host in hosts:
            host.stop()


def main():
    batch = os.path.abspath(harness.arguments(lambda: harness.built("hvlic-batch"))[0])
    reason = skip_reason()
    if reason:
        harness.skip(reason)
    missing = missing_tools()
    if missing:
        print(
            "FAIL: not installed: "
            + ", ".join(missing)
            + " (Debian: openssh-server openssh-client rsync parallel)"
        )
        return 1
    # A timeout or an interrupt still runs the clean-up below.
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda *_: sys.exit(1))
    folder = Path(tempfile.mkdtemp(prefix="hvlic-hosts-"))
    try:
        failures = harness.run_groups({"hosts": lambda: run_all(folder, batch)})
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"hosts: {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
