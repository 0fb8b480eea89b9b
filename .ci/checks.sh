#!/usr/bin/env bash
# Sanitizer, fuzz and coverage checks, run by .ci/run after the normal tests.
# Needs clang-14, libclang-rt-14-dev, llvm-14 and libssl-dev (installed by .ci/run).
#
#   1. the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   2. every fuzz target from its seed corpus, 60 s each; any finding fails
#   3. line and branch coverage of source/ (reported, not gated)
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== asan: test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --workflow --preset asan

echo "== fuzz: each fuzz target from its seed corpus"
status=0
cmake --workflow --preset fuzz || status=$?
# ctest keeps every test's output; show what each fuzzer ran and where any
# finding was saved.
log=build/fuzz/Testing/Temporary/LastTest.log
if [[ -f $log ]]; then
    awk '/^[0-9]+\/[0-9]+ Test: / { target = $3 }
         /^stat::number_of_executed_units:/ { runs = $2 }
         /^Done [0-9]+ runs in/ { printf "%s: %s executions in %s s\n", target, $2, $5 }
         /Test unit written to/ { print target ": finding saved to " $NF }' "$log"
fi
if ((status != 0)); then
    echo "fuzz: FAILED (see the findings above; replay one with build/fuzz/fuzz/<target> <file>)" >&2
    exit "$status"
fi

echo "== coverage: line and branch coverage of source/"
cmake --workflow --preset coverage
