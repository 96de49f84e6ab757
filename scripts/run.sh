#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator beside an
# emulated module on a virtual serial port; the emulator stops with the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target vesk7t vesk7t-module

# The emulator prints "COM<n> <device>" once its port is published: wait for
# that line, so the window finds the port when it lists the ports at start-up.
coproc module { exec build/default/tools/emulator/vesk7t-module; }
module_pid=${module_PID}
trap 'kill "${module_pid}" 2>/dev/null; wait "${module_pid}" 2>/dev/null || true' EXIT
if ! read -r -u "${module[0]}" port device; then
  echo "The emulated module did not start." >&2
  exit 1
fi
echo "Emulated module on ${port} (${device})."
build/default/app/vesk7t
