#!/usr/bin/env bash
# Portability checks, run by .ci/run after the normal tests. Needs
# g++-s390x-linux-gnu, g++-i686-linux-gnu, qemu-user, googletest, clang-14,
# clang-tidy-14 and cppcheck (installed by .ci/run).
#
#   1. the whole test suite cross-built for s390x (big-endian, 64-bit) and
#      i686 (32-bit), run under qemu's user-mode emulator
#   2. the whole test suite built with clang 14, warnings as errors
#   3. clang-tidy (.clang-tidy) over source/ and the bindings' C and C++, and
#      cppcheck over source/: any finding fails
set -euo pipefail
cd "$(dirname "$0")/.."

# Runs one step, prints how long it took and returns its status.
timed() {
    local start=$SECONDS status=0
    "$@" || status=$?
    echo "   took $((SECONDS - start)) s"
    return "$status"
}

for preset in s390x i686; do
    echo "== $preset: test suite cross-built, run under qemu"
    timed cmake --workflow --preset "$preset"
done

echo "== clang: test suite built with clang 14"
timed cmake --workflow --preset clang

echo "== clang-tidy: source/ and the bindings"
# The clang build's compile_commands.json gives each file its flags (the
# SQLite and PostgreSQL extensions' too); the WebAssembly module's come from
# the web preset, configured for them alone. Headers are checked through the
# files that include them. Every finding is shown before the step fails.
mapfile -t sources < <(git ls-files 'source/*.cpp' 'bindings/sqlite/*.cpp' \
    'bindings/postgresql/*.cpp' 'bindings/postgresql/*.c')
mapfile -t module_sources < <(git ls-files 'bindings/js/module/*.cpp' 'web/module/*.cpp')
cmake --preset web -B build/tidy-web -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
tidy_status=0
timed clang-tidy-14 -p build/clang --quiet "${sources[@]}" || tidy_status=$?
timed clang-tidy-14 -p build/tidy-web --quiet "${module_sources[@]}" || tidy_status=$?
((tidy_status == 0)) || { echo "clang-tidy: FAILED (the findings are above)" >&2; exit "$tidy_status"; }

echo "== cppcheck: source/ and the WebAssembly modules (warning, portability, performance; 32- and 64-bit)"
for platform in unix32 unix64; do
    timed cppcheck --enable=warning,portability,performance --std=c++20 --language=c++ \
        --platform="$platform" --inline-suppr --error-exitcode=1 --quiet \
        -I source/license -I source -I source/batch -I bindings/js/module \
        source/ bindings/js/module/ web/module/
done
echo "portability: passed"
