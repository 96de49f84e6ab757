#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test:
# the normal build, AddressSanitizer + UBSan, ThreadSanitizer, then a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen

passed=0
failed=0
run_preset() {
  local preset=$1
  echo "=== ${preset} build"
  rm -rf "build/${preset}"
  cmake --preset "${preset}" -DVESK_WERROR=ON >/dev/null
  cmake --build --preset "${preset}"
  local log="build/${preset}/ctest.log"
  set +e
  ctest --preset "${preset}" 2>&1 | tee "${log}"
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

run_preset default
run_preset asan
run_preset tsan

echo "=== fuzz build"
rm -rf build/fuzz
cmake --preset fuzz -DVESK_WERROR=ON >/dev/null
cmake --build --preset fuzz
if scripts/fuzz.sh "${VESK_FUZZ_SECONDS:-60}"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

echo "total: ${passed} passed, ${failed} failed"
[ "${failed}" -eq 0 ]
