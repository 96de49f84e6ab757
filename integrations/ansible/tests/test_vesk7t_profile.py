"""The pure parts of vesk7t_profile: the tool's command line, the backup
parameter, and how the tool's output becomes the task's result.
Run: python3 -m unittest discover -s integrations/ansible/tests"""

import importlib.util
import json
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def load(kind, name):
    path = os.path.join(HERE, '..', kind, name + '.py')
    spec = importlib.util.spec_from_file_location('%s_%s' % (kind, name), path)
    loaded = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(loaded)
    return loaded


module = load('library', 'vesk7t_profile')
action = load('action_plugins', 'vesk7t_profile')

PROFILE = {"format": "vesk7t-profile", "version": 1, "module_baud": 9600, "module_parity": "none",
           "frequency_mhz": 434.0, "frequency_code": 7110674, "spreading_factor": 11,
           "mode": "standard", "bandwidth_khz": 125, "node_id": 0, "net_id": 0, "power": 7,
           "sleep_s": 2, "breath_ms": 32}


def params(**given):
    values = dict((key, None) for key in module.ARGUMENT_SPEC)
    values.update(detect=False, force=False, port='COM5')
    values.update(given)
    return values


class CommandLine(unittest.TestCase):
    def test_options(self):
        cases = [
            ('defaults', {}, False, ['--port=COM5', '--json', '-']),
            ('line and timeout', dict(baud=57600, parity='even', timeout=300), False,
             ['--port=COM5', '--baud=57600', '--parity=even', '--timeout=300', '--json', '-']),
            ('detect and force', dict(detect=True, force=True), False,
             ['--port=COM5', '--detect', '--force', '--json', '-']),
            ('backup path', dict(backup='/var/b.json'), False,
             ['--port=COM5', '--backup=/var/b.json', '--json', '-']),
            ('no backup', dict(backup=False), False, ['--port=COM5', '--no-backup', '--json', '-']),
            ('backup true is the default place', dict(backup=True), False,
             ['--port=COM5', '--json', '-']),
            # A dry run writes nothing, so no backup option goes with it.
            ('check mode', dict(backup='/var/b.json'), True,
             ['--port=COM5', '--dry-run', '--json', '-']),
            # A value that looks like an option stays the option's value.
            ('port like an option', dict(port='--force'), False, ['--port=--force', '--json', '-']),
        ]
        for name, given, check_mode, expected in cases:
            with self.subTest(name):
                self.assertEqual(module.command_line('/bin/cli', params(**given), check_mode),
                                 ['/bin/cli', 'import'] + expected)

    def test_detect_with_a_line_setting_is_refused(self):
        for given in (dict(baud=9600), dict(parity='none')):
            with self.subTest(given):
                with self.assertRaises(module.ParameterError):
                    module.command_line('cli', params(detect=True, **given), False)

    def test_integers_out_of_range_are_refused_with_the_range(self):
        cases = [(dict(node_id=70000), 'node_id: 70000 is out of range (a node id, 0 to 65535)'),
                 (dict(node_id=-1), 'node_id: -1 is out of range (a node id, 0 to 65535)'),
                 (dict(timeout=0), 'timeout: 0 is out of range (milliseconds, 1 to 600000)'),
                 (dict(timeout=600001), 'timeout: 600001 is out of range (milliseconds, 1 to 600000)')]
        for given, message in cases:
            with self.subTest(given):
                with self.assertRaises(module.ParameterError) as refused:
                    module.command_line('cli', params(**given), False)
                self.assertEqual(str(refused.exception), message)
        for given in (dict(node_id=0), dict(node_id=65535), dict(timeout=1), dict(timeout=600000)):
            with self.subTest(given):
                module.command_line('cli', params(**given), False)

    def test_backup_choices(self):
        home = os.path.expanduser('~')
        cases = [(None, None), (True, None), ('yes', None), (False, False), ('no', False),
                 ('false', False), ('/a/b.json', '/a/b.json'),
                 ('~/b.json', os.path.join(home, 'b.json'))]
        for value, expected in cases:
            with self.subTest(value):
                self.assertEqual(module.backup_choice(value), expected)
        for value in ('b.json', '', ' '):
            with self.subTest(value):
                with self.assertRaises(module.ParameterError):
                    module.backup_choice(value)

    def test_node_id_overrides_a_copy(self):
        wanted = module.profile_to_write(PROFILE, 4321)
        self.assertEqual(wanted['node_id'], 4321)
        self.assertEqual(PROFILE['node_id'], 0)
        self.assertEqual(module.profile_to_write(PROFILE, None), PROFILE)
        self.assertEqual(module.profile_to_write(PROFILE, 0)['node_id'], 0)


class ToolOutput(unittest.TestCase):
    def test_success(self):
        before = dict(PROFILE, power=5)
        written = {"port": "COM5", "device": "/dev/pts/4", "changed": True, "written": True,
                   "verified": True, "from_now_on": {"baud": 9600, "parity": "none"},
                   "changes": [{"parameter": "power", "from": 5, "to": 7}],
                   "before": before, "after": PROFILE, "backup": "/s/b.json",
                   "request": "AF AF", "profile": PROFILE}
        result = module.success_result(json.dumps(written, indent=2) + '\n', '')
        self.assertTrue(result['changed'])
        self.assertEqual(result['backup_file'], '/s/b.json')
        # The diff shows the profiles as text, keys in the profile's order.
        self.assertEqual(json.loads(result['diff']['before']), before)
        self.assertEqual(json.loads(result['diff']['after']), PROFILE)
        shown_keys = [line.split('"')[1] for line in result['diff']['after'].splitlines()
                      if line.startswith('    "')]
        self.assertEqual(shown_keys, list(PROFILE))
        self.assertEqual(result['changes'], written['changes'])

        dry_run = dict(written, written=False)
        del dry_run['backup']
        result = module.success_result(json.dumps(dry_run), '')
        self.assertTrue(result['changed'])
        self.assertFalse(result['written'])
        self.assertNotIn('backup_file', result)

        holds = {"port": "COM5", "changed": False, "written": False, "changes": [],
                 "profile": PROFILE}
        text = 'COM5: already holds this record: nothing written\n'
        for stdout, stderr in ((json.dumps(holds), text), (text + json.dumps(holds), ''),
                               (json.dumps(holds) + '\n' + text, '')):
            with self.subTest(stdout=stdout):
                result = module.success_result(stdout, stderr)
                self.assertFalse(result['changed'])
                self.assertNotIn('diff', result)
        self.assertEqual(module.success_result(text, ''), {'changed': False, 'written': False})
        self.assertIsNone(module.success_result('', ''))
        self.assertIsNone(module.success_result('[1, 2]', ''))

    def test_failure_message(self):
        cases = [
            ('last stderr line without the prefix', '',
             'vesk7t-cli: note: x\nvesk7t-cli: COM5: no answer within 1000 ms\n',
             'COM5: no answer within 1000 ms'),
            ('a usage error before a hint', '',
             "vesk7t-cli: The following argument was not expected: --x\nTry 'vesk7t-cli --help'.\n",
             'The following argument was not expected: --x'),
            ('a JSON message wins', '{"port": "COM5", "message": "COM5: holds other values"}',
             'vesk7t-cli: something else\n', 'COM5: holds other values'),
            ('a JSON error', '{"error": "bad"}', '', 'bad'),
            ('nothing said', '', '', 'vesk7t-cli exited with status 4'),
            ('a line of another program', '', 'Segmentation fault\n', 'Segmentation fault'),
        ]
        for name, stdout, stderr, expected in cases:
            with self.subTest(name):
                self.assertEqual(module.failure_result(stdout, stderr, 4)['msg'], expected)

    def test_a_failure_after_a_write_is_a_change(self):
        kept = 'vesk7t-cli: COM5: the record it held is kept in /s/b 1.json\n'
        cases = [
            ('JSON says written', json.dumps({"written": True}), 'vesk7t-cli: COM5: x\n', 4,
             True, None),
            ('holds other values', '',
             kept + 'vesk7t-cli: COM5: reading back, the module holds other values: net id\n', 6,
             True, '/s/b 1.json'),
            ('no read-back', '',
             kept + 'vesk7t-cli: COM5: written (the echo matched), but the read-back got no '
             'answer\n', 4, True, '/s/b 1.json'),
            ('interrupted after the write', '', 'vesk7t-cli: COM5: written, not verified\n', 130,
             True, None),
            ('no answer to the first read', '', 'vesk7t-cli: COM5: no answer within 1000 ms\n', 4,
             False, None),
            ('a port not opened', '', 'vesk7t-cli: cannot open the port: COM5: written nowhere\n',
             3, False, None),
        ]
        for name, stdout, stderr, rc, changed, backup in cases:
            with self.subTest(name):
                result = module.failure_result(stdout, stderr, rc)
                self.assertEqual(result['changed'], changed)
                self.assertEqual(result.get('backup_file'), backup)

    def test_notes(self):
        self.assertEqual(module.notes('vesk7t-cli: note: a\nvesk7t-cli: b\nvesk7t-cli: note: c\n'),
                         ['a', 'c'])


class ProfileSource(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile('w', suffix='.json', delete=False) as f:
            f.write(text)
        self.addCleanup(os.unlink, f.name)
        return action.read_profile(f.name)

    def test_read(self):
        self.assertEqual(self.read(json.dumps(PROFILE)), PROFILE)
        for text in ('{"format": ', '[1]', ''):
            with self.subTest(text):
                with self.assertRaises(ValueError):
                    self.read(text)


if __name__ == '__main__':
    unittest.main()
