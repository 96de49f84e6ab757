#!/usr/bin/env bash
# Measures the processor time of an open, idle port under Wine: vesk7t-cli.exe
# opens a COM port that never answers (one end of the bridged pair of
# scripts/wine-ports.sh) and waits for a reply, so for the whole wait its
# receive thread only waits for input. Prints the user+system time that the
# program and wineserver used over SECONDS seconds of that wait, read from
# /proc/<pid>/stat, next to the wall time. Needs the windows and default
# builds (scripts/test.sh makes both).
# Usage: scripts/wine-idle-cpu.sh [SECONDS]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
exe=build/windows/tools/cli/vesk7t-cli.exe
for needed in "${exe}" build/default/tools/emulator/vesk7t-module; do
  [ -e "${needed}" ] || { echo "wine-idle-cpu: ${needed} is not built" >&2; exit 2; }
done

# shellcheck source=scripts/wine-ports.sh
source scripts/wine-ports.sh
trap wine_ports_down EXIT
wine_ports_up build/windows build/default/tools/emulator/vesk7t-module >/dev/null

# user+system clock ticks of a process so far
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

port="COM${WINE_LINE_A}"
timeout_ms=$(( (seconds + 6) * 1000 ))
wine "${exe}" read -p "${port}" --timeout "${timeout_ms}" >/dev/null 2>&1 &
# wine becomes the program's process: the same pid throughout.
program=$!
server=$(pgrep -n -x wineserver64 || pgrep -n wineserver)

sleep 3  # start-up, port opened, request sent: from here on it only waits
tr '\0' ' ' < "/proc/${program}/cmdline" | grep -q "vesk7t-cli.exe" ||
  { echo "wine-idle-cpu: process ${program} is not the program" >&2; exit 1; }
hz=$(getconf CLK_TCK)
p0=$(ticks "${program}"); s0=$(ticks "${server}"); t0=$(date +%s.%N)
sleep "${seconds}"
p1=$(ticks "${program}"); s1=$(ticks "${server}"); t1=$(date +%s.%N)
timeout 30 tail --pid="${program}" -f /dev/null || true

awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v hz="${hz}" -v t0="${t0}" -v t1="${t1}" 'BEGIN {
  wall = t1 - t0
  printf "idle open port under Wine, %.1f s of wall time:\n", wall
  printf "  vesk7t-cli.exe  %4d ms of processor time (%.2f %%)\n", p * 1000 / hz, p * 100 / hz / wall
  printf "  wineserver      %4d ms of processor time (%.2f %%)\n", s * 1000 / hz, s * 100 / hz / wall
  printf "  (one clock tick is %d ms; a polling loop would use about %d ms)\n", 1000 / hz, wall * 1000
}'
