"""A standard output on which every write fails with EPERM, errno 1: a memfd
sealed against writes. Full disks, closed descriptors, pipes and size limits
fail with larger numbers only; this one shows a waiting write that retries an
error it should report (it never ends, so runs here have a time limit)."""

import fcntl
import os
import subprocess

# Far longer than any of these runs takes, even under an emulator.
TIME_LIMIT = 60


def sealed_file():
    """A new memfd whose writes fail with EPERM."""
    fd = os.memfd_create("sealed", os.MFD_ALLOW_SEALING | os.MFD_CLOEXEC)
    fcntl.fcntl(fd, fcntl.F_ADD_SEALS, fcntl.F_SEAL_WRITE)
    return fd


def seal_standard_output():
    """For preexec_fn: the child's standard output becomes a sealed file."""
    fd = sealed_file()
    os.dup2(fd, 1)
    os.close(fd)


def run_into_sealed_output(argv, executable=None, stdin=None):
    """Runs argv with standard output on a sealed file. Returns what reached
    the file (nothing can), standard error and the exit status; the status is
    "still running after 60 s" when the program had to be killed."""
    fd = sealed_file()
    try:
        done = subprocess.run(
            argv,
            executable=executable,
            input=stdin,
            stdout=fd,
            stderr=subprocess.PIPE,
            timeout=TIME_LIMIT,
            check=False,
        )
        status, err = done.returncode, done.stderr
    except subprocess.TimeoutExpired as e:
        status, err = f"still running after {TIME_LIMIT} s", e.stderr or b""
    written = os.pread(fd, 1 << 20, 0)
    os.close(fd)
    return written, err, status
