// Profiles: the page's (profile.js on frames.wasm) against vesk7t-cli's, byte
// for byte and refusal for refusal, and both ways through the page in
// headless Chromium. VESK_CLI: vesk7t-cli; VESK_MODULE: the emulator;
// FRAMES_WASM: the module.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';

import { Codec } from '../codec.js';
import { profileText, ProfileRefusal, readProfile } from '../profile.js';

const codec = await Codec.load(fs.readFileSync(process.env.FRAMES_WASM));
const cli = process.env.VESK_CLI;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk7t-profile-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

async function withModule(args, body) {
  const child = spawn(process.env.VESK_MODULE, ['--port-dir', path.join(scratch, 'ports'), '--any-rate', ...args],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    readline.createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error(`vesk7t-module ended (${code})`)));
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    return await body(line.split(' ')[1]);
  } finally {
    child.kill('SIGTERM');
    await exited;
  }
}

const exportOf = (device) => execFileSync(cli, ['export', '-p', device], { encoding: 'utf8' });

// Modules whose records exercise every form a value takes in a profile:
// names, numbers with and without decimals, codes, codes out of their
// tables, frequencies that read as whole, long and tiny MHz values.
const kModules = [
  [],
  ['--freq', '868.5', '--net', '17', '--bw', '62.5', '--power', '3', '--mode', 'node', '--node', '65535'],
  ['--module-parity', 'even', '--sf', '12', '--sleep', '10', '--breath', '2', '--freq', '140'],
  ['--bw-code', '255', '--mode-code', '9', '--module-baud-code', '200', '--sf-code', '0', '--freq-code', '1'],
  ['--freq-code', '16777215', '--power-code', '0', '--module-parity-code', '3'],
  ['--freq-code', '12345', '--sleep-code', '77', '--breath-code', '250'],
  ['--freq', '0.01'],
  ['--freq', '989.99', '--module-baud', '115200'],
];

test('a module\'s record: the page writes vesk7t-cli export\'s text byte for byte and reads it back', async () => {
  for (const args of kModules) {
    await withModule(args, async (device) => {
      const exported = exportOf(device);
      const { payload, notes } = readProfile(codec, exported, 'exported.json');
      assert.deepEqual(notes, [], args.join(' '));
      assert.equal(profileText(codec, payload), exported, args.join(' '));
    });
  }
});

test('a profile the page writes, vesk7t-cli import writes to a module, which then holds that record', async () => {
  const want = readProfile(codec, await withModule(kModules[3], async (d) => exportOf(d)), 'x').payload;
  const file = path.join(scratch, 'from-page.json');
  fs.writeFileSync(file, profileText(codec, want));
  await withModule([], async (device) => {
    execFileSync(cli, ['import', '-p', device, '--force', file], { stdio: ['ignore', 'ignore', 'pipe'] });
    assert.equal(exportOf(device), profileText(codec, want));
  });
});

// Bad profiles: each refused by the page with vesk7t-cli import's own words.
const good = JSON.parse(await withModule(kModules[1], async (d) => exportOf(d)));
const edited = (change) => {
  const p = structuredClone(good);
  change(p);
  return JSON.stringify(p, null, 2);
};
const kBadFiles = [
  ['an array', '[1, 2]'],
  ['a string', '"vesk7t-profile"'],
  ['an unknown key', edited((p) => { p.frequncy_mhz = 1; })],
  ['a misspelt key', edited((p) => { p.powr = 5; })],
  ['a key two names are equally close to', edited((p) => { p.net = 1; })],
  ['a misspelt key in capitals', edited((p) => { p.POWR = 5; })],
  ['a power as text', edited((p) => { p.power = '5'; })],
  ['a mode as a number', edited((p) => { p.mode = 1; })],
  ['a net id that is null', edited((p) => { p.net_id = null; })],
  ['a node id that is a boolean', edited((p) => { p.node_id = true; })],
  ['a key with a control character', edited((p) => { p['bad\u001bkey'] = 1; })],
  ['a missing key', edited((p) => { delete p.net_id; })],
  ['two missing keys', edited((p) => { delete p.power; delete p.bandwidth_khz; })],
  ['another format', edited((p) => { p.format = 'other'; })],
  ['a format that is a number', edited((p) => { p.format = 7; })],
  ['a version 0', edited((p) => { p.version = 0; })],
  ['a version as text', edited((p) => { p.version = '1'; })],
  ['a version 1.5', '{"format":"vesk7t-profile","version":1.5}'],
  ['a newer version', edited((p) => { p.version = 2; })],
  ['a net id too high', edited((p) => { p.net_id = 256; })],
  ['a node id with a fraction', edited((p) => { p.node_id = 1.5; })],
  ['a negative node id', edited((p) => { p.node_id = -1; })],
  ['a bandwidth not in the table', edited((p) => { p.bandwidth_khz = 100; })],
  ['a parity not in the table', edited((p) => { p.module_parity = 'mark'; })],
  ['a parity as a number', edited((p) => { p.module_parity = 0; })],
  ['a code out of range', edited((p) => { p.power = { code: 256 }; })],
  ['an object that is not a code', edited((p) => { p.power = { code: 1, more: 2 }; })],
  ['a frequency as text', edited((p) => { p.frequency_mhz = '868.5'; })],
  ['a frequency code too high', edited((p) => { p.frequency_code = 16777216; })],
  ['a frequency in the gap, its code left out', edited((p) => { p.frequency_mhz = 120; delete p.frequency_code; })],
  ['a frequency with three decimals that disagrees with its code', edited((p) => { p.frequency_mhz = 868.505; })],
  ['nested too deeply', edited((p) => { p.power = { code: { code: 1 } }; })],
  ['an array nested too deeply', edited((p) => { p.power = [[1]]; })],
  ['a key given twice', '{"format":"vesk7t-profile","format":"vesk7t-profile"}'],
  ['a key given twice inside a code', '{"format":"vesk7t-profile","power":{"code":1,"code":2}}'],
  ['a number past a double', '{"format":"vesk7t-profile","net_id":1e999}'],
  ['a NUL byte', `${edited(() => {})}\0`],
  ['a long unknown key', edited((p) => { p['k'.repeat(300)] = 1; })],
];
// Not JSON: both say so; the parser's own words after that are not held equal.
const kNotJson = [
  ['empty', ''],
  ['text after the object', `${edited(() => {})} x`],
  ['a missing comma', '{"format":"vesk7t-profile" "version":1}'],
];

// The file's path names it in both messages.
function cliRefusal(file, text) {
  fs.writeFileSync(file, text);
  const run = spawnSync(cli, ['import', '-p', path.join(scratch, 'no-such-port'), file], { encoding: 'utf8' });
  assert.notEqual(run.status, 0, `vesk7t-cli took ${file}`);
  return run.stderr.split('\n')[0];
}

function pageRefusal(name, text) {
  try {
    readProfile(codec, text, name);
  } catch (e) {
    if (e instanceof ProfileRefusal) return `vesk7t-cli: ${e.message}`;
    throw e;
  }
  return assert.fail(`the page took ${name}`);
}

test('a bad profile: the page refuses it with vesk7t-cli import\'s reason', () => {
  for (const [what, text] of kBadFiles) {
    const name = path.join(scratch, `${what.replaceAll(' ', '-')}.json`);
    assert.equal(pageRefusal(name, text), cliRefusal(name, text), what);
  }
  for (const [what, text] of kNotJson) {
    const name = path.join(scratch, `${what.replaceAll(' ', '-')}.json`);
    const prefix = `vesk7t-cli: ${name}: not a JSON profile: `;
    assert.ok(cliRefusal(name, text).startsWith(prefix), what);
    assert.ok(pageRefusal(name, text).startsWith(prefix), what);
  }
});

test('a profile whose MHz value and code disagree: the same note, and the MHz value wins', async () => {
  const text = edited((p) => { p.frequency_mhz = 433.5; });
  const file = path.join(scratch, 'disagree.json');
  fs.writeFileSync(file, text);
  const { payload, notes } = readProfile(codec, text, file);
  await withModule([], async (device) => {
    const run = spawnSync(cli, ['import', '-p', device, '--force', file], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(notes.map((n) => `vesk7t-cli: note: ${n}`), run.stderr.split('\n').filter((l) => l.includes('disagree')));
    assert.equal(exportOf(device), profileText(codec, payload));
  });
});
