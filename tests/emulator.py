"""Command lines for the executables under test, run natively or, in a cross
build, through the emulator whose command prefix HVLIC_EMULATOR holds
(whitespace-separated words; unset or empty runs the program directly)."""

import os


def command(program, args, argv0=None):
    """The argument vector and executable that run program with args.

    argv0, when given, is the name the program sees as argv[0]; through the
    emulator it is passed with qemu-user's -0 option."""
    emulator = os.environ.get("HVLIC_EMULATOR", "").split()
    if not emulator:
        return [program if argv0 is None else argv0, *args], program
    name = [] if argv0 is None else ["-0", argv0]
    return [*emulator, *name, program, *args], emulator[0]
