#!/usr/bin/env python3
"""hvlic-batch through what a shell or another program can do to a run:
non-blocking descriptors, stop signals and job control, closed descriptors, a
file-size limit, a paused FIFO, an endless line and a small address-space
limit. No line may be lost, repeated or torn.

usage: test_faults.py [HVLIC_BATCH] [--case GROUP | --list]

Executables run behind the words of $HVLIC_EMULATOR when it is set; the
memory checks (peak RSS, the address-space limit) then say they are skipped,
as they do in sanitizer builds ($HVLIC_BUILD_KIND, set by CMake).
"""

import array
import fcntl
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import emulator  # noqa: E402
import harness  # noqa: E402
from license_record import license_text  # noqa: E402
from sealed_output import TIME_LIMIT, seal_standard_output  # noqa: E402

BATCH = os.path.abspath(harness.arguments(lambda: harness.built("hvlic-batch"))[0])
EMULATED = bool(os.environ.get("HVLIC_EMULATOR", "").strip())
KIND = os.environ.get("HVLIC_BUILD_KIND", "static")
TOO_LONG = b"longer than 220 characters"


def command(args):
    return emulator.command(BATCH, args)[0]


def licenses(count, seed, refuse_every=0):
    """count license texts, one per line; every refuse_every-th one character short."""
    rng = random.Random(seed)
    lines = []
    for i in range(count):
        text = license_text(
            rng.randint(0, 255),
            rng.randint(0, 255),
            b"SN-%d" % i,
            rng.randint(-(2**31), 2**31 - 1),
            rng.randint(-(2**31), 2**31 - 1),
            rng.randint(0, 2**64 - 1),
            rng.randint(0, 2**64 - 1),
            b"K-%d" % i,
        )
        if refuse_every and i % refuse_every == 0:
            text = text[:-1]
        lines.append(text + b"\n")
    return b"".join(lines)


def run(args, data, **popen):
    done = subprocess.run(
        command(args),
        input=data,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        check=False,
        **popen,
    )
    return done.stdout, done.stderr, done.returncode


check = harness.Checks(show_passes=True)


def trickle(fd, data, chunk, pause_every, pause):
    """Writes data to fd in chunks, pausing now and then, waiting when fd is full;
    stops early when the reader has gone."""
    try:
        for i in range(0, len(data), chunk):
            view = memoryview(data)[i : i + chunk]
            while view:
                try:
                    view = view[os.write(fd, view) :]
                except BlockingIOError:
                    time.sleep(0.001)
            if (i // chunk) % pause_every == 0:
                time.sleep(pause)
    except BrokenPipeError:
        pass
    os.close(fd)


def check_non_blocking():
    """A non-blocking output pipe with a slow reader, a non-blocking input pipe
    with a slow writer: the same output, messages and status as a normal run."""
    data = licenses(20_000, 1, refuse_every=97)  # 4.4 MB in, 4.3 MB out
    failures = 0
    for options in (["--format=jsonl"], ["--format=csv"]):
        expected = run(options, data)
        in_read, in_write = os.pipe()
        out_read, out_write = os.pipe()
        os.set_blocking(in_read, False)
        os.set_blocking(out_write, False)
        with tempfile.TemporaryFile() as err:
            process = subprocess.Popen(
                command(options), stdin=in_read, stdout=out_write, stderr=err
            )
            os.close(in_read)
            os.close(out_write)
            writer = threading.Thread(target=trickle, args=(in_write, data, 16384, 8, 0.002))
            writer.start()
            output = []
            reads = 0
            while chunk := os.read(out_read, 16384):
                output.append(chunk)
                reads += 1
                if reads % 8 == 0:
                    time.sleep(0.002)
            os.close(out_read)
            writer.join()
            status = process.wait()
            err.seek(0)
            messages = err.read()
        output = b"".join(output)
        failures += check(
            f"non-blocking pipes both ways {options}: output, messages, status",
            (output == expected[0], len(output), messages, status),
            (True, len(expected[0]), expected[1], expected[2]),
        )
    return failures


def at_default(number):
    """Starts the program with the signal at its default disposition: a
    script's background job inherits SIGINT ignored, nohup SIGHUP."""
    return lambda: signal.signal(number, signal.SIG_DFL)


def ignored_sigint():
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def stop_and_continue(process):
    process.send_signal(signal.SIGSTOP)
    time.sleep(0.1)
    process.send_signal(signal.SIGCONT)


# Signals in the middle of a run: name, what is sent, how the program starts,
# and whether the run stops (by that signal) or goes on to the end.
SIGNAL_CASES = [
    *[
        (number.name, lambda p, n=number: p.send_signal(n), at_default(number), number)
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
    ],
    (
        "SIGINT, started with it ignored",
        lambda p: p.send_signal(signal.SIGINT),
        ignored_sigint,
        None,
    ),
    ("SIGSTOP, then SIGCONT", stop_and_continue, None, None),
    ("SIGWINCH", lambda p: p.send_signal(signal.SIGWINCH), None, None),
]


def check_signals():
    """A stop signal ends the run after the write under way: every line whole,
    nothing after, the status that of the signal. Other signals change nothing."""
    data = licenses(100_000, 2)
    failures = 0
    with tempfile.TemporaryFile() as source:
        source.write(data)
        for options in (["--format=jsonl"], ["--format=csv"]):
            full, _, _ = run(options, data)
            for name, send, start, stops_by in SIGNAL_CASES:
                source.seek(0)
                process = subprocess.Popen(
                    command(options),
                    stdin=source,
                    stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE,
                    preexec_fn=start,
                )
                # The reader holds the run back: after 1 MB it is still going.
                head = process.stdout.read(1_000_000)
                send(process)
                output = head + process.stdout.read()
                err = process.stderr.read()
                status = process.wait()
                if stops_by is None:
                    failures += check(
                        f"{name} {options}", (output == full, err, status), (True, b"", 0)
                    )
                    continue
                failures += check(
                    f"{name} {options}: ends by it, lines whole, nothing after",
                    (
                        status,
                        err,
                        output.endswith(b"\n"),
                        full.startswith(output),
                        len(head) <= len(output) < len(full),
                    ),
                    (-stops_by, b"", True, True, True),
                )
    return failures


F_GETPIPE_SZ = getattr(fcntl, "F_GETPIPE_SZ", 1032)  # named in Python 3.10 and later


def pipe_fill(fd):
    """The count of bytes waiting in a pipe."""
    count = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, count)
    return count[0]


def process_state(pid):
    """The state letter of a process (R running, S sleeping, ...)."""
    with open(f"/proc/{pid}/stat", "rb") as stat:
        return stat.read().rsplit(b")", 1)[1].split()[0].decode()


def check_signal_twice():
    """With the reader away, the write under way waits for it, so the first
    SIGTERM leaves the run waiting; the second ends it at once."""
    data = licenses(20_000, 7)
    with tempfile.TemporaryFile() as source:
        source.write(data)
        source.seek(0)
        process = subprocess.Popen(
            command([]),
            stdin=source,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            preexec_fn=at_default(signal.SIGTERM),
        )
        # Once the pipe is full, the write waits: there is more to write. (A
        # write that does not fit the last page whole leaves it part empty.)
        full = fcntl.fcntl(process.stdout.fileno(), F_GETPIPE_SZ) - resource.getpagesize()
        # A full pipe alone is not enough: between two writes the run may
        # still be decoding (slowly, under an emulator), and a signal then
        # ends it before the next write. It waits once it sleeps.
        deadline = time.monotonic() + 60
        while (
            pipe_fill(process.stdout.fileno()) < full or process_state(process.pid) != "S"
        ) and time.monotonic() < deadline:
            time.sleep(0.01)
        process.send_signal(signal.SIGTERM)
        time.sleep(0.3)
        waiting = process.poll() is None
        process.send_signal(signal.SIGTERM)
        status = process.wait()
        process.stdout.close()
        err = process.stderr.read()
    return check(
        "SIGTERM while the write waits, then again",
        (waiting, status, err),
        (True, -signal.SIGTERM, b""),
    )


def close_stdin():
    os.close(0)


def close_stdout():
    os.close(1)


def file_size_limit():
    resource.setrlimit(resource.RLIMIT_FSIZE, (100_000, 100_000))


def check_descriptors():
    """Closed standard input or output, a file-size limit, an output whose
    writes fail with EPERM (errno 1, never to be retried): a message and
    status 2."""
    line = licenses(1, 3)
    many = licenses(2000, 3)
    bad_fd = b"Bad file descriptor"
    cases = [
        # name, options, input, what to do in the child, expected stderr, status
        ("closed standard input", [], line, close_stdin, b"hvlic-batch: -: " + bad_fd, 2),
        (
            "closed standard input, a file operand",
            ["-"],
            line,
            close_stdin,
            b"hvlic-batch: -: " + bad_fd,
            2,
        ),
        (
            "closed standard output, a line to write",
            [],
            line,
            close_stdout,
            b"hvlic-batch: standard output: " + bad_fd,
            2,
        ),
        (
            "closed standard output, a CSV header to write",
            ["--format=csv"],
            b"",
            close_stdout,
            b"hvlic-batch: standard output: " + bad_fd,
            2,
        ),
        ("closed standard output, nothing to write", [], b"", close_stdout, b"", 0),
        (
            "file-size limit reached",
            [],
            many,
            file_size_limit,
            b"hvlic-batch: standard output: File too large",
            2,
        ),
        (
            "standard output sealed against writes",
            [],
            line,
            seal_standard_output,
            b"hvlic-batch: standard output: Operation not permitted",
            2,
        ),
    ]
    failures = 0
    for name, options, data, prepare, message, status in cases:
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as source:
            source.write(data)
            source.seek(0)
            try:
                done = subprocess.run(
                    command(options),
                    stdin=source,
                    stdout=out,
                    stderr=subprocess.PIPE,
                    preexec_fn=prepare,
                    timeout=TIME_LIMIT,
                    check=False,
                )
                actual = (done.stderr, done.returncode)
            except subprocess.TimeoutExpired:
                actual = f"still running after {TIME_LIMIT} s"
            expected_err = message + b"\n" if message else b""
            failures += check(name, actual, (expected_err, status))
    return failures


def feed_fifo(path, data, pauses):
    """Opens the FIFO for writing and writes data, pausing at the given offsets."""
    with open(path, "wb", buffering=0) as fifo:
        start = 0
        for end in [*pauses, len(data)]:
            fifo.write(data[start:end])
            time.sleep(0.2)
            start = end


def check_paused_fifo():
    """A FIFO whose writer pauses, mid-line and between lines, as an operand
    and as standard input: the output for every line, nothing lost."""
    data = licenses(3000, 4, refuse_every=50)
    expected = run([], data)
    # Mid-line, on a line's LF, and after a block's worth of lines.
    pauses = [110, 221 * 10 - 1, 221 * 300 + 7]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for as_operand in (True, False):
            fifo = os.path.join(tmp, f"fifo{int(as_operand)}")
            os.mkfifo(fifo)
            writer = threading.Thread(target=feed_fifo, args=(fifo, data, pauses))
            writer.start()
            if as_operand:
                out, err, status = run([fifo], b"")
                # Its messages name the FIFO where standard input's say -.
                actual = (out, err.replace(fifo.encode() + b":", b"-:"), status)
            else:
                with open(fifo, "rb") as stdin:
                    done = subprocess.run(
                        command([]),
                        stdin=stdin,
                        stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE,
                        check=False,
                    )
                actual = (done.stdout, done.stderr, done.returncode)
            writer.join()
            failures += check(
                f"paused FIFO {'as operand' if as_operand else 'on stdin'}", actual, expected
            )
    return failures


def run_measured(args, stdin, stdout):
    """Runs hvlic-batch under /usr/bin/time; returns its stderr, status and peak
    RSS in KiB. (A child's own ru_maxrss would count the Python process it was
    forked from.)"""
    with tempfile.NamedTemporaryFile() as rss, tempfile.TemporaryFile() as err:
        done = subprocess.run(
            ["/usr/bin/time", "-o", rss.name, "-f", "%M", *command(args)],
            stdin=stdin,
            stdout=stdout,
            stderr=err,
            check=False,
        )
        err.seek(0)
        return err.read(), done.returncode, int(Path(rss.name).read_text().split()[-1])


def check_endless_line():
    """64 MiB of NUL bytes without a newline: one refused line, in constant memory."""
    size = 64 * 1024 * 1024
    failures = 0
    with tempfile.TemporaryFile() as out:
        zeros = subprocess.Popen(["head", "-c", str(size), "/dev/zero"], stdout=subprocess.PIPE)
        done = subprocess.run(
            command([]), stdin=zeros.stdout, stdout=out, stderr=subprocess.PIPE, check=False
        )
        zeros.stdout.close()
        zeros.wait()
        out.seek(0)
        failures += check(
            "endless line: one refused line",
            (out.read(), done.stderr, done.returncode),
            (b'{"error":"' + TOO_LONG + b'"}\n', b"hvlic-batch: -:1: " + TOO_LONG + b"\n", 1),
        )
    if EMULATED or KIND == "sanitize":
        print("skipped endless line's memory: an emulator's or sanitizer's RSS is its own")
        return failures
    if not os.access("/usr/bin/time", os.X_OK):
        print("skipped endless line's memory: /usr/bin/time (Debian: time) is not installed")
        return failures
    zeros = subprocess.Popen(["head", "-c", str(size), "/dev/zero"], stdout=subprocess.PIPE)
    _, _, rss = run_measured([], zeros.stdout, subprocess.DEVNULL)
    zeros.stdout.close()
    zeros.wait()
    _, _, small_rss = run_measured([], subprocess.DEVNULL, subprocess.DEVNULL)
    # Holding the line would take 64 MiB more; the buffers are 128 KiB.
    failures += check(
        f"endless line: peak RSS {rss} KiB, {small_rss} KiB for no input",
        rss < small_rss + 1024,
        True,
    )
    return failures


def limited_run(limit, options, source):
    with open(source, "rb") as stdin:
        done = subprocess.run(
            ["prlimit", f"--as={limit}", "--", BATCH, *options],
            stdin=stdin,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            check=False,
        )
    return done.stdout, done.stderr, done.returncode


def check_address_space():
    """Just above the smallest address-space limit where a short run of both
    formats still works (found by bisection), a 100,000-line run gives the same
    output as without the limit: nothing grows with the input."""
    if EMULATED or KIND == "sanitize":
        print("skipped address-space limit: native, non-sanitizer builds only")
        return 0
    if shutil.which("prlimit") is None:
        print("FAIL address-space limit: prlimit (util-linux) is not installed")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        short, long = Path(tmp, "short.txt"), Path(tmp, "long.txt")
        # More than a buffer in and out, refused lines among them for the messages.
        short.write_bytes(licenses(1000, 5, refuse_every=10))
        long.write_bytes(licenses(100_000, 6, refuse_every=1000))
        formats = (["--format=jsonl"], ["--format=csv"])
        wanted = {
            opts[0]: (run(opts, short.read_bytes()), run(opts, long.read_bytes()))
            for opts in formats
        }

        def works(limit):
            return all(limited_run(limit, opts, short) == wanted[opts[0]][0] for opts in formats)

        page = resource.getpagesize()
        low, high = 0, 256 * 1024 * 1024 // page  # in pages: low fails, high works
        if not works(high * page):
            print(f"FAIL address-space limit: a short run fails even at {high * page} bytes")
            return 1
        while high - low > 1:
            middle = (low + high) // 2
            if works(middle * page):
                high = middle
            else:
                low = middle
        smallest = high * page
        # The stack's random placement moves the need by a page or two from
        # one start to the next.
        limit = smallest + 64 * 1024
        print(
            f"  smallest address-space limit that works: {smallest // 1024} KiB "
            f"({KIND} build); the long run at {limit // 1024} KiB"
        )
        for opts in formats:
            failures += check(
                f"100,000 lines at that limit {opts}",
                limited_run(limit, opts, long) == wanted[opts[0]][1],
                True,
            )
    return failures


def main():
    failures = harness.run_groups(
        {
            "non-blocking": check_non_blocking,
            "signals": check_signals,
            "signal twice": check_signal_twice,
            "descriptors": check_descriptors,
            "paused fifo": check_paused_fifo,
            "endless line": check_endless_line,
            "address space": check_address_space,
        }
    )
    print(f"faults: {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
