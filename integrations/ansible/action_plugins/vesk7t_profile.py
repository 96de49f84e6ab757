# -*- coding: utf-8 -*-
# The controller's half of vesk7t_profile: reads profile_src on the controller
# (found as copy finds its src: a files/ directory, beside the playbook or the
# role) and runs the module on the managed host with the profile itself.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

from ansible.errors import AnsibleError, AnsibleFileNotFound
from ansible.module_utils.common.text.converters import to_text
from ansible.plugins.action import ActionBase


def read_profile(path):
    """The profile object in the file at path; ValueError says what is wrong."""
    with open(path, 'rb') as f:
        data = f.read()
    try:
        profile = json.loads(to_text(data, errors='surrogate_or_strict'))
    except ValueError as e:
        raise ValueError('%s is not JSON: %s' % (path, e))
    if not isinstance(profile, dict):
        raise ValueError('%s holds no JSON object (a profile is one)' % path)
    return profile


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        # ActionBase sets both per instance; the module supports both.
        self._supports_check_mode = True
        self._supports_async = True
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp

        args = dict(self._task.args)
        source = args.pop('profile_src', None)
        if source is not None:
            if args.get('profile') is not None:
                result.update(failed=True, msg='parameters are mutually exclusive: profile|profile_src')
                return result
            try:
                path = self._loader.get_real_file(self._find_needle('files', source), decrypt=True)
                args['profile'] = read_profile(path)
            except AnsibleFileNotFound:
                # Ansible's own words point to a remote_src option this
                # module does not have: the file is looked for here only.
                result.update(failed=True, msg='profile_src: %s is not on the controller (looked in '
                                               'files/ beside the playbook or role, and beside the '
                                               'playbook)' % source)
                return result
            except (AnsibleError, OSError, ValueError) as e:
                result.update(failed=True, msg='profile_src: %s' % to_text(e))
                return result

        wrap_async = self._task.async_val and not self._connection.has_native_async
        result.update(self._execute_module(module_name='ansible.legacy.vesk7t_profile',
                                           module_args=args, task_vars=task_vars,
                                           wrap_async=wrap_async))
        if not wrap_async:
            self._remove_tmp_path(self._connection._shell.tmpdir)
        return result
