#!/usr/bin/env bash
# Two package builds of the working tree, which must give bit-identical .deb
# files: from different directories (different depths and names), at
# different times, under a different umask, locale, time zone, home directory
# and number of parallel jobs. The tests ran in install-check's build; these
# builds skip them (nocheck).
# On a difference, diffoscope (if installed) shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

build() {
    local dir=$1 name=$2
    shift 2
    echo "building in $dir/$name ($*)"
    (
        umask "$UMASK"
        mkdir -p "$dir"
        env "$@" .ci/build-debs.sh "$dir" "$name" >"$dir/build.log" 2>&1
    ) || { tail -n 50 "$dir/build.log"; echo "reproducible: the build in $dir failed" >&2; exit 1; }
}

UMASK=022 build "$tmp/first" hvlic LC_ALL=C.UTF-8 TZ=UTC HOME="$tmp" \
    DEB_BUILD_OPTIONS="nocheck parallel=1"
sleep 2  # a different second at least, for anything that reads the clock
UMASK=077 build "$tmp/second/deeper/path" hvlic-source LC_ALL=POSIX LANG= TZ=Pacific/Kiritimati \
    HOME=/nonexistent DEB_BUILD_OPTIONS="nocheck parallel=2"

status=0
for deb in "$tmp"/first/*.deb; do
    other=$tmp/second/deeper/path/$(basename "$deb")
    if [ ! -f "$other" ]; then
        echo "reproducible: the second build made no $(basename "$deb")" >&2
        status=1
    elif cmp -s "$deb" "$other"; then
        echo "identical: $(basename "$deb") $(sha256sum <"$deb" | cut -d' ' -f1)"
    else
        echo "reproducible: $(basename "$deb") differs" >&2
        if command -v diffoscope >/dev/null; then diffoscope "$deb" "$other" >&2 || true; fi
        status=1
    fi
done
exit "$status"
