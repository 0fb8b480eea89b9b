#!/usr/bin/env bash
# hvlic's codec beside OpenSSL's base64 block routines: runs hvlic_codec_bench
# with REPETITIONS repetitions of every benchmark in random order (so a change
# of load falls on both sides alike) and prints the median times and their
# ratio, ours to OpenSSL's.
#
#   bench/codec.sh [hvlic_codec_bench]
#
# Default: build/bench/bench/hvlic_codec_bench (cmake --preset bench &&
# cmake --build --preset bench). Environment: REPETITIONS (20), MIN_TIME (0.2
# seconds per repetition).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/bench/hvlic_codec_bench}
repetitions=${REPETITIONS:-20}
min_time=${MIN_TIME:-0.2}

[[ -x $bench ]] || { echo "codec.sh: no executable $bench" >&2; exit 2; }

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT

echo "machine: $(uname -srm), $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) before (1, 5, 15 min)"
"$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time="$min_time" \
    --benchmark_format=csv 2>/dev/null |
    awk -F, '
        $9 == "true" { print "codec.sh: " $1 " failed: " $10 > "/dev/stderr"; failed = 1 }
        # The median of the repetitions, or the one run when there is one.
        NR > 1 && $1 !~ /_(mean|stddev|cv)"$/ {
            name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
            split(name, part, "/"); median[part[1], part[2]] = $3; size[part[2]] = 1
        }
        END {
            n = split("decode encode", op, " ")
            for (i = 1; i <= n; ++i)
                for (s in size) {
                    ours = median["BM_hv_base64_" op[i], s]
                    theirs = median["BM_EVP_" (op[i] == "decode" ? "Decode" : "Encode") "Block", s]
                    printf "%-8s %9s %14.1f %14.1f %6.2f\n", op[i], s, ours, theirs, ours / theirs
                }
            exit failed
        }' >"$rows"
printf '%-8s %9s %14s %14s %6s\n' routine bytes "hvlic ns" "OpenSSL ns" ratio
sort -k1,1 -k2,2n "$rows"
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) after"
