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

build/release/bench/report/bench_report "${report_args[@]}" "${output_args[@]}" "$@"

# The Windows window under Wine, when the windows preset has built it: its
# own table below the report's (scripts/wine-window-figures.sh says how each
# figure is measured).
[ ${#output_args[@]} -eq 0 ] && exit 0
{
  echo
  echo "## The window on Windows, under Wine"
  echo
  if [ -x build/windows/app/vesk7t.exe ] && [ -x build/default/tools/emulator/vesk7t-module ] \
     && command -v wine >/dev/null && command -v xdotool >/dev/null; then
    echo "Written by \`scripts/wine-window-figures.sh\` (Wine $(wine --version 2>/dev/null | sed 's/^wine-//'), the \`windows\` preset's static \`vesk7t.exe\`, Xvfb, the emulated module on COM13 paced at 9600 Bd), measured $(date -u '+%Y-%m-%d %H:%M UTC'); load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
    echo
    echo "| Measure | Vesk_7T | Goal | How |"
    echo "|---|---|---|---|"
    scripts/wine-window-figures.sh
  else
    echo "Not measured: needs the windows preset's vesk7t.exe (a Qt for Windows), the default preset's vesk7t-module, Wine and xdotool."
  fi
} >>bench/REPORT.md

# The Ansible module beside provision for the same work (bench/ansible says how).
{
  echo
  echo "## The Ansible module beside provision"
  echo
  if command -v ansible-playbook >/dev/null; then
    echo "Written by \`bench/ansible/bench-ansible.sh\` (ansible-core $(ansible-playbook --version | sed -n '1s/.*core \([0-9.]*\).*/\1/p'), localhost, connection local; one emulator serving 32 modules), measured $(date -u '+%Y-%m-%d %H:%M UTC'); load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
    echo
    bench/ansible/bench-ansible.sh build/release 3 32
  else
    echo "Not measured: needs ansible-core (scripts/install-deps.sh test)."
  fi
} >>bench/REPORT.md

# The web page in headless Chromium (web/bench/figures.mjs says how).
{
  echo
  echo "## The web page"
  echo
  if command -v node >/dev/null && [ -x /usr/bin/chromium ]; then
    echo "Written by \`scripts/bench-web.sh\` ($(/usr/bin/chromium --version 2>/dev/null | head -n 1), headless; Node $(node --version); the site served from localhost), measured $(date -u '+%Y-%m-%d %H:%M UTC'); load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
    echo
    echo "| Measure | Vesk_7T | Goal | How |"
    echo "|---|---|---|---|"
    scripts/bench-web.sh build/release
  else
    echo "Not measured: needs Chromium and Node (scripts/install-deps.sh web)."
  fi
} >>bench/REPORT.md
