#!/usr/bin/env bash
# The web page's tests: frames.wasm against the native codec table, the
# transport with a stand-in port, and the page in headless Chromium against
# the emulated module, and its profiles against vesk7t-cli's. Builds the web
# preset; vesk7t-module, vesk7t-cli and the codec table come from the native
# build given.
# Usage: scripts/test-web.sh <native build dir>   (e.g. build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 <native build dir, configured (e.g. build/default)>" >&2
  exit 2
fi
native=$(cd "$1" && pwd)

cmake --build "${native}" --target vesk7t-module vesk7t-cli web_codec_table
cmake --preset web >/dev/null
cmake --build --preset web
(cd web && npm ci --no-audit --no-fund --loglevel=error)

scratch=$(mktemp -d)
trap 'rm -rf "${scratch}"' EXIT
"${native}/tests/web/web_codec_table" >"${scratch}/codec-table.json"

status=0
CODEC_TABLE="${scratch}/codec-table.json" FRAMES_WASM="$PWD/build/web/frames.wasm" \
SITE_DIR="$PWD/build/web" VESK_MODULE="${native}/tools/emulator/vesk7t-module" \
VESK_CLI="${native}/tools/cli/vesk7t-cli" \
  node --test --test-reporter=tap web/test/ | tee "${scratch}/tap" || status=$?

passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "${scratch}/tap")
failed=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "${scratch}/tap")
echo "${passed:-0} passed, ${failed:-0} failed"
if [ "${status}" -ne 0 ] || [ "${failed:-0}" -ne 0 ] || [ "${passed:-0}" -eq 0 ]; then exit 1; fi
