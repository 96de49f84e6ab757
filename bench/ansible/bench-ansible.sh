#!/usr/bin/env bash
# Measures one play that writes a profile to 32 emulated modules on one
# station (localhost, one emulator --count 32, one task per port: in a loop,
# and all at once with async), and vesk7t-cli provision of the same modules
# with the same profile and node ids. Each is timed on fresh modules (a write
# to each) and again right after (each module already holds the profile).
# Prints Markdown rows for bench/REPORT.md on stdout; progress on stderr.
# Usage: bench/ansible/bench-ansible.sh BUILD_DIR [RUNS] [MODULES]
#   (e.g. build/default 3 32; each figure is the median of RUNS runs)
# Like scripts/test-ansible.sh, it reads nothing from the user's home and
# writes nothing there.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [RUNS] [MODULES]" >&2; exit 2; }
build=$(realpath "$1")
runs=${2:-3}
count=${3:-32}
cli="${build}/tools/cli/vesk7t-cli"
emulator="${build}/tools/emulator/vesk7t-module"
here="${PWD}/bench/ansible"
ansible_dir="${PWD}/integrations/ansible"
profile="${ansible_dir}/examples/files/field.json"
python=$(sed -n '1s/^#! *\([^ ]*\).*/\1/p' "$(command -v ansible-playbook)")

work=$(mktemp -d)
emulator_pid=
stop_emulator() {
  if [ -n "${emulator_pid}" ]; then
    kill "${emulator_pid}" 2>/dev/null || true
    wait "${emulator_pid}" 2>/dev/null || true
    emulator_pid=
  fi
}
trap 'stop_emulator; rm -rf "${work}"' EXIT

# shellcheck source=scripts/ansible-sandbox.sh
source scripts/ansible-sandbox.sh
ansible_sandbox "${work}" "${python}"
export ANSIBLE_LIBRARY="${ansible_dir}/library" ANSIBLE_ACTION_PLUGINS="${ansible_dir}/action_plugins"
export PATH="${build}/tools/cli:${PATH}" PYTHONDONTWRITEBYTECODE=1

# Fresh modules (power 5, node id 0: the profile changes both), listed in
# ${work}/modules.json for the play and ${work}/ports for provision.
start_modules() {
  stop_emulator
  : > "${work}/ports.txt"
  "${emulator}" --port-dir "${XDG_RUNTIME_DIR}/vesk7t/ports" --count "${count}" --power 5 \
    > "${work}/ports.txt" 2> "${work}/emulator.log" &
  emulator_pid=$!
  local tries=0
  while [ "$(wc -l < "${work}/ports.txt")" -lt "${count}" ]; do
    tries=$((tries + 1))
    if [ "${tries}" -gt 100 ] || ! kill -0 "${emulator_pid}" 2>/dev/null; then
      cat "${work}/emulator.log" >&2
      echo "$0: the emulator did not start" >&2
      exit 1
    fi
    sleep 0.1
  done
  cut -d' ' -f1 "${work}/ports.txt" > "${work}/ports"
  "${python}" -c 'import json, sys
ports = open(sys.argv[1]).read().split()
print(json.dumps({"modules": [{"port": p, "node_id": 100 + i} for i, p in enumerate(ports)]}))' \
    "${work}/ports" > "${work}/modules.json"
}

# Runs the command, prints its wall time in seconds; its output goes to ${work}/last.log.
timed() {
  local start end
  start=$(date +%s.%N)
  if ! "$@" > "${work}/last.log" 2>&1; then
    cat "${work}/last.log" >&2
    echo "$0: failed: $*" >&2
    exit 1
  fi
  end=$(date +%s.%N)
  "${python}" -c 'import sys; print("%.2f" % (float(sys.argv[2]) - float(sys.argv[1])))' "${start}" "${end}"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
written() { sed -n 's/.*"written \([0-9]*\) of \([0-9]*\)".*/\1/p' "${work}/last.log" | tail -n 1; }

play() {
  ansible-playbook -i localhost, -c local "${here}/bench.yml" \
    -e "@${work}/modules.json" -e "profile_src=${profile} mode=$1"
}
provision() {
  # shellcheck disable=SC2046
  "${cli}" provision --profile "${profile}" --node-from 100 $(cat "${work}/ports")
}

declare -A first second first_written second_written
for what in loop async provision; do
  first_times=()
  second_times=()
  for ((run = 1; run <= runs; run++)); do
    echo "${what}: run ${run} of ${runs}" >&2
    start_modules
    if [ "${what}" = provision ]; then
      first_times+=("$(timed provision)")
      second_times+=("$(timed provision)")
    else
      first_times+=("$(timed play "${what}")")
      first_written[${what}]=$(written)
      second_times+=("$(timed play "${what}")")
      second_written[${what}]=$(written)
    fi
  done
  first[${what}]=$(median "${first_times[@]}")
  second[${what}]=$(median "${second_times[@]}")
  echo "${what}: fresh ${first_times[*]} s; already holding ${second_times[*]} s" >&2
done
stop_emulator

ansible_version=$(ansible-playbook --version | sed -n '1s/.*core \([0-9.]*\).*/\1/p')
echo "| Measure | fresh modules (each written) | modules that hold the profile | How |"
echo "|---|---|---|---|"
echo "| Ansible play, ${count} modules on one station, one \`vesk7t_profile\` task per port in a loop | ${first[loop]} s (written ${first_written[loop]:-?}) | ${second[loop]} s (written ${second_written[loop]:-?}) | ansible-core ${ansible_version}, localhost, connection local, median of ${runs} runs of \`ansible-playbook\` start to exit |"
echo "| Ansible play, ${count} modules on one station, the same tasks all started at once (\`async\`, \`poll: 0\`, then \`async_status\`) | ${first[async]} s (written ${first_written[async]:-?}) | ${second[async]} s (written ${second_written[async]:-?}) | as above |"
echo "| \`vesk7t-cli provision\` of the same ${count} modules, same profile and node ids | ${first[provision]} s | ${second[provision]} s | median of ${runs} runs, process start to exit |"
