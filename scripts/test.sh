#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test:
# the normal build, the Debian package (built, checked, installed, run and
# removed), the Ansible module, the web page, AddressSanitizer + UBSan,
# ThreadSanitizer, a bounded fuzz run, then the Windows build (mingw-w64)
# with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
# ccache keys on paths relative to the tree, so a fresh clone elsewhere on
# the same machine finds what an earlier build compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-${PWD}}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export QT_QPA_PLATFORM=offscreen

passed=0
failed=0
# Each stage's wall time, reported at the end (CI's budget is the sum).
stage_times=()
stage_started=${SECONDS}
stage_name=""
stage() {
  if [ -n "${stage_name}" ]; then
    stage_times+=("$(printf '%5d s  %s' $((SECONDS - stage_started)) "${stage_name}")")
  fi
  stage_name=$1
  stage_started=${SECONDS}
  [ -n "$1" ] && echo "=== $1"
  true
}
# Configures from scratch (in a subshell, so flags given for one preset stay
# with it), then builds.
build_preset() {
  local preset=$1
  rm -rf "build/${preset}"
  (
    # The normal build takes Debian's packaging flags, so the package checked
    # below is made from this very tree: the programs whose tests passed.
    if [ "${preset}" = default ]; then
      # shellcheck source=scripts/debian-flags.sh
      source scripts/debian-flags.sh
    fi
    cmake --preset "${preset}" -DVESK_WERROR=ON >/dev/null
  )
  cmake --build --preset "${preset}"
}
# Runs a test preset (extra ctest arguments after it) and adds up its counts.
test_preset() {
  local preset=$1
  shift
  local log="build/${preset}/ctest.log"
  set +e
  ctest --preset "${preset}" "$@" 2>&1 | tee "${log}"
  local rc=${PIPESTATUS[0]}
  set -e
  local total fails
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "${log}" | tail -n 1)
  fails=$(sed -n 's/.* \([0-9]*\) tests failed out of.*/\1/p' "${log}" | tail -n 1)
  total=${total:-0}; fails=${fails:-0}
  passed=$((passed + total - fails))
  failed=$((failed + fails))
  if [ "${rc}" -ne 0 ] && [ "${fails}" -eq 0 ]; then failed=$((failed + 1)); fi
}
# The suites mostly wait on lines, pseudo-terminals and clocks, and each test
# keeps to its own directories and ports, so two run at once.
test_jobs=${VESK_TEST_JOBS:-2}
run_preset() {
  stage "$1 build"
  build_preset "$1"
  stage "$1 tests"
  test_preset "$1" -j "${test_jobs}"
}

run_preset default

stage "package"
if scripts/check-package.sh build/default; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

# The Ansible module (integrations/ansible) against emulated modules.
stage "ansible"
if scripts/test-ansible.sh build/default; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

# The web page: frames.wasm against the native codec, the transport with a
# stand-in port, the page in headless Chromium against the emulated module.
stage "web page"
if scripts/test-web.sh build/default; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

run_preset asan
run_preset tsan

stage "fuzz build and run"
rm -rf build/fuzz
cmake --preset fuzz -DVESK_WERROR=ON >/dev/null
cmake --build --preset fuzz
if scripts/fuzz.sh "${VESK_FUZZ_SECONDS:-60}"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

# Windows: the cross build, then its tests under Wine against COM ports that
# lead to Linux pseudo-terminals: a bridged pair, and the emulated module of
# the normal build (scripts/wine-ports.sh). Then vesk7t-cli.exe and the
# Linux vesk7t-cli read the same module: the profiles must match, the port's
# name and device apart.
cli_reads_match() {
  local windows linux
  windows=$(timeout 60 wine build/windows/tools/cli/vesk7t-cli.exe read \
              -p "COM${WINE_MODULE_PORT}" -b 115200 --json | tr -d '\r' | grep -v '"port"\|"device"') || return 1
  linux=$(timeout 60 build/default/tools/cli/vesk7t-cli read \
            -p "${WINE_MODULE_DEVICE}" -b 115200 --json | grep -v '"port"\|"device"') || return 1
  if [ -z "${windows}" ] || [ "${windows}" != "${linux}" ]; then
    diff <(echo "${windows}") <(echo "${linux}") || true
    return 1
  fi
}
stage "windows build (mingw-w64)"
build_preset windows
stage "windows tests under Wine"
# shellcheck source=scripts/wine-ports.sh
source scripts/wine-ports.sh
trap wine_ports_down EXIT
if wine_ports_up build/windows build/default/tools/emulator/vesk7t-module --baud 115200; then
  test_preset windows --timeout 120
  if cli_reads_match; then
    echo "vesk7t-cli.exe read under Wine: the same profile as the Linux vesk7t-cli read"
    passed=$((passed + 1))
  else
    echo "vesk7t-cli.exe read under Wine: no profile, or not the Linux vesk7t-cli's" >&2
    failed=$((failed + 1))
  fi
else
  failed=$((failed + 1))
fi
wine_ports_down
trap - EXIT

# The window itself under Wine, driven like a user; then the Windows
# packages installed and removed under Wine. Both need the window, which is
# built only when a Qt for Windows was found (the configure step says why not).
count_script() {
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}
if [ -x build/windows/app/vesk7t.exe ]; then
  stage "windows window end to end under Wine"
  count_script scripts/wine-window-e2e.sh
  stage "windows packages under Wine"
  count_script scripts/check-windows-package.sh
else
  echo "=== no vesk7t.exe (no Qt for Windows): the window's end-to-end run and the Windows packages are left out"
fi
stage ""

echo "stage times:"
printf '%s\n' "${stage_times[@]}"
echo "total: ${passed} passed, ${failed} failed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
[ "${failed}" -eq 0 ]
