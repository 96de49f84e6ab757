#!/usr/bin/env bash
# Builds the Debian package from scratch and prints its path:
# build/package/vesk7t_<version>_<arch>.deb (a Release build with Debian's
# hardening flags, installed under /usr, its dependencies found by dpkg-shlibdeps).
# Build output goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package >&2
rm -rf build/package
# CFLAGS, CXXFLAGS, CPPFLAGS, LDFLAGS as Debian builds its own packages
# (with immediate binding too); CMake takes CXXFLAGS and LDFLAGS from the
# environment, not CPPFLAGS.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+bindnow dpkg-buildflags --export=sh)"
export CXXFLAGS="${CXXFLAGS} ${CPPFLAGS}"
cmake --preset package >/dev/null
cmake --build --preset package >&2
cpack --preset package >&2
ls build/package/vesk7t_*.deb
