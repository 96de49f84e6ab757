// The web page's figures, as rows of a Markdown table (Measure | Vesk_7T |
// Goal | How) on stdout: what a browser transfers, how soon the page is
// interactive the first time and from the service worker's cache, how long
// Read All takes to show the values at 9600 Bd against the time its two
// frames need on the line, and the page's JavaScript heap over 1,000 Read
// Alls. Headless Chromium, the site served from SITE_DIR, the emulated
// module VESK_MODULE behind the stand-in serial port of the page's tests.
// Run by scripts/bench-web.sh.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

import { bridge, Module, serve, site, standIn } from '../test-support/page_harness.mjs';

const kWait = { timeout: 30000 };
const kRuns = 15;
const kReadAlls = 2000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const highest = (values) => Math.max(...values);
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const ms = (value) => `${value.toFixed(1)} ms`;
const rows = [];
const row = (measure, value, goal, how) => rows.push(`| ${measure} | ${value} | ${goal} | ${how} |`);

// --- what a browser transfers ----------------------------------------------

const files = fs.readdirSync(site).filter((f) => fs.statSync(path.join(site, f)).isFile()).sort();
let raw = 0;
let compressed = 0;
let wasm = 0;
for (const file of files) {
  const bytes = fs.readFileSync(path.join(site, file));
  const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  compressed += gzipped;
  if (file === 'frames.wasm') wasm = gzipped;
  if (file === 'frames.wasm') row('`frames.wasm`, gzip -9', `${kb(gzipped)} (${kb(bytes.length)} as built)`, 'well under 100 KB', 'zlib level 9, as a web server would send it');
}
row(`The whole site (${files.length} files), gzip -9`, `${kb(compressed)} (${kb(raw)} as built)`, 'under 150 KB',
  `every file of the site: ${files.join(', ')}`);

// --- loading ----------------------------------------------------------------

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const server = await serve();
const origin = `http://127.0.0.1:${server.address().port}/`;
const ready = async (page) => {
  await page.waitForSelector('body[data-ready="true"]', kWait);
  return page.evaluate(() => performance.now());
};

const first = [];
const cached = [];
for (let i = 0; i < kRuns; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(origin);
  first.push(await ready(page));
  await page.evaluate(() => navigator.serviceWorker.ready);
  if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null))) {
    await page.reload();
    await ready(page);
  }
  await page.reload();
  cached.push(await ready(page));
  await context.close();
}
row('First load to an interactive page', `${ms(median(first))} median, ${ms(highest(first))} at most`, '—',
  `${kRuns} fresh browser contexts (empty cache), from navigation to the form ready (frames.wasm loaded, lists filled), localhost`);
row('Load from the service worker\'s cache', `${ms(median(cached))} median, ${ms(highest(cached))} at most`, '—',
  `the same, reloaded once the service worker controls the page`);

// --- Read All through the stand-in port -------------------------------------

// Clicks Read All and waits, in the page, until the status says the form
// shows the record: the milliseconds between (total), and the page's own
// part of them (from the click to the request handed to the port, and from
// the answer's last bytes handed to the page to the values shown).
const readAllTime = (page) => page.evaluate(async () => {
  const status = document.getElementById('status');
  const start = performance.now();
  const shown = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (status.textContent.startsWith('Read:')) {
        observer.disconnect();
        resolve();
      }
    });
    observer.observe(status, { childList: true, characterData: true, subtree: true });
  });
  document.getElementById('read-all').click();
  await shown;
  const end = performance.now();
  const line = window.serialStandIn;
  return { total: end - start, page: (line.wroteAt - start) + (end - line.deliveredAt) };
});

async function connectedPage(module, rate) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(standIn, {});
  await bridge(page, module);
  await page.goto(origin);
  await ready(page);
  if (rate !== undefined) await page.selectOption('#pc-rate', String(rate));
  await page.click('#connect');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('Connected'), null, kWait);
  return page;
}

{
  const module = await Module.start([]);
  const page = await connectedPage(module);
  await readAllTime(page);  // the first, with the reader's start, is not counted
  const runs = [];
  for (let i = 0; i < 30; ++i) runs.push(await readAllTime(page));
  const totals = runs.map((r) => r.total);
  const own = runs.map((r) => r.page);
  // 25-byte request and 25-byte answer, 10 bits a byte (8N1), at 9600 Bd.
  const lineTime = (2 * 25 * 10 * 1000) / 9600;
  row('Read All to the values shown, 9600 Bd', `${ms(median(totals))} median, ${ms(highest(totals))} at most`,
    `line time + 15 ms = ${ms(lineTime + 15)}`,
    `30 Read Alls, click to the status saying the form shows the record; the line time of the two frames is ${ms(lineTime)}, which the emulated module takes for each; the stand-in port adds a round trip to this process for the request and one for each piece of the answer`);
  row('The page\'s own part of that', `${ms(median(own))} median, ${ms(highest(own))} at most`, 'within the 15 ms',
    'click to the request handed to the port, plus the answer\'s last bytes handed to the page to the values shown');
  await page.context().close();
  await module.stop();
}

// --- memory over many Read Alls ---------------------------------------------

{
  const module = await Module.start(['--module-baud', '115200']);
  const page = await connectedPage(module, 115200);
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const heap = async () => {
    await session.send('HeapProfiler.collectGarbage');
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'JSHeapUsedSize').value;
  };
  const heaps = [];
  for (let i = 1; i <= kReadAlls; ++i) {
    await readAllTime(page);
    if ([10, 500, 1000, 1500, kReadAlls].includes(i)) heaps.push([i, await heap()]);
  }
  row(`JavaScript heap over ${kReadAlls} Read Alls`, heaps.map(([i, h]) => `${kb(h)} after ${i}`).join(', '),
    'flat', 'used heap after a forced garbage collection (Chromium\'s own metrics), module and page at 115200 Bd; the traffic panel keeps the last 500 frames, which 250 Read Alls fill, so from there on nothing should grow');
  await page.context().close();
  await module.stop();
}

await browser.close();
server.close();
console.log(rows.join('\n'));
