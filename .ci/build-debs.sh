#!/usr/bin/env bash
# Builds the Debian packages from a copy of the working tree's tracked files,
# so that the build leaves nothing in the tree and the packages land outside
# it: the .deb files end in DIR, the copy in DIR/SOURCE-NAME.
#
#   .ci/build-debs.sh DIR [SOURCE-NAME [dpkg-buildpackage option...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
name=${2:-hvlic}
shift $(($# < 2 ? $# : 2))

mkdir -p "$dir/$name"
git -C "$root" ls-files -z | (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$dir/$name"
cd "$dir/$name"
dpkg-buildpackage -us -uc -b "$@"
