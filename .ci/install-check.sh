#!/usr/bin/env bash
# What a user gets, two ways:
#   - cmake --install of the default (static-pie) build to a temporary prefix:
#     the files, the hardening of the static tools (from readelf and objdump),
#     the tools, the CMake package (building examples/consumer), the
#     pkg-config file and the man pages; the same static-pie hardening in a
#     clang++-14 build;
#   - the Debian packages: built with dpkg-buildpackage (tests included),
#     lintian without errors or warnings, hardening-check, the autopkgtest
#     (null runner: it installs the packages on this machine), then dpkg -i,
#     the same checks as above under /usr, dpkg -r, and nothing left behind.
# Runs as root; needs the packages listed in .ci/run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/install-check
tmp=$(mktemp -d)
packages=(hvlic libhvlic1 libhvlic-dev python3-hvlic libsqlite3-mod-hvlic postgresql-15-hvlic hvlic-monitoring)
# Installed only by the autopkgtest, whose test of the page needs it.
web_package=hvlic-web
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
remove_packages() {
    local p present=()
    for p in "${packages[@]}" "$web_package"; do
        if installed "$p"; then present+=("$p"); fi
    done
    # One call: dpkg orders the removals by their dependencies. Purged, so
    # that hvlic-monitoring's configuration files go too.
    if ((${#present[@]})); then dpkg --purge "${present[@]}" >/dev/null; fi
}
# Removes what the install to /usr/local put there: its files, then the
# directories above them that were not there before, deepest first.
remove_usr_local() {
    local file dir
    if [ -f "$tmp/usr-local-manifest" ]; then
        # The manifest's last line has no newline.
        while read -r file || [ -n "$file" ]; do
            rm -f "$file"
            dir=$(dirname "$file")
            while [ "$dir" != /usr/local ] && [ "$dir" != / ]; do
                echo "$dir"
                dir=$(dirname "$dir")
            done
        done <"$tmp/usr-local-manifest" | LC_ALL=C sort -u | LC_ALL=C comm -23 - "$tmp/usr-local-dirs" |
            LC_ALL=C sort -r | xargs -d '\n' -r rmdir
        rm -f "$tmp/usr-local-manifest"
        ldconfig
    fi
}
cleanup() {
    remove_usr_local || true
    remove_packages || true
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

# Every installed file, relative to the prefix, with the library directory as
# LIBDIR and the build type of the exported targets as CONFIG. A new tool adds
# its two lines here.
installed_files() {
    cat <<'LIST'
bin/hvlic
bin/hvlic-batch
bin/hvlic-make
bin/hvlic-metrics
etc/hvlic-metrics.conf
etc/nagios-plugins/config/hvlic.cfg
include/hvlic.h
include/hvlic/hv_license_utils.h
lib/python3/dist-packages/hvlic/__init__.py
lib/python3/dist-packages/hvlic/dask.py
lib/python3/dist-packages/hvlic/_frame.py
lib/python3/dist-packages/hvlic/_library.py
lib/python3/dist-packages/hvlic/_license.py
lib/python3/dist-packages/hvlic/_sources.py
lib/python3/dist-packages/hvlic/_walk.py
lib/python3/dist-packages/hvlic/py.typed
LIBDIR/cmake/hvlic/hvlic-config-version.cmake
LIBDIR/cmake/hvlic/hvlic-config.cmake
LIBDIR/cmake/hvlic/hvlic-targets-CONFIG.cmake
LIBDIR/cmake/hvlic/hvlic-targets.cmake
LIBDIR/hvlic/hvlic.so
LIBDIR/libhvlic.a
LIBDIR/libhvlic.so
LIBDIR/libhvlic.so.1
LIBDIR/libhvlic.so.1.2.0
LIBDIR/pkgconfig/hvlic++.pc
LIBDIR/pkgconfig/hvlic.pc
lib/nagios/plugins/check_hvlic
lib/postgresql/15/lib/hvlic.so
lib/systemd/system/hvlic-metrics.service
lib/systemd/system/hvlic-metrics.timer
share/hvlic/prometheus/hvlic.rules.yml
share/icinga2/include/plugins-contrib.d/hvlic.conf
share/man/man1/check_hvlic.1
share/man/man1/hvlic-batch.1
share/man/man1/hvlic-make.1
share/man/man1/hvlic-metrics.1
share/man/man1/hvlic.1
share/man/man3/hvlic.3
share/man/man3/hvlic_character_name.3
share/man/man3/hvlic_check.3
share/man/man3/hvlic_decode.3
share/man/man3/hvlic_diagnose.3
share/man/man3/hvlic_format.3
share/man/man3/hvlic_line.3
share/man/man3/hvlic_make.3
share/man/man3/hvlic_read_fields.3
share/man/man3/hvlic_utf8_prefix.3
share/man/man3/hvlic_verdict_text.3
share/man/man3/hvlic_version.3
share/man/man3/hvlic_walk_counts.3
share/man/man3/hvlic_walk_end.3
share/man/man3/hvlic_walk_feed.3
share/man/man3/hvlic_walk_reason.3
share/man/man3/hvlic_walk_size.3
share/man/man3/hvlic_walk_start.3
share/man/man5/hvlic-metrics.conf.5
share/man/man7/hvlic-postgresql.7
share/man/man7/hvlic-sqlite.7
share/postgresql/15/extension/hvlic--1.0--1.1.sql
share/postgresql/15/extension/hvlic--1.0.sql
share/postgresql/15/extension/hvlic.control
LIST
}
tools=$(installed_files | sed -n 's|^bin/||p')

# The files under a directory, relative to it, sorted; the exported targets'
# build type replaced by CONFIG.
list_files() {
    (cd "$1" && find . -type f -o -type l) | sed 's|^\./||; s|hvlic-targets-[a-z]*\.cmake$|hvlic-targets-CONFIG.cmake|' |
        LC_ALL=C sort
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
batch_expected=$(printf '%s\r\n' \
    category,type,sn,resource_unit,available_unit,start_time,end_time,package_key,error \
    3,1,HV-2026-000417,64,48,1767225600,1798761600,PKG-ENTERPRISE-7F3A-91C2,)
round_trip_expected='7 9 SN-1 100 42 1700000000 1800000000 KEY'

# Runs the installed tools, the consumer built against the CMake package and
# the same source built with pkg-config's flags. $1 is the install prefix
# ("/usr" for the Debian packages, where the default search paths must do),
# $2 the library directory under it.
check_installed() {
    local prefix=$1 libdir=$2 name=$3
    local cmake_args=() pc_env=()
    if [ "$prefix" != /usr ]; then
        cmake_args=(-DCMAKE_PREFIX_PATH="$prefix")
        pc_env=(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig")
    fi

    expect_output "$round_trip_expected" \
        "$prefix/bin/hvlic" "$("$prefix/bin/hvlic-make" 7 9 SN-1 100 42 1700000000 1800000000 KEY)"

    cmake -S examples/consumer -B "$tmp/consumer-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "${cmake_args[@]}" >/dev/null
    cmake --build "$tmp/consumer-$name" >/dev/null
    expect_output "$consumer_expected" "$tmp/consumer-$name/hvlic-consumer" "$license"

    expect_output 1.2.0 env "${pc_env[@]}" pkg-config --modversion hvlic
    expect_output 1.2.0 env "${pc_env[@]}" pkg-config --modversion hvlic++
    local flags
    flags=$(env "${pc_env[@]}" pkg-config --cflags --libs hvlic++)
    # shellcheck disable=SC2086 # the flags are words
    g++ -std=c++20 examples/consumer/main.cpp $flags -o "$tmp/consumer-pc-$name"
    expect_output "$consumer_expected" "$tmp/consumer-pc-$name" "$license"

    # The C interface: C99 against the shared library (pkg-config hvlic) and
    # against the archive by its path, no C++ runtime; then every language.
    local c_flags=(-std=c99 -pedantic -Wall -Wextra -Werror) run_env=()
    flags=$(env "${pc_env[@]}" pkg-config --cflags --libs hvlic)
    # shellcheck disable=SC2086 # the flags are words
    gcc "${c_flags[@]}" examples/c/hvlic_show.c $flags -o "$tmp/c-shared-$name"
    read -ra include_flags <<<"$(env "${pc_env[@]}" pkg-config --cflags hvlic)"
    gcc "${c_flags[@]}" "${include_flags[@]}" examples/c/hvlic_show.c \
        "$prefix/$libdir/libhvlic.a" -o "$tmp/c-static-$name"
    readelf -d "$tmp/c-static-$name" | grep -q 'libhvlic' && fail "the archive-linked C program needs libhvlic"
    # find_package(hvlic) gives the shared library as hvlic::hvlic.
    cmake -S examples/c -B "$tmp/c-cmake-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "${cmake_args[@]}" >/dev/null
    cmake --build "$tmp/c-cmake-$name" >/dev/null
    readelf -d "$tmp/c-cmake-$name/hvlic_show" | grep -q 'NEEDED.*libhvlic\.so\.1' ||
        fail "the C program built with find_package does not use libhvlic.so.1"
    local tree=()
    if [ "$prefix" != /usr ]; then
        tree=(--build-tree "$prefix/include" "$prefix/$libdir")
        run_env=(LD_LIBRARY_PATH="$prefix/$libdir")
    fi
    env "${run_env[@]}" python3 tests/consumers_test.py "$prefix/bin/hvlic" examples/license.txt \
        "$tmp/c-shared-$name" "$tmp/c-static-$name" "$tmp/c-cmake-$name/hvlic_show" \
        "${tree[@]}" >/dev/null ||
        fail "a consumer of the C interface printed something else than hvlic"

    expect_output "$batch_expected" "$prefix/bin/hvlic-batch" --format=csv examples/license.txt

    # The Python package and the SQLite extension find the prefix's library
    # by themselves.
    expect_output "$prefix/$libdir/libhvlic.so.1 HV-2026-000417" \
        env -u LD_LIBRARY_PATH PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -c \
        'import hvlic, sys; print(hvlic._license._lib._name, hvlic.decode(sys.argv[1]).sn)' "$license"
    expect_output "HV-2026-000417|1798761600" env -u LD_LIBRARY_PATH \
        sqlite3 -bail :memory: ".load $prefix/$libdir/hvlic/hvlic" "SELECT sn, end_time FROM hvlic('$license');"

    local page
    for page in $tools; do
        zcat -f "$prefix/share/man/man1/$page.1"* | cmp "man/$page.1" - || fail "man page $page.1 differs"
    done
    zcat -f "$prefix/share/man/man3/hvlic.3"* | cmp man/hvlic.3 - || fail "man page hvlic.3 differs"
    zcat -f "$prefix/share/man/man7/hvlic-sqlite.7"* | cmp man/hvlic-sqlite.7 - ||
        fail "man page hvlic-sqlite.7 differs"
}

# A static-pie executable, which hardening-check cannot judge: a
# position-independent type without an interpreter, RELRO, immediate binding,
# the stack protector's and fortified functions' symbols, and its functions
# protected. With "nofortify" as $2, no fortified function is required: clang
# 14 leaves glibc's printf family unfortified (it lacks __builtin_va_arg_pack).
check_static_hardening() {
    local exe=$1 fortify=${2:-fortify} headers dynamic symbols
    headers=$(readelf -lhW "$exe")
    dynamic=$(readelf -dW "$exe")
    symbols=$(readelf -sW "$exe" | awk '{ print $8 }')
    grep -q 'Type: *DYN' <<<"$headers" || fail "$exe is not position independent"
    ! grep -q INTERP <<<"$headers" || fail "$exe is not static"
    grep -q GNU_RELRO <<<"$headers" || fail "$exe has no RELRO segment"
    grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$exe is not bound immediately"
    grep -q 'FLAGS_1.*NOW.*PIE' <<<"$dynamic" || fail "$exe lacks the NOW and PIE flags"
    grep -qx __stack_chk_fail <<<"$symbols" || fail "$exe has no stack protector"
    [ "$fortify" = nofortify ] || grep -qE '^__[a-z]+_chk$' <<<"$symbols" ||
        fail "$exe calls no fortified function"
    # The protector guards the functions with arrays on their stack; which
    # of them is main depends on what the optimiser inlines into it.
    # (grep reads it all: a -q that stops early would fail objdump's write.)
    objdump -d "$exe" | grep 'call.*<__stack_chk_fail' >/dev/null ||
        fail "no function of $exe is stack-protected"
}

echo "-- man pages"
for page in man/*.[137]; do
    # A call's page is a link to the page that documents it.
    [ -L "$page" ] && continue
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
# Nothing goes outside the prefix: not into a system server's folders.
! grep -v "^$prefix/" "$build/install_manifest.txt" ||
    fail "cmake --install wrote outside its prefix $prefix"
expect_output "$(installed_files | sed 's|LIBDIR|lib|' | LC_ALL=C sort)" list_files "$prefix"
for tool in $tools; do
    check_static_hardening "$prefix/bin/$tool"
done
check_static_hardening "$prefix/lib/nagios/plugins/check_hvlic"
check_installed "$prefix" lib prefix

echo "-- cmake --install to /usr/local: ldconfig, and the README's C program"
# As root into a directory that the dynamic linker reads, the install runs
# ldconfig, so the program finds libhvlic.so.1 with no more said.
for dir in /usr/local/lib /usr/local/include; do
    ! compgen -G "$dir/*hvlic*" >/dev/null || fail "$dir holds hvlic files already"
done
find /usr/local -type d | LC_ALL=C sort >"$tmp/usr-local-dirs"
cmake --install "$build" --prefix /usr/local >"$tmp/usr-local.log"
cp "$build/install_manifest.txt" "$tmp/usr-local-manifest"
! grep -v '^/usr/local/' "$tmp/usr-local-manifest" || fail "cmake --install wrote outside /usr/local"
tail -n 1 "$tmp/usr-local.log" | grep -qx -- '-- Ran ldconfig: programs find libhvlic.so.1 in /usr/local/lib' ||
    fail "cmake --install to /usr/local did not run ldconfig: $(tail -n 1 "$tmp/usr-local.log")"
python3 -c 'import sys; sys.path.insert(0, "tests"); import consumers_test
print(consumers_test.readme_c_program(), end="")' >"$tmp/show.c"
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 "$tmp/show.c" $(pkg-config --cflags --libs hvlic) -o "$tmp/show"
expect_output "$("$prefix/bin/hvlic" "$license" 2)
HV-2026-000417 expires 1798761600" env -u LD_LIBRARY_PATH "$tmp/show" "$license"
remove_usr_local
env -u LD_LIBRARY_PATH "$tmp/show" "$license" >/dev/null 2>&1 && fail "libhvlic.so.1 is left in /usr/local"

echo "-- static-pie with clang++-14"
cmake -S . -B "$build-clang" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Release \
    -DHVLIC_WERROR=ON -DHVLIC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build-clang" >/dev/null
for tool in $tools; do
    check_static_hardening "$build-clang/$tool" nofortify
done
expect_output "$round_trip_expected" \
    "$build-clang/hvlic" "$("$build-clang/hvlic-make" 7 9 SN-1 100 42 1700000000 1800000000 KEY)"

echo "-- Debian packages"
for p in "${packages[@]}"; do
    installed "$p" && fail "a package $p is installed already"
done
.ci/build-debs.sh "$tmp/debs" >"$tmp/build.log" 2>&1 || {
    tail -n 50 "$tmp/build.log"
    fail "dpkg-buildpackage failed"
}
grep -q '100% tests passed' "$tmp/build.log" || fail "the package build ran no tests"
debs=("$tmp"/debs/hvlic_*.deb "$tmp"/debs/libhvlic1_*.deb "$tmp"/debs/libhvlic-dev_*.deb
    "$tmp"/debs/python3-hvlic_*_all.deb "$tmp"/debs/libsqlite3-mod-hvlic_*.deb
    "$tmp"/debs/postgresql-15-hvlic_*.deb "$tmp"/debs/hvlic-monitoring_*.deb)

echo "-- lintian"
lintian --fail-on error,warning "$tmp"/debs/hvlic_*.changes

echo "-- package contents"
# What pybuild adds beside the Python package: its wheel's metadata.
python_metadata() {
    local version
    version=$(sed -n 's/^version = "\(.*\)"$/\1/p' bindings/python/pyproject.toml)
    printf "/usr/lib/python3/dist-packages/hvlic-$version.dist-info/%s\n" METADATA RECORD WHEEL top_level.txt
}
# hvlic holds the tools and their man pages, python3-hvlic the Python
# package, libsqlite3-mod-hvlic the extension and its man page, libhvlic-dev
# everything else; all are the files cmake --install puts in /usr, man pages
# compressed, and their documentation directories.
expected_in() {
    local runtime='^/usr/lib/[^/]+/libhvlic\.so\.1' tools='^/usr/(bin|share/man/man1)/'
    local python='^/usr/lib/python3/' sqlite='^/usr/(lib/[^/]+/hvlic/|share/man/man7/hvlic-sqlite)'
    local postgresql='^/usr/(lib/postgresql|share/postgresql|share/man/man7/hvlic-postgresql)'
    local monitoring='^/(etc|lib/systemd|usr/lib/nagios|usr/share/(hvlic/prometheus|icinga2))/|metrics|check_hvlic'
    installed_files | sed "s|LIBDIR|lib/$multiarch|; s|^share/man/.*|&.gz|; s|^|/usr/|" |
        sed 's|^/usr/etc/|/etc/|; s|^/usr/lib/systemd/|/lib/systemd/|' |
        case $1 in
        hvlic) grep -E "$tools" | grep -vE "$monitoring" ;;
        hvlic-monitoring) grep -E "$monitoring" ;;
        libhvlic1) grep -E "$runtime" ;;
        python3-hvlic) grep -E "$python"; python_metadata ;;
        libsqlite3-mod-hvlic) grep -E "$sqlite" ;;
        postgresql-15-hvlic) grep -E "$postgresql" ;;
        *) grep -vE "$tools|$runtime|$python|$sqlite|$postgresql|$monitoring" ;;
        esac
    printf '/usr/share/doc/%s/%s\n' "$1" changelog.gz "$1" copyright
}
deb_files() {
    dpkg-deb --contents "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' |
        sed 's|hvlic-targets-[a-z]*\.cmake$|hvlic-targets-CONFIG.cmake|' | LC_ALL=C sort
}
for deb in "${debs[@]}"; do
    package=$(dpkg-deb --field "$deb" Package)
    expect_output "$(expected_in "$package" | LC_ALL=C sort)" deb_files "$deb"
done
dpkg-deb --field "$tmp"/debs/hvlic_*.deb Depends | grep -q libc6 || fail "hvlic declares no dependency on libc6"
dpkg-deb --field "$tmp"/debs/python3-hvlic_*.deb Depends | grep -q 'libhvlic1.*python3' ||
    fail "python3-hvlic does not depend on libhvlic1 and python3"
dpkg-deb --field "$tmp"/debs/libsqlite3-mod-hvlic_*.deb Depends | grep -q 'libsqlite3-0.*libhvlic1' ||
    fail "libsqlite3-mod-hvlic does not depend on libsqlite3-0 and libhvlic1"
# hvlic-web: the page alone, the one the web preset builds.
expect_output "$(printf '%s\n' /usr/share/doc/hvlic-web/changelog.gz /usr/share/doc/hvlic-web/copyright \
    /usr/share/hvlic/hvlic.html /usr/share/lintian/overrides/hvlic-web | LC_ALL=C sort)" \
    deb_files "$tmp"/debs/hvlic-web_*_all.deb
dpkg-deb --fsys-tarfile "$tmp"/debs/hvlic-web_*_all.deb | tar -xOf - ./usr/share/hvlic/hvlic.html |
    grep "default-src 'none'" >/dev/null || fail "hvlic-web's page has no Content-Security-Policy"

echo "-- hardening-check"
# Debian 12's hardening-check finds no control-flow protection even where
# -fcf-protection was given; every other feature must be there.
dpkg-deb --extract "$tmp"/debs/hvlic_*.deb "$tmp/hvlic-deb"
dpkg-deb --extract "$tmp"/debs/hvlic-monitoring_*.deb "$tmp/hvlic-deb"
hardening-check --nocfprotection "$tmp/hvlic-deb/usr/lib/nagios/plugins/check_hvlic"
for tool in $tools; do
    hardening-check --nocfprotection "$tmp/hvlic-deb/usr/bin/$tool"
done
dpkg-deb --extract "$tmp"/debs/libhvlic1_*.deb "$tmp/libhvlic1-deb"
hardening-check --nocfprotection --nopie "$tmp/libhvlic1-deb/usr/lib/$multiarch/libhvlic.so.1"
dpkg-deb --extract "$tmp"/debs/libsqlite3-mod-hvlic_*.deb "$tmp/sqlite-deb"
# The extension's only fortifiable calls (memcpy, memchr, strlen in
# hvlic-batch's writers) copy into buffers whose size the compiler cannot
# see, so no fortified variant exists for them and hardening-check would
# find "only unprotected functions"; every other feature must be there.
hardening-check --nocfprotection --nopie --nofortify "$tmp/sqlite-deb/usr/lib/$multiarch/hvlic/hvlic.so"
! readelf -d "$tmp/sqlite-deb/usr/lib/$multiarch/hvlic/hvlic.so" | grep -qE 'RPATH|RUNPATH' ||
    fail "the packaged extension has a library search path"
# The PostgreSQL extension likewise (its fortifiable calls are the same).
dpkg-deb --extract "$tmp"/debs/postgresql-15-hvlic_*.deb "$tmp/postgresql-deb"
hardening-check --nocfprotection --nopie --nofortify "$tmp/postgresql-deb/usr/lib/postgresql/15/lib/hvlic.so"
! readelf -d "$tmp/postgresql-deb/usr/lib/postgresql/15/lib/hvlic.so" | grep -qE 'RPATH|RUNPATH' ||
    fail "the packaged PostgreSQL extension has a library search path"
dpkg-deb --field "$tmp"/debs/postgresql-15-hvlic_*.deb Depends | grep -q 'postgresql-15.*libhvlic1' ||
    fail "postgresql-15-hvlic does not depend on postgresql-15 and libhvlic1"

echo "-- autopkgtest"
autopkgtest "${debs[@]}" "$tmp"/debs/hvlic-web_*_all.deb "$tmp/debs/hvlic" -- null
remove_packages

echo "-- dpkg -i, dpkg -r"
dpkg -i "${debs[@]}" >/dev/null
for p in "${packages[@]}"; do
    installed "$p" || fail "$p not installed after dpkg -i"
done
check_installed /usr "lib/$multiarch" deb
remove_packages
for p in "${packages[@]}"; do
    installed "$p" && fail "$p still installed after dpkg -r"
done
for deb in "${debs[@]}"; do
    while read -r file; do
        [ ! -e "$file" ] || fail "$file is left after dpkg -r"
    done < <(deb_files "$deb" | sed 's|CONFIG|none|')
done
for dir in /usr/include/hvlic "/usr/lib/$multiarch/cmake/hvlic" /usr/share/doc/hvlic /usr/share/doc/libhvlic1 /usr/share/doc/libhvlic-dev \
    "/usr/lib/$multiarch/hvlic" /usr/lib/python3/dist-packages/hvlic /usr/share/doc/python3-hvlic \
    /usr/share/doc/libsqlite3-mod-hvlic /usr/share/doc/postgresql-15-hvlic; do
    [ ! -e "$dir" ] || fail "$dir is left after dpkg -r"
done
echo "install-check passed"
