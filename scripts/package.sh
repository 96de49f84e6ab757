#!/usr/bin/env bash
# Builds the Debian package and prints its path. Build output goes to
# standard error.
#
#   scripts/package.sh             a build tree of its own, from scratch:
#                                  build/package/vesk7t_<version>_<arch>.deb
#   scripts/package.sh BUILD_DIR   the package of a tree already built with
#                                  Debian's flags (scripts/debian-flags.sh),
#                                  as scripts/test.sh builds build/default
#
# Either way: -O2 -g with Debian's hardening flags, the programs stripped,
# installed under /usr, the dependencies found by dpkg-shlibdeps; the web
# page (preset web, laid out in build/web) goes in too, under
# /usr/share/vesk7t/web.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package >&2
cmake --preset web >/dev/null
cmake --build --preset web >&2
if [ $# -gt 0 ]; then
  tree=$1
  if [ ! -f "${tree}/CPackConfig.cmake" ]; then
    echo "package.sh: ${tree} is not a configured build tree" >&2
    exit 2
  fi
  rm -f "${tree}"/vesk7t_*.deb
  (cd "${tree}" && cpack -G DEB) >&2
  ls "${tree}"/vesk7t_*.deb
  exit 0
fi
rm -rf build/package
# shellcheck source=scripts/debian-flags.sh
source scripts/debian-flags.sh
cmake --preset package >/dev/null
cmake --build --preset package >&2
cpack --preset package >&2
ls build/package/vesk7t_*.deb
