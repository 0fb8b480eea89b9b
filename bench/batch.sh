#!/usr/bin/env bash
# hvlic-batch against coreutils' base64 -d and against one hvlic per license
# (xargs), measured side by side in one run:
#
#   time      hvlic-batch --format=jsonl, --format=csv and base64 -d on the
#             same file of COUNT license texts, taking turns for REPS rounds
#             (each round in a different order); the median of each. xargs
#             hvlic on the first SAMPLE texts of the file, REPS times, median.
#             All output goes to /dev/null.
#   peak RSS  /usr/bin/time -f %M of hvlic-batch in both formats on 1,000
#             texts and on the COUNT texts; the median of RSS_RUNS runs.
#
#   bench/batch.sh [bin-dir]
#
# bin-dir holds hvlic-batch and hvlic (default build/bench, made by
# cmake --preset bench && cmake --build --preset bench). Environment: COUNT
# (1000000), SAMPLE (2000), REPS (5), RSS_RUNS (5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bench}
count=${COUNT:-1000000}
sample=${SAMPLE:-2000}
reps=${REPS:-5}
rss_runs=${RSS_RUNS:-5}
small=1000

for tool in /usr/bin/time base64 xargs python3; do
    command -v "$tool" >/dev/null || { echo "batch.sh: $tool not found" >&2; exit 2; }
done
for exe in hvlic-batch hvlic; do
    [[ -x $bin/$exe ]] || { echo "batch.sh: no executable $bin/$exe" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_licenses.py" "$count" >"$work/licenses.txt"
head -n "$small" "$work/licenses.txt" >"$work/small.txt"
head -n "$sample" "$work/licenses.txt" >"$work/sample.txt"

names=(jsonl csv base64)
cmd_jsonl=("$bin/hvlic-batch" --format=jsonl "$work/licenses.txt")
cmd_csv=("$bin/hvlic-batch" --format=csv "$work/licenses.txt")
cmd_base64=(base64 -d "$work/licenses.txt")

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

declare -A us
for ((i = 0; i < reps; ++i)); do
    for ((k = 0; k < ${#names[@]}; ++k)); do
        name=${names[(i + k) % ${#names[@]}]}
        declare -n cmd="cmd_$name"
        start=$(now_us)
        "${cmd[@]}" >/dev/null
        end=$(now_us)
        unset -n cmd
        us[$name]+="$((end - start)) "
    done
    start=$(now_us)
    xargs -n 1 "$bin/hvlic" <"$work/sample.txt" >/dev/null
    end=$(now_us)
    us[xargs]+="$((end - start)) "
done
declare -A median_us
for name in "${names[@]}" xargs; do
    median_us[$name]=$(printf '%s\n' ${us[$name]} | median)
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
echo "input:    $count texts, $(stat -c %s "$work/licenses.txt") bytes; xargs sample $sample texts"
echo "runs:     $reps rounds, medians; peak RSS median of $rss_runs runs"
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_text() { awk -v us="$1" -v n="$2" 'BEGIN { printf "%.1f", us * 1000 / n }'; }
base64_ns=$(per_text "${median_us[base64]}" "$count")
printf '%-34s %12s %12s %22s\n' command "median ms" "ns/text" "per text / base64 -d"
row() { # label, median us, texts
    local ns
    ns=$(per_text "$2" "$3")
    printf '%-34s %12s %12s %22s\n' "$1" "$(awk -v n="$2" 'BEGIN { printf "%.1f", n / 1000 }')" \
        "$ns" "$(ratio "$ns" "$base64_ns")"
}
row "hvlic-batch --format=jsonl" "${median_us[jsonl]}" "$count"
row "hvlic-batch --format=csv" "${median_us[csv]}" "$count"
row "base64 -d" "${median_us[base64]}" "$count"
row "xargs -n 1 hvlic ($sample texts)" "${median_us[xargs]}" "$sample"
echo
for format in jsonl csv; do
    echo "hvlic-batch --format=$format peak RSS: ${rss[$format.small]} KiB at $small texts, ${rss[$format.licenses]} KiB at $count texts"
done
for format in jsonl csv; do
    echo "hvlic-batch --format=$format per text: $(ratio "$(per_text "${median_us[xargs]}" "$sample")" "$(per_text "${median_us[$format]}" "$count")") times faster than xargs hvlic"
done
