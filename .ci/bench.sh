#!/usr/bin/env bash
# Smoke step for the benchmarks: they build, run briefly and check their
# results, and the start-up script runs end to end. Figures are printed and
# never compared: no timing gates CI.
#
# Debian packages: cmake ninja-build g++ libbenchmark-dev libssl-dev valgrind
# time python3 (and libc6-dev, for the static floor program), python3-dask
# python3-distributed python3-pandas (the Python benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench
cmake --build --preset bench

# Fails when a codec gave a wrong result.
REPETITIONS=1 MIN_TIME=0.01 bench/codec.sh

log=$(mktemp)
trap 'rm -f "$log"' EXIT
build/bench/bench/hvlic_license_bench --benchmark_min_time=0.01 2>&1 | tee "$log"
# A benchmark skipped with an error leaves the exit status at 0.
if grep -q 'ERROR OCCURRED' "$log"; then
    echo "bench.sh: hvlic_license_bench reported an error" >&2
    exit 1
fi

RUNS=20 RSS_RUNS=5 bench/startup.sh

# The C interface from a C program, shared library against archive; fails
# when the two disagree.
REPS=3 ROUNDS=20 bench/c_interface.sh

# hvlic-batch beside base64 -d and xargs hvlic, and its soak at a million
# lines; fails when a command gave a wrong result.
COUNT=20000 SAMPLE=100 REPS=1 RSS_RUNS=1 SOAK=1000000 bench/batch.sh

# The Python package and the SQLite extension beside what their users write
# by hand, hvlic.jsonl beside hvlic-batch, and hvlic.dask on two local
# workers; each fails when the results differ.
COUNT=20000 REPS=1 /usr/bin/python3 bench/python_decode.py build/bench
COUNT=20000 REPS=1 /usr/bin/python3 bench/sqlite_json.py build/bench
COUNT=100000 REPS=1 /usr/bin/python3 bench/python_walk.py build/bench
COUNT=100000 REPS=1 /usr/bin/python3 bench/python_dask.py build/bench
# hvlic_json in PostgreSQL beside json_build_object, and with two parallel
# workers beside none; fails when a query gave a wrong result.
COUNT=100000 REPS=1 bench/postgresql_json.py build/bench

# The npm package beside hvlic-batch: decode, jsonl()/csv() and the streams,
# from the package that .ci/web.sh built; fails when an output differs.
if [ -f build/web/js/hvlic/hvlic.js ] && command -v node >/dev/null; then
    COUNT=20000 COUNT_DECODE=2000 ROUNDS=1 /usr/bin/python3 bench/js_package.py
fi
