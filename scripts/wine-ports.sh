# Sourced by the scripts that run Windows programs under Wine: a Wine prefix
# in the Windows build tree with a persistent wineserver, and COM ports of
# that prefix linked to Linux pseudo-terminals:
#   COM11, COM12  the two ends of a socat-bridged pair of pseudo-terminals
#   COM13         the pseudo-terminal of a running vesk7t-module
#   COM14         /dev/null, a COM name that leads to no serial device
# wine_ports_up exports WINEPREFIX and the VESK7T_TEST_* variables the Windows
# tests read; wine_ports_down stops everything it started. Every wait is bounded.

WINE_LINE_A=11
WINE_LINE_B=12
WINE_MODULE_PORT=13
WINE_NOT_SERIAL_PORT=14

# Usage: wine_ports_up BUILD_DIR MODULE_BINARY [MODULE_ARGS...]
wine_ports_up() {
  local build=$1 module=$2
  shift 2
  export WINEPREFIX="${PWD}/${build}/wine"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  WINE_RUN_DIR="${PWD}/${build}/wine-run"
  rm -rf "${WINE_RUN_DIR}"
  mkdir -p "${WINEPREFIX}" "${WINE_RUN_DIR}/ports"

  # The server first and for good: without it each program pays the
  # start-up of Wine's own services. The services then start here, away
  # from the pipes of the test runner, which would otherwise wait on them.
  wineserver -p >"${WINE_RUN_DIR}/wineserver.log" 2>&1
  if ! timeout 180 wine wineboot.exe </dev/null >"${WINE_RUN_DIR}/wineboot.log" 2>&1; then
    echo "wine-ports: wineboot failed or took over 180 s" >&2
    return 1
  fi

  socat pty,raw,echo=0,link="${WINE_RUN_DIR}/line-a" pty,raw,echo=0,link="${WINE_RUN_DIR}/line-b" \
    </dev/null >"${WINE_RUN_DIR}/socat.log" 2>&1 &
  WINE_SOCAT_PID=$!
  "${module}" --port-dir "${WINE_RUN_DIR}/ports" --any-rate "$@" </dev/null \
    >"${WINE_RUN_DIR}/module.out" 2>"${WINE_RUN_DIR}/module.err" &
  WINE_MODULE_PID=$!

  # The module prints "COM<n> <device>" once it serves; socat makes its links.
  local device="" tries
  for tries in $(seq 100); do
    device=$(awk 'NR == 1 && /^COM[0-9]+ / {print $2}' "${WINE_RUN_DIR}/module.out")
    if [ -n "${device}" ] && [ -e "${WINE_RUN_DIR}/line-a" ] && [ -e "${WINE_RUN_DIR}/line-b" ]; then
      break
    fi
    sleep 0.1
  done
  if [ -z "${device}" ] || [ ! -e "${WINE_RUN_DIR}/line-b" ]; then
    echo "wine-ports: the module or the socat pair did not come up within 10 s" >&2
    cat "${WINE_RUN_DIR}/module.err" "${WINE_RUN_DIR}/socat.log" >&2
    return 1
  fi
  WINE_MODULE_DEVICE=${device}

  local dos="${WINEPREFIX}/dosdevices"
  ln -sfn "${WINE_RUN_DIR}/line-a" "${dos}/com${WINE_LINE_A}"
  ln -sfn "${WINE_RUN_DIR}/line-b" "${dos}/com${WINE_LINE_B}"
  ln -sfn "${device}" "${dos}/com${WINE_MODULE_PORT}"
  ln -sfn /dev/null "${dos}/com${WINE_NOT_SERIAL_PORT}"
  export VESK7T_TEST_LINE="COM${WINE_LINE_A},COM${WINE_LINE_B}"
  export VESK7T_TEST_MODULE="COM${WINE_MODULE_PORT}"
  export VESK7T_TEST_NOT_SERIAL="COM${WINE_NOT_SERIAL_PORT}"
  echo "wine-ports: ${VESK7T_TEST_LINE} bridged, ${VESK7T_TEST_MODULE} -> ${device} (vesk7t-module)"
}

wine_ports_down() {
  local pid
  for pid in ${WINE_MODULE_PID:-} ${WINE_SOCAT_PID:-}; do
    kill "${pid}" 2>/dev/null || true
  done
  for pid in ${WINE_MODULE_PID:-} ${WINE_SOCAT_PID:-}; do
    timeout 10 tail --pid="${pid}" -f /dev/null 2>/dev/null || kill -9 "${pid}" 2>/dev/null || true
  done
  WINE_MODULE_PID=""
  WINE_SOCAT_PID=""
  if [ -n "${WINEPREFIX:-}" ]; then
    timeout 30 wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
  fi
}
