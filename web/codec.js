// The record library (frames.wasm) for the page: every list, unit, limit,
// value check, frame sent and reading of what arrives comes from it. A pure
// synchronous codec: bytes in, frames and records out.

// The WASI functions the library links but a codec never calls (it has no
// files): each answers "not supported".
const kNoSystem = 52;
const wasiStubs = new Proxy({}, { get: () => () => kNoSystem });

export class Codec {
  // `bytes`: frames.wasm as an ArrayBuffer or typed array.
  static async load(bytes) {
    const { instance } = await WebAssembly.instantiate(bytes, { wasi_snapshot_preview1: wasiStubs });
    return new Codec(instance.exports);
  }

  constructor(exports) {
    this.x = exports;
    this.x._initialize();
    this.table = this.#json(this.x.vesk_describe());
    this.fields = this.table.fields;
  }

  #input(bytes) {
    const at = this.x.vesk_in(bytes.length);
    new Uint8Array(this.x.memory.buffer, at, bytes.length).set(bytes);
  }

  #json(length) {
    const text = new TextDecoder().decode(new Uint8Array(this.x.memory.buffer, this.x.vesk_out(), length));
    return JSON.parse(text);
  }

  // The read request's bytes.
  readRequest() { return Uint8Array.from(this.table.readRequest); }

  // The window's default record, as a payload.
  defaults() { return Uint8Array.from(this.table.defaults); }

  // The module's answer to a read, carrying `payload`.
  readAnswer(payload) {
    this.#input(payload);
    return Uint8Array.from(this.#json(this.x.vesk_read_answer()).frame);
  }

  // The write request that carries `payload`.
  writeRequest(payload) {
    this.#input(payload);
    return Uint8Array.from(this.#json(this.x.vesk_write_request()).frame);
  }

  // The frequency's 24-bit code set: { payload }.
  setFreqCode(payload, code) {
    this.#input(payload);
    return this.#result(this.#json(this.x.vesk_set_freq_code(code >>> 0)));
  }

  // { values: [text], codes: [code or null], known: [bool], mhz }.
  values(payload) {
    this.#input(payload);
    return this.#json(this.x.vesk_values());
  }

  // Field `index` of `payload` set from `text`: { payload } or { refusal }.
  setField(payload, index, text) {
    const encoded = new TextEncoder().encode(text);
    const input = new Uint8Array(payload.length + encoded.length);
    input.set(payload);
    input.set(encoded, payload.length);
    this.#input(input);
    return this.#result(this.#json(this.x.vesk_set_field(index)));
  }

  // A coded field's byte set to `code`: { payload } or { refusal }.
  setCode(payload, index, code) {
    this.#input(payload);
    return this.#result(this.#json(this.x.vesk_set_code(index, code)));
  }

  #result(answer) {
    if (answer.payload) answer.payload = Uint8Array.from(answer.payload);
    return answer;
  }

  // A fresh response reader for the answer to `request`, before it is sent;
  // `lineEchoes`: a request has come back as it went out on this line before.
  resetReader(request = this.readRequest(), lineEchoes = false) {
    this.#input(request);
    this.x.vesk_reader_reset(lineEchoes ? 1 : 0);
  }

  // Feeds bytes to the reader: { frames: [each frame that ends among them,
  // with its verdict: "answer", "checksum", "length", or what is passed
  // over: "echo" (the line's echo of the request), "other" (another
  // command's frame)], rejections: false starts so far }.
  push(bytes) {
    this.#input(bytes);
    const pushed = this.#json(this.x.vesk_reader_push());
    for (const frame of pushed.frames) {
      frame.bytes = Uint8Array.from(frame.bytes);
      if (frame.payload) frame.payload = Uint8Array.from(frame.payload);
    }
    return pushed;
  }

  // The line search: { order: [{ baud, parity, text, lineMs }], marginMs }.
  get search() { return this.table.search; }

  // Whether `payload`, the answer to a Read All at search setting `index`,
  // counts at once; else a second Read All there must be answered too.
  searchCountsAtOnce(payload, index) {
    this.#input(payload);
    return this.x.vesk_search_counts(index) === 1;
  }

  // Why `mhz` is not a frequency the window keeps; null when it is.
  frequencyRefusal(mhz) { return this.#json(this.x.vesk_frequency_refusal(mhz)).refusal ?? null; }

  mhzToCode(mhz) { return this.x.vesk_mhz_to_code(mhz); }
  codeToMhz(code) { return this.x.vesk_code_to_mhz(code >>> 0); }
}

// Bytes as the traffic panel shows them: "AF AF 00 …".
export function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).toUpperCase().padStart(2, '0')).join(' ');
}
