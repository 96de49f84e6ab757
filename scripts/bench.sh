#!/usr/bin/env bash
# Builds in release mode and writes the benchmark report, bench/REPORT.md: one
# Markdown table of every measured figure against its goal, the serial figures
# beside those of a model of the original receive loop, with the date, the
# machine and its load. Build and progress lines go to standard error.
# Takes about two minutes after the build (the idle-port figure alone is three
# ten-second runs for each design).
# Usage: scripts/bench.sh [--quick]
#   --quick  short runs, rough figures, printed to standard output; they do
#            not replace bench/REPORT.md
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test >&2
cmake --preset release >&2

# The window's benchmark (bench/app) may not exist yet, or not build: the
# other figures are still worth having, so build the report's own programs
# on their own when the whole tree does not build.
app_note=""
if ! cmake --build --preset release >&2; then
  echo "bench.sh: the release build failed; building the report's own programs alone" >&2
  cmake --build --preset release --target bench/serial/all bench/protocol/all bench/cli/all bench/report/all >&2
  if [ -f bench/app/CMakeLists.txt ] && ! cmake --build --preset release --target bench/app/all app/all tools/all >&2; then
    app_note="not built: the release build of bench/app failed"
  fi
fi

report_args=()
if [ ! -f bench/app/CMakeLists.txt ]; then
  app_note="not built: bench/app is not there yet"
fi
if [ -z "${app_note}" ]; then
  app=""
  if [ -x build/release/bench/app/bench_app ]; then
    app=build/release/bench/app/bench_app
  else
    app=$(find build/release/bench/app -maxdepth 1 -type f -perm -u+x 2>/dev/null | sort | head -n 1)
  fi
  if [ -n "${app}" ]; then
    report_args+=(--app "${app}")
  else
    app_note="not built: no program in build/release/bench/app"
  fi
fi
[ -n "${app_note}" ] && report_args+=(--app-note "${app_note}")

# The window needs a display; without one it is measured off screen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi

output_args=(--output bench/REPORT.md)
for arg in "$@"; do
  if [ "${arg}" = --quick ]; then output_args=(); fi
done

exec build/release/bench/report/bench_report "${report_args[@]}" "${output_args[@]}" "$@"
