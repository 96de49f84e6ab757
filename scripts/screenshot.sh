#!/usr/bin/env bash
# Builds the configurator and photographs its real window on a virtual X
# server (Xvfb), to look at what a user sees.
# Usage: scripts/screenshot.sh [--after-read-all] [OUTPUT.png] [BUILD-DIR]
#   --after-read-all  photograph the window with a port open after a Read All
#                     from an emulated module (driven by bench/app's
#                     bench_app; BUILD-DIR then defaults to build/release)
#   OUTPUT.png  default build/screenshot.png
#   BUILD-DIR   default: the "default" preset's build/default
set -euo pipefail
cd "$(dirname "$0")/.."

after_read_all=false
if [ "${1:-}" = --after-read-all ]; then
  after_read_all=true
  shift
fi
out=$(realpath -m "${1:-build/screenshot.png}")

if ${after_read_all}; then
  build=${2:-build/release}
  if [ ! -f "${build}/CMakeCache.txt" ]; then
    if [ "${build}" = build/release ]; then
      cmake --preset release >/dev/null
    else
      cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_BENCH=ON >/dev/null
    fi
  fi
  cmake --build "${build}" --target bench_app
  mkdir -p "$(dirname "${out}")"
  xvfb-run -a -s "-screen 0 640x480x24" env QT_QPA_PLATFORM=xcb \
    "${build}/bench/app/bench_app" --startups 1 --clicks 1 --idle-seconds 1 --screenshot "${out}" >/dev/null
  echo "${out}"
  exit 0
fi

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
