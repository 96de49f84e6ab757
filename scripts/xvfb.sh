# shellcheck shell=bash
# Sourced by the scripts that show the window on a virtual X server of their
# own (Xvfb) and look for it there with xdotool.
#   xvfb_up            starts Xvfb on the first free display and exports DISPLAY
#   xvfb_down          stops it (safe to call when it never started)
#   vesk7t_window PID [PAUSE]
#                      prints the X id of the visible window named Vesk_7T once
#                      it shows, looking every PAUSE seconds (default 0.5);
#                      status 2 when process PID ends first (give "" when the
#                      process may hand over to another), 1 after 60 s.
#   end_window_session for `trap end_window_session EXIT`: stops the window's
#                      process (WINDOW_PID), the COM ports when wine-ports.sh
#                      brought them up, then the display

XVFB_PID=""
WINDOW_PID=""

xvfb_up() {
  local display_fd display
  exec {display_fd}<> <(:)
  Xvfb -displayfd "${display_fd}" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  if ! read -r -t 30 -u "${display_fd}" display; then
    echo "xvfb: Xvfb did not start within 30 s" >&2
    return 1
  fi
  export DISPLAY=":${display}"
}

xvfb_down() {
  [ -n "${XVFB_PID}" ] && kill "${XVFB_PID}" 2>/dev/null
  XVFB_PID=""
  true
}

vesk7t_window() {
  local pid=$1 pause=${2:-0.5} deadline=$((SECONDS + 60)) found
  while [ "${SECONDS}" -lt "${deadline}" ]; do
    found=$(xdotool search --onlyvisible --name '^Vesk_7T$' 2>/dev/null | head -n 1) || true
    if [ -n "${found}" ]; then
      echo "${found}"
      return 0
    fi
    if [ -n "${pid}" ] && ! kill -0 "${pid}" 2>/dev/null; then return 2; fi
    sleep "${pause}"
  done
  return 1
}

end_window_session() {
  [ -n "${WINDOW_PID}" ] && kill "${WINDOW_PID}" 2>/dev/null
  if declare -F wine_ports_down >/dev/null; then wine_ports_down; fi
  xvfb_down
}
