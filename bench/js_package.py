#!/usr/bin/python3
"""The npm package hvlic against the native tools: decode() over COUNT_DECODE
texts beside a hand-written decoder (bench/js_decode.mjs), and a file of
COUNT license texts through jsonl() and csv() in a Node.js process (read the
file, write the output to standard output: bench/js_jsonl.mjs) beside
hvlic-batch on the same file, process start included, both writing to
/dev/null, and a Node.js process that reads the file and writes it back, the
floor of any such program. The runs take turns, ROUNDS times; medians of wall time and the
peak RSS of each process. Figures are printed, never compared.

usage: bench/js_package.py [PACKAGE_JS [HVLIC_BATCH]]

PACKAGE_JS defaults to build/web/js/hvlic/hvlic.js (cmake --workflow --preset
web), HVLIC_BATCH to build/default/hvlic-batch. Environment: COUNT (1000000),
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
package = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build/web/js/hvlic/hvlic.js")
batch = Path(sys.argv[2] if len(sys.argv) > 2 else root / "build/default/hvlic-batch")
count = int(os.environ.get("COUNT", "1000000"))
count_decode = int(os.environ.get("COUNT_DECODE", "100000"))
rounds = int(os.environ.get("ROUNDS", "7"))
shape = os.environ.get("SHAPE", "random")


def timed(command, env=None):
    """Wall time in ms and peak RSS in KiB of one run, output to /dev/null.
    GNU time reads the peak RSS: a child forked from this script would count
    the script's own memory, which Linux keeps across exec."""
    with tempfile.NamedTemporaryFile() as rss:
        began = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name, *command],
                       stdout=subprocess.DEVNULL, env=env, check=False)
        took = (time.perf_counter() - began) * 1000
        return took, int(Path(rss.name).read_text().split()[-1])


with tempfile.TemporaryDirectory() as folder:
    licenses = Path(folder, "licenses.txt")
    options = ["--typical"] if shape == "typical" else []
    with licenses.open("wb") as out:
        subprocess.run([sys.executable, str(root / "bench/make_licenses.py"), *options,
                        str(max(count, count_decode))], stdout=out, check=True)
    if count < count_decode:
        raise SystemExit("COUNT must not be below COUNT_DECODE")
    subprocess.run(["node", str(root / "bench/js_decode.mjs"), str(package), str(licenses),
                    str(count_decode)], check=True)

    node = ["node", str(root / "bench/js_jsonl.mjs"), str(package), str(licenses)]
    commands = {}
    for form in ("jsonl", "csv"):
        native = [str(batch), f"--format={form}", str(licenses)]
        ours = subprocess.run([*node, form], capture_output=True, check=True).stdout
        theirs = subprocess.run(native, capture_output=True, check=False).stdout
        assert ours == theirs, f"{form}: the package's output differs from hvlic-batch's"
        commands[f"hvlic-batch --format={form}"] = (native, None)
        commands[f"node: hvlic {form}()"] = ([*node, form], None)
        if os.environ.get("HUGE_PAGES"):
            env = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.hugetlb=1")
            commands[f"node: hvlic {form}(), huge pages"] = ([*node, form], env)
    commands["node: the file read and written back"] = ([*node, "copy"], None)
    results = {name: [] for name in commands}
    for round_ in range(rounds):
        names = list(commands)
        for name in names[round_ % len(names):] + names[:round_ % len(names)]:
            results[name].append(timed(*commands[name]))

    size = licenses.stat().st_size
print(f"{count} {shape} license texts ({size} bytes), medians of {rounds} rounds; "
      f"load average {os.getloadavg()[0]:.1f}")
medians = {name: (statistics.median(t for t, _ in runs), statistics.median(r for _, r in runs))
           for name, runs in results.items()}
for name, (took, rss) in medians.items():
    form = "csv" if "csv" in name else "jsonl"  # the copy is held to jsonl
    ratio = took / medians[f"hvlic-batch --format={form}"][0]
    print(f"  {name:36} {took:8.0f} ms  {ratio:5.2f} x hvlic-batch  peak RSS {rss / 1024:7.1f} MiB")
