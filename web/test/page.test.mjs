// The page in headless Chromium against the emulated module: a stand-in
// for navigator.serial carries the page's bytes to and from vesk7t-module's
// pseudo-terminal through this process, whose line settings it sets as the
// page opens the port, so the emulator's UART-rate model applies.
// VESK_MODULE: the emulator; SITE_DIR: the laid-out page (build/web).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, describe, test } from 'node:test';
import tty from 'node:tty';

import { chromium } from 'playwright-core';

import { Codec } from '../codec.js';

const site = path.resolve(process.env.SITE_DIR);
const codec = await Codec.load(fs.readFileSync(path.join(site, 'frames.wasm')));
const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const kWait = { timeout: 15000 };

// --- the site, served as any static server would --------------------------

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json' };
function serve() {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.replace(/^\/$/, '/index.html');
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- the emulated module ---------------------------------------------------

class Module {
  static async start(args) {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk7t-web-'));
    const child = spawn(process.env.VESK_MODULE, ['--port-dir', path.join(scratch, 'ports'), '--verbose', ...args],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    const module = new Module(child, scratch);
    const line = await new Promise((resolve, reject) => {
      readline.createInterface({ input: child.stdout }).once('line', resolve);
      child.once('exit', (code) => reject(new Error(`vesk7t-module ended (${code}): ${module.trace}`)));
    });
    module.device = line.split(' ')[1];
    return module;
  }

  constructor(child, scratch) {
    this.child = child;
    this.scratch = scratch;
    this.trace = '';
    child.stderr.on('data', (d) => { this.trace += d; });
  }

  // The frames of the trace whose line names `what` ("write request", "answer").
  frames(what) {
    return this.trace.split('\n').filter((l) => l.includes(` ${what} `))
      .map((l) => Uint8Array.from(l.trim().split(/\s+/).filter((w) => /^[0-9A-F]{2}$/.test(w)), (h) => parseInt(h, 16)));
  }

  // The record the module gave in its last answer.
  lastAnswer() {
    const answers = this.frames('answer');
    codec.resetReader();
    return codec.push(answers[answers.length - 1]).frames[0].payload;
  }

  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      const exited = new Promise((resolve) => this.child.once('exit', resolve));
      this.child.kill('SIGTERM');
      await exited;
    }
    fs.rmSync(this.scratch, { recursive: true, force: true });
  }
}

// --- navigator.serial in the page, bridged to the pseudo-terminal -----------

// With `echo`, the adapter hears itself (an RS-485 adapter, a loopback): every
// byte the page sends comes back to it too.
function standIn({ echo = false } = {}) {
  const log = [];
  class StandInPort extends EventTarget {
    getInfo() { return { usbVendorId: 0x0403, usbProductId: 0x6001 }; }
    async open(options) {
      for (const key of ['baudRate', 'dataBits', 'stopBits', 'parity', 'flowControl', 'bufferSize']) {
        if (!(key in options)) throw new TypeError(`the page left ${key} to its default`);
      }
      if (this.readable) throw new DOMException('The port is already open.', 'InvalidStateError');
      await window.serialOpen(options);
      log.push(`open ${options.baudRate} ${options.parity}`);
      this.readable = new ReadableStream({
        start: (controller) => { this.controller = controller; },
        cancel: () => { log.push('reader cancelled'); },
      });
      this.writable = new WritableStream({
        write: async (chunk) => {
          if (echo) this.controller.enqueue(Uint8Array.from(chunk));
          await window.serialWrite(Array.from(chunk));
        },
      });
    }
    async close() {
      if (this.readable.locked || this.writable.locked) {
        log.push('close refused: a stream is locked');
        throw new DOMException('locked', 'InvalidStateError');
      }
      await window.serialClose();
      this.readable = null;
      this.writable = null;
      log.push('close');
    }
  }
  const port = new StandInPort();
  let granted = false;
  const serial = new EventTarget();
  serial.requestPort = async (options) => { log.push(`requestPort ${JSON.stringify(options)}`); granted = true; return port; };
  serial.getPorts = async () => (granted ? [port] : []);
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
  window.serialStandIn = {
    log,
    deliver: (bytes) => port.controller.enqueue(Uint8Array.from(bytes)),
    // What Chromium does when the adapter goes away under a read.
    lose: () => port.controller.error(new DOMException('The device has been lost.', 'NetworkError')),
  };
}

// The pseudo-terminal's side of the stand-in, in this process.
async function bridge(page, module) {
  let fd = null;
  let stream = null;
  await page.exposeFunction('serialOpen', (o) => {
    const parity = { none: ['-parenb'], even: ['parenb', '-parodd'], odd: ['parenb', 'parodd'] }[o.parity];
    execFileSync('stty', ['-F', module.device, 'raw', '-echo', String(o.baudRate), `cs${o.dataBits}`,
      o.stopBits === 2 ? 'cstopb' : '-cstopb', ...parity, o.flowControl === 'hardware' ? 'crtscts' : '-crtscts', 'clocal']);
    fd = fs.openSync(module.device, fs.constants.O_RDWR | fs.constants.O_NOCTTY | fs.constants.O_NONBLOCK);
    stream = new tty.ReadStream(fd);
    stream.on('data', (bytes) => {
      page.evaluate((b) => window.serialStandIn.deliver(b), Array.from(bytes)).catch(() => {});
    });
    // The module's end of the pseudo-terminal is gone: the adapter is lost.
    const lose = () => { page.evaluate(() => window.serialStandIn.lose()).catch(() => {}); };
    stream.on('error', lose);
    stream.on('end', lose);
  });
  await page.exposeFunction('serialWrite', (bytes) => { fs.writeSync(fd, Uint8Array.from(bytes)); });
  await page.exposeFunction('serialClose', () => {
    stream.removeAllListeners('error');
    stream.removeAllListeners('end');
    stream.on('error', () => {});
    stream.destroy();
    stream = null;
    fd = null;
  });
}

// --- the page --------------------------------------------------------------

const field = (key) => `#field-${key}`;
const status = (page) => page.locator('#status').textContent();
async function statusSays(page, words) {
  try {
    await page.waitForFunction((w) => document.getElementById('status').textContent.includes(w), words, kWait);
  } catch (e) {
    throw new Error(`the status never says "${words}"; it says "${await status(page)}"`);
  }
}

// Presses Tab until `id` has the focus; fails if it never does.
async function tabTo(page, id) {
  for (let i = 0; i < 60; ++i) {
    if (await page.evaluate(() => document.activeElement && document.activeElement.id) === id) return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reaches #${id}`);
}

async function axeViolations(page) {
  await page.addScriptTag({ content: axeSource });
  const result = await page.evaluate(() => window.axe.run(document));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(', ')}`);
}

let browser;
let server;
let origin;
before(async () => {
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  server = await serve();
  origin = `http://127.0.0.1:${server.address().port}/`;
});
after(async () => {
  await browser.close();
  server.close();
});

async function openPage(module, options = {}, line = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  if (module) {
    await page.addInitScript(standIn, line);
    await bridge(page, module);
  }
  await page.goto(origin);
  await page.waitForSelector('body[data-ready="true"]', kWait);
  return page;
}

describe('with the emulated module', () => {
  let module;
  let page;
  before(async () => {
    module = await Module.start(['--freq', '868.5', '--net', '17', '--bw', '250', '--power', '3', '--mode', 'node']);
    page = await openPage(module);
  });
  after(async () => {
    await page.context().close();
    await module.stop();
  });

  test('by keyboard alone: Connect, Read All shows the module\'s record', async () => {
    await tabTo(page, 'connect');
    await page.keyboard.press('Enter');
    await statusSays(page, 'Connected');
    assert.match((await page.evaluate(() => window.serialStandIn.log))[0], /^requestPort \{"filters":\[/);
    await tabTo(page, 'read-all');
    await page.keyboard.press('Enter');
    await statusSays(page, 'Read:');
    const bandwidth = codec.fields.find((f) => f.key === 'bandwidth_khz').rows.find((r) => r.value === '250');
    const mode = codec.fields.find((f) => f.key === 'mode').rows.find((r) => r.value === 'node');
    assert.deepEqual(
      await Promise.all(['frequency_mhz', 'net_id', 'bandwidth_khz', 'power', 'mode'].map((k) => page.inputValue(field(k)))),
      ['868.50', '17', String(bandwidth.code), '3', String(mode.code)]);
    // WEB_SCREENSHOT: where to save the page as it is now (docs/web-read-all.png).
    if (process.env.WEB_SCREENSHOT) await page.screenshot({ path: process.env.WEB_SCREENSHOT, fullPage: true });
  });

  test('the page has no accessibility violations, light and dark, desktop and phone width', async () => {
    for (const colorScheme of ['light', 'dark']) {
      for (const width of [1280, 360]) {
        await page.emulateMedia({ colorScheme });
        await page.setViewportSize({ width, height: 800 });
        assert.deepEqual(await axeViolations(page), [], `${colorScheme}, ${width} px`);
        assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
          `nothing wider than ${width} px`);
      }
    }
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  test('by keyboard alone: a changed value, Write All writes it, and the module holds it', async () => {
    const writesBefore = module.frames('write request').length;
    await page.focus(field('net_id'));
    await page.keyboard.press('Control+A');
    await page.keyboard.type('42');
    await tabTo(page, 'write-all');
    await page.keyboard.press('Enter');
    await statusSays(page, 'Written and verified');
    assert.equal(module.frames('write request').length, writesBefore + 1);
    const held = codec.values(module.lastAnswer()).values;
    assert.equal(held[codec.fields.findIndex((f) => f.key === 'net_id')], '42');
    assert.equal(held[codec.fields.findIndex((f) => f.key === 'frequency_mhz')], '868.50', 'the rest is kept');
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('vesk7t.kept-records')));
    assert.equal(kept.at(-1).values.net_id, '17', 'the record it held is kept');
  });

  test('a record the module holds already is not written again', async () => {
    const writesBefore = module.frames('write request').length;
    await page.click('#write-all');
    await statusSays(page, 'already holds these settings: nothing written');
    assert.equal(module.frames('write request').length, writesBefore);
  });

  test('a value the module cannot take is refused before anything is sent', async () => {
    const writesBefore = module.frames('write request').length;
    await page.fill(field('frequency_mhz'), '120');
    await page.click('#write-all');
    await statusSays(page, 'Not written');
    assert.equal(await page.getAttribute(field('frequency_mhz'), 'aria-invalid'), 'true');
    assert.equal(module.frames('write request').length, writesBefore);
    await page.fill(field('frequency_mhz'), '868.5');
  });

  test('at another PC rate the port is reopened, and no answer says what to try', async () => {
    await page.selectOption('#pc-rate', '19200');
    await statusSays(page, 'Reopened at 19200');
    await page.click('#read-all');
    await statusSays(page, 'No answer');
    assert.match(await status(page), /detect/);
    await page.selectOption('#pc-rate', '9600');
    await statusSays(page, 'Reopened at 9600');
    await page.click('#read-all');
    await statusSays(page, 'Read:');
  });

  test('Disconnect cancels the reader and releases the streams before closing the port', async () => {
    await page.click('#disconnect');
    await statusSays(page, 'Disconnected');
    const log = await page.evaluate(() => window.serialStandIn.log);
    assert.deepEqual(log.slice(-2), ['reader cancelled', 'close']);
    assert.ok(!log.some((l) => l.startsWith('close refused')), log.join('; '));
  });
});

// A test with a module of its own on a page of its own.
async function withModule(args, line, body) {
  const module = await Module.start(args);
  const page = await openPage(module, {}, line);
  try {
    await body(module, page);
  } finally {
    await page.context().close();
    await module.stop();
  }
}

const fieldIndex = (key) => codec.fields.findIndex((f) => f.key === key);

test('Detect finds a module at 1200 Bd through the shared search order, and stays at that setting', async () => {
  await withModule(['--module-baud', '1200', '--net', '9'], {}, async (module, page) => {
    await page.click('#detect');
    await statusSays(page, 'The module answers at 1200 Bd, parity none');
    assert.equal(await page.inputValue('#pc-rate'), '1200');
    assert.equal(await page.inputValue('#pc-parity'), 'none');
    assert.equal(await page.inputValue(field('net_id')), '9');
    const { order } = codec.search;
    const tried = order.slice(0, order.findIndex((s) => s.baud === 1200 && s.parity === 'none') + 1);
    const opens = (await page.evaluate(() => window.serialStandIn.log)).filter((l) => l.startsWith('open '));
    assert.deepEqual(opens, tried.map((s) => `open ${s.baud} ${s.parity}`));
    // Connected there: Read All is answered without touching the setting.
    await page.click('#read-all');
    await statusSays(page, 'Read:');
    assert.equal(await page.isDisabled('#write-all'), false);
  });
});

test('on a line that echoes what is sent, the echo is skipped: Read All and Write All work', async () => {
  await withModule(['--net', '3'], { echo: true }, async (module, page) => {
    await page.click('#connect');
    await statusSays(page, 'Connected');
    await page.click('#read-all');
    await statusSays(page, 'Read:');
    assert.equal(await page.inputValue(field('net_id')), '3');
    await page.fill(field('net_id'), '4');
    await page.click('#write-all');
    await statusSays(page, 'Written and verified');
    assert.equal(codec.values(module.lastAnswer()).values[fieldIndex('net_id')], '4');
    const traffic = await page.textContent('#traffic');
    assert.match(traffic, /echo of the request: skipped/);
  });
});

test('the module gone half-way through a write: the page says it may hold the new record', async () => {
  await withModule(['--delay', '600'], {}, async (module, page) => {
    await page.click('#connect');
    await statusSays(page, 'Connected');
    await page.click('#read-all');
    await statusSays(page, 'Read:');
    await page.fill(field('net_id'), '77');
    await page.click('#write-all');
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('Writing'), null, kWait);
    for (let i = 0; i < 100 && module.frames('write request').length === 0; ++i) await new Promise((r) => setTimeout(r, 20));
    assert.equal(module.frames('write request').length, 1, 'the write reached the module');
    module.child.kill('SIGKILL');
    await statusSays(page, 'The write was sent, but');
    assert.match(await status(page), /may hold the new record; read it to see/);
  });
});

test('profiles through the page: vesk7t-cli export\'s file loads, and the page saves that text byte for byte', async () => {
  await withModule(['--freq', '915.25', '--net', '200', '--bw-code', '255', '--module-parity', 'odd'], {}, async (module, page) => {
    const exported = execFileSync(process.env.VESK_CLI, ['export', '-p', module.device, '--parity', 'odd'], { encoding: 'utf8' });
    await page.setInputFiles('#load-profile', { name: 'exported.json', mimeType: 'application/json', buffer: Buffer.from(exported) });
    await statusSays(page, 'Loaded the profile');
    assert.equal(await page.inputValue(field('net_id')), '200');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-profile')]);
    assert.equal(fs.readFileSync(await download.path(), 'utf8'), exported);
    await page.setInputFiles('#load-profile', { name: 'bad.json', mimeType: 'application/json', buffer: Buffer.from('{"format": 1}') });
    await statusSays(page, 'Not loaded: bad.json: ');
  });
});

test('offline: a second load from the service worker alone gives an interactive page', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(origin);
    await page.waitForSelector('body[data-ready="true"]', kWait);
    await page.evaluate(() => navigator.serviceWorker.ready);
    if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null))) {
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]', kWait);
    }
    await context.setOffline(true);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]', kWait);
    await page.fill(field('net_id'), '300');
    assert.equal(await page.getAttribute(field('net_id'), 'aria-invalid'), 'true', 'frames.wasm checks what is typed');
  } finally {
    await context.close();
  }
});

test('a browser without Web Serial is told which browsers have it', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(() => { delete Navigator.prototype.serial; });
  await page.goto(origin);
  await page.waitForSelector('#unsupported:not([hidden])', kWait);
  assert.match(await page.textContent('#unsupported'), /Chrome, Edge or Opera; Safari and Firefox do not/);
  assert.equal(await page.isDisabled('#connect'), true);
  await context.close();
});
