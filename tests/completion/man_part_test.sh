#!/usr/bin/env bash
# The part of vesk7t-cli's man page made from its option lists: every command
# that --help names has its section, its options as typed, the exit statuses
# and no CLI11 notes beside a name.
# Usage: man_part_test.sh VESK7T-CLI VESK7T-COMPLETION
set -euo pipefail
cli=$1 completion=$2
part=$("${completion}" man vesk7t-cli)
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
grep -qxF '[=OPTIONS]' <<<"${part}" || fail "no OPTIONS section"
grep -qxF '[EXIT STATUS]' <<<"${part}" || fail "no EXIT STATUS section"
grep -qxF '.B 130' <<<"${part}" || fail "no status 130"
commands=$("${cli}" --help | sed -n '/^Commands:$/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "${commands}" ] || fail "no commands in vesk7t-cli --help"
for command in ${commands}; do
  grep -q "^\.SS \"vesk7t\\\\-cli ${command} " <<<"${part}" || fail "no section for ${command}"
done
grep -qxF '.B "\-p, \-\-port PORT"' <<<"${part}" || fail "-p, --port PORT not as typed"
for mark in ':UINT' ':POSITIVE' 'in [' 'REQUIRED' '(Env:' 'Excludes:' 'Needs:'; do
  if grep -F -- "${mark}" <<<"${part}" | grep -q '^\.B '; then fail "${mark} beside an option's name"; fi
done
exit "${failed}"
