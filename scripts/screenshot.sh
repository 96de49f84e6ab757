#!/usr/bin/env bash
# Builds the configurator and photographs its real window on a virtual X
# server (Xvfb), to look at what a user sees.
# Usage: scripts/screenshot.sh [OUTPUT.png] [BUILD-DIR]
#   OUTPUT.png  default build/screenshot.png
#   BUILD-DIR   default: the "default" preset's build/default
set -euo pipefail
cd "$(dirname "$0")/.."

out=$(realpath -m "${1:-build/screenshot.png}")
build=${2:-build/default}

if [ ! -f "${build}/CMakeCache.txt" ]; then
  if [ "${build}" = build/default ]; then
    cmake --preset default >/dev/null
  else
    cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
fi
cmake --build "${build}" --target vesk7t
program=$(realpath "${build}/app/vesk7t")
mkdir -p "$(dirname "${out}")"

# Inside the X server: start the window, give it time to map and paint,
# photograph the screen, and cut the window out of it (the window centres
# itself on the 640 x 480 screen).
xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  set -u
  program=$1; out=$2
  QT_QPA_PLATFORM=xcb "${program}" &
  app=$!
  sleep 2
  if ! kill -0 "${app}" 2>/dev/null; then echo "vesk7t did not start" >&2; exit 1; fi
  import -window root "${out%.png}-screen.png"
  kill "${app}"; wait "${app}" 2>/dev/null
  convert "${out%.png}-screen.png" -crop 393x322+123+79 +repage "${out}"
' screenshot "${program}" "${out}"
echo "${out}"
