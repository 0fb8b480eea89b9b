#!/usr/bin/env bash
# hvlic-metrics against hvlic-batch's JSON Lines on the same file of COUNT
# license texts, taking turns for REPS rounds: hvlic-batch to /dev/null,
# hvlic-metrics to /dev/null (its families gathered in scratch files in
# $TMPDIR) and hvlic-metrics --output to a file in a temporary folder (the
# textfile collector's way: scratch files and the temporary file beside
# it, then the rename). Prints the median wall and CPU time of each and
# the ratio of hvlic-metrics's to hvlic-batch's, and the output sizes.
#
#   bench/metrics.sh [bin-dir]
#
# bin-dir holds hvlic-batch and hvlic-metrics (default build/default).
# Environment: COUNT (1000000), REPS (5), SHAPE (typical or random; see
# bench/make_licenses.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/default}
count=${COUNT:-1000000}
reps=${REPS:-5}
shape=${SHAPE:-typical}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

shape_option=()
[ "$shape" = typical ] && shape_option=(--typical)
python3 "$root/bench/make_licenses.py" "${shape_option[@]}" "$count" >"$tmp/licenses.txt"

# Runs a command, its output to /dev/null, appending "wall cpu" in seconds to
# the file $1; status 1 (a refused line) is no failure.
measure() {
    local log=$1
    shift
    /usr/bin/time -f '%e %U %S' -o "$tmp/time" "$@" >/dev/null || [ $? -le 1 ]
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$tmp/time" >>"$log"
}
median() { sort -n -k"$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }

for ((i = 0; i < reps; i++)); do
    measure "$tmp/batch" "$bin/hvlic-batch" "$tmp/licenses.txt"
    measure "$tmp/metrics" "$bin/hvlic-metrics" "$tmp/licenses.txt"
    measure "$tmp/metrics-file" "$bin/hvlic-metrics" --output="$tmp/hvlic.prom" "$tmp/licenses.txt"
done
"$bin/hvlic-batch" "$tmp/licenses.txt" >"$tmp/batch.jsonl" || [ $? -le 1 ]
batch_wall=$(median "$tmp/batch" 1)
batch_cpu=$(median "$tmp/batch" 2)
printf '%s licenses (%s), median of %s rounds\n' "$count" "$shape" "$reps"
printf '%-34s %8s %8s %8s %10s\n' tool wall_s cpu_s ratio out_MB
printf '%-34s %8s %8s %8s %10s\n' "hvlic-batch (JSON Lines)" "$batch_wall" "$batch_cpu" 1.00 \
    "$(($(stat -c %s "$tmp/batch.jsonl") / 1000000))"
for run in metrics metrics-file; do
    wall=$(median "$tmp/$run" 1)
    cpu=$(median "$tmp/$run" 2)
    name="hvlic-metrics to /dev/null"
    [ "$run" = metrics-file ] && name="hvlic-metrics --output=FILE"
    printf '%-34s %8s %8s %8s %10s\n' "$name" "$wall" "$cpu" \
        "$(awk -v a="$wall" -v b="$batch_wall" 'BEGIN { printf "%.2f", a / b }')" \
        "$(($(stat -c %s "$tmp/hvlic.prom") / 1000000))"
done
