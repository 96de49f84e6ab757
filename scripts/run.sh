#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator beside an
# emulated module on a virtual serial port; the emulator stops with the window.
set -euo pipefail
# With --web, builds the web page instead and serves it on
# http://127.0.0.1:<port> (VESK7T_WEB_PORT, default 8000) until stopped.
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--web" ]; then
  scripts/install-deps.sh web
  cmake --preset web >/dev/null
  cmake --build --preset web
  port=${VESK7T_WEB_PORT:-8000}
  echo "The configurator page: http://127.0.0.1:${port}/  (open it in Chrome, Edge or Opera; Ctrl-C stops)"
  if command -v python3 >/dev/null; then
    exec python3 -m http.server --bind 127.0.0.1 --directory build/web "${port}"
  fi
  exec node -e '
    const fs = require("fs"), http = require("http"), path = require("path");
    const root = path.resolve("build/web");
    const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
      ".wasm": "application/wasm", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json" };
    http.createServer((req, res) => {
      const file = path.join(root, path.normalize(new URL(req.url, "http://x").pathname.replace(/\/$/, "/index.html")));
      if (!file.startsWith(root) || !fs.existsSync(file)) { res.writeHead(404).end(); return; }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      res.end(fs.readFileSync(file));
    }).listen(Number(process.argv[1]), "127.0.0.1");' "${port}"
fi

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
