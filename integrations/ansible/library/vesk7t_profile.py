#!/usr/bin/python3
# -*- coding: utf-8 -*-
# Applies a profile to a Vesk_7T module through `vesk7t-cli import --json`.
# The action plugin of the same name (action_plugins/vesk7t_profile.py) reads
# profile_src on the controller and hands the profile over as `profile`.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: vesk7t_profile
short_description: Write a profile to a Vesk_7T radio module with vesk7t-cli
description:
  - Writes a module profile (JSON, as C(vesk7t-cli export) writes it) to the
    radio module on a serial port of the managed host, through
    C(vesk7t-cli import --json). The tool reads the module first and writes
    only when the module holds another record; it then verifies the write.
  - The profile goes to the tool on its standard input; no temporary file is
    made.
  - In check mode the tool runs with C(--dry-run), which reads the module,
    reports what would change and writes nothing (no backup either).
  - In diff mode the module's record before and the record after the write
    are shown as profiles, their keys in the profile's order.
  - An action plugin of the same name reads I(profile_src) on the controller.
version_added: "0.1.0"
author:
  - Vesk_7T developers
options:
  port:
    description:
      - The module's serial port on the managed host, in a form the tool takes,
        C(COM<n>), C(<n>) or a device path such as C(/dev/ttyUSB0) or
        C(/dev/serial/by-id/...).
      - Given to the tool as it is, with no expansion of C($VARS) or C(~).
    type: str
    required: true
  profile:
    description:
      - The profile to write, as a dictionary (the keys of
        C(vesk7t-cli export) - C(format), C(version), C(module_baud),
        C(module_parity), C(frequency_mhz), C(frequency_code),
        C(spreading_factor), C(mode), C(bandwidth_khz), C(node_id),
        C(net_id), C(power), C(sleep_s), C(breath_ms)).
      - Exactly one of I(profile) and I(profile_src) is required.
    type: dict
  profile_src:
    description:
      - A profile JSON file on the controller, found like the C(src) of
        M(ansible.builtin.copy) (beside the playbook or in a C(files/)
        directory). The action plugin reads it on the controller and passes
        its content as I(profile).
    type: path
  node_id:
    description:
      - The module's node id (0 to 65535); replaces the profile's C(node_id).
    type: int
  baud:
    description:
      - The PC side's baud rate. When omitted, the tool's default, 9600.
      - Cannot be combined with I(detect).
    type: int
  parity:
    description:
      - The PC side's parity. When omitted, the tool's default, C(none).
      - Cannot be combined with I(detect).
    type: str
    choices: [none, odd, even]
  detect:
    description:
      - Find the module's line setting first (C(--detect)) and work there.
    type: bool
    default: false
  timeout:
    description:
      - How long to wait for each answer, in milliseconds, 1 to 600000 (the
        tool's default is 1000).
    type: int
  force:
    description:
      - Write even when the module already holds the record.
    type: bool
    default: false
  backup:
    description:
      - Where the record the write replaces is kept, a path on the managed
        host (absolute, or starting with C(~)); a C($) in it is no variable.
      - When omitted (or C(true)), the tool keeps it in its own default
        backup place.
      - C(false) keeps no backup.
    type: raw
  cli:
    description:
      - The path of C(vesk7t-cli) on the managed host. When omitted it is
        looked for on C(PATH).
    type: path
notes:
  - C(changed) is true only when a write was sent, in check mode when one
    would be sent; a task that fails after its write was sent (the module
    then holds other values, or its read-back got no answer) is failed and
    changed.
  - Supports C(async) for many ports on one station.
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
requirements:
  - vesk7t-cli on the managed host
'''

EXAMPLES = r'''
- name: Write the field profile to the module on COM33
  vesk7t_profile:
    port: COM33
    profile_src: files/field.json
    node_id: 101

- name: Write an inline profile to a module found at whatever line setting it has
  vesk7t_profile:
    port: /dev/serial/by-id/usb-example-if00-port0
    detect: true
    backup: /var/backups/vesk7t/gateway.json
    profile:
      format: vesk7t-profile
      version: 1
      module_baud: 9600
      module_parity: none
      frequency_mhz: 434.0
      frequency_code: 7110674
      spreading_factor: 11
      mode: standard
      bandwidth_khz: 125
      node_id: 0
      net_id: 0
      power: 7
      sleep_s: 2
      breath_ms: 32

- name: Every module of a station, one task per port
  vesk7t_profile:
    port: "{{ item.port }}"
    node_id: "{{ item.node_id }}"
    profile_src: files/field.json
    backup: false
  loop: "{{ vesk7t_modules }}"
'''

RETURN = r'''
port:
  description: The port as given.
  returned: success
  type: str
  sample: COM33
device:
  description: The device behind the port.
  returned: success
  type: str
  sample: /dev/ttyUSB0
by_id:
  description: The port's C(/dev/serial/by-id) link.
  returned: when the system knows it
  type: str
usb_serial:
  description: The USB adapter's serial number.
  returned: when the system knows it
  type: str
baud:
  description: The baud rate C(detect) found the module at.
  returned: with detect
  type: int
  sample: 57600
parity:
  description: The parity C(detect) found the module at.
  returned: with detect
  type: str
  sample: none
written:
  description: Whether a write request was sent (never in check mode).
  returned: success
  type: bool
verified:
  description: Whether the record read back after the write is the one written.
  returned: when written
  type: bool
from_now_on:
  description: The line setting the module answers at after the write.
  returned: when written
  type: dict
  sample: {"baud": 9600, "parity": "none"}
changes:
  description: Each parameter that changes, with its old and new value.
  returned: success
  type: list
  elements: dict
  sample: [{"parameter": "power", "from": 5, "to": 7}]
before:
  description: The module's record before the write, as a profile.
  returned: when changed
  type: dict
after:
  description: The module's record after the write, as a profile.
  returned: when changed
  type: dict
profile:
  description: The profile written (or, in check mode, to be written).
  returned: success
  type: dict
request:
  description: The write request in hex.
  returned: success
  type: str
backup_file:
  description: The file the replaced record was kept in.
  returned: when a backup was written (also when the task then failed)
  type: str
  sample: /var/backups/vesk7t/gateway.json
rc:
  description: The exit status of vesk7t-cli.
  returned: always
  type: int
  sample: 4
stdout:
  description: What vesk7t-cli printed on its standard output.
  returned: always
  type: str
stderr:
  description: What vesk7t-cli printed on its standard error.
  returned: always
  type: str
cmd:
  description: The command run (the profile went to its standard input).
  returned: always
  type: list
  elements: str
'''

import json
import os
import re

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.parsing.convert_bool import BOOLEANS_FALSE, BOOLEANS_TRUE

TOOL = 'vesk7t-cli'
PREFIX = TOOL + ': '
# What the tool says of a record the module holds already (without --json,
# or where no JSON came).
ALREADY_HOLDS = 'already holds this record'
# Keys of the tool's JSON result handed back as they are.
RESULT_KEYS = ('port', 'device', 'by_id', 'usb_serial', 'baud', 'parity', 'written', 'verified',
               'from_now_on', 'changes', 'before', 'after', 'profile', 'request')

ARGUMENT_SPEC = dict(
    port=dict(type='str', required=True),
    profile=dict(type='dict'),
    profile_src=dict(type='path'),
    node_id=dict(type='int'),
    baud=dict(type='int'),
    parity=dict(type='str', choices=['none', 'odd', 'even']),
    detect=dict(type='bool', default=False),
    timeout=dict(type='int'),
    force=dict(type='bool', default=False),
    backup=dict(type='raw'),
    cli=dict(type='path'),
)
# The ranges of the integer parameters, checked before the tool runs so that
# a refusal names the task's parameter, not a key of the profile on stdin.
RANGES = dict(node_id=(0, 65535, 'a node id'), timeout=(1, 600000, 'milliseconds'))
MUTUALLY_EXCLUSIVE = [['profile', 'profile_src']]
REQUIRED_ONE_OF = [['profile', 'profile_src']]


class ParameterError(ValueError):
    """A parameter the module refuses before running the tool."""


def backup_choice(value):
    """The backup parameter as None (the tool's default place), False (no
    backup) or an absolute path."""
    if value is None:
        return None
    if isinstance(value, bool):
        return None if value else False
    text = str(value).strip()
    if text.lower() in BOOLEANS_FALSE:
        return False
    if text.lower() in BOOLEANS_TRUE:
        return None
    if not text:
        raise ParameterError('backup: give a path, or false for no backup')
    path = os.path.expanduser(text)
    if not os.path.isabs(path):
        raise ParameterError('backup: %s is not an absolute path (the module runs in no fixed '
                             'directory); give an absolute path, one starting with ~, or false' % text)
    return path


def check_ranges(params):
    """Refuses an integer parameter outside its range, naming the range."""
    for name, (lowest, highest, what) in RANGES.items():
        value = params.get(name)
        if value is not None and not lowest <= value <= highest:
            raise ParameterError('%s: %d is out of range (%s, %d to %d)'
                                 % (name, value, what, lowest, highest))


def profile_to_write(profile, node_id):
    """The profile with node_id put in when given (a copy: the task's own
    value is left alone)."""
    wanted = dict(profile)
    if node_id is not None:
        wanted['node_id'] = node_id
    return wanted


def command_line(cli, params, check_mode):
    """vesk7t-cli's arguments; the profile comes on stdin. Values go as
    --option=value so that none is taken for an option of its own."""
    check_ranges(params)
    if params.get('detect') and (params.get('baud') is not None or params.get('parity') is not None):
        raise ParameterError('detect finds the line setting itself: give baud and parity, or '
                             'detect, not both')
    cmd = [cli, 'import', '--port=%s' % params['port']]
    if params.get('detect'):
        cmd.append('--detect')
    if params.get('baud') is not None:
        cmd.append('--baud=%d' % params['baud'])
    if params.get('parity') is not None:
        cmd.append('--parity=%s' % params['parity'])
    if params.get('timeout') is not None:
        cmd.append('--timeout=%d' % params['timeout'])
    if params.get('force'):
        cmd.append('--force')
    if check_mode:
        # A dry run writes nothing, so it keeps no backup either.
        cmd.append('--dry-run')
    else:
        backup = backup_choice(params.get('backup'))
        if backup is False:
            cmd.append('--no-backup')
        elif backup is not None:
            cmd.append('--backup=%s' % backup)
    cmd += ['--json', '-']
    return cmd


def json_object(stdout):
    """The JSON object on stdout, or None: the first line that starts one,
    read to the object's end, so that a line of text before or after it is
    passed over."""
    decoder = json.JSONDecoder()
    start = 0
    while start < len(stdout):
        if stdout.startswith('{', start):
            try:
                value, _ = decoder.raw_decode(stdout, start)
            except ValueError:
                value = None
            if isinstance(value, dict):
                return value
        start = stdout.find('\n', start)
        if start < 0:
            break
        start += 1
    return None


def tool_message(stdout, stderr, rc):
    """What the tool said went wrong: the JSON result's message or error,
    else its last line on stderr without its prefix (a usage error is
    followed by a hint), else stderr's last line."""
    result = json_object(stdout)
    if result is not None:
        for key in ('message', 'error'):
            if isinstance(result.get(key), str) and result[key]:
                return result[key]
    lines = [line.strip() for line in stderr.splitlines() if line.strip()]
    for line in reversed(lines):
        if line.startswith(PREFIX) and not line.startswith(PREFIX + 'note: '):
            return line[len(PREFIX):]
    if lines:
        return lines[-1]
    return '%s exited with status %d' % (TOOL, rc)


def notes(stderr):
    """The tool's notes on stderr ("vesk7t-cli: note: ..."), to be shown as warnings."""
    found = []
    for line in stderr.splitlines():
        line = line.strip()
        if line.startswith(PREFIX + 'note: '):
            found.append(line[len(PREFIX + 'note: '):])
    return found


def profile_text(profile):
    """A profile as diff mode shows it: JSON in the profile's own key order
    (a dictionary would be shown with its keys sorted)."""
    return json.dumps(profile, indent=4) + '\n'


def success_result(stdout, stderr):
    """The task's result of a run that ended with status 0: the tool's JSON
    keys, changed (a write sent or, with --dry-run, to be sent), the backup
    and the diff. None when stdout holds no result."""
    tool = json_object(stdout)
    if tool is None:
        if ALREADY_HOLDS in stdout or ALREADY_HOLDS in stderr:
            return {'changed': False, 'written': False}
        return None
    result = dict((key, tool[key]) for key in RESULT_KEYS if key in tool)
    result['changed'] = bool(tool.get('changed', tool.get('written', False)))
    if 'backup' in tool:
        result['backup_file'] = tool['backup']
    if result['changed'] and 'before' in tool and 'after' in tool:
        result['diff'] = {
            'before': profile_text(tool['before']), 'after': profile_text(tool['after']),
            'before_header': '%s: the module' % tool.get('port', ''),
            'after_header': '%s: the profile' % tool.get('port', ''),
        }
    return result


def write_sent(tool, rc, message):
    """Whether a failed run had sent a write: its JSON says so, or its
    status says the module holds other values than it was sent (6), or its
    message says the port's record was written ("COM5: written, not
    verified")."""
    if tool is not None and tool.get('written'):
        return True
    return rc == 6 or re.match(r'[^:]*: written\b', message) is not None


def backup_named(stderr):
    """The file the tool named on stderr as keeping the record it replaced."""
    for line in stderr.splitlines():
        found = re.search(r'the record it held is kept in (.+)$', line.strip())
        if found:
            return found.group(1)
    return None


def failure_result(stdout, stderr, rc):
    """The task's result of a run that failed: msg, changed when a write
    had been sent, and where the record it replaced was kept."""
    tool = json_object(stdout)
    message = tool_message(stdout, stderr, rc)
    result = {'msg': message, 'changed': write_sent(tool, rc, message)}
    if tool is not None:
        for key in RESULT_KEYS:
            if key in tool:
                result[key] = tool[key]
    backup = tool.get('backup') if tool is not None else None
    backup = backup or backup_named(stderr)
    if backup:
        result['backup_file'] = backup
    return result


def main():
    module = AnsibleModule(
        argument_spec=ARGUMENT_SPEC,
        mutually_exclusive=MUTUALLY_EXCLUSIVE,
        required_one_of=REQUIRED_ONE_OF,
        supports_check_mode=True,
    )
    params = module.params
    if params['profile_src'] is not None:
        module.fail_json(msg='profile_src is read on the controller by the action plugin '
                             'vesk7t_profile (installed with the module, or action_plugins/ '
                             'beside library/); without it, give the profile itself as profile')
    cli = params['cli'] or module.get_bin_path(TOOL, required=True)
    try:
        cmd = command_line(cli, params, module.check_mode)
    except ParameterError as e:
        module.fail_json(msg=str(e))
    profile = profile_to_write(params['profile'], params['node_id'])

    # The arguments go as given: by default run_command expands $VARS and ~ in
    # each, so a port or a backup path holding a $ would name something else.
    rc, stdout, stderr = module.run_command(cmd, data=json.dumps(profile), binary_data=False,
                                            expand_user_and_vars=False)
    for note in notes(stderr):
        module.warn(note)
    if rc != 0:
        module.fail_json(rc=rc, stdout=stdout, stderr=stderr, cmd=cmd,
                         **failure_result(stdout, stderr, rc))
    result = success_result(stdout, stderr)
    if result is None:
        module.fail_json(msg='%s ended with status 0 but printed no JSON result' % TOOL,
                         rc=rc, stdout=stdout, stderr=stderr, cmd=cmd)
    if not module._diff:
        result.pop('diff', None)
    module.exit_json(rc=rc, stdout=stdout, stderr=stderr, cmd=cmd, **result)


if __name__ == '__main__':
    main()
