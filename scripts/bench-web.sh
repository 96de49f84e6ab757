#!/usr/bin/env bash
# The web page's figures (web/bench/figures.mjs) as rows of a Markdown table
# on stdout: the site's size, its loads, Read All against the line time, and
# its memory over many Read Alls. Builds the web preset; the emulated module
# comes from the native build given. scripts/bench.sh puts them in
# bench/REPORT.md.
# Usage: scripts/bench-web.sh <native build dir>   (e.g. build/release)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 <native build dir, configured (e.g. build/release)>" >&2
  exit 2
fi
native=$(cd "$1" && pwd)
cmake --build "${native}" --target vesk7t-module >&2
cmake --preset web >/dev/null
cmake --build --preset web >&2
(cd web && npm ci --no-audit --no-fund --loglevel=error) >&2
SITE_DIR="$PWD/build/web" VESK_MODULE="${native}/tools/emulator/vesk7t-module" node web/bench/figures.mjs
