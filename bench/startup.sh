#!/usr/bin/env bash
# The cost of one hvlic run beside the floor, a static C program that does
# nothing, and beside coreutils' base64 -d on the same text, measured side by
# side in one run with public tools:
#
#   instructions  valgrind --tool=callgrind, one run each (repeatable)
#   peak RSS      /usr/bin/time -f %M, the median of RSS_RUNS runs each (and
#                 the median count of minor page faults, %R, which scatters
#                 less than the kernel's peak RSS figure)
#   wall time     a shell loop of RUNS runs each, the three commands taking
#                 turns run by run; the median run
#
# Every figure is also printed as a ratio to the floor's.
#
#   bench/startup.sh [hvlic] [license-file]
#
# Defaults: build/bench/hvlic (cmake --preset bench && cmake --build --preset
# bench) and examples/license.txt; hvlic is run with display format 2 (JSON).
# Environment: CC (default cc), RUNS (2000), RSS_RUNS (200).
#
# Start-up work of a static program grows with the size of its environment
# (the C library scans it), so all three commands run in this script's own
# environment, and its size is printed with the figures.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
hvlic=${1:-$root/build/bench/hvlic}
license_file=${2:-$root/examples/license.txt}
cc=${CC:-cc}
runs=${RUNS:-2000}
rss_runs=${RSS_RUNS:-200}

for tool in valgrind /usr/bin/time base64 "$cc"; do
    command -v "$tool" >/dev/null || { echo "startup.sh: $tool not found" >&2; exit 2; }
done
[[ -x $hvlic ]] || { echo "startup.sh: no executable $hvlic" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cc" -static -O2 -o "$work/noop" "$root/bench/noop.c"
license=$(tr -d '\n' <"$license_file")
printf '%s' "$license" >"$work/license.txt"

names=(floor hvlic base64)
declare -A label=(
    [floor]="static no-op (the floor)"
    [hvlic]="hvlic <${#license} characters> 2"
    [base64]="base64 -d <same text>"
)
cmd_floor=("$work/noop")
cmd_hvlic=("$hvlic" "$license" 2)
cmd_base64=(base64 -d "$work/license.txt")

# Every command must do its job before it is timed.
"${cmd_floor[@]}"
"${cmd_hvlic[@]}" >"$work/hvlic.out" || { echo "startup.sh: hvlic refused the license" >&2; exit 1; }
head -c 1 "$work/hvlic.out" | grep -q '{' || { echo "startup.sh: hvlic printed no JSON" >&2; exit 1; }
"${cmd_base64[@]}" >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A instructions rss faults usec
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

for name in "${names[@]}"; do
    declare -n cmd="cmd_$name"
    instructions[$name]=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${cmd[@]}" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
    unset -n cmd
done

for ((i = 0; i < rss_runs; ++i)); do
    for name in "${names[@]}"; do
        declare -n cmd="cmd_$name"
        /usr/bin/time -a -o "$work/rss.$name" -f '%M %R' "${cmd[@]}" >/dev/null
        unset -n cmd
    done
done
for name in "${names[@]}"; do
    rss[$name]=$(cut -d' ' -f1 "$work/rss.$name" | median)
    faults[$name]=$(cut -d' ' -f2 "$work/rss.$name" | median)
done

# The three commands take turns run by run, starting with a different one
# every time, so that a change of load falls on all of them alike; each run is
# timed by itself and the median run counts.
declare -A ns
for ((i = 0; i < runs; ++i)); do
    for ((k = 0; k < ${#names[@]}; ++k)); do
        name=${names[(i + k) % ${#names[@]}]}
        declare -n cmd="cmd_$name"
        start=${EPOCHREALTIME/[.,]/}
        "${cmd[@]}" >/dev/null
        end=${EPOCHREALTIME/[.,]/}
        unset -n cmd
        ns[$name]+="$(((end - start) * 1000)) "
    done
done
for name in "${names[@]}"; do
    usec[$name]=$(printf '%s\n' ${ns[$name]} | median)
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "machine:     $(uname -srm), $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "load:        $load_before before, $load_after after (1, 5, 15 min)"
echo "environment: $(env | wc -l) variables, $(env | wc -c) bytes"
echo "runs:        callgrind 1 each; /usr/bin/time $rss_runs each; wall time $runs each"
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-28s %13s %6s %14s %6s %7s %6s %13s %6s\n' \
    command instructions ratio "peak RSS KiB" ratio faults ratio "wall us/run" ratio
for name in "${names[@]}"; do
    printf '%-28s %13s %6s %14s %6s %7s %6s %13s %6s\n' "${label[$name]}" \
        "${instructions[$name]}" "$(ratio "${instructions[$name]}" "${instructions[floor]}")" \
        "${rss[$name]}" "$(ratio "${rss[$name]}" "${rss[floor]}")" \
        "${faults[$name]}" "$(ratio "${faults[$name]}" "${faults[floor]}")" \
        "$(awk -v n="${usec[$name]}" 'BEGIN { printf "%.1f", n / 1000 }')" \
        "$(ratio "${usec[$name]}" "${usec[floor]}")"
done
