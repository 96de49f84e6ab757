#!/usr/bin/env bash
# The man pages as built. Each: every section a reader looks for, each once;
# each option's name on a line of its own with its description after it,
# and no CLI11 notes beside a name (":UINT", "REQUIRED", "(Env:"); every '-'
# written as a minus sign (\-), so that man neither hyphenates a path nor
# breaks a line inside one; nothing left of the build (an unmade part, an
# @NAME@); SEE ALSO names the others only. vesk7t-cli's and
# vesk7t-module's: every command and option their --help shows. Where groff
# is here, each page formats without a warning and, on a narrow terminal, no
# line ends inside a word; where lexgrog is, it reads the page's NAME.
# Usage: man_page_test.sh VESK7T-CLI VESK7T-MODULE PAGE.1.gz...
set -euo pipefail
cli=$1 module=$2
shift 2
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

section() {  # the page's section $1, from its .SH line to the next
  awk -v want="$1" '/^\.SH /{ name = substr($0, 5); gsub(/"/, "", name); inside = name == want; next } inside'
}
# What a .TP entry's tag says, as typed: "-p, --port PORT", "--split[=MS]".
tags() { sed -n '/^\.TP$/{n;p}' | sed 's/^\.B //; s/\\f[BIRP]//g; s/\\-/-/g' ; }
options_of() {  # the option names at the start of --help lines: "-p,--port PORT ...", "--split[=MS]"
  sed -n 's/^  \(-[^ ]*\(, -[^ ]*\)*\).*/\1/p' | tr ', ' '\n\n' | sed 's/=.*//; s/\[.*//' |
    grep -- '^-' | sort -u
}
has_tag() {  # option, tags: a tag names the option
  grep -qE -- "(^|, )$1( |\[|,|$)" <<<"$2"
}
name='-{1,2}[A-Za-z0-9][A-Za-z0-9-]*(\[=[A-Z]+\])?|[A-Z][A-Z0-9_]*(\.\.\.)?'

for page in "$@"; do
  program=$(basename "${page}" .1.gz)
  source=$(zcat "${page}") || { fail "no page ${page}"; continue; }
  sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' <<<"${source}")
  wanted=(NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "SEE ALSO")
  [ "${program}" = vesk7t ] || wanted+=("EXIT STATUS" EXAMPLES)
  for s in "${wanted[@]}"; do
    grep -qxF "${s}" <<<"${sections}" || fail "${program}: no ${s} section"
  done
  while read -r twice; do
    [ -z "${twice}" ] || fail "${program}: the section ${twice} is there twice"
  done < <(sort <<<"${sections}" | uniq -d)
  if section "SEE ALSO" <<<"${source}" | sed 's/\\-/-/g' | grep "^\.BR ${program} " >/dev/null; then
    fail "${program}: SEE ALSO names the page itself"
  fi

  while IFS= read -r line; do
    fail "${program}: left unmade: ${line}"
  done < <(grep -n -e '^\.\\" generated:' -e '@[A-Z]\{1,\}@' <<<"${source}")
  while IFS= read -r line; do
    fail "${program}: a CLI11 note: ${line}"
  done < <(grep -nE -e ':(UINT|INT|POSITIVE|NONNEGATIVE|FLOAT|TEXT)\b' -e 'REQUIRED|Env:|Excludes:|Needs:' <<<"${source}")
  # Every '-' a minus sign; the comments and the date of .TH aside.
  while IFS= read -r line; do
    fail "${program}: a hyphen that is no minus sign: ${line}"
  done < <(grep -nv -e '^\.\\"' -e '^\.TH ' <<<"${source}" | sed 's/\\-//g' | grep -- '-')
  options=$(section OPTIONS <<<"${source}" | tags)
  [ -n "${options}" ] || fail "${program}: no option in OPTIONS"
  while IFS= read -r tag; do
    [[ "${tag}" =~ ^(${name})((, | )(${name}))*$ ]] || fail "${program}: an option's line runs into its description: ${tag}"
  done <<<"${options}"

  case "${program}" in
    vesk7t-cli)
      commands=$("${cli}" --help | sed -n '/^Commands:$/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
      [ -n "${commands}" ] || fail "no commands in vesk7t-cli --help"
      for command in ${commands}; do
        usage=".SS \"vesk7t\\-cli ${command} "
        grep -qF "${usage}" <<<"${source}" || { fail "vesk7t-cli: no options of ${command}"; continue; }
        # The command's own options: from its heading to the next.
        own=$(section OPTIONS <<<"${source}" | awk -v head="${usage}" 'index($0, head) == 1 { inside = 1; next }
              /^\.SS / { inside = 0 } inside' | tags)
        for option in $("${cli}" "${command}" --help | options_of); do
          [ "${option}" = -h ] || [ "${option}" = --help ] || has_tag "${option}" "${own}" ||
            fail "vesk7t-cli: ${command}'s ${option} is not among its options"
        done
      done
      grep -qxF '\fB\-p\fR, \fB\-\-port\fR \fIPORT\fR' <<<"${source}" || fail "vesk7t-cli: -p, --port PORT not as typed"
      section "EXIT STATUS" <<<"${source}" | grep -xF '.B 130' >/dev/null || fail "vesk7t-cli: no status 130"
      ;;
    vesk7t-module)
      for option in $("${module}" --help | options_of); do
        has_tag "${option}" "${options}" || fail "vesk7t-module: ${option} is not among its options"
      done
      section "EXIT STATUS" <<<"${source}" | grep -xF '.B 2' >/dev/null || fail "vesk7t-module: no status 2"
      ;;
  esac

  if command -v groff >/dev/null; then
    warnings=$(zcat "${page}" | groff -man -Tutf8 -ww -z 2>&1 || echo "(groff failed)")
    [ -z "${warnings}" ] || fail "${program}: groff warns: ${warnings}"
    # As man shows it: an option's line holds its names alone, even where
    # they are narrower than the indent of the description.
    while IFS= read -r line; do
      fail "${program}: an option's line runs into its description as shown: ${line}"
    done < <(zcat "${page}" | groff -man -Tutf8 -P-cbu 2>/dev/null | sed 's/−/-/g' |
             awk '/^[^ ]/ { inside = $0 == "OPTIONS"; next } inside && /^       -/' | sed 's/^ *//' |
             grep -vE "^(${name})((, | )(${name}))*$")
    # Plain text on a narrow terminal: a line that ends in a hyphen after a
    # letter is a word (or a path) broken in two.
    while IFS= read -r line; do
      fail "${program}: a word broken at a line's end: ${line}"
    done < <(zcat "${page}" | groff -man -Tutf8 -rLL=50n -P-cbu 2>/dev/null | grep -nE '[^ ](-|‐)$')
  else
    echo "groff is not installed: the pages are not formatted"
  fi
  if command -v lexgrog >/dev/null; then
    name_line=$(lexgrog "${page}" 2>&1) || true
    [[ "${name_line}" == *"\"${program} - "* ]] || fail "${program}: lexgrog reads no NAME: ${name_line}"
  fi
done
[ "${failed}" -eq 0 ] && echo "man page checks passed"
exit "${failed}"
