#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages this project needs, and only those missing.
# Usage: scripts/install-deps.sh [run|web|test|package|all]   (default: all)
set -euo pipefail

common=(cmake ninja-build g++ lld pkg-config ccache qt6-base-dev qt6-qpa-plugins
        libcli11-dev nlohmann-json3-dev libudev-dev
        fonts-dejavu-core fonts-liberation2 fonts-wine fontconfig)
run_only=(xdg-utils)
# Building the .deb: dpkg-shlibdeps (dpkg-dev, file) finds its dependencies.
package=(dpkg-dev file)
# The web page: clang 19 and the WASI libc and libc++ build frames.wasm
# (the .deb carries the page too); Chromium and Node run its tests
# (scripts/test-web.sh; npm fetches the test tools from web/package-lock.json).
web_build=(clang-19 lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32)
web=("${web_build[@]}" chromium nodejs)
# Node from elsewhere (NodeSource) brings its own npm and conflicts with Debian's.
command -v npm >/dev/null || web+=(npm)
# test.sh also checks the package it builds, and the Ansible module
# (scripts/test-ansible.sh: ansible-core); zsh and fish run the shell
# completion test on their scripts (tests/completion), python3 types on a
# terminal for it; groff formats the man pages and lexgrog (man-db) reads
# their NAME for the man page test.
test_only=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
           xvfb xauth imagemagick
           googletest g++-mingw-w64-x86-64-posix wine64 wine socat
           xdotool nsis unzip ansible-core zsh fish python3 groff-base man-db
           "${package[@]}" lintian desktop-file-utils appstream
           "${web[@]}")

case "${1:-all}" in
  run)  wanted=("${common[@]}" "${run_only[@]}") ;;
  test) wanted=("${common[@]}" "${test_only[@]}") ;;
  package) wanted=("${common[@]}" "${package[@]}" "${web_build[@]}") ;;
  web)  wanted=(cmake ninja-build "${web[@]}") ;;
  all)  wanted=("${common[@]}" "${run_only[@]}" "${test_only[@]}") ;;
  *) echo "usage: $0 [run|web|test|package|all]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
