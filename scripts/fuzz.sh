#!/usr/bin/env bash
# Runs every libFuzzer target of build/fuzz for a bounded time on top of its
# checked-in corpus. Usage: scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
status=0
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "${target}" ] || continue
  name=$(basename "${target}")
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  echo "--- ${name}: ${seconds} s"
  if ! "${target}" -max_total_time="${seconds}" -print_final_stats=1 "${work}" "${corpus}" 2>"${work}.log"; then
    tail -n 60 "${work}.log"
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done' "${work}.log" || true
  fi
  rm -rf "${work}" "${work}.log"
done
exit "${status}"
