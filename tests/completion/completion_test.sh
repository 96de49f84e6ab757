#!/usr/bin/env bash
# The shell completion scripts as a shell uses them. bash: each script is
# sourced in a bare `bash --norc`, its function called on COMP_WORDS as bash
# would, and COMPREPLY compared (commands, option values, the ports of a
# port directory made here, profiles); every command and option the
# programs' --help shows must be offered, and each description shown must be
# a whole phrase of that help. fish: the main cases through "complete -C".
# Where a private mount namespace can be made (and python3 is here for a
# terminal), in a /dev of known serial devices: the COM<n> names come first,
# in bash, fish and (on a terminal) zsh, each with the device it leads to as
# its description in fish and zsh; and Tab in each of bash, zsh and fish
# completes serial devices of any names to the names as they are, running
# nothing in them. zsh and fish: their scripts' syntax. (zsh and fish where
# they are installed.)
# Usage: completion_test.sh VESK7T-CLI VESK7T-MODULE COMPLETION-DIR...
set -euo pipefail
# A step that fails outright (not a check) says where, instead of ending the test unheard.
trap 'echo "FAIL: completion_test.sh: line ${LINENO} failed: ${BASH_COMMAND}" >&2' ERR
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
ln -s /dev/null "${ports}/COM2"       # wins over the table's /dev/ttyS1
ln -s "${work}/gone" "${ports}/COM9"  # a leftover leading nowhere: not offered
ln -s /dev/null "${ports}/COMX"       # not a COM<n> name
touch "${ports}/.COM7.lock"
# Files to complete: a profile, another file, a directory.
files="${work}/files"
mkdir -p "${files}/field"
touch "${files}/module.json" "${files}/notes.txt"

# What a command runs in: here, or a private /dev (see the ports below).
in_dev=()

# COMPREPLY for the words given, the last being the one completed; one per
# line, in the order given.
complete_words() {
  local program=$1
  "${in_dev[@]}" env -i PATH="${PATH}" XDG_RUNTIME_DIR="${work}" bash --norc --noprofile -c '
    source "$0" || exit 1
    COMP_WORDS=("$@")
    COMP_CWORD=$(( $# - 1 ))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    function=$(complete -p "$1")
    function=${function#*-F }
    function=${function%% *}
    "${function}" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' "$(script "${program}")" "$@" | sed '/^$/d'
}

failures=0
check() {  # expected words (space separated, in any order), then the words completed
  local expected actual
  expected=$(tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort)
  shift
  actual=$(complete_words "$@" | sort)
  if [ "${expected}" != "${actual}" ]; then
    echo "FAIL: completing '$*' gave [$(echo ${actual})], expected [$(echo ${expected})]" >&2
    failures=$((failures + 1))
  fi
}
check_order() {  # as check, the words in the order expected
  local expected actual
  expected=$(tr ' ' '\n' <<<"$1" | sed '/^$/d')
  shift
  actual=$(complete_words "$@")
  if [ "${expected}" != "${actual}" ]; then
    echo "FAIL: completing '$*' gave [$(echo ${actual})] in this order, expected [$(echo ${expected})]" >&2
    failures=$((failures + 1))
  fi
}
contains() {  # a word, then the words completed: the word must be among them
  local word=$1
  shift
  if ! complete_words "$@" | grep -xF -- "${word}" >/dev/null; then  # grep -q could end the pipe early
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
# Ports: the COM<n> links of the port directory that lead somewhere, and the
# fixed table's names of the serial devices this machine has (COM1-32
# /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, ...).
table_names() {
  local k i families=(/dev/ttyS /dev/ttyUSB /dev/ttyACM /dev/ttyAMA /dev/rfcomm)
  for (( k = 0; k < ${#families[@]}; k++ )); do
    for (( i = 0; i < 32; i++ )); do
      [ ! -e "${families[k]}${i}" ] || echo "COM$(( 1 + 32 * k + i ))"
    done
  done
}
coms=$(printf '%s\n' COM2 COM7 COM12 $(table_names) | sort -u)
check "${coms}" vesk7t-cli read -p COM
check "${coms}" vesk7t-cli write --port = COM  # bash splits --port=COM at "="
check "${coms}" vesk7t-cli provision --profile field.json COM7 COM
# A profile to read: .json files and directories; a file to write: any.
check "${files}/field ${files}/module.json" vesk7t-cli import -p COM7 "${files}/"
check "${files}/field ${files}/module.json" vesk7t-cli provision --profile "${files}/"
check "${files}/field ${files}/module.json ${files}/notes.txt" vesk7t-cli export -p COM7 -o "${files}/"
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

# Each description the scripts show is a whole phrase of the help: in --help
# (a description wrapped onto indented lines joined up, without its asides in
# parentheses, as the descriptions go without them) it is followed by the end
# of its line or of a clause, or by "and", never by more words of its phrase.
help=$({ "${cli}" --help; for command in ${commands}; do "${cli}" "${command}" --help; done
         "${module}" --help; } | sed -z 's/\n  \{20,\}/ /g' | sed 's/ ([^)]*)//g')
for d in "${dirs[@]}"; do
  while IFS= read -r description; do
    if [[ "${help}" != *"${description}"[,\;:.$'\n']* && "${help}" != *"${description} and "* ]]; then
      echo "FAIL: the description '${description}' is cut inside a phrase of the help" >&2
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
fish_complete() {  # program, command line: what fish offers, one "candidate<TAB>description" a line
  "${in_dev[@]}" env -i PATH="${PATH}" XDG_RUNTIME_DIR="${work}" fish --no-config -c \
    'source $argv[1]; complete -C $argv[2]' "$(fish_script "$1")" "$2"
}
fish_check() {  # expected words, program, command line
  local expected actual
  expected=$(tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort)
  actual=$(fish_complete "$2" "$3" | cut -f1 | sort)
  if [ "${expected}" != "${actual}" ]; then
    echo "FAIL: fish completing '$3' gave [$(echo ${actual})], expected [$(echo ${expected})]" >&2
    failures=$((failures + 1))
  fi
}
fish_first() {  # the first lines fish offers, each "candidate<TAB>description"; program, command line
  local expected=$1 actual
  actual=$(fish_complete "$2" "$3") || true
  actual=$(head -n "$(wc -l <<<"${expected}")" <<<"${actual}")
  if [ "${expected}" != "${actual}" ]; then
    echo "FAIL: fish completing '$3' begins [${actual}], expected [${expected}]" >&2
    failures=$((failures + 1))
  fi
}
if command -v fish >/dev/null; then
  fish_check "write" vesk7t-cli "vesk7t-cli wr"
  fish_check "none odd even" vesk7t-cli "vesk7t-cli write --parity "
  fish_check "7 8 9 10 11 12" vesk7t-cli "vesk7t-cli write -p COM7 --sf "
  fish_check "${coms}" vesk7t-cli "vesk7t-cli read -p COM"
  fish_check "${coms}" vesk7t-cli "vesk7t-cli provision --profile field.json COM"
  fish_check "${files}/field/ ${files}/module.json" vesk7t-cli "vesk7t-cli import -p COM7 ${files}/"
  fish_check "${files}/field/ ${files}/module.json" vesk7t-cli "vesk7t-cli provision --profile ${files}/"
  fish_check "standard central node" vesk7t-module "vesk7t-module --mode "
  # A command's description: its first phrases, not a phrase cut before its aside.
  fish_first $'provision\tWrite one profile to many modules at once' vesk7t-cli "vesk7t-cli prov"
fi

# What follows runs in a private mount namespace whose /dev holds serial
# devices of our choosing (hostile_dev.sh); type_keys.py types on a terminal
# where a shell's own listing or line is what counts, with a stand-in
# vesk7t-cli that keeps its arguments.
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
# Types the lines of the array named $2 into a shell on a terminal, in a /dev
# holding the devices of the array named $1; then the stand-in's arguments of
# line n are in ${typed}/args.n, and what the terminal showed in
# ${work}/screen. Status 1 when the shell did not end.
on_terminal() {  # devices, lines (array names), completion script (or directory), the shell's command line
  local -n devices_=$1 lines_=$2
  local completion=$3
  shift 3
  rm -f "${typed}"/*
  (cd "${typed}" && env -i PATH="${PATH}" HOME="${work}" TMPDIR="${work}" TERM=xterm XDG_RUNTIME_DIR="${work}" \
     XDG_CONFIG_HOME="${work}/config" XDG_DATA_HOME="${work}/data" ZDOTDIR="${work}/zsh" \
     SCRIPT="${completion}" TYPED="${typed}" \
     python3 "${here}/type_keys.py" --screen "${work}/screen" 'ready> ' 'line ran' "${typed}/args" "${lines_[@]}" -- \
       "${namespace[@]}" bash "${here}/hostile_dev.sh" "${devices_[@]}" -- "$@" >/dev/null)
}
zsh_dir() {  # the directory holding vesk7t-cli's zsh script; nothing without zsh
  local d
  command -v zsh >/dev/null || return 0
  for d in "${dirs[@]}"; do [ -f "${d}/zsh/_vesk7t-cli" ] && { echo "${d}/zsh"; return; }; done
}

# The ports, with the port directory above and these devices: the COM<n>
# names first, in the order of n (COM2, COM7 and COM12 from the port
# directory, COM2's link winning over /dev/ttyS1; COM36 and COM65 from the
# table), each with the device it leads to in fish and zsh; then the devices.
serial=(ttyS1 ttyUSB3 ttyACM0 serial/by-id/usb-x)
in_order="COM2 COM7 COM12 COM36 COM65 /dev/serial/by-id/usb-x /dev/ttyUSB3 /dev/ttyACM0 /dev/ttyS1"
described=$'COM2\t/dev/null\nCOM7\t/dev/null\nCOM12\t/dev/null\nCOM36\t/dev/ttyUSB3\nCOM65\t/dev/ttyACM0'
ports_in_order() {
  local zsh screen com device offered
  in_dev=(env TMPDIR="${work}" "${namespace[@]}" bash "${here}/hostile_dev.sh" "${serial[@]}" --)
  check_order "${in_order}" vesk7t-cli read -p ""
  if command -v fish >/dev/null; then
    fish_first "${described}" vesk7t-cli "vesk7t-cli read -p "
    offered=$(fish_complete vesk7t-cli "vesk7t-cli read -p " | cut -f1 | tr '\n' ' ')
    if [ "${offered}" != "${in_order} " ]; then
      echo "FAIL: fish offers the ports [${offered}], expected [${in_order}]" >&2
      failures=$((failures + 1))
    fi
  fi
  in_dev=()
  # zsh: its listing on a terminal, for the ports and for a profile.
  zsh=$(zsh_dir)
  if [ -z "${zsh}" ] || ! command -v python3 >/dev/null; then return 0; fi
  local lines=("vesk7t-cli read -p "$'\t\x15vesk7t-cli\r' "vesk7t-cli import -p COM7 ${files}/"$'\t\x15vesk7t-cli\r')
  on_terminal serial lines "${zsh}" zsh -d -i ||
    { echo "FAIL: zsh: the shell did not end" >&2; failures=$((failures + 1)); }
  screen=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' "${work}/screen" || true)
  com=$(grep -n -m1 -- '-- /dev/' <<<"${screen}" | cut -d: -f1 || true)
  device=$(grep -n -m1 -- 'usb-x' <<<"${screen}" | cut -d: -f1 || true)
  if ! grep -qE '(^| )COM36 +-- /dev/ttyUSB3' <<<"${screen}" || ! grep -qE '(^| )COM2 [^-]*-- /dev/null' <<<"${screen}" ||
     [ -z "${com}" ] || [ -z "${device}" ] || [ "${com}" -ge "${device}" ]; then
    echo "FAIL: zsh does not list COM2 -- /dev/null and COM36 -- /dev/ttyUSB3 before the devices: ${screen}" >&2
    failures=$((failures + 1))
  fi
  if ! grep -q 'module\.json' <<<"${screen}" || grep -q 'notes\.txt' <<<"${screen}"; then
    echo "FAIL: zsh does not list module.json without notes.txt for import's FILE: ${screen}" >&2
    failures=$((failures + 1))
  fi
}

# Serial devices of any names (a udev rule or a link can make them): in each
# shell, Tab after -p puts the whole name on the line so that the command gets
# it as it is, whatever was typed of it and however quoted, and nothing in it
# runs.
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
hostile_check() {  # shell, its completion script (or directory), the shell's command line
  local shell=$1 completion=$2 i n device args devices=() lines=()
  shift 2
  for (( i = 0; i < ${#hostile[@]}; i += 2 )); do
    devices+=("${hostile[i]}")
    lines+=("vesk7t-cli read -p ${hostile[i+1]}"$'\t\r')
  done
  on_terminal devices lines "${completion}" "$@" ||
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
if ! "${namespace[@]}" true 2>/dev/null; then
  echo "no private mount namespace here (unshare -rm): the ports' order and completing devices of any names are not checked"
else
  ports_in_order
  if ! command -v python3 >/dev/null; then
    echo "python3 is not installed: zsh's listing and completing devices of any names are not checked"
  else
    hostile_check bash "$(script vesk7t-cli)" bash --noprofile --rcfile "${work}/bashrc" -i
    zsh=$(zsh_dir)
    [ -z "${zsh}" ] || hostile_check zsh "${zsh}" zsh -d -i
    if command -v fish >/dev/null; then
      hostile_check fish "$(fish_script vesk7t-cli)" fish --no-config -i -C "${fish_init}"
    fi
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
