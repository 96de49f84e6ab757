#!/usr/bin/env bash
# Tests the Ansible module vesk7t_profile (integrations/ansible) offline
# against emulated modules on localhost: its pure parts with unittest, then
# integrations/ansible/tests/module.yml (first run, second run, check mode,
# diff, profile_src, node_id, backups, failures), then the example playbook
# examples/provision.yml for two stations (host aliases of localhost).
# Usage: scripts/test-ansible.sh BUILD_DIR      (e.g. build/default)
# Needs ansible-playbook (Debian's ansible-core) and the build's vesk7t-cli
# and vesk7t-module. Reads nothing from the user's home and writes nothing
# there: Ansible's home, temporary files, the port directory and the tool's
# state all live in one temporary directory, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(realpath "$1")
cli="${build}/tools/cli/vesk7t-cli"
emulator="${build}/tools/emulator/vesk7t-module"
ansible_dir="${PWD}/integrations/ansible"
for program in "${cli}" "${emulator}"; do
  [ -x "${program}" ] || { echo "$0: ${program} is missing: build it first" >&2; exit 2; }
done
command -v ansible-playbook >/dev/null || { echo "$0: ansible-playbook is missing (apt-get install ansible-core)" >&2; exit 2; }
# The Python that runs Ansible (Debian's), for the unit tests and the module.
python=$(sed -n '1s/^#! *\([^ ]*\).*/\1/p' "$(command -v ansible-playbook)")
[ -x "${python}" ] || python=/usr/bin/python3

work=$(mktemp -d)
emulator_pids=()
cleanup() {
  local pid
  for pid in "${emulator_pids[@]}"; do kill "${pid}" 2>/dev/null || true; done
  for pid in "${emulator_pids[@]}"; do wait "${pid}" 2>/dev/null || true; done
  rm -rf "${work}"
}
trap cleanup EXIT

# shellcheck source=scripts/ansible-sandbox.sh
source scripts/ansible-sandbox.sh
ansible_sandbox "${work}" "${python}"
mkdir -p "${work}/scratch"
unset ANSIBLE_LIBRARY ANSIBLE_ACTION_PLUGINS ANSIBLE_LOG_PATH
# The modules are found beside the playbooks (library/, action_plugins/); the
# example finds vesk7t-cli on PATH as a station would.
export PATH="${build}/tools/cli:${PATH}"
export PYTHONDONTWRITEBYTECODE=1

passed=0
failed=0
check() {
  local name=$1
  shift
  echo "--- ${name}"
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAILED: ${name}" >&2
    failed=$((failed + 1))
  fi
}

# Starts an emulator with the given options, publishing its ports in the
# port directory of ${runtime} (default: the sandbox's); its ports (one per
# line) go to ${work}/$1.ports, its --verbose trace to ${work}/emulator.log.
start_emulator() {
  local name=$1 count=$2
  shift 2
  : > "${work}/${name}.ports"
  "${emulator}" --port-dir "${runtime:-${XDG_RUNTIME_DIR}}/vesk7t/ports" --verbose --count "${count}" "$@" \
    > "${work}/${name}.ports" 2>> "${work}/emulator.log" &
  emulator_pids+=($!)
  local tries=0
  while [ "$(wc -l < "${work}/${name}.ports")" -lt "${count}" ]; do
    tries=$((tries + 1))
    if [ "${tries}" -gt 100 ] || ! kill -0 "${emulator_pids[-1]}" 2>/dev/null; then
      echo "$0: the emulator ${name} did not start" >&2
      cat "${work}/emulator.log" >&2
      exit 1
    fi
    sleep 0.1
  done
}
port() { sed -n "$2p" "${work}/$1.ports" | cut -d' ' -f1; }

check "unit tests of the module's pure parts" \
  "${python}" -m unittest discover -s "${ansible_dir}/tests" -p 'test_*.py'

start_emulator modules 3 --power 5
start_emulator silent 1 --silent
start_emulator other 1 --stores-other --power 5

check "the module against emulated modules (tests/module.yml)" \
  ansible-playbook -i localhost, -c local "${ansible_dir}/tests/module.yml" \
    -e "cli=${cli} log=${work}/emulator.log scratch=${work}/scratch" \
    -e "port_a=$(port modules 1) port_b=$(port modules 2) port_c=$(port modules 3)" \
    -e "port_silent=$(port silent 1) port_other=$(port other 1)"

# The example as a user runs it: its inventory unchanged (two stations, both
# this computer) against "vesk7t-module --count 3" alone in a port directory
# of its own, so that its modules are COM200 to COM202 as the inventory says;
# then every module must hold the example profile with its own node id.
example="${ansible_dir}/examples"
example_runtime="${work}/example-run"
mkdir -m 700 "${example_runtime}" "${example_runtime}/vesk7t" "${example_runtime}/vesk7t/ports"
runtime="${example_runtime}" start_emulator example 3 --power 5
example_holds() {
  local ports port node expected actual
  ports=$("${python}" -c 'import sys, yaml
for host in yaml.safe_load(open(sys.argv[1]))["stations"]["hosts"].values():
    for m in host["vesk7t_modules"]: print("%s:%d" % (m["port"], m["node_id"]))' "${example}/inventory.yml")
  [ "$(wc -l <<<"${ports}")" -eq 3 ] || { echo "the example inventory names no 3 modules" >&2; return 1; }
  for pair in ${ports}; do
    port=${pair%:*}
    node=${pair#*:}
    expected=$(python3 -c 'import json, sys; p = json.load(open(sys.argv[1])); p["node_id"] = int(sys.argv[2]); print(json.dumps(p, sort_keys=True))' \
                 "${example}/files/field.json" "${node}")
    # read --json adds the port and the device to the profile's keys.
    actual=$(XDG_RUNTIME_DIR="${example_runtime}" "${cli}" read --port="${port}" --json |
               python3 -c 'import json, sys; e = json.load(open(sys.argv[1])); p = json.load(sys.stdin); print(json.dumps({k: p.get(k) for k in e}, sort_keys=True))' \
               "${example}/files/field.json")
    if [ "${expected}" != "${actual}" ]; then
      echo "${port}: holds ${actual}, not ${expected}" >&2
      return 1
    fi
  done
}
run_example() { (cd "${example}" && XDG_RUNTIME_DIR="${example_runtime}" ansible-playbook "$@"); }
check "the example's check mode writes nothing" run_example -i inventory.yml provision.yml -C --diff
check "the example playbook writes every station's modules" run_example -i inventory.yml provision.yml
check "every module of the example holds the profile with its node id" example_holds

echo "ansible: ${passed} passed, ${failed} failed"
[ "${failed}" -eq 0 ]
