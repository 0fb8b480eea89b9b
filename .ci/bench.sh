#!/usr/bin/env bash
# Smoke step for the benchmarks: they build, run briefly and check their
# results, and the start-up script runs end to end. Figures are printed and
# never compared: no timing gates CI.
#
# Debian packages: cmake ninja-build g++ libbenchmark-dev libssl-dev valgrind
# time (and libc6-dev, for the static floor program).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench
cmake --build --preset bench

log=$(mktemp)
trap 'rm -f "$log"' EXIT
for bench in hvlic_codec_bench hvlic_license_bench; do
    "build/bench/bench/$bench" --benchmark_min_time=0.01 2>&1 | tee "$log"
    # A benchmark whose routine gave a wrong result is skipped with an error,
    # which does not change the exit status.
    if grep -q 'ERROR OCCURRED' "$log"; then
        echo "bench.sh: $bench reported an error" >&2
        exit 1
    fi
done

RUNS=20 RSS_RUNS=5 bench/startup.sh
