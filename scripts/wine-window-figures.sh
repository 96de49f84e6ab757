#!/usr/bin/env bash
# Figures of the Windows window under Wine (a benchmark, not a test; medians
# of RUNS runs), printed as Markdown table rows for bench/REPORT.md:
#   - start-up of vesk7t.exe to its shown window (it probes COM1-COM255 while
#     it starts), with the wineserver already running, beside the start and
#     end of vesk7t-cli.exe --version, a static Qt-less program: what any
#     program costs under Wine;
#   - processor time of vesk7t.exe with a port open and idle for 10 s, and of
#     the wineserver over the same time, beside the wineserver's own 10 s with
#     no program running;
#   - Read All to "Successful" at 9600 Bd: from the click (xdotool) until the
#     result panel shows "Successful", found by photographing the panel over
#     and over (each photograph takes a few ms, so this is an upper bound),
#     beside the line time of the request and the answer (2 x 25 bytes of 10
#     bits at 9600 Bd, 52 ms).
# Usage: scripts/wine-window-figures.sh [RUNS]   (default 5)
# Needs build/windows/app/vesk7t.exe, its vesk7t-cli.exe and the default
# preset's vesk7t-module.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
exe=build/windows/app/vesk7t.exe
cli=build/windows/tools/cli/vesk7t-cli.exe
module=build/default/tools/emulator/vesk7t-module
for file in "${exe}" "${cli}" "${module}"; do
  [ -e "${file}" ] || { echo "wine-window-figures: ${file} is not built" >&2; exit 2; }
done

# shellcheck source=scripts/wine-ports.sh
source scripts/wine-ports.sh
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
trap end_window_session EXIT
xvfb_up
wine_ports_up build/windows "${module}" --baud 9600 >/dev/null

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
server=$(pgrep -n -x wineserver64 || pgrep -n wineserver)

# Starts the window; sets WINDOW_PID (its process), window (its X window) and
# shown_ms (the milliseconds from the start to the shown window).
start_window() {
  local t0
  t0=$(now_ms)
  wine "${exe}" >/dev/null 2>&1 &
  WINDOW_PID=$!
  # Looked for without pause: the time to the window is the figure. The
  # launcher may hand the window's process on, so its end does not count.
  window=$(vesk7t_window "" 0) || { echo "wine-window-figures: no window" >&2; exit 1; }
  shown_ms=$(($(now_ms) - t0))
  # The window's own process: Wine names it in the window's _NET_WM_PID (the
  # launcher may have handed it on).
  WINDOW_PID=$(xdotool getwindowpid "${window}")
}
stop_window() {
  kill "${WINDOW_PID}" 2>/dev/null || true
  WINDOW_PID=""
  # Until the window is gone from the display.
  local waited=0
  while xdotool search --onlyvisible --name '^Vesk_7T$' >/dev/null 2>&1; do
    sleep 0.1
    waited=$((waited + 1))
    [ "${waited}" -lt 300 ] || { echo "wine-window-figures: the window stays" >&2; exit 1; }
  done
}
click() { xdotool mousemove --window "${window}" "$1" "$2" click 1; }
panel() { import -window "${window}" -crop 160x21+120+301 +repage rgb:- 2>/dev/null | md5sum; }

# --- start-up
cli_ms=()
for _ in $(seq "${runs}"); do
  t0=$(now_ms)
  wine "${cli}" --version >/dev/null 2>&1
  cli_ms+=($(($(now_ms) - t0)))
done
window_ms=()
for _ in $(seq "${runs}"); do
  start_window
  window_ms+=("${shown_ms}")
  stop_window
done

# --- idle with a port open
w0=$(ticks "${server}")
sleep 10
wine_alone=$(( ($(ticks "${server}") - w0) * 1000 / hz ))
start_window
sleep 2
click 94 44
xdotool type --delay 50 "COM${WINE_MODULE_PORT}"
xdotool key Return
sleep 0.3
click 28 46  # Open
sleep 2
p0=$(ticks "${WINDOW_PID}"); s0=$(ticks "${server}")
sleep 10
idle_app=$(( ($(ticks "${WINDOW_PID}") - p0) * 1000 / hz ))
idle_server=$(( ($(ticks "${server}") - s0) * 1000 / hz ))

# --- Read All to "Successful": the panel's picture once it says so, then
# the time to it from a blank panel, again and again.
click 320 279
sleep 2
successful=$(panel)
read_ms=()
for _ in $(seq "${runs}"); do
  # Close and open again: closing blanks the result panel.
  click 28 46
  sleep 0.5
  click 28 46
  sleep 1
  t0=$(now_ms)
  click 320 279
  until [ "$(panel)" = "${successful}" ]; do
    [ $(($(now_ms) - t0)) -lt 10000 ] || { echo "wine-window-figures: no \"Successful\" within 10 s" >&2; exit 1; }
  done
  read_ms+=($(($(now_ms) - t0)))
  sleep 0.5
done
stop_window

m() { printf '%s\n' "$@" | median; }
cat <<EOF
| Windows window under Wine: start-up to the shown window (COM1–COM255 probed), wineserver running | $(m "${window_ms[@]}") ms | — | median of ${runs}; vesk7t-cli.exe --version (static, no Qt) starts and ends in $(m "${cli_ms[@]}") ms, Wine's own cost of a program |
| Windows window under Wine: processor time, port open and idle for 10 s | ${idle_app} ms (wineserver ${idle_server} ms) | ≤ Wine's own idle cost: wineserver alone ${wine_alone} ms / 10 s | /proc/<pid>/stat of the vesk7t.exe process and of wineserver |
| Windows window under Wine: Read All to "Successful" at 9600 Bd | $(m "${read_ms[@]}") ms | line time + 10 ms = 62 ms | median of ${runs}; click by xdotool until the result panel's picture is "Successful" (an upper bound: each photograph takes a few ms) |
EOF
