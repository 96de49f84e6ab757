#!/usr/bin/env bash
# The shell completion scripts as a shell uses them. bash: each script is
# sourced in a bare `bash --norc`, its function called on COMP_WORDS as bash
# would, and COMPREPLY compared (commands, option values, the ports of a
# port directory made here); every command and option the programs' --help
# shows must be offered, and each description shown must be a whole clause of
# that help. fish: the main cases through "complete -C". bash,
# zsh and fish: Tab on a terminal completes serial devices of any names to
# the names as they are, running nothing in them (where a private mount
# namespace can be made and python3 is here). zsh and fish: their scripts'
# syntax. (zsh and fish where they are installed.)
# Usage: completion_test.sh VESK7T-CLI VESK7T-MODULE COMPLETION-DIR...
set -euo pipefail
cli=$1 module=$2
shift 2
dirs=("$@")
script() {  # the bash script of program $1, from whichever directory holds it
  local d
  for d in "${dirs[@]}"; do [ -f "${d}/bash/$1" ] && { echo "${d}/bash/$1"; return; }; done
  echo "no bash completion script for $1" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
ports="${work}/vesk7t/ports"
mkdir -p "${ports}"
ln -s /dev/null "${ports}/COM7"
ln -s /dev/null "${ports}/COM12"
ln -s "${work}/gone" "${ports}/COM9"  # a leftover leading nowhere: not offered
ln -s /dev/null "${ports}/COMX"       # not a COM<n> name
touch "${ports}/.COM7.lock"

# COMPREPLY for the words given, the last being the one completed; one per
# line, sorted.
complete_words() {
  local program=$1
  env -i PATH="${PATH}" XDG_RUNTIME_DIR="${work}" bash --norc --noprofile -c '
    source "$0" || exit 1
    COMP_WORDS=("$@")
    COMP_CWORD=$(( $# - 1 ))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    function=$(complete -p "$1")
    function=${function#*-F }
    function=${function%% *}
    "${function}" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' "$(script "${program}")" "$@" | sed '/^$/d' | sort
}

failures=0
check() {  # expected words (space separated), then the words completed
  local expected actual
  expected=$(tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort)
  shift
  actual=$(complete_words "$@")
  if [ "${expected}" != "${actual}" ]; then
    echo "FAIL: completing '$*' gave [$(echo ${actual})], expected [$(echo ${expected})]" >&2
    failures=$((failures + 1))
  fi
}
contains() {  # a word, then the words completed: the word must be among them
  local word=$1
  shift
  if ! complete_words "$@" | grep -qxF -- "${word}"; then
    echo "FAIL: completing '$*' does not offer ${word}" >&2
    failures=$((failures + 1))
  fi
}

# Commands, option values (by their code tables), options after a value.
check "write" vesk7t-cli wr
check "none odd even" vesk7t-cli write --parity ""
check "odd" vesk7t-cli write -p COM7 --parity = o
check "7 8 9 10 11 12" vesk7t-cli write --sf ""
check "standard central node" vesk7t-cli write -p COM7 --mode ""
check "62.5 125 250 500" vesk7t-cli write --bw ""
check "1200 2400 4800 9600 19200 38400 57600 115200" vesk7t-cli read -b ""
check "--port --power" vesk7t-cli write --module-baud 9600 --po
check "" vesk7t-cli write --freq ""
# Ports: the COM<n> links of the port directory that lead somewhere.
check "COM12 COM7" vesk7t-cli read -p COM
check "COM12 COM7" vesk7t-cli write --port = COM  # bash splits --port=COM at "="
check "COM12 COM7" vesk7t-cli provision --profile field.json COM7 COM
# The emulated module: values of a table, of a choice, and --noise[=KIND]
# only after '='.
check "standard central node" vesk7t-module --mode ""
check "silent garbage" vesk7t-module --mismatch ""
check "plain false-start" vesk7t-module --noise = ""
check "--noise" vesk7t-module --noi

# Every command and option the programs' --help shows is offered.
commands=$("${cli}" --help | sed -n '/^Commands:$/,/^$/p' | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "${commands}" ] || { echo "FAIL: no commands in vesk7t-cli --help" >&2; exit 1; }
check "$(echo ${commands})" vesk7t-cli ""
options_of() {  # the option names at the start of --help lines: "-p,--port PORT ...", "--split[=MS]"
  sed -n 's/^  \(-[^ ]*\(, -[^ ]*\)*\).*/\1/p' | tr ', ' '\n\n' | sed 's/=.*//; s/\[.*//' |
    grep -- '^-' | sort -u
}
for command in ${commands}; do
  for option in $("${cli}" "${command}" --help | options_of); do
    contains "${option}" vesk7t-cli "${command}" -
  done
done
for option in $("${module}" --help | options_of); do
  contains "${option}" vesk7t-module -
done

# Each description the scripts show is a whole clause of the help: in --help
# (a description wrapped onto indented lines joined up) it is followed by the
# end of its line or of a clause, never by more words.
help=$({ "${cli}" --help; for command in ${commands}; do "${cli}" "${command}" --help; done
         "${module}" --help; } | sed -z 's/\n  \{20,\}/ /g')
for d in "${dirs[@]}"; do
  while IFS= read -r description; do
    if [[ "${help}" != *"${description}"[,\;:.$'\n']* && "${help}" != *"${description} ("* ]]; then
      echo "FAIL: the description '${description}' is cut inside a clause of the help" >&2
      failures=$((failures + 1))
    fi
  done < <(cat "${d}"/fish/*.fish | sed -n "s/.* -d '\(.*\)'$/\1/p" | sed "s/\\\\\\(['\\\\]\\)/\\1/g" | sort -u)
done

# fish: the same completions, as fish gives them ("complete -C"), where fish is here.
fish_script() {
  local d
  for d in "${dirs[@]}"; do [ -f "${d}/fish/$1.fish" ] && { echo "${d}/fish/$1.fish"; return; }; done
  echo "no fish completion script for $1" >&2
  exit 1
}
fish_check() {  # expected words, program, command line
  local expected actual
  expected=$(tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort)
  actual=$(env -i PATH="${PATH}" XDG_RUNTIME_DIR="${work}" fish --no-config -c \
    'source $argv[1]; complete -C $argv[2]' "$(fish_script "$2")" "$3" | cut -f1 | sort)
  if [ "${expected}" != "${actual}" ]; then
    echo "FAIL: fish completing '$3' gave [$(echo ${actual})], expected [$(echo ${expected})]" >&2
    failures=$((failures + 1))
  fi
}
if command -v fish >/dev/null; then
  fish_check "write" vesk7t-cli "vesk7t-cli wr"
  fish_check "none odd even" vesk7t-cli "vesk7t-cli write --parity "
  fish_check "7 8 9 10 11 12" vesk7t-cli "vesk7t-cli write -p COM7 --sf "
  fish_check "COM12 COM7" vesk7t-cli "vesk7t-cli read -p COM"
  fish_check "COM12 COM7" vesk7t-cli "vesk7t-cli provision --profile field.json COM"
  fish_check "standard central node" vesk7t-module "vesk7t-module --mode "
fi

# Serial devices of any names (a udev rule or a link can make them): in each
# shell, Tab after -p puts the whole name on the line so that the command gets
# it as it is, whatever was typed of it and however quoted, and nothing in it
# runs. The devices live in a private mount namespace's /dev (hostile_dev.sh);
# type_keys.py types on a terminal; a stand-in vesk7t-cli keeps its arguments.
hostile=(  # a device under /dev, then what is typed of it before Tab
  'serial/by-id/usb-a-$(touch pwned)' '/dev/serial/by-id/usb-a'
  'serial/by-id/usb-b-`touch pwned`'  '/dev/serial/by-id/usb-b'
  'serial/by-id/usb-c-$((1+41))'      "'/dev/serial/by-id/usb-c-\$(("
  'serial/by-id/usb-d-${HOME}'        '/dev/serial/by-id/usb-d-\$\{'
  'serial/by-id/usb-e-two words'      '"/dev/serial/by-id/usb-e-two w'
  $'serial/by-id/usb-f-new\nline'     '/dev/serial/by-id/usb-f'
  'serial/by-id/usb-g-[x]*?'          '/dev/serial/by-id/usb-g-\['
  'ttyUSB$(touch pwned)'              '/dev/ttyU'
)
here=$(cd "$(dirname "$0")" && pwd)
typed="${work}/typed"
mkdir -p "${typed}" "${work}/zsh"
cat > "${work}/bashrc" <<'EOF'
source "${SCRIPT}"
vesk7t-cli() { printf '%s\0' "$@" > "${TYPED}/args"; echo 'line ran'; }
PS1='ready> '
EOF
cat > "${work}/zsh/.zshrc" <<'EOF'
fpath=("${SCRIPT}" $fpath)
autoload -Uz compinit && compinit -u -D
vesk7t-cli() { printf '%s\0' "$@" > "${TYPED}/args"; echo 'line ran' }
PS1='ready> '
EOF
fish_init='source $SCRIPT; function fish_prompt; printf "ready> "; end
function vesk7t-cli; printf "%s\0" $argv > $TYPED/args; echo "line ran"; end'
hostile_check() {  # shell, its completion script (or directory), the shell's command line
  local shell=$1 completion=$2 i n device args devices=() lines=()
  shift 2
  for (( i = 0; i < ${#hostile[@]}; i += 2 )); do
    devices+=("${hostile[i]}")
    lines+=("vesk7t-cli read -p ${hostile[i+1]}"$'\t\r')
  done
  rm -f "${typed}"/*
  (cd "${typed}" && env -i PATH="${PATH}" HOME="${work}" TMPDIR="${work}" TERM=xterm XDG_RUNTIME_DIR="${work}" \
     XDG_CONFIG_HOME="${work}/config" XDG_DATA_HOME="${work}/data" ZDOTDIR="${work}/zsh" \
     SCRIPT="${completion}" TYPED="${typed}" \
     python3 "${here}/type_keys.py" 'ready> ' 'line ran' "${typed}/args" "${lines[@]}" -- \
       "${namespace[@]}" bash "${here}/hostile_dev.sh" "${devices[@]}" -- "$@" >/dev/null) ||
    { echo "FAIL: ${shell}: the shell did not end" >&2; failures=$((failures + 1)); }
  [ -e "${typed}/pwned" ] &&
    { echo "FAIL: ${shell}: completing ran a command in a device's name" >&2; failures=$((failures + 1)); }
  for (( i = 0, n = 1; i < ${#hostile[@]}; i += 2, n++ )); do
    device=/dev/${hostile[i]}
    args=()
    [ -f "${typed}/args.${n}" ] && mapfile -d '' -t args < "${typed}/args.${n}"
    if [ "${#args[@]}" -ne 3 ] || [ "${args[2]}" != "${device}" ]; then
      echo "FAIL: ${shell}: completing $(printf %q "${hostile[i+1]}") gave" \
        "$( ((${#args[@]})) && printf '%q ' "${args[@]}" || echo 'no command ')instead of read -p $(printf %q "${device}")" >&2
      failures=$((failures + 1))
    fi
  done
}
# As root without user namespaces, a mount namespace alone will do.
namespace=(unshare -rm)
unshare -rm true 2>/dev/null || namespace=(unshare -m)
if ! command -v python3 >/dev/null; then
  echo "python3 is not installed: completing devices of any names is not checked"
elif ! "${namespace[@]}" true 2>/dev/null; then
  echo "no private mount namespace here (unshare -rm): completing devices of any names is not checked"
else
  hostile_check bash "$(script vesk7t-cli)" bash --noprofile --rcfile "${work}/bashrc" -i
  for d in "${dirs[@]}"; do
    if [ -f "${d}/zsh/_vesk7t-cli" ] && command -v zsh >/dev/null; then
      hostile_check zsh "${d}/zsh" zsh -d -i
    fi
  done
  if command -v fish >/dev/null; then
    hostile_check fish "$(fish_script vesk7t-cli)" fish --no-config -i -C "${fish_init}"
  fi
fi

# zsh and fish: the syntax, where the shell is here.
for d in "${dirs[@]}"; do
  for program in vesk7t-cli vesk7t-module; do
    if [ -f "${d}/zsh/_${program}" ] && command -v zsh >/dev/null; then
      zsh -n "${d}/zsh/_${program}" || { echo "FAIL: zsh syntax of _${program}" >&2; failures=$((failures + 1)); }
    fi
    if [ -f "${d}/fish/${program}.fish" ] && command -v fish >/dev/null; then
      fish --no-execute "${d}/fish/${program}.fish" ||
        { echo "FAIL: fish syntax of ${program}.fish" >&2; failures=$((failures + 1)); }
    fi
  done
done
command -v zsh >/dev/null || echo "zsh is not installed: its scripts' syntax is not checked"
command -v fish >/dev/null || echo "fish is not installed: its scripts' syntax is not checked"

[ "${failures}" -eq 0 ] || { echo "${failures} completion checks failed" >&2; exit 1; }
echo "completion checks passed"
