#!/usr/bin/env bash
# shellcheck disable=SC2034 # the figure arrays are read by name, in figure()
# The cost of one hvlic run beside two floors, static C programs that do
# nothing: one plain (-static, no hardening) and one built with the project's
# hardening, as hvlic is (static-pie, stack protector, RELRO, immediate
# binding); and beside coreutils' base64 -d on the same text. All are measured
# side by side in one run with public tools:
#
#   instructions  valgrind --tool=callgrind, one run each (repeatable)
#   peak RSS      /usr/bin/time -f %M, the median of RSS_RUNS runs each (and
#                 the median count of minor page faults, %R, which scatters
#                 less than the kernel's peak RSS figure)
#   wall time     a shell loop of RUNS runs each, the commands taking turns
#                 run by run; the median run
#
# Every figure is also printed as a ratio to each floor's.
#
#   bench/startup.sh [build-dir] [license-file]
#
# Defaults: build/bench (cmake --preset bench && cmake --build --preset bench,
# which builds hvlic and both floors) and examples/license.txt; hvlic is run
# with display format 2 (JSON). Environment: RUNS (2000), RSS_RUNS (200).
#
# Start-up work of a static program grows with the size of its environment
# (the C library scans it), so all commands run in this script's own
# environment, and its size is printed with the figures.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
license_file=${2:-$root/examples/license.txt}
hvlic=$build/hvlic
floor=$build/bench/hvlic_floor
floor_hardened=$build/bench/hvlic_floor_hardened
runs=${RUNS:-2000}
rss_runs=${RSS_RUNS:-200}

for tool in valgrind /usr/bin/time base64; do
    command -v "$tool" >/dev/null || { echo "startup.sh: $tool not found" >&2; exit 2; }
done
for program in "$hvlic" "$floor" "$floor_hardened"; do
    [[ -x $program ]] || { echo "startup.sh: no executable $program" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

license=$(tr -d '\n' <"$license_file")
printf '%s' "$license" >"$work/license.txt"

names=(floor hardened hvlic base64)
declare -A label=(
    [floor]="static no-op (plain floor)"
    [hardened]="static-pie no-op, hardened"
    [hvlic]="hvlic <${#license} characters> 2"
    [base64]="base64 -d <same text>"
)
cmd_floor=("$floor")
cmd_hardened=("$floor_hardened")
cmd_hvlic=("$hvlic" "$license" 2)
cmd_base64=(base64 -d "$work/license.txt")

# Every command must do its job before it is timed.
"${cmd_floor[@]}"
"${cmd_hardened[@]}"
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

# The commands take turns run by run, starting with a different one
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
    read -ra samples <<<"${ns[$name]}"
    usec[$name]=$(printf '%s\n' "${samples[@]}" | median)
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "machine:     $(uname -srm), $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "load:        $load_before before, $load_after after (1, 5, 15 min)"
echo "environment: $(env | wc -l) variables, $(env | wc -c) bytes"
echo "runs:        callgrind 1 each; /usr/bin/time $rss_runs each; wall time $runs each"
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# A figure and its ratios to the plain and to the hardened floor.
figure() {
    local -n values=$1
    printf ' %11s %5s %5s' "${2:-${values[$name]}}" "$(ratio "${values[$name]}" "${values[floor]}")" \
        "$(ratio "${values[$name]}" "${values[hardened]}")"
}
printf '%-28s %23s %23s %23s %23s\n' '' instructions "peak RSS KiB" "minor faults" "wall us/run"
printf '%-28s' command
for _ in 1 2 3 4; do printf ' %11s %5s %5s' value /pln /hrd; done
echo
for name in "${names[@]}"; do
    printf '%-28s' "${label[$name]}"
    figure instructions
    figure rss
    figure faults
    figure usec "$(awk -v n="${usec[$name]}" 'BEGIN { printf "%.1f", n / 1000 }')"
    echo
done
