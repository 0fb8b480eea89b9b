"""A program run with its standard output on a full pipe in non-blocking mode,
as when another program sharing the pipe has set that mode: the program meets
EAGAIN at its first write and must wait for the reader, not give up."""

import os
import subprocess
import time


def run_into_full_pipe(argv, executable, settle=0.3):
    """Starts argv with standard output on a pipe that is full and in
    non-blocking mode, drains the pipe once `settle` seconds have passed (long
    enough for a write that gives up to have given up), and returns what the
    program wrote, its standard error and its exit status."""
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    filler = 0
    try:
        while True:
            filler += os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    process = subprocess.Popen(
        argv, executable=executable, stdout=write_end, stderr=subprocess.PIPE
    )
    os.close(write_end)
    time.sleep(settle)
    received = b""
    while chunk := os.read(read_end, 65536):
        received += chunk
    os.close(read_end)
    err = process.stderr.read()
    return received[filler:], err, process.wait()
