#!/usr/bin/env bash
# Run inside a private mount namespace (unshare -rm): puts an empty /dev over
# the real one with only what a shell on a terminal needs, adds the devices
# named NAME... (each a link to /dev/null, relative to /dev), then runs
# COMMAND. So a shell's completion sees serial devices with any names at all,
# and nothing outside the namespace changes.
# Usage: hostile_dev.sh NAME... -- COMMAND...
set -euo pipefail
names=()
while [ "$1" != "--" ]; do
  names+=("$1")
  shift
done
shift
# The real /dev stays reachable here, under TMPDIR: the caller removes it.
real=$(mktemp -d)
mount --rbind /dev "${real}"
mount -t tmpfs -o mode=755 tmpfs /dev
for node in null zero tty random urandom; do
  : > "/dev/${node}"
  mount --bind "${real}/${node}" "/dev/${node}"
done
mkdir /dev/pts
mount --rbind "${real}/pts" /dev/pts
ln -s /proc/self/fd /dev/fd
for name in "${names[@]}"; do
  mkdir -p "$(dirname "/dev/${name}")"
  ln -s /dev/null "/dev/${name}"
done
exec "$@"
