// The page in headless Chromium against the emulated module, through the
// stand-in serial port of ../test-support/page_harness.mjs.
// VESK_MODULE: the emulator; SITE_DIR: the laid-out page (build/web);
// VESK_CLI: vesk7t-cli, for the profiles both write.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, describe, test } from 'node:test';

import { chromium } from 'playwright-core';

import { bridge, codec, Module, serve, standIn } from '../test-support/page_harness.mjs';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const kWait = { timeout: 15000 };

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
