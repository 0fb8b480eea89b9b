#!/usr/bin/env bash
# decode + read_fields + format (JSON) per record through the C interface, from
# the same C program linked to libhvlic.so.1 and to libhvlic.a, interleaved
# REPS times; prints each run, the medians and their ratio. Fails when the two
# builds' checksums differ.
#
#   cmake --preset bench && cmake --build --preset bench && bench/c_interface.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/bench/bench}
reps=${REPS:-9}
rounds=${ROUNDS:-200}

declare -a shared static
for ((i = 0; i < reps; i++)); do
    read -r ns _ _ sum_shared < <("$bin/hvlic_c_bench_shared" "$rounds")
    shared+=("$ns")
    read -r ns _ _ sum_static < <("$bin/hvlic_c_bench_static" "$rounds")
    static+=("$ns")
    [ "$sum_shared" = "$sum_static" ] || { echo "c_interface.sh: checksums differ" >&2; exit 1; }
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
m_shared=$(median "${shared[@]}")
m_static=$(median "${static[@]}")
echo "shared  ${shared[*]} ns/record, median $m_shared"
echo "static  ${static[*]} ns/record, median $m_static"
awk -v a="$m_shared" -v b="$m_static" 'BEGIN { printf "shared / static: %.3f\n", a / b }'
