"""What the hand-written test scripts share: the failure counter, the skip
(status 77, which ctest reports as skipped), the built programs and the copy
of a tree.

A script's checks come in groups (its check_* functions); one group, or one
row of a group's table, can be run alone:

    tests/cli_test.py --list                  the groups
    tests/cli_test.py --case table            one group
    tests/cli_test.py --case "table::form 2"  one row of its table

Without its positional arguments a script takes the programs of the build
folder: $HVLIC_BUILD_DIR, else build/default in the project folder.
"""

import os
import shutil
import sys
from pathlib import Path

PROJECT = Path(__file__).resolve().parent.parent
SKIPPED = 77
# Values longer than this are cut in a failure's report.
SHOWN = 2000


def skip(reason):
    """Ends the script as skipped, saying why."""
    print(f"skipped: {reason}")
    sys.exit(SKIPPED)


def skip_if_asked():
    """Skips when the build says this test does not apply (HVLIC_SKIP_REASON)."""
    if os.environ.get("HVLIC_SKIP_REASON"):
        skip(os.environ["HVLIC_SKIP_REASON"])


def build_folder():
    """The build folder that programs are taken from when none are named."""
    return Path(os.environ.get("HVLIC_BUILD_DIR") or PROJECT / "build" / "default").resolve()


def built(name):
    """A file of the build folder, ending the script with a clear word when
    the folder has none."""
    path = build_folder() / name
    if not path.exists():
        sys.exit(
            f"{path} does not exist: build it (cmake --workflow --preset default), "
            "or name the build folder in HVLIC_BUILD_DIR"
        )
    return str(path)


class Checks:
    """Counts failed checks. Each call compares two values, prints a failure
    with both (and, when show_passes, a success by name) and returns 1 for a
    failure, 0 otherwise, so that callers can add the results up."""

    def __init__(self, show_passes=False):
        self.failures = 0
        self.show_passes = show_passes

    def __call__(self, name, actual, expected):
        if actual == expected:
            if self.show_passes:
                print(f"ok   {name}")
            return 0
        self.failures += 1
        print(f"FAIL {name}\n  expected {expected!r:.{SHOWN}}\n  actual   {actual!r:.{SHOWN}}")
        return 1

    def status(self):
        return 1 if self.failures else 0


class _Selection:
    group = None
    row = None


_selection = _Selection()


def arguments(*defaults):
    """The script's positional arguments, with --case and --list taken out:
    defaults (each a callable giving one argument) stand in when none are
    given."""
    args = sys.argv[1:]
    if "--case" in args:
        at = args.index("--case")
        if at + 1 == len(args):
            sys.exit("--case needs a group, or group::row")
        group, _, row = args[at + 1].partition("::")
        _selection.group, _selection.row = group, row or None
        del args[at : at + 2]
    if "--list" in args:
        args.remove("--list")
        _selection.group = "--list"
    if not args:
        args = [default() for default in defaults]
    return args


def case():
    """The --case argument as given, or None."""
    if _selection.group in (None, "--list"):
        return None
    return _selection.group + ("" if _selection.row is None else "::" + _selection.row)


def rows(table):
    """The rows of a table (each a tuple whose first item is its name) that
    the selection runs."""
    if _selection.row is None:
        return table
    chosen = [row for row in table if row[0] == _selection.row]
    if not chosen:
        sys.exit(f"no row named {_selection.row!r}; the rows: {', '.join(r[0] for r in table)}")
    return chosen


def run_groups(groups):
    """Runs the groups (name: function returning its failures) that the
    selection names, all of them by default, and returns their failures."""
    if _selection.group == "--list":
        print("\n".join(groups))
        sys.exit(0)
    if _selection.group is not None and _selection.group not in groups:
        sys.exit(f"no group named {_selection.group!r}; the groups: {', '.join(groups)}")
    return sum(function() for name, function in groups.items() if _selection.group in (None, name))


def copy_tree(source, destination, ignore=()):
    """A copy of a source tree, links kept as links, without build folders,
    version control and the names in ignore."""
    shutil.copytree(
        source,
        destination,
        symlinks=True,
        ignore=shutil.ignore_patterns(
            "build", ".git", "obj-*", "node_modules", "__pycache__", *ignore
        ),
    )
