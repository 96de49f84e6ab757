#!/usr/bin/env bash
# Builds the Windows packages from the windows preset's build tree (cpack:
# vesk7t-<version>-win64.zip and the NSIS installer vesk7t-<version>-win64.exe)
# and checks them under Wine: the zip holds the programs and documents and
# nothing Linux-only; the installer installs silently (/S), the installed
# documentation is sound (scripts/installed-docs.sh), the installed
# vesk7t-cli.exe answers --version, the installed vesk7t.exe shows its window
# (on a virtual X server, found with xdotool), the Start-menu shortcut is
# there; the silent uninstall leaves no file behind.
# Usage: scripts/check-windows-package.sh [BUILD-DIR]   (default build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/windows}
fail() {
  echo "check-windows-package: $*" >&2
  exit 1
}
[ -x "${build}/app/vesk7t.exe" ] || fail "${build}/app/vesk7t.exe is not built (no Qt for Windows?)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "${build}/CMakeCache.txt")
name="vesk7t-${version}-win64"
rm -f "${build}/${name}.zip" "${build}/${name}.exe"
(cd "${build}" && cpack -G "ZIP;NSIS" >cpack.log 2>&1) || { cat "${build}/cpack.log" >&2; fail "cpack failed"; }
zip="${build}/${name}.zip"
installer="${build}/${name}.exe"
{ [ -f "${zip}" ] && [ -f "${installer}" ]; } || fail "cpack made no ${name}.zip or ${name}.exe"

# The zip: both programs, the guide, README and licence; nothing Linux-only.
listing=$(unzip -Z1 "${zip}")
for want in bin/vesk7t.exe bin/vesk7t-cli.exe doc/user-guide.html doc/screenshot.png doc/README.md doc/LICENSE; do
  grep -qx "${name}/${want}" <<<"${listing}" || fail "${zip} lacks ${want}"
done
if grep -E 'share/|\.desktop$|metainfo|hicolor|/man/|\.1\.gz$|doc-base|vesk7t-module' <<<"${listing}"; then
  fail "${zip} holds Linux-only files (above)"
fi
echo "check-windows-package: ${zip}: $(wc -l <<<"${listing}") entries, no Linux-only file"

# A prefix of its own, so what the tests left in theirs does not count.
export WINEPREFIX="${PWD}/${build}/wine-package"
export WINEDEBUG=-all
# No menu entries or file types of the host's desktop from the installer.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
app_pid=""
finish() {
  [ -n "${app_pid}" ] && kill "${app_pid}" 2>/dev/null
  timeout 30 wineserver -k 2>/dev/null || true
  xvfb_down
}
trap finish EXIT
# The display first: Wine's desktop process, which every window of the
# prefix goes through, starts with the prefix and keeps the display it found.
xvfb_up || fail "no display"
rm -rf "${WINEPREFIX}"
mkdir -p "${WINEPREFIX}"
wineserver -p >/dev/null 2>&1
timeout 180 wine wineboot.exe </dev/null >/dev/null 2>&1 || fail "wineboot failed or took over 180 s"
drive_c="${WINEPREFIX}/drive_c"
files_now() {
  (cd "${drive_c}" && find . -path './windows' -prune -o -ipath './users/*/temp' -prune \
     -o -ipath './users/*/AppData/Local/Temp' -prune -o -print | LC_ALL=C sort)
}
files_now >"${build}/wine-package-before.txt"

timeout 300 wine "$(winepath -w "${installer}")" /S /AllUsers </dev/null >/dev/null 2>&1 \
  || fail "the silent install failed"
home="${drive_c}/Program Files/Vesk7T"
for want in bin/vesk7t.exe bin/vesk7t-cli.exe doc/user-guide.html doc/README.md doc/LICENSE Uninstall.exe; do
  [ -f "${home}/${want}" ] || fail "the install lacks ${want}"
done
# The README is a user's, and the guide's links, picture and code blocks work.
# shellcheck source=scripts/installed-docs.sh
source scripts/installed-docs.sh
check_installed_docs "${home}/doc" || fail "the installed documentation in ${home}/doc has the problems above"
shortcut="${drive_c}/ProgramData/Microsoft/Windows/Start Menu/Programs/Vesk_7T Configurator.lnk"
[ -f "${shortcut}" ] || fail "no Start-menu shortcut (${shortcut})"

answer=$(timeout 60 wine 'C:\Program Files\Vesk7T\bin\vesk7t-cli.exe' --version </dev/null | tr -d '\r' | head -n 1)
[ "${answer}" = "vesk7t-cli ${version}" ] || fail "the installed vesk7t-cli.exe --version said: ${answer}"
echo "check-windows-package: installed; vesk7t-cli.exe --version: ${answer}"

wine 'C:\Program Files\Vesk7T\bin\vesk7t.exe' </dev/null >"${build}/wine-package-window.log" 2>&1 &
app_pid=$!
window=$(vesk7t_window "${app_pid}") || window=""
import -window root "${build}/wine-package-screen.png" 2>/dev/null || true
[ -n "${window}" ] || fail "the installed vesk7t.exe showed no window within 60 s (the screen: ${build}/wine-package-screen.png)"
echo "check-windows-package: the installed vesk7t.exe shows its window"
kill "${app_pid}" 2>/dev/null || true
wait "${app_pid}" 2>/dev/null || true
app_pid=""
# Ends what is left of the window's process in Wine.
timeout 30 wine taskkill /f /im vesk7t.exe >/dev/null 2>&1 || true

# The uninstaller copies itself away and runs from there; wait for the end.
timeout 120 wine 'C:\Program Files\Vesk7T\Uninstall.exe' /S /AllUsers </dev/null >/dev/null 2>&1 \
  || fail "the silent uninstall failed"
for _ in $(seq 120); do
  [ ! -e "${home}" ] && break
  sleep 0.5
done
[ ! -e "${home}" ] || fail "the uninstall left ${home}: $(cd "${home}" && find . | head)"
sleep 1
files_now >"${build}/wine-package-after.txt"
if ! diff "${build}/wine-package-before.txt" "${build}/wine-package-after.txt"; then
  fail "the uninstall left files behind (above: > is new)"
fi
for key in 'HKLM\Software\vesk7t' 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\vesk7t'; do
  if timeout 60 wine reg query "${key}" >/dev/null 2>&1; then
    fail "the uninstall left the registry key ${key}"
  fi
done
echo "check-windows-package: uninstalled silently; no file or registry key of it remains"
