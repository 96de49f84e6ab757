#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator beside an
# emulated module on a virtual serial port; the emulator stops with the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target vesk7t vesk7t-module

build/default/tools/module/vesk7t-module &
module=$!
trap 'kill "${module}" 2>/dev/null; wait "${module}" 2>/dev/null || true' EXIT
sleep 0.3
build/default/app/vesk7t
