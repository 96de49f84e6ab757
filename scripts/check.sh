#!/usr/bin/env bash
# The quick check before a commit: the layout of the C++ files this change
# touches (clang-format), then the default preset built and its tests run.
# The full run CI makes (package, sanitizers, fuzzing, Windows under Wine)
# is scripts/test.sh.
# Usage: scripts/check.sh [--base REV] [ctest arguments...]
#   --base REV   what counts as changed: everything since REV (default HEAD,
#                i.e. the uncommitted change and new files)
#   e.g. scripts/check.sh --base main -R Frames
set -euo pipefail
cd "$(dirname "$0")/.."

base=HEAD
if [ "${1:-}" = "--base" ]; then
  base=${2:?"--base needs a revision"}
  shift 2
fi

# Layout: only the files the change touches, so older code is not reformatted
# in passing.
mapfile -t changed < <(
  { git diff --name-only --diff-filter=ACMR "${base}" -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
if [ "${#changed[@]}" -gt 0 ]; then
  if ! command -v clang-format >/dev/null; then
    echo "check: clang-format is not installed (apt install clang-format)" >&2
    exit 1
  fi
  if ! clang-format --dry-run --Werror "${changed[@]}"; then
    echo "check: run 'clang-format -i' on the files above" >&2
    exit 1
  fi
fi
echo "check: layout of ${#changed[@]} changed file(s) is clean"

export QT_QPA_PLATFORM=offscreen
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-${PWD}}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
[ -f build/default/CMakeCache.txt ] || cmake --preset default -DVESK_WERROR=ON >/dev/null
cmake --build --preset default
ctest --preset default "$@"
