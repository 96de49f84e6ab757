// The page's transport against a stand-in port: what the page relies on
// whatever the adapter does. FRAMES_WASM: the module.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';

import { Codec } from '../codec.js';
import { LinkError, Transport } from '../transport.js';

const codec = await Codec.load(fs.readFileSync(process.env.FRAMES_WASM));
const record = (b) => codec.setField(codec.defaults(), codec.fields.findIndex((f) => f.name === 'NetID'), String(b)).payload;
// The module's whole answer to a read, carrying `record(n)`.
const answer = (n) => codec.readAnswer(record(n));

// Web Serial's SerialPort as far as the transport uses it, with what a
// test does to the line: deliver bytes, a line error, unplugging.
class FakePort {
  constructor({ refuse } = {}) {
    this.refuse = refuse;
    this.events = [];
    this.written = [];
    this.onWrite = () => {};
  }

  async open(options) {
    if (this.refuse) throw new DOMException('Failed to open serial port.', this.refuse);
    this.options = options;
    this.events.push('open');
    this.#newReadable();
    this.writable = new WritableStream({
      write: (chunk) => {
        this.written.push(Uint8Array.from(chunk));
        this.onWrite(chunk);
      },
    });
  }

  #newReadable() {
    this.readable = new ReadableStream({
      start: (controller) => { this.controller = controller; },
      cancel: () => { this.events.push('reader cancelled'); },
    });
  }

  deliver(bytes) { this.controller.enqueue(Uint8Array.from(bytes)); }

  // As Web Serial does: the stream fails, the port offers a new one.
  lineError(name) {
    this.controller.error(new DOMException('line error', name));
    this.#newReadable();
  }

  unplug() {
    this.controller.error(new DOMException('The device has been lost.', 'NetworkError'));
    this.readable = null;
  }

  async close() {
    if ((this.readable && this.readable.locked) || (this.writable && this.writable.locked)) {
      this.events.push('close refused: a stream is locked');
      throw new DOMException('locked', 'InvalidStateError');
    }
    this.events.push('close');
  }
}

async function opened(options = {}) {
  const port = new FakePort(options);
  const lost = [];
  const traffic = [];
  const transport = new Transport(codec, { onTraffic: (t) => traffic.push(t), onLost: () => lost.push(true) });
  await transport.open(port, 9600, 'even');
  return { port, transport, lost, traffic };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

async function refusal(promise) {
  try {
    await promise;
  } catch (e) {
    assert.ok(e instanceof LinkError, `a LinkError, not ${e}`);
    return e.kind;
  }
  assert.fail('the exchange did not fail');
}

describe('opening', () => {
  test('every line setting is given, none left to the defaults', async () => {
    const { port } = await opened();
    assert.deepEqual(port.options,
      { baudRate: 9600, dataBits: 8, stopBits: 1, parity: 'even', flowControl: 'none', bufferSize: 4096 });
  });

  test('a port another program holds, and other refusals, say so', async () => {
    for (const [name, kind] of [['NetworkError', 'busy'], ['InvalidStateError', 'open']]) {
      const transport = new Transport(codec);
      assert.equal(await refusal(transport.open(new FakePort({ refuse: name }), 9600, 'none')), kind, name);
      assert.equal(transport.isOpen, false);
    }
  });
});

describe('exchanges', () => {
  test('an answer in pieces is put together and shown once; what came before the request is dropped', async () => {
    const { port, transport, traffic } = await opened();
    port.deliver(answer(1));
    await tick();
    port.onWrite = () => {
      const bytes = answer(2);
      port.deliver(bytes.subarray(0, 3));
      port.deliver(bytes.subarray(3));
    };
    const frame = await transport.exchange(codec.readRequest(), 1000);
    assert.deepEqual(frame.payload, record(2));
    assert.deepEqual(traffic.map((t) => t.direction), ['dropped', 'sent', 'received']);
    assert.deepEqual(traffic[2].bytes, answer(2));
  });

  test('an answer cut short is shown once, as the bytes that came, when the time is up', async () => {
    const { port, transport, traffic } = await opened();
    const bytes = answer(2);
    port.onWrite = () => {
      port.deliver(bytes.subarray(0, 5));
      port.deliver(bytes.subarray(5, 9));
    };
    assert.equal(await refusal(transport.exchange(codec.readRequest(), 30)), 'timeout');
    assert.deepEqual(traffic.map((t) => [t.direction, t.note]), [['sent', undefined], ['received', 'no whole frame']]);
    assert.deepEqual(traffic[1].bytes, bytes.subarray(0, 9));
  });

  test('a second request waits until the first is answered', async () => {
    const { port, transport } = await opened();
    const first = transport.exchange(codec.readRequest(), 1000);
    const second = transport.exchange(codec.writeRequest(record(5)), 1000);
    await tick();
    await tick();
    assert.equal(port.written.length, 1, 'only the first request is on the line');
    // A write is answered by its echo.
    port.onWrite = () => port.deliver(codec.writeRequest(record(5)));
    port.deliver(answer(4));
    assert.deepEqual((await first).payload, record(4));
    assert.deepEqual((await second).payload, record(5));
    assert.equal(port.written.length, 2);
  });

  test('no answer is a time-out, and the port goes on', async () => {
    const { port, transport } = await opened();
    assert.equal(await refusal(transport.exchange(codec.readRequest(), 20)), 'timeout');
    port.onWrite = () => port.deliver(answer(3));
    assert.deepEqual((await transport.exchange(codec.readRequest(), 1000)).payload, record(3));
  });

  test('an answer that fails its check says which check', async () => {
    const { port, transport } = await opened();
    const bad = Uint8Array.from(answer(1));
    bad[bad.length - 3] ^= 1;
    port.onWrite = () => port.deliver(bad);
    assert.equal(await refusal(transport.exchange(codec.readRequest(), 1000)), 'checksum');
  });

  test('after a parity, framing, break or overrun error a new reader takes the answer', async () => {
    for (const name of ['ParityError', 'FramingError', 'BreakError', 'BufferOverrunError']) {
      const { port, transport, traffic, lost } = await opened();
      port.lineError(name);
      await tick();
      port.onWrite = () => port.deliver(answer(6));
      assert.deepEqual((await transport.exchange(codec.readRequest(), 1000)).payload, record(6), name);
      assert.ok(traffic.some((t) => t.direction === 'error' && t.note === name), name);
      assert.deepEqual(lost, [], name);
    }
  });
});

describe('losing and closing the port', () => {
  test('an adapter unplugged mid-exchange fails it as lost, and the next one too', async () => {
    const { port, transport, lost } = await opened();
    port.onWrite = () => port.unplug();
    assert.equal(await refusal(transport.exchange(codec.readRequest(), 1000)), 'lost');
    assert.deepEqual(lost, [true]);
    assert.equal(await refusal(transport.exchange(codec.readRequest(), 1000)), 'lost');
  });

  test('closing fails the pending exchange, cancels the reader and releases both streams before close()', async () => {
    const { port, transport } = await opened();
    const pending = transport.exchange(codec.readRequest(), 1000);
    await tick();
    await transport.close();
    assert.equal(await refusal(pending), 'closed');
    assert.deepEqual(port.events, ['open', 'reader cancelled', 'close']);
    assert.equal(transport.isOpen, false);
    assert.equal(await refusal(transport.exchange(codec.readRequest(), 1000)), 'closed');
  });
});
