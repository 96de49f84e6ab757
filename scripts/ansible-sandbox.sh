# Sourced by scripts/test-ansible.sh and bench/ansible/bench-ansible.sh:
# ansible_sandbox WORK PYTHON makes WORK the whole world of an
# ansible-playbook run and of the tools it starts: home, XDG directories (a
# port directory for the emulated modules), an empty configuration of its own
# (no ansible.cfg from the current directory, the home or /etc is read), and
# Ansible's temporary and async directories. Nothing is read from the user's
# home or written there.
ansible_sandbox() {
  local work=$1 python=$2
  mkdir -p "${work}/home" "${work}/state"
  mkdir -m 700 "${work}/run" "${work}/run/vesk7t" "${work}/run/vesk7t/ports"
  : > "${work}/ansible.cfg"
  export HOME="${work}/home" XDG_STATE_HOME="${work}/state" XDG_RUNTIME_DIR="${work}/run"
  export XDG_CONFIG_HOME="${work}/home/.config" XDG_CACHE_HOME="${work}/home/.cache"
  export ANSIBLE_CONFIG="${work}/ansible.cfg" ANSIBLE_HOME="${work}/ansible"
  export ANSIBLE_LOCAL_TEMP="${work}/ansible/tmp" ANSIBLE_REMOTE_TEMP="${work}/ansible/remote-tmp"
  export ANSIBLE_ASYNC_DIR="${work}/ansible/async"
  export ANSIBLE_COLLECTIONS_PATH="${work}/ansible/collections" ANSIBLE_ROLES_PATH="${work}/ansible/roles"
  export ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_NOCOLOR=true ANSIBLE_FORCE_COLOR=false
  export ANSIBLE_PYTHON_INTERPRETER="${python}" ANSIBLE_STDOUT_CALLBACK=default
  export ANSIBLE_LOCALHOST_WARNING=false ANSIBLE_INVENTORY_UNPARSED_WARNING=false
}
