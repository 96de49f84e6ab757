#!/usr/bin/env bash
# Builds the .deb and checks it as a user's machine would take it: lintian
# (no errors), the desktop entry and the AppStream metadata validated, the
# icon and program the menu entry names present, the man pages' sections and
# the shell completion scripts there, the README a user's and the user guide's
# links, picture and code blocks sound (scripts/installed-docs.sh), then
# installed with apt-get,
# its programs run, removed again, and nothing of it left behind.
# Needs root (or sudo) for apt-get; refuses to touch an installed vesk7t.
# Usage: scripts/check-package.sh [BUILD_DIR]   (BUILD_DIR: as scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if dpkg-query -W -f='${Status}' vesk7t 2>/dev/null | grep -q 'ok installed'; then
  echo "vesk7t is installed on this machine; not checking the package over it." >&2
  exit 1
fi

deb=$(realpath "$(scripts/package.sh "$@")")
echo "=== ${deb}"
work=$(mktemp -d)
module_pid=
cleanup() {
  [ -n "${module_pid}" ] && kill "${module_pid}" 2>/dev/null
  rm -rf "${work}"
}
trap cleanup EXIT

echo "=== lintian"
lintian --fail-on error --display-info "${deb}"

echo "=== contents"
id=org.vesk7t.Configurator
dpkg-deb -x "${deb}" "${work}/root"
desktop="${work}/root/usr/share/applications/${id}.desktop"
desktop-file-validate "${desktop}"
appstreamcli validate --no-net "${work}/root/usr/share/metainfo/${id}.metainfo.xml"
icon=$(sed -n 's/^Icon=//p' "${desktop}")
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "${desktop}")
for size in 16 32 48 64 128 256; do
  test -f "${work}/root/usr/share/icons/hicolor/${size}x${size}/apps/${icon}.png"
done
test -x "${work}/root/usr/bin/${program}"
for page in vesk7t vesk7t-cli vesk7t-module; do
  test -f "${work}/root/usr/share/man/man1/${page}.1.gz"
  # SEE ALSO names the other pages, never the page itself.
  if zcat "${work}/root/usr/share/man/man1/${page}.1.gz" | sed -n '/^\.SH "SEE ALSO"/,$p' |
      sed 's/\\-/-/g' | grep -q "^\.BR ${page} "; then
    echo "the man page of ${page} names itself in SEE ALSO" >&2
    exit 1
  fi
done
# The command-line programs: a man page with every section a user looks for,
# and shell completion where bash, zsh and fish look for it.
for program in vesk7t-cli vesk7t-module; do
  sections=$(zcat "${work}/root/usr/share/man/man1/${program}.1.gz" | sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p')
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    if ! grep -qxF "${section}" <<<"${sections}"; then
      echo "the man page of ${program} has no ${section} section" >&2
      exit 1
    fi
  done
  test -f "${work}/root/usr/share/bash-completion/completions/${program}"
  test -f "${work}/root/usr/share/zsh/vendor-completions/_${program}"
  test -f "${work}/root/usr/share/fish/vendor_completions.d/${program}.fish"
done
# The web page, ready for a static web server; the Ansible module and its
# action plugin where Ansible looks for a system's plugins, and its example.
for file in index.html app.js codec.js frames.wasm sw.js manifest.webmanifest; do
  test -f "${work}/root/usr/share/vesk7t/web/${file}"
done
test -f "${work}/root/usr/share/ansible/plugins/modules/vesk7t_profile.py"
test -f "${work}/root/usr/share/ansible/plugins/action/vesk7t_profile.py"
doc="${work}/root/usr/share/doc/vesk7t"
for file in inventory.yml provision.yml files/field.json; do
  test -f "${doc}/examples/ansible/${file}"
done
for file in user-guide.html screenshot.png README.md LICENSE copyright changelog.gz; do
  test -f "${doc}/${file}"
done
# The README is a user's, and the guide's links, pictures and code blocks
# work and fit the page where they are installed.
# shellcheck source=scripts/installed-docs.sh
source scripts/installed-docs.sh
if ! check_installed_docs "${doc}"; then
  echo "the documentation the package installs in /usr/share/doc/vesk7t has the problems above" >&2
  exit 1
fi
# What the package puts on the machine, for the check after removal.
dpkg-deb -c "${deb}" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' > "${work}/files"

echo "=== install"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${deb}"

echo "=== run"
/usr/bin/vesk7t --version
/usr/bin/vesk7t-cli --version
/usr/bin/vesk7t-module --version
# The installed bash completion, as bash loads it for "vesk7t-cli wr<TAB>".
completed=$(bash --norc --noprofile -c '
  source /usr/share/bash-completion/completions/vesk7t-cli
  COMP_WORDS=(vesk7t-cli wr) COMP_CWORD=1
  _vesk7t_cli vesk7t-cli wr vesk7t-cli
  echo "${COMPREPLY[*]}"')
if [ "${completed}" != "write" ]; then
  echo "the installed bash completion completes 'vesk7t-cli wr' to '${completed}', not 'write'" >&2
  exit 1
fi
# The installed emulator, and the installed command-line tool reading it.
coproc module { exec /usr/bin/vesk7t-module; }
module_pid=${module_PID}
if ! read -r -u "${module[0]}" port device; then
  echo "the installed vesk7t-module did not start" >&2
  exit 1
fi
echo "vesk7t-module serves ${port} (${device})"
/usr/bin/vesk7t-cli read --port "${port}"
kill "${module_pid}"
wait "${module_pid}" || true
module_pid=
# The installed Ansible example as a user runs it, with nothing from the
# source tree: Ansible finds the installed module, the example's inventory
# names three emulated modules on this computer.
if command -v ansible-playbook >/dev/null; then
  (
    # shellcheck source=scripts/ansible-sandbox.sh
    source scripts/ansible-sandbox.sh
    ansible_sandbox "${work}/ansible" /usr/bin/python3
    /usr/bin/vesk7t-module --count 3 > "${work}/ansible/ports" &
    emulator=$!
    trap 'kill "${emulator}" 2>/dev/null' EXIT
    while [ "$(wc -l < "${work}/ansible/ports")" -lt 3 ]; do
      kill -0 "${emulator}" || { echo "the installed vesk7t-module --count 3 did not start" >&2; exit 1; }
      sleep 0.1
    done
    ansible-doc vesk7t_profile | grep -q /usr/share/ansible/plugins/modules/vesk7t_profile.py
    cd /usr/share/doc/vesk7t/examples/ansible
    ansible-playbook -i inventory.yml provision.yml
    ansible-playbook -i inventory.yml provision.yml | tee "${work}/ansible/again"
    grep -q 'changed=0' "${work}/ansible/again"
    ! grep -Eq 'changed=[1-9]|failed=[1-9]|unreachable=[1-9]' "${work}/ansible/again"
  ) || { echo "the installed Ansible example did not write the emulated modules" >&2; exit 1; }
  echo "the installed Ansible example wrote three emulated modules, and left them alone the second time"
fi
# The window, with no display: it must still be running after start-up.
QT_QPA_PLATFORM=offscreen /usr/bin/vesk7t &
window=$!
sleep 3
if ! kill -0 "${window}" 2>/dev/null; then
  echo "the installed vesk7t did not keep running" >&2
  exit 1
fi
kill -TERM "${window}"
status=0
wait "${window}" || status=$?
[ "${status}" -eq 143 ]  # ended by our SIGTERM, not by a crash
echo "vesk7t started offscreen and was closed"

echo "=== remove"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vesk7t
left=0
if dpkg-query -W -f='${Status}' vesk7t 2>/dev/null | grep -q 'ok installed'; then
  echo "vesk7t is still installed" >&2
  left=1
fi
while read -r file; do
  if [ -e "${file}" ] || [ -L "${file}" ]; then echo "left behind: ${file}" >&2; left=1; fi
done < "${work}/files"
if [ -e /usr/share/doc/vesk7t ]; then echo "left behind: /usr/share/doc/vesk7t" >&2; left=1; fi
[ "${left}" -eq 0 ]
echo "package check passed"
