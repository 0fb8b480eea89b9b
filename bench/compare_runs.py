#!/usr/bin/env python3
"""Two builds of one command on the same arguments, run in turns (the order
swapped every round, so a change of load falls on both alike): the medians of
their user, system and wall times, the best wall time, and the ratios of the
second build's to the first's.

    bench/compare_runs.py RUNS BASE NEW [ARGUMENT]...

e.g. bench/compare_runs.py 25 /tmp/h1-base/build/default/hvlic-batch
build/default/hvlic-batch --format=csv licenses.txt. Output goes to
/dev/null. CPU times come from getrusage(RUSAGE_CHILDREN) (microseconds),
wall times from the monotonic clock."""

import resource
import statistics
import subprocess
import sys
import time


def main():
    runs, base, new, *arguments = sys.argv[1:]
    programs = {"base": base, "new": new}
    times = {name: [] for name in programs}
    for run in range(int(runs)):
        order = list(programs) if run % 2 == 0 else list(programs)[::-1]
        for name in order:
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run([programs[name], *arguments], stdout=subprocess.DEVNULL, check=False)
            wall = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            times[name].append(
                (after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime, wall)
            )
    median = {}
    for name, samples in times.items():
        median[name] = {
            "user": statistics.median(s[0] for s in samples),
            "cpu": statistics.median(s[0] + s[1] for s in samples),
            "wall": statistics.median(s[2] for s in samples),
            "best": min(s[2] for s in samples),
        }
        m = median[name]
        print(
            f"{name}: user {m['user'] * 1000:.0f} ms, CPU {m['cpu'] * 1000:.0f} ms, "
            f"wall {m['wall'] * 1000:.0f} ms (best {m['best'] * 1000:.0f} ms)"
        )
    print(
        "new / base: "
        + ", ".join(
            f"{key} {median['new'][key] / median['base'][key]:.3f}"
            for key in ("user", "cpu", "wall", "best")
        )
    )


if __name__ == "__main__":
    main()
