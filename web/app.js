// The page: connects to the module's serial adapter, reads and writes its
// record. Every list, unit, limit, check and frame comes from frames.wasm
// (codec.js); the port and its timing are transport.js's.
import { Codec, hex } from './codec.js';
import { profileText, ProfileRefusal, readProfile } from './profile.js';
import { LinkError, Transport } from './transport.js';

// The USB serial adapters modules are sold with: FTDI, Silicon Labs CP210x,
// WCH CH340, Prolific PL2303. A CDC-ACM adapter has no one vendor: "show
// every port" lists it.
const kAdapterFilters = [
  { usbVendorId: 0x0403 },
  { usbVendorId: 0x10c4 },
  { usbVendorId: 0x1a86 },
  { usbVendorId: 0x067b },
];
// As long as vesk7t-cli waits for an answer by default.
const kAnswerTimeoutMs = 1000;
const kBackupsKey = 'vesk7t.kept-records';
const kBackupsKept = 50;

const texts = {
  noSerial: 'This browser cannot reach serial ports (it has no Web Serial). Use a desktop version of '
    + 'Chrome, Edge or Opera; Safari and Firefox do not offer it, nor do browsers on phones. '
    + 'The page must also come from https:// or from this computer (localhost).',
  noPortChosen: 'No port was chosen. Press Connect and pick the module\'s adapter.',
  busy: 'The port could not be opened: another program probably holds it (a terminal, the '
    + 'configurator window, vesk7t-cli). Close that program and press Connect again.',
  timeout: 'No answer from the module. Check the cable and power, or the PC baud rate and parity: '
    + 'they must match the module\'s (try vesk7t-cli detect to find them).',
  checksum: 'The answer arrived damaged (bad checksum). Try again; if it persists, check the cable '
    + 'and the baud rate.',
  length: 'An answer of the wrong length arrived: this may not be the module. Check the port.',
  lost: 'The adapter was unplugged or stopped working during the exchange. Plug it in and press Connect.',
  closed: 'The port was closed.',
};

const $ = (id) => document.getElementById(id);
let codec;
let transport;
let port = null;
let portLabel = '';
let payload;           // the record in the form
let fieldErrors = new Map();
let working = false;

function say(text, bad = false) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('bad', bad);
}

// A failure once a write has gone out: its text says what the module may hold.
class AfterWrite extends Error {}

// Why an exchange failed, within a sentence.
function reason(error) {
  if (!(error instanceof LinkError)) return error && error.message ? error.message : String(error);
  return {
    timeout: 'no answer came',
    checksum: 'the answer arrived damaged (bad checksum)',
    length: 'an answer of the wrong length arrived',
    lost: 'the adapter was unplugged or stopped working',
    closed: 'the port was closed',
  }[error.kind] || error.message;
}

function failureText(error) {
  if (error instanceof AfterWrite) return error.message;
  if (error instanceof LinkError) return texts[error.kind] || error.message;
  return `Something went wrong: ${error && error.message ? error.message : error}`;
}

function field(name) { return codec.fields.findIndex((f) => f.name === name); }

// --- the form -------------------------------------------------------------

function optionText(f, row) {
  if (f.form === 'code') return `${row.code} (${row.value}${f.unit ? ` ${f.unit}` : ' chips'})`;
  return f.unit ? `${row.value} ${f.unit}` : row.value;
}

function buildForm() {
  const form = $('record');
  codec.fields.forEach((f, index) => {
    const row = document.createElement('div');
    row.className = 'row';
    const label = document.createElement('label');
    const id = `field-${f.key}`;
    label.htmlFor = id;
    label.textContent = f.label[0].toUpperCase() + f.label.slice(1) + (f.unit && f.kind !== 'coded' ? ` (${f.unit})` : '');
    let control;
    if (f.kind === 'coded') {
      control = document.createElement('select');
      for (const r of f.rows) control.add(new Option(optionText(f, r), String(r.code)));
      control.addEventListener('change', () => {
        const result = codec.setCode(payload, index, Number(control.value));
        if (result.payload) payload = result.payload;
      });
    } else {
      control = document.createElement('input');
      control.type = 'text';
      control.inputMode = f.kind === 'frequency' ? 'decimal' : 'numeric';
      control.autocomplete = 'off';
      // Checked as it is typed, so the verdict is there before a button is reached.
      control.addEventListener('input', () => takeText(index, control));
    }
    control.id = id;
    control.dataset.index = String(index);
    const help = document.createElement('p');
    help.className = 'help';
    help.id = `${id}-help`;
    help.textContent = f.help;
    const error = document.createElement('p');
    error.className = 'error';
    error.id = `${id}-error`;
    error.setAttribute('aria-live', 'polite');
    control.setAttribute('aria-describedby', `${help.id} ${error.id}`);
    row.append(label, control, f.kind === 'coded' ? '' : help, error);
    form.append(row);
  });
}

function takeText(index, control) {
  const result = codec.setField(payload, index, control.value.trim());
  const error = $(`${control.id}-error`);
  if (result.refusal) {
    fieldErrors.set(index, result.refusal);
    control.setAttribute('aria-invalid', 'true');
    error.textContent = result.refusal;
    return false;
  }
  fieldErrors.delete(index);
  control.removeAttribute('aria-invalid');
  error.textContent = '';
  payload = result.payload;
  return true;
}

// Shows `record` in the form; a code its list lacks gets an item of its own.
function show(record) {
  payload = Uint8Array.from(record);
  const shown = codec.values(payload);
  codec.fields.forEach((f, index) => {
    const control = $(`field-${f.key}`);
    if (f.kind === 'coded') {
      const code = String(shown.codes[index]);
      if (![...control.options].some((o) => o.value === code)) {
        control.add(new Option(`code ${code} (not in the list)`, code));
      }
      control.value = code;
    } else {
      control.value = shown.values[index];
      control.removeAttribute('aria-invalid');
      $(`${control.id}-error`).textContent = '';
    }
  });
  fieldErrors = new Map();
}

// What differs between two records, field by field: "net id: wrote 5, the module holds 6".
function differences(wanted, held) {
  const a = codec.values(wanted).values;
  const b = codec.values(held).values;
  return codec.fields.filter((_, i) => a[i] !== b[i]).map((f) => {
    const i = codec.fields.indexOf(f);
    return `${f.label}: wrote ${a[i]}, the module holds ${b[i]}`;
  }).join('; ');
}

const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

// --- traffic and kept records ---------------------------------------------

function traffic({ direction, bytes, time, note }) {
  const item = document.createElement('li');
  const arrow = { sent: 'PC → module', received: 'module → PC', dropped: 'module → PC', error: 'line' }[direction];
  item.textContent = `${time.toLocaleTimeString()} ${arrow}${note ? ` (${note})` : ''}: ${hex(bytes)}`;
  const list = $('traffic');
  list.append(item);
  while (list.children.length > 500) list.firstElementChild.remove();
  list.scrollTop = list.scrollHeight;
}

function keptRecords() {
  try { return JSON.parse(localStorage.getItem(kBackupsKey)) || []; } catch { return []; }
}

function keep(held) {
  const shown = codec.values(held);
  const record = { time: new Date().toISOString(), port: portLabel, payload: hex(held), values: {} };
  codec.fields.forEach((f, i) => { record.values[f.key] = shown.values[i]; });
  const all = [...keptRecords(), record].slice(-kBackupsKept);
  try { localStorage.setItem(kBackupsKey, JSON.stringify(all)); } catch { /* storage full or off */ }
  showKept();
}

function showKept() {
  const n = keptRecords().length;
  $('backups-count').textContent = n === 0 ? 'None yet.'
    : `${n} record${n === 1 ? '' : 's'} kept (the last ${kBackupsKept} are kept).`;
  $('download-backups').disabled = n === 0;
}

function downloadKept() {
  const blob = new Blob([JSON.stringify(keptRecords(), null, 2)], { type: 'application/json' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = 'vesk7t-kept-records.json';
  link.click();
  URL.revokeObjectURL(link.href);
}

// --- profiles -------------------------------------------------------------

// As vesk7t-cli reads a profile, at most.
const kProfileMostBytes = 1 << 20;

// The form's record as a profile file, as vesk7t-cli export writes it.
function saveProfile() {
  for (const control of $('record').querySelectorAll('input')) takeText(Number(control.dataset.index), control);
  if (fieldErrors.size > 0) {
    say(`Not saved: ${[...fieldErrors.values()].join('; ')}.`, true);
    return;
  }
  const blob = new Blob([profileText(codec, payload)], { type: 'application/json' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = 'vesk7t-profile.json';
  link.click();
  URL.revokeObjectURL(link.href);
  say('Saved the form\'s settings as a profile (vesk7t-profile.json).');
}

// A profile file into the form, refused as vesk7t-cli import refuses it.
async function loadProfile(file) {
  if (!file) return;
  try {
    if (file.size > kProfileMostBytes) {
      throw new ProfileRefusal(`${file.name}: larger than 1 MiB: not a profile (one is a few hundred bytes)`);
    }
    const { payload: loaded, notes } = readProfile(codec, await file.text(), file.name);
    show(loaded);
    say(['Loaded the profile into the form: press Write All to write it.', ...notes].join(' '));
  } catch (e) {
    if (!(e instanceof ProfileRefusal)) throw e;
    say(`Not loaded: ${e.message}`, true);
  }
}

// --- the port -------------------------------------------------------------

function lineSetting() {
  return { baudRate: Number($('pc-rate').value), parity: $('pc-parity').value };
}

function setConnected(connected) {
  $('connect').disabled = connected;
  $('disconnect').disabled = !connected;
  $('read-all').disabled = !connected || working;
  $('write-all').disabled = !connected || working;
  $('detect').disabled = working;
  $('known-ports').disabled = connected;
}

function describePort(p, n) {
  const info = p.getInfo();
  if (info.usbVendorId === undefined) return `Port ${n}`;
  const id = (v) => v.toString(16).padStart(4, '0');
  return `Port ${n} (USB ${id(info.usbVendorId)}:${id(info.usbProductId)})`;
}

async function listKnownPorts() {
  const select = $('known-ports');
  const ports = await navigator.serial.getPorts();
  select.length = 1;
  ports.forEach((p, i) => select.add(new Option(describePort(p, i + 1), String(i))));
  select.ports = ports;
}

// The port Connect or Detect is to use: the one picked in the list, else
// the browser's chooser. The chooser needs the click's user activation: it
// comes first. null when none is chosen.
async function choosePort() {
  const known = $('known-ports');
  if (known.value !== '' && known.ports) return known.ports[Number(known.value)];
  try {
    return await navigator.serial.requestPort($('every-port').checked ? {} : { filters: kAdapterFilters });
  } catch {
    say(texts.noPortChosen, true);
    return null;
  }
}

async function connect() {
  const chosen = await choosePort();
  if (!chosen) return;
  const { baudRate, parity } = lineSetting();
  try {
    await transport.open(chosen, baudRate, parity);
  } catch (e) {
    say(failureText(e), true);
    return;
  }
  port = chosen;
  portLabel = describePort(chosen, '');
  setConnected(true);
  say(`Connected at ${baudRate} Bd, parity ${parity}. Press Read All.`);
  listKnownPorts();
}

// One Read All at the setting the port is open at, waiting `waitMs`; null
// when nothing, or nothing sound, came back in time (on a real line, bytes at
// the wrong speed arrive as garbage).
async function tryReadAll(waitMs) {
  try {
    return (await transport.exchange(codec.readRequest(), waitMs)).payload;
  } catch (e) {
    if (e instanceof LinkError && ['timeout', 'checksum', 'length'].includes(e.kind)) return null;
    throw e;
  }
}

// Tries every setting of the shared search, in its order, as vesk7t-cli
// detect does, and stays at the first the module answers at.
async function detect() {
  const chosen = port || await choosePort();
  if (!chosen) return;
  const { order, marginMs } = codec.search;
  for (const [index, setting] of order.entries()) {
    say(`Detecting: ${setting.text} (${index + 1} of ${order.length})…`);
    await transport.close();
    try {
      await transport.open(chosen, setting.baud, setting.parity);
    } catch (e) {
      port = null;
      setConnected(false);
      throw e;
    }
    port = chosen;
    portLabel = describePort(chosen, '');
    const waitMs = setting.lineMs + marginMs;
    let record = await tryReadAll(waitMs);
    if (record && !codec.searchCountsAtOnce(record, index)) record = await tryReadAll(waitMs);
    if (!record) continue;
    $('pc-rate').value = String(setting.baud);
    $('pc-parity').value = setting.parity;
    show(record);
    say(`The module answers at ${setting.text}: the port stays there and the form shows its settings.`);
    listKnownPorts();
    return;
  }
  const { baudRate, parity } = lineSetting();
  await transport.close();
  try {
    await transport.open(chosen, baudRate, parity);
  } catch {
    port = null;
  }
  say(`No module answers at any of the ${order.length} settings. Check the cable, the power and the port.`, true);
}

async function disconnect(note = 'Disconnected.') {
  await transport.close();
  port = null;
  setConnected(false);
  say(note);
}

// A change of rate or parity reopens an open port at the new setting.
async function changeLine() {
  if (!port) return;
  const again = port;
  await transport.close();
  const { baudRate, parity } = lineSetting();
  try {
    await transport.open(again, baudRate, parity);
    say(`Reopened at ${baudRate} Bd, parity ${parity}.`);
  } catch (e) {
    port = null;
    setConnected(false);
    say(failureText(e), true);
  }
}

async function request(frame) {
  const answer = await transport.exchange(frame, kAnswerTimeoutMs);
  return answer.payload;
}

// One action at a time; the buttons wait while it runs.
async function run(action) {
  working = true;
  setConnected(true);
  try {
    await action();
  } catch (e) {
    say(failureText(e), true);
  } finally {
    working = false;
    setConnected(port !== null && transport.isOpen);
  }
}

async function readAll() {
  say('Reading…');
  show(await request(codec.readRequest()));
  say('Read: the form shows the module\'s settings.');
}

async function writeAll() {
  // Every typed value must be one the module takes.
  for (const control of $('record').querySelectorAll('input')) takeText(Number(control.dataset.index), control);
  if (fieldErrors.size > 0) {
    say(`Not written: ${[...fieldErrors.values()].join('; ')}.`, true);
    return;
  }
  const wanted = Uint8Array.from(payload);
  say('Reading the module first…');
  const held = await request(codec.readRequest());
  if (same(held, wanted)) {
    say('The module already holds these settings: nothing written.');
    return;
  }
  keep(held);
  say('Writing…');
  let echo;
  try {
    echo = await request(codec.writeRequest(wanted));
  } catch (e) {
    // Once the write is out, the message must not read as if nothing had been sent.
    throw new AfterWrite(`The write was sent, but ${reason(e)}: the module may hold the new record; read it to see.`);
  }
  if (!same(echo, wanted)) {
    say(`The answer to the write differs from what was sent: ${differences(wanted, echo)}`, true);
    return;
  }
  // The module now talks at the rate and parity of the record: follow it.
  const shown = codec.values(wanted);
  const rate = shown.values[field('McuBaudRate')];
  const parity = shown.values[field('McuParity')];
  const { baudRate, parity: pcParity } = lineSetting();
  let moved = '';
  if ([...$('pc-rate').options].some((o) => o.value === rate)
      && [...$('pc-parity').options].some((o) => o.value === parity)
      && (Number(rate) !== baudRate || parity !== pcParity)) {
    $('pc-rate').value = rate;
    $('pc-parity').value = parity;
    await changeLine();
    moved = ` The module now talks at ${rate} Bd, parity ${parity}: the port follows.`;
  }
  let back;
  try {
    back = await request(codec.readRequest());
  } catch (e) {
    throw new AfterWrite(`Written (the echo matched), but the read-back got ${reason(e)}.`);
  }
  if (!same(back, wanted)) {
    say(`Written, but reading back the module holds other values: ${differences(wanted, back)}`, true);
    return;
  }
  show(back);
  say(`Written and verified: the module holds the new settings.${moved}`);
}

// --- the service worker ---------------------------------------------------

function offerUpdates() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').then((registration) => {
    const ask = (worker) => {
      if (!worker || !navigator.serviceWorker.controller) return;
      $('update').hidden = false;
      $('update-now').onclick = () => worker.postMessage('update');
      $('update-later').onclick = () => { $('update').hidden = true; };
    };
    ask(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker.addEventListener('statechange', () => { if (worker.state === 'installed') ask(worker); });
    });
  }).catch(() => { /* the page works without it */ });
  let reloading = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (!reloading) { reloading = true; location.reload(); }
  });
}

// --- start ----------------------------------------------------------------

async function start() {
  // Fetched whole: any static server will do, whatever type it gives .wasm.
  const wasm = await fetch('frames.wasm');
  if (!wasm.ok) throw new Error(`frames.wasm: ${wasm.status} ${wasm.statusText}`);
  codec = await Codec.load(await wasm.arrayBuffer());
  for (const rate of codec.table.pcRates) $('pc-rate').add(new Option(String(rate), String(rate)));
  $('pc-rate').value = String(codec.table.pcRate);
  for (const row of codec.table.pcParities) $('pc-parity').add(new Option(row.value, row.value));
  buildForm();
  show(codec.defaults());
  showKept();
  $('download-backups').addEventListener('click', downloadKept);
  $('save-profile').addEventListener('click', saveProfile);
  $('load-profile').addEventListener('change', (event) => {
    loadProfile(event.target.files[0]).finally(() => { event.target.value = ''; });
  });
  $('clear-traffic').addEventListener('click', () => { $('traffic').textContent = ''; });
  offerUpdates();

  if (!('serial' in navigator)) {
    $('unsupported').textContent = texts.noSerial;
    $('unsupported').hidden = false;
    $('connect').disabled = true;
    $('detect').disabled = true;
    say(texts.noSerial, true);
    return;
  }
  transport = new Transport(codec, {
    onTraffic: traffic,
    onLost: () => { port = null; setConnected(false); say(texts.lost, true); },
  });
  $('connect').addEventListener('click', connect);
  $('disconnect').addEventListener('click', () => disconnect());
  $('detect').addEventListener('click', () => run(detect));
  $('read-all').addEventListener('click', () => run(readAll));
  $('write-all').addEventListener('click', () => run(writeAll));
  $('pc-rate').addEventListener('change', () => run(changeLine));
  $('pc-parity').addEventListener('change', () => run(changeLine));
  navigator.serial.addEventListener('connect', () => listKnownPorts());
  navigator.serial.addEventListener('disconnect', (event) => {
    transport.disconnected(event.target);
    listKnownPorts();
  });
  // Leaving the page closes the port, so another program (or tab) can have it.
  window.addEventListener('pagehide', () => { transport.close(); });
  await listKnownPorts();
  document.body.dataset.ready = 'true';
}

start().catch((e) => say(`The page could not start: ${e && e.message ? e.message : e}`, true));
