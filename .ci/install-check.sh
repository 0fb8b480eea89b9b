#!/usr/bin/env bash
# What a user gets: installs hvlic with cmake --install to a temporary prefix
# and as a Debian package, and checks the files, the tools, the CMake package
# (by building examples/consumer), the pkg-config file and the man pages.
# Runs as root (dpkg -i / -r); needs pkg-config, groff, dpkg-dev and file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/install-check
package_build=$root/build/package
tmp=$(mktemp -d)
package_installed=
cleanup() {
    [ -z "$package_installed" ] || dpkg -r hvlic >/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "install-check: $*" >&2
    exit 1
}

# Compares a command's standard output with the expected text.
expect_output() {
    local expected=$1
    shift
    local actual
    actual=$("$@") || fail "failed: $*"
    [ "$actual" = "$expected" ] || fail "unexpected output of $*:
$actual
expected:
$expected"
}

license=$(cat examples/license.txt)
consumer_expected='category:       3
type:           1
sn:             HV-2026-000417
resource_unit:  64
available_unit: 48
start_time:     1767225600
end_time:       1798761600
package_key:    PKG-ENTERPRISE-7F3A-91C2'
round_trip_expected='7 9 SN-1 100 42 1700000000 1800000000 KEY'
batch_expected=$(printf '%s\r\n' \
    category,type,sn,resource_unit,available_unit,start_time,end_time,package_key,error \
    3,1,HV-2026-000417,64,48,1767225600,1798761600,PKG-ENTERPRISE-7F3A-91C2,)

# Runs the installed tools, the consumer built against the CMake package and
# the same source built with pkg-config's flags. $1 is the install prefix
# ("/usr" for the Debian package, where the default search paths must do).
check_installed() {
    local prefix=$1 name=$2
    local cmake_args=() pc_env=()
    if [ "$prefix" != /usr ]; then
        cmake_args=(-DCMAKE_PREFIX_PATH="$prefix")
        pc_env=(PKG_CONFIG_PATH="$prefix/lib/pkgconfig")
    fi

    expect_output "$round_trip_expected" \
        "$prefix/bin/hvlic" "$("$prefix/bin/hvlic-make" 7 9 SN-1 100 42 1700000000 1800000000 KEY)"

    cmake -S examples/consumer -B "$tmp/consumer-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "${cmake_args[@]}" >/dev/null
    cmake --build "$tmp/consumer-$name" >/dev/null
    expect_output "$consumer_expected" "$tmp/consumer-$name/hvlic-consumer" "$license"

    expect_output 1.0.0 env "${pc_env[@]}" pkg-config --modversion hvlic
    local flags
    flags=$(env "${pc_env[@]}" pkg-config --cflags --libs hvlic)
    # shellcheck disable=SC2086 # the flags are words
    g++ -std=c++20 examples/consumer/main.cpp $flags -o "$tmp/consumer-pc-$name"
    expect_output "$consumer_expected" "$tmp/consumer-pc-$name" "$license"

    expect_output "$batch_expected" "$prefix/bin/hvlic-batch" --format=csv examples/license.txt

    for page in hvlic hvlic-make hvlic-batch; do
        cmp "man/$page.1" "$prefix/share/man/man1/$page.1" || fail "man page $page.1 differs"
    done
}

echo "-- man pages"
for page in man/*.1; do
    warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
    [ -z "$warnings" ] || fail "groff warnings for $page:
$warnings"
done

echo "-- cmake --install"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHVLIC_WERROR=ON \
    -DHVLIC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
installed_expected='bin/hvlic
bin/hvlic-batch
bin/hvlic-make
include/hvlic/hv_license_utils.h
lib/cmake/hvlic/hvlic-config-version.cmake
lib/cmake/hvlic/hvlic-config.cmake
lib/cmake/hvlic/hvlic-targets-release.cmake
lib/cmake/hvlic/hvlic-targets.cmake
lib/libhvlic.a
lib/pkgconfig/hvlic.pc
share/man/man1/hvlic-batch.1
share/man/man1/hvlic-make.1
share/man/man1/hvlic.1'
list_files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }
expect_output "$installed_expected" list_files "$prefix"
check_installed "$prefix" prefix

echo "-- Debian package"
installed() { dpkg-query -W -f='${Status}' hvlic 2>/dev/null | grep -q 'install ok installed'; }
installed && fail "a package hvlic is installed already"
cmake -S . -B "$package_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHVLIC_WERROR=ON \
    -DHVLIC_BUILD_TESTS=OFF -DHVLIC_STATIC=OFF >/dev/null
cmake --build "$package_build" >/dev/null
rm -f "$package_build"/hvlic_*.deb
(cd "$package_build" && cpack -G DEB >/dev/null)
debs=("$package_build"/hvlic_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one .deb, found: ${debs[*]}"
fi
deb=${debs[0]}
dpkg-deb --field "$deb" Depends | grep -q libc6 || fail "$deb declares no dependency on libc6"
deb_files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | LC_ALL=C sort)
expect_output "$(while read -r f; do echo "/usr/$f"; done <<<"$installed_expected")" \
    echo "$deb_files"

package_installed=yes
dpkg -i "$deb" >/dev/null
installed || fail "hvlic not installed after dpkg -i"
check_installed /usr deb

dpkg -r hvlic >/dev/null
package_installed=
installed && fail "hvlic still installed after dpkg -r"
while read -r file; do
    [ ! -e "$file" ] || fail "$file is left after dpkg -r"
done <<<"$deb_files"
for dir in /usr/include/hvlic /usr/lib/cmake/hvlic; do
    [ ! -e "$dir" ] || fail "$dir is left after dpkg -r"
done
echo "install-check passed"
