#!/usr/bin/env bash
# The Debian packages built as a machine without the tests' packages builds
# them: DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck. Every package of
# debian/control must come out, with no test built or run, and the configure
# step must have asked for nothing that only the tests need. .ci/run runs it
# before the tests' packages are installed; where they are installed already,
# it says so, since the build then cannot show that it needs none of them.
# Needs the build dependencies: apt-get build-dep -P nocheck ./
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "nocheck-build: $*" >&2
    exit 1
}

# The build dependencies marked <!nocheck>: only the tests need them.
test_only=$(sed -nE 's/^(Build-Depends(-Indep|-Arch)?:)? +([a-z0-9][a-z0-9.+-]*)( \([^)]*\))? <!nocheck>,?$/\3/p' \
    debian/control)
[ -n "$test_only" ] || fail "debian/control marks no build dependency <!nocheck>"
for p in $test_only; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        echo "note: $p (test-only) is installed here; the build cannot show that it needs none"
    fi
done

DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck .ci/build-debs.sh "$tmp" hvlic \
    >"$tmp/build.log" 2>&1 || {
    tail -n 50 "$tmp/build.log"
    fail "dpkg-buildpackage failed"
}

while read -r p; do
    compgen -G "$tmp/${p}_*.deb" >/dev/null || fail "no package $p"
done < <(sed -n 's/^Package: *//p' debian/control)
cache=$tmp/hvlic/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/CMakeCache.txt
[ -f "$cache" ] || fail "no CMakeCache.txt in the package's build folder"
grep -qx 'HVLIC_BUILD_TESTS:BOOL=OFF' "$cache" || fail "the nocheck build configured the tests"
! grep -E '^(GTest_DIR|Python3_EXECUTABLE|SQLite3_INCLUDE_DIR)[:=]' "$cache" ||
    fail "the nocheck build looked for what only the tests need"
! grep -q 'ctest' "$tmp/build.log" || fail "the nocheck build ran tests"
(cd "$tmp" && ls -- *.deb)
echo "nocheck-build passed"
