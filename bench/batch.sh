#!/usr/bin/env bash
# hvlic-batch against coreutils' base64 -d and against one hvlic per license
# (xargs), measured side by side in one run:
#
#   time      hvlic-batch --format=jsonl, --format=csv and base64 -d on the
#             same file of COUNT license texts, taking turns for REPS rounds
#             (each round in a different order), and xargs -n 1 hvlic on the
#             first SAMPLE texts once per round; the median wall time and
#             the median CPU time (user + system) of each. All output goes
#             to /dev/null.
#   peak RSS  /usr/bin/time -f %M of hvlic-batch in both formats on 1,000
#             texts and on the COUNT texts; the median of RSS_RUNS runs.
#   base      with BASE set to another hvlic-batch (an earlier release's
#             build), both formats of it take their turns too, after a check
#             that it writes the same bytes, and the ratios of this
#             hvlic-batch's times to its are shown.
#   soak      SOAK lines through a pipe: a block of 1,000 texts, 10 of them
#             refused, over and over. Fails unless the line count, the count
#             of refusals and the checksum of the output equal those of the
#             single-block run's repeated, and unless the peak RSS stays
#             within 1 MiB of the single block's.
#
#   bench/batch.sh [bin-dir]
#
# bin-dir holds hvlic-batch and hvlic (default build/bench, made by
# cmake --preset bench && cmake --build --preset bench). Environment: COUNT
# (1000000), SAMPLE (2000), REPS (5), RSS_RUNS (5), SHAPE (random, or typical:
# license-like values, see bench/make_licenses.py), SOAK (10000000, a multiple
# of 1,000; 0 leaves the soak out), BASE (unset: no comparison).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}
count=${COUNT:-1000000}
sample=${SAMPLE:-2000}
reps=${REPS:-5}
rss_runs=${RSS_RUNS:-5}
shape=${SHAPE:-random}
soak=${SOAK:-10000000}
small=1000
((soak % small == 0)) || { echo "batch.sh: SOAK must be a multiple of $small" >&2; exit 2; }

for tool in /usr/bin/time base64 xargs python3 cksum; do
    command -v "$tool" >/dev/null || { echo "batch.sh: $tool not found" >&2; exit 2; }
done
for exe in hvlic-batch hvlic; do
    [[ -x $bin/$exe ]] || { echo "batch.sh: no executable $bin/$exe" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shape_option=()
[[ $shape == typical ]] && shape_option=(--typical)
python3 "$root/bench/make_licenses.py" "${shape_option[@]}" "$count" >"$work/licenses.txt"
head -n "$small" "$work/licenses.txt" >"$work/small.txt"
head -n "$sample" "$work/licenses.txt" >"$work/sample.txt"

names=(jsonl csv base64)
# The cmd_* arrays are read by name below (declare -n cmd="cmd_$name").
# shellcheck disable=SC2034
cmd_jsonl=("$bin/hvlic-batch" --format=jsonl "$work/licenses.txt")
# shellcheck disable=SC2034
cmd_csv=("$bin/hvlic-batch" --format=csv "$work/licenses.txt")
cmd_base64=(base64 -d "$work/licenses.txt")
base=${BASE:-}
if [[ -n $base ]]; then
    [[ -x $base ]] || { echo "batch.sh: BASE $base is not an executable" >&2; exit 2; }
    names+=(base_jsonl base_csv)
    # shellcheck disable=SC2034
    cmd_base_jsonl=("$base" --format=jsonl "$work/licenses.txt")
    # shellcheck disable=SC2034
    cmd_base_csv=("$base" --format=csv "$work/licenses.txt")
    for format in jsonl csv; do
        cmp <("$bin/hvlic-batch" --format=$format "$work/licenses.txt") \
            <("$base" --format=$format "$work/licenses.txt") ||
            { echo "batch.sh: $format output differs from BASE's" >&2; exit 1; }
    done
fi

# Every command must do its job before it is timed: one line per text, all
# decoded, and the same bytes as Python's decoder for base64 -d.
for format in jsonl csv; do
    lines=$("$bin/hvlic-batch" --format=$format --no-header "$work/licenses.txt" | wc -l)
    [[ $lines == "$count" ]] || { echo "batch.sh: $format gave $lines lines for $count texts" >&2; exit 1; }
done
"${cmd_base64[@]}" | cmp - <(python3 -c '
import base64, sys
sys.stdout.buffer.write(base64.b64decode(open(sys.argv[1], "rb").read().replace(b"\n", b"")))
' "$work/licenses.txt") || { echo "batch.sh: base64 -d gave other bytes" >&2; exit 1; }
[[ $(xargs -n 1 "$bin/hvlic" <"$work/small.txt" | wc -l) == "$small" ]] ||
    { echo "batch.sh: xargs hvlic gave a wrong line count" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Wall time from the shell's clock; CPU time (user + system, of the command
# and its children) from /usr/bin/time, which on a shared machine varies less.
declare -A us
timed() { # name, command...
    local name=$1 start end
    shift
    start=$(now_us)
    /usr/bin/time -a -o "$work/cpu.$name" -f '%U %S' "$@" >/dev/null
    end=$(now_us)
    us[$name]+="$((end - start)) "
}
for ((i = 0; i < reps; ++i)); do
    for ((k = 0; k < ${#names[@]}; ++k)); do
        name=${names[(i + k) % ${#names[@]}]}
        declare -n cmd="cmd_$name"
        timed "$name" "${cmd[@]}"
        unset -n cmd
    done
    timed xargs xargs -a "$work/sample.txt" -n 1 "$bin/hvlic"
done
declare -A median_us median_cpu_us
for name in "${names[@]}" xargs; do
    read -ra samples <<<"${us[$name]}"
    median_us[$name]=$(printf '%s\n' "${samples[@]}" | median)
    median_cpu_us[$name]=$(awk '{ printf "%d\n", ($1 + $2) * 1000000 }' "$work/cpu.$name" | median)
done

declare -A rss
for format in jsonl csv; do
    for size in small licenses; do
        for ((i = 0; i < rss_runs; ++i)); do
            /usr/bin/time -a -o "$work/rss.$format.$size" -f %M \
                "$bin/hvlic-batch" --format=$format "$work/$size.txt" >/dev/null
        done
        rss[$format.$size]=$(median <"$work/rss.$format.$size")
    done
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "machine:  $(uname -srm), $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "load:     $load_before before, $load_after after (1, 5, 15 min)"
echo "input:    $count texts ($shape values), $(stat -c %s "$work/licenses.txt") bytes; xargs sample $sample texts"
echo "runs:     $reps rounds, medians; peak RSS median of $rss_runs runs"
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
per_text() { awk -v us="$1" -v n="$2" 'BEGIN { printf "%.1f", us * 1000 / n }'; }
base64_ns=$(per_text "${median_us[base64]}" "$count")
base64_cpu_ns=$(per_text "${median_cpu_us[base64]}" "$count")
printf '%-32s %10s %10s %8s %10s %10s %8s\n' command "wall ms" "ns/text" ratio "CPU ms" "ns/text" ratio
row() { # label, name, texts
    local ns cpu_ns
    ns=$(per_text "${median_us[$2]}" "$3")
    cpu_ns=$(per_text "${median_cpu_us[$2]}" "$3")
    printf '%-32s %10s %10s %8s %10s %10s %8s\n' "$1" \
        "$(awk -v n="${median_us[$2]}" 'BEGIN { printf "%.1f", n / 1000 }')" "$ns" "$(ratio "$ns" "$base64_ns")" \
        "$(awk -v n="${median_cpu_us[$2]}" 'BEGIN { printf "%.0f", n / 1000 }')" "$cpu_ns" \
        "$(ratio "$cpu_ns" "$base64_cpu_ns")"
}
row "hvlic-batch --format=jsonl" jsonl "$count"
row "hvlic-batch --format=csv" csv "$count"
row "base64 -d" base64 "$count"
row "xargs -n 1 hvlic ($sample texts)" xargs "$sample"
echo "(ratio: time per text / that of base64 -d; CPU time has a resolution of 10 ms)"
if [[ -n $base ]]; then
    row "BASE --format=jsonl" base_jsonl "$count"
    row "BASE --format=csv" base_csv "$count"
    for format in jsonl csv; do
        echo "hvlic-batch --format=$format / BASE's: wall $(ratio "${median_us[$format]}" "${median_us[base_$format]}"), CPU $(ratio "${median_cpu_us[$format]}" "${median_cpu_us[base_$format]}")"
    done
fi
echo
for format in jsonl csv; do
    echo "hvlic-batch --format=$format peak RSS: ${rss[$format.small]} KiB at $small texts, ${rss[$format.licenses]} KiB at $count texts"
done
for format in jsonl csv; do
    echo "hvlic-batch --format=$format per text: $(ratio "$(per_text "${median_us[xargs]}" "$sample")" "$(per_text "${median_us[$format]}" "$count")") times faster than xargs hvlic"
done

((soak > 0)) || exit 0

# The soak: the block's lines repeated, one process reading them all through
# a pipe.
awk -v OFS= 'NR % 100 == 0 { $0 = substr($0, 2) } { print }' "$work/small.txt" >"$work/block.txt"
block_status=0
/usr/bin/time -o "$work/rss.block" -f %M "$bin/hvlic-batch" "$work/block.txt" \
    >"$work/block.out" 2>"$work/block.err" || block_status=$?
block_refused=$(wc -l <"$work/block.err")
[[ $block_status == 1 && $block_refused == 10 && $(wc -l <"$work/block.out") == "$small" ]] ||
    { echo "batch.sh: the single block gave status $block_status, $block_refused refusals" >&2; exit 1; }
repeats=$((soak / small))
repeat() { # file, times
    python3 -c 'import sys
data = open(sys.argv[1], "rb").read()
for _ in range(int(sys.argv[2])):
    sys.stdout.buffer.write(data)' "$@"
}
mkfifo "$work/count"
wc -l <"$work/count" >"$work/soak.lines" &
counter=$!
start=$(now_us)
set +o pipefail
repeat "$work/block.txt" "$repeats" |
    /usr/bin/time -o "$work/rss.soak" -f %M "$bin/hvlic-batch" 2>"$work/soak.err" |
    tee "$work/count" | cksum >"$work/soak.sum"
statuses=("${PIPESTATUS[@]}")
set -o pipefail
wait "$counter"
end=$(now_us)
expected_sum=$(repeat "$work/block.out" "$repeats" | cksum)
soak_lines=$(cat "$work/soak.lines")
soak_refused=$(wc -l <"$work/soak.err")
rss_block=$(tail -n 1 "$work/rss.block")
rss_soak=$(tail -n 1 "$work/rss.soak")
echo
echo "soak: $soak lines ($repeats blocks of $small) through a pipe in $(awk -v us=$((end - start)) 'BEGIN { printf "%.1f", us / 1e6 }') s"
echo "soak: $soak_lines lines out, $soak_refused refused, checksum $(cut -d' ' -f1-2 "$work/soak.sum")"
echo "soak: expected $soak lines, $((block_refused * repeats)) refused, checksum $(cut -d' ' -f1-2 <<<"$expected_sum")"
echo "soak: peak RSS $rss_soak KiB; $rss_block KiB for the single block"
[[ ${statuses[1]} == 1 ]] || { echo "batch.sh: soak: hvlic-batch exited with ${statuses[1]}, not 1" >&2; exit 1; }
[[ $soak_lines == "$soak" && $soak_refused == $((block_refused * repeats)) &&
   $(cat "$work/soak.sum") == "$expected_sum" ]] ||
    { echo "batch.sh: soak: the output is not the single block's repeated" >&2; exit 1; }
((rss_soak <= rss_block + 1024)) ||
    { echo "batch.sh: soak: peak RSS grew from $rss_block KiB to $rss_soak KiB" >&2; exit 1; }
