// What drives the page in headless Chromium against the emulated module, for
// its end-to-end tests and its figures: the site served as any static server
// would, vesk7t-module on a pseudo-terminal, and a stand-in for
// navigator.serial whose bytes this process carries to and from that
// pseudo-terminal, setting its line as the page opens the port so the
// emulator's UART-rate model applies.
// VESK_MODULE: the emulator; SITE_DIR: the laid-out page (build/web).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import tty from 'node:tty';

import { Codec } from '../codec.js';

export const site = path.resolve(process.env.SITE_DIR);
export const codec = await Codec.load(fs.readFileSync(path.join(site, 'frames.wasm')));

// --- the site, served as any static server would --------------------------

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json' };
export function serve() {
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

export class Module {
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
export function standIn({ echo = false } = {}) {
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
          window.serialStandIn.wroteAt = performance.now();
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
    // When the page last handed bytes to the port, and the port last gave
    // the page bytes: what the page's figures tell its own time apart by.
    wroteAt: 0,
    deliveredAt: 0,
    deliver: (bytes) => {
      window.serialStandIn.deliveredAt = performance.now();
      port.controller.enqueue(Uint8Array.from(bytes));
    },
    // What Chromium does when the adapter goes away under a read.
    lose: () => port.controller.error(new DOMException('The device has been lost.', 'NetworkError')),
  };
}

// The pseudo-terminal's side of the stand-in, in this process.
export async function bridge(page, module) {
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
