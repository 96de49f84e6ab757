#!/usr/bin/env bash
# The Windows window end to end: vesk7t.exe under Wine on a virtual X server
# (Xvfb), driven by xdotool like a user, against the emulated module on a COM
# port of the Wine prefix (scripts/wine-ports.sh). It chooses the module's
# port, presses Open, Read All, then Write All, and checks the module's trace:
# the write request must carry exactly the record the Read All's answer did.
# The window is photographed after the Read All.
# Usage: scripts/wine-window-e2e.sh [SCREENSHOT.png]
#   (default build/windows/screenshot-windows.png; the README's picture is
#   docs/screenshot-windows.png)
# Needs the windows preset's build/windows/app/vesk7t.exe and the default
# preset's vesk7t-module.
set -euo pipefail
cd "$(dirname "$0")/.."

shot=$(realpath -m "${1:-build/windows/screenshot-windows.png}")
exe=build/windows/app/vesk7t.exe
module=build/default/tools/emulator/vesk7t-module
for file in "${exe}" "${module}"; do
  if [ ! -x "${file}" ]; then
    echo "wine-window-e2e: ${file} is not built" >&2
    exit 1
  fi
done

# shellcheck source=scripts/wine-ports.sh
source scripts/wine-ports.sh
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
trap end_window_session EXIT

fail() {
  echo "wine-window-e2e: $*" >&2
  if [ -n "${WINE_RUN_DIR:-}" ] && [ -f "${WINE_RUN_DIR}/module.err" ]; then
    echo "module trace:" >&2
    cat "${WINE_RUN_DIR}/module.err" >&2
  fi
  exit 1
}

xvfb_up || fail "no display"

# The record of the README's Linux screenshot, answered at 9600 Bd (the
# window's default line).
wine_ports_up build/windows "${module}" --verbose --baud 9600 \
  --freq 868.5 --sf-code 9 --mode-code 2 --bw-code 8 --node 4660 --net 200 --power-code 5 \
  --sleep-code 3 --breath-code 2 --module-baud-code 4 --module-parity-code 0 || fail "the COM ports did not come up"
trace="${WINE_RUN_DIR}/module.err"

wine "${exe}" >"${WINE_RUN_DIR}/window.log" 2>&1 &
WINDOW_PID=$!
window=$(vesk7t_window "${WINDOW_PID}") || fail "vesk7t.exe showed no window within 60 s, or ended first"
sleep 1  # let it paint

# Points of the form (app/MainUnit.ui), from the window's top left corner.
click() {
  xdotool mousemove --window "${window}" "$1" "$2" click 1
  sleep 0.3
}
# Counts the trace's lines that start with `what` after the time stamp.
count() { grep -c "^[0-9:.]* $1" "${trace}" || true; }
# Waits until the trace holds `n` lines of `what`.
await() {
  local what=$1 n=$2
  for _ in $(seq 100); do
    [ "$(count "${what}")" -ge "${n}" ] && return 0
    sleep 0.1
  done
  fail "no ${what} number ${n} in the module's trace within 10 s"
}

# The port list: open it, type the port's name, take it.
click 94 44
xdotool type --delay 50 "COM${WINE_MODULE_PORT}"
xdotool key Return
sleep 0.3
click 28 46  # Open
await "port opened" 1
click 320 279  # Read All
await "answer" 1
sleep 1  # the answer is shown: "Successful"
import -window root "${shot%.png}-screen.png"
geometry=$(xdotool getwindowgeometry --shell "${window}")
x=$(sed -n 's/^X=//p' <<<"${geometry}")
y=$(sed -n 's/^Y=//p' <<<"${geometry}")
mkdir -p "$(dirname "${shot}")"
convert "${shot%.png}-screen.png" -crop "393x322+${x}+${y}" +repage "${shot}"
rm -f "${shot%.png}-screen.png"
click 192 280  # Write All
await "write request" 1
await "answer" 2

# The payload is the 14 bytes between the 8 of the header and the checksum,
# CR and LF: the (first) answer's, to the Read All, and the write request's
# must be the same.
payload() { grep "^[0-9:.]* $1" "${trace}" | head -n 1 | awk '{ for (i = 1; i <= 14; ++i) printf "%s ", $(NF - 17 + i) }'; }
read_answer=$(payload "answer")
written=$(payload "write request")
if [ -z "${read_answer}" ] || [ "${read_answer}" != "${written}" ]; then
  fail "the write request carries ${written:-nothing}, the Read All answered ${read_answer:-nothing}"
fi
echo "wine-window-e2e: COM${WINE_MODULE_PORT} opened, Read All answered ${read_answer% }; Write All sent the same record"
echo "wine-window-e2e: window photographed after Read All: ${shot}"
