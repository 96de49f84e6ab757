// The serial port for the page: opening it with every line setting given,
// one request at a time with its time-out, the answer found by the codec's
// reader, the traffic reported, and closing in the order Web Serial needs
// (the reader cancelled and both streams released before port.close()).

// Why an exchange failed; `kind` says which sentence the page shows.
// At most this much of what made no frame is kept to be shown: a flood
// must not grow the page.
const kMostUnframedShown = 4096;

export class LinkError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind; // 'closed' | 'timeout' | 'checksum' | 'length' | 'lost' | 'busy' | 'open'
  }
}

// Errors after which the port goes on: Web Serial ends the stream and offers
// a new one.
const kLineErrors = new Set(['BreakError', 'FramingError', 'ParityError', 'BufferOverrunError']);

// A line's settings as Web Serial takes them; nothing left to its defaults.
export function serialOptions(baudRate, parity) {
  return { baudRate, dataBits: 8, stopBits: 1, parity, flowControl: 'none', bufferSize: 4096 };
}

export class Transport {
  // codec: the page's Codec; onTraffic({ direction, bytes, time, note }).
  constructor(codec, { onTraffic = () => {}, onLost = () => {} } = {}) {
    this.codec = codec;
    this.onTraffic = onTraffic;
    this.onLost = onLost;
    this.port = null;
    this.reader = null;
    this.pending = null;
    this.queue = Promise.resolve();
    this.loop = null;
    this.lost = false;
    this.lostPort = null;
    this.lineEchoes = false;
    this.unframed = [];
    this.lastPort = null;
  }

  get isOpen() { return this.port !== null; }

  // Opens `port` at the given setting. LinkError 'busy' when another program
  // holds it, 'open' for any other refusal.
  async open(port, baudRate, parity) {
    try {
      await port.open(serialOptions(baudRate, parity));
    } catch (e) {
      if (e && e.name === 'NetworkError') throw new LinkError('busy', e.message);
      throw new LinkError('open', e && e.message ? e.message : String(e));
    }
    // Whether the line echoes belongs to the adapter: another port starts afresh.
    if (port !== this.lastPort) this.lineEchoes = false;
    this.lastPort = port;
    this.port = port;
    this.lost = false;
    this.loop = this.#readLoop();
  }

  // Closes the port, also half-way through an exchange (which fails as 'closed').
  async close() {
    const port = this.port;
    if (!port) return;
    this.port = null;
    this.#fail(new LinkError('closed', 'the port was closed'));
    if (this.reader) {
      try { await this.reader.cancel(); } catch { /* already gone */ }
    }
    await this.loop;
    if (!this.lost) {
      try { await port.close(); } catch { /* unplugged: nothing to close */ }
    }
  }

  // Sends `request` and waits for the frame that answers it. Requests wait
  // their turn: one is on the line at a time.
  exchange(request, timeoutMs) {
    const turn = this.queue.then(() => this.#exchange(request, timeoutMs));
    this.queue = turn.catch(() => {});
    return turn;
  }

  async #exchange(request, timeoutMs) {
    if (!this.port) throw new LinkError(this.lost ? 'lost' : 'closed', 'the port is not open');
    // What arrived before the request answers no request of ours.
    this.codec.resetReader(request, this.lineEchoes);
    this.unframed = [];
    const answer = new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending = null;
        // Bytes that came but made no whole frame are shown once, together.
        if (this.unframed.length > 0) {
          this.onTraffic({ direction: 'received', bytes: Uint8Array.from(this.unframed), time: new Date(),
            note: 'no whole frame' });
          this.unframed = [];
        }
        reject(new LinkError('timeout', `no answer within ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending = {
        resolve: (frame) => { clearTimeout(timer); this.pending = null; resolve(frame); },
        reject: (error) => { clearTimeout(timer); this.pending = null; reject(error); },
      };
    });
    answer.catch(() => {});
    const writer = this.port.writable.getWriter();
    try {
      // Said before the write resolves: the answer may come first.
      this.onTraffic({ direction: 'sent', bytes: request, time: new Date() });
      await writer.write(request);
    } catch (e) {
      this.#fail(new LinkError('lost', e && e.message ? e.message : String(e)));
    } finally {
      writer.releaseLock();
    }
    return answer;
  }

  #fail(error) {
    if (this.pending) this.pending.reject(error);
  }

  #received(bytes) {
    const time = new Date();
    if (!this.pending) {
      this.onTraffic({ direction: 'dropped', bytes, time, note: 'not asked for: dropped' });
      return;
    }
    const { frames } = this.codec.push(bytes);
    // The pieces an answer arrives in are shown as the frame they make.
    if (frames.length === 0) {
      const room = kMostUnframedShown - this.unframed.length;
      if (room > 0) this.unframed.push(...bytes.subarray(0, room));
      return;
    }
    this.unframed = [];
    for (const frame of frames) {
      // The line's echo of the request and other commands' frames answer
      // nothing: passed over, as vesk7t-cli passes them over.
      if (frame.verdict === 'echo' || frame.verdict === 'other') {
        if (frame.verdict === 'echo') this.lineEchoes = true;
        const note = frame.verdict === 'echo' ? 'the line\'s echo of the request: skipped' : 'another command: skipped';
        this.onTraffic({ direction: 'received', bytes: frame.bytes, time, note });
        continue;
      }
      this.onTraffic({ direction: 'received', bytes: frame.bytes, time, note: frame.verdict });
      if (frame.verdict === 'answer') this.pending.resolve(frame);
      else this.pending.reject(new LinkError(frame.verdict, `the answer failed its check (${frame.verdict})`));
      return;
    }
  }

  // Reads until the port closes. After a line error (parity, framing, break,
  // overrun) the stream is done and the port offers a new one; any other
  // error means the adapter is gone.
  async #readLoop() {
    while (this.port && this.port.readable) {
      this.reader = this.port.readable.getReader();
      try {
        for (;;) {
          const { value, done } = await this.reader.read();
          if (done) break;
          if (value && value.length) this.#received(value);
        }
      } catch (e) {
        if (e && kLineErrors.has(e.name)) {
          this.onTraffic({ direction: 'error', bytes: new Uint8Array(), time: new Date(), note: e.name });
        } else if (this.port) {
          this.#lose(e);
        }
      } finally {
        this.reader.releaseLock();
        this.reader = null;
      }
    }
    if (this.lostPort) {
      this.lostPort.close().catch(() => {});
      this.lostPort = null;
    }
  }

  // The adapter went away (unplugged, or its driver failed).
  #lose(error) {
    if (!this.port) return;
    const port = this.port;
    this.port = null;
    this.lost = true;
    this.lostPort = port;
    this.#fail(new LinkError('lost', error && error.message ? error.message : 'the device is gone'));
    // The loop closes what is left of the port once its reader is released.
    if (this.reader) this.reader.cancel().catch(() => {});
    this.onLost();
  }

  // The port was unplugged (navigator.serial's disconnect event).
  disconnected(port) {
    if (port === this.port) this.#lose(new Error('the adapter was unplugged'));
  }
}
