#!/usr/bin/python3
"""The npm package hvlic against the native tools: decode() over COUNT_DECODE
texts beside a hand-written decoder (bench/js_decode.mjs), decode() of a
100 MB string beside Buffer.from() of it (bench/js_long_text.mjs), and a file of
COUNT license texts through jsonl() and csv() in a Node.js process (read the
file, write the output to standard output: bench/js_jsonl.mjs), through
jsonlStream() and csvStream() (bench/js_stream.mjs) and through the Node
streams jsonlTransform() and csvTransform() (bench/js_transform.mjs, the
README's pipeline), each at 64 KiB and 1 MiB chunks, beside hvlic-batch on
the same file, process start included, all writing to
/dev/null, and a Node.js process that reads the file and writes it back, the
floor of any program that holds it whole, and the two stream pipelines with
an empty stage (PassThrough, TransformStream), the floor of any stream. The runs take turns, ROUNDS
times; medians of wall time, of user CPU time (for jsonl() and csv() the
call's own, as process.cpuUsage gives it; for the others the whole
process's) and of the peak RSS of each process; for the streams also the
growth of the resident set from the import to the peak. Figures are
printed, never compared.

usage: bench/js_package.py [PACKAGE_JS [HVLIC_BATCH]]

PACKAGE_JS defaults to build/web/js/hvlic/hvlic.node.js (cmake --workflow
--preset web), HVLIC_BATCH to build/default/hvlic-batch. Environment: COUNT (1000000),
COUNT_DECODE (100000), ROUNDS (7), SHAPE (random, or typical: see
bench/make_licenses.py), HUGE_PAGES (set: a further Node.js run with
GLIBC_TUNABLES=glibc.malloc.hugetlb=1, whose large buffers the kernel backs
with transparent huge pages).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

root = Path(__file__).resolve().parent.parent
package = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build/web/js/hvlic/hvlic.node.js")
batch = Path(sys.argv[2] if len(sys.argv) > 2 else root / "build/default/hvlic-batch")
count = int(os.environ.get("COUNT", "1000000"))
count_decode = int(os.environ.get("COUNT_DECODE", "100000"))
rounds = int(os.environ.get("ROUNDS", "7"))
shape = os.environ.get("SHAPE", "random")


def timed(command, env=None):
    """Wall time in ms, user CPU time in ms and peak RSS in KiB of one run,
    output to /dev/null, and the growth of the resident set that a stream
    run reports (KiB, or None). GNU time reads the peak RSS and CPU time: a
    child forked from this script would count the script's own memory, which
    Linux keeps across exec. A run of js_jsonl.mjs reports its call's own
    CPU time, which stands for the process's."""
    with tempfile.NamedTemporaryFile() as report:
        began = time.perf_counter()
        run = subprocess.run(
            ["/usr/bin/time", "-f", "%M %U", "-o", report.name, *command],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            env=env,
            check=False,
        )
        took = (time.perf_counter() - began) * 1000
        rss, user = Path(report.name).read_text().split()[-2:]
    user_ms, growth = float(user) * 1000, None
    for line in run.stderr.decode().splitlines():
        if line.startswith("cpu "):
            user_ms = float(line.split()[1])
        elif line.startswith("rss "):
            base, peak = (int(v) for v in line.split()[1:3])
            growth = peak - base
    return took, user_ms, int(rss), growth


with tempfile.TemporaryDirectory() as folder:
    licenses = Path(folder, "licenses.txt")
    options = ["--typical"] if shape == "typical" else []
    with licenses.open("wb") as out:
        subprocess.run(
            [
                sys.executable,
                str(root / "bench/make_licenses.py"),
                *options,
                str(max(count, count_decode)),
            ],
            stdout=out,
            check=True,
        )
    if count < count_decode:
        raise SystemExit("COUNT must not be below COUNT_DECODE")
    subprocess.run(
        ["node", str(root / "bench/js_decode.mjs"), str(package), str(licenses), str(count_decode)],
        check=True,
    )
    subprocess.run(["node", str(root / "bench/js_long_text.mjs"), str(package)], check=True)

    node = ["node", str(root / "bench/js_jsonl.mjs"), str(package), str(licenses)]
    streams = ["node", str(root / "bench/js_stream.mjs"), str(package), str(licenses)]
    transforms = ["node", str(root / "bench/js_transform.mjs"), str(package), str(licenses)]
    commands = {}
    for form in ("jsonl", "csv"):
        native = [str(batch), f"--format={form}", str(licenses)]
        theirs = subprocess.run(native, capture_output=True, check=False).stdout
        for program in (node, streams, transforms):
            ours = subprocess.run([*program, form], capture_output=True, check=True).stdout
            assert ours == theirs, f"{form}: the package's output differs from hvlic-batch's"
        commands[f"hvlic-batch --format={form}"] = (native, None)
        commands[f"node: hvlic {form}()"] = ([*node, form], None)
        for chunk, size in (("64K", 65536), ("1M", 1 << 20)):
            commands[f"node: {form}Stream(), {chunk}"] = ([*streams, form, str(size)], None)
            commands[f"node: {form}Transform(), {chunk}"] = ([*transforms, form, str(size)], None)
        if os.environ.get("HUGE_PAGES"):
            env = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.hugetlb=1")
            commands[f"node: hvlic {form}(), huge pages"] = ([*node, form], env)
    commands["node: the file read and written back"] = ([*node, "copy"], None)
    # The floors of the stream rows: the same pipelines with an empty stage.
    for chunk, size in (("64K", 65536), ("1M", 1 << 20)):
        commands[f"node: an empty TransformStream, {chunk}"] = ([*streams, "pass", str(size)], None)
        commands[f"node: an empty Transform, {chunk}"] = ([*transforms, "pass", str(size)], None)
    results = {name: [] for name in commands}
    for round_ in range(rounds):
        names = list(commands)
        first = round_ % len(names)
        for name in names[first:] + names[:first]:
            results[name].append(timed(*commands[name]))

    size = licenses.stat().st_size
print(
    f"{count} {shape} license texts ({size} bytes), medians of {rounds} rounds; "
    f"load average {os.getloadavg()[0]:.1f}"
)
medians = {
    name: [
        statistics.median(run[k] for run in runs) if runs[0][k] is not None else None
        for k in range(4)
    ]
    for name, runs in results.items()
}
print(
    f"  {'':36} {'wall':>8}    {'/ batch':>7}  {'user CPU':>8}    {'/ batch':>7}  "
    f"{'peak RSS':>9}  {'RSS growth':>10}"
)
for name, (took, user, rss, growth) in medians.items():
    form = "csv" if "csv" in name else "jsonl"  # the copy and the floors are held to jsonl
    batch_took, batch_user = medians[f"hvlic-batch --format={form}"][:2]
    grown = f"{growth / 1024:7.1f} MiB" if growth is not None else ""
    # A small smoke run can leave hvlic-batch below the clock's tick.
    user_ratio = f"{user / batch_user:5.2f} x" if batch_user > 0 else "    - x"
    took_ratio = f"{took / batch_took:5.2f} x" if batch_took > 0 else "    - x"
    print(
        f"  {name:36} {took:8.0f} ms  {took_ratio}  {user:8.0f} ms  "
        f"{user_ratio}  {rss / 1024:7.1f} MiB  {grown}"
    )
