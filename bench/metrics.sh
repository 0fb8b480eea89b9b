#!/usr/bin/env bash
# hvlic-metrics against hvlic-batch's JSON Lines on the same file of COUNT
# license texts, taking turns for REPS rounds, each writing a file in one
# temporary folder: hvlic-batch > FILE, and hvlic-metrics --output=FILE (its
# families gathered in scratch files beside it, then the rename: the
# textfile collector's way). Also both to /dev/null. Prints the median wall
# and CPU (user + system) time of each, their ratios to hvlic-batch's, and
# the output sizes.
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

# run NAME OUTPUT COMMAND...: runs the command with its standard output to
# OUTPUT, appending "wall cpu" in seconds to $tmp/NAME; status 1 (a refused
# line) is no failure.
run() {
    local name=$1 output=$2
    shift 2
    /usr/bin/time -f '%e %U %S' -o "$tmp/time" "$@" >"$output" || [ $? -le 1 ]
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$tmp/time" >>"$tmp/$name"
}
median() { sort -n -k"$2" "$tmp/$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }

for ((i = 0; i < reps; i++)); do
    run batch-null /dev/null "$bin/hvlic-batch" "$tmp/licenses.txt"
    run metrics-null /dev/null "$bin/hvlic-metrics" "$tmp/licenses.txt"
    run batch-file "$tmp/licenses.jsonl" "$bin/hvlic-batch" "$tmp/licenses.txt"
    run metrics-file /dev/null "$bin/hvlic-metrics" --output="$tmp/hvlic.prom" "$tmp/licenses.txt"
done

printf '%s licenses (%s), median of %s rounds\n' "$count" "$shape" "$reps"
printf '%-40s %7s %7s %9s %9s %7s\n' run wall_s cpu_s wall_ratio cpu_ratio out_MB
report() {
    local name=$1 base=$2 label=$3 size=$4 wall cpu
    wall=$(median "$name" 1)
    cpu=$(median "$name" 2)
    printf '%-40s %7s %7s %9s %9s %7s\n' "$label" "$wall" "$cpu" \
        "$(awk -v a="$wall" -v b="$(median "$base" 1)" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="$cpu" -v b="$(median "$base" 2)" 'BEGIN { printf "%.2f", a / b }')" "$size"
}
jsonl=$(($(stat -c %s "$tmp/licenses.jsonl") / 1000000))
prom=$(($(stat -c %s "$tmp/hvlic.prom") / 1000000))
report batch-null batch-null "hvlic-batch > /dev/null" "$jsonl"
report metrics-null batch-null "hvlic-metrics > /dev/null" "$prom"
report batch-file batch-file "hvlic-batch > FILE" "$jsonl"
report metrics-file batch-file "hvlic-metrics --output=FILE" "$prom"
