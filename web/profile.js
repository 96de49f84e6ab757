// Profiles as vesk7t-cli export writes them and vesk7t-cli import reads
// them: the same text byte for byte, the same refusals in the same words
// (web/test/profile.test.mjs holds the page to the CLI both ways). Which
// keys, values, limits and frequency rules there are comes from frames.wasm
// through the codec; this file has the JSON text and the order of checks.

export const kProfileFormat = 'vesk7t-profile';
export const kProfileVersion = 1;
const kFrequencyCodeKey = 'frequency_code';
const kHighestFrequencyCode = 0xFFFFFF;
// Nested deeper than the profile and {"code": N} in it is refused.
const kDeepest = 2;
const kShownBytes = 100;

export class ProfileRefusal extends Error {}

// --- numbers and text as the CLI's JSON library writes them ---------------

// A double: shortest digits; a whole number gets ".0"; exponent form below
// 1e-4 and from 1e15 on, with at least two exponent digits.
export function doubleText(x) {
  if (!Number.isFinite(x)) return 'null';
  if (x === 0) return Object.is(x, -0) ? '-0.0' : '0.0';
  const sign = x < 0 ? '-' : '';
  const [mantissa, exponent] = Math.abs(x).toExponential().split('e');
  const digits = mantissa.replace('.', '');
  const k = digits.length;
  const n = Number(exponent) + 1;
  if (k <= n && n <= 15) return `${sign}${digits}${'0'.repeat(n - k)}.0`;
  if (n > 0 && n <= 15) return `${sign}${digits.slice(0, n)}.${digits.slice(n)}`;
  if (n > -4 && n <= 0) return `${sign}0.${'0'.repeat(-n)}${digits}`;
  const e = n - 1;
  const shownExponent = `${e < 0 ? '-' : '+'}${String(Math.abs(e)).padStart(2, '0')}`;
  return `${sign}${digits[0]}${k > 1 ? `.${digits.slice(1)}` : ''}e${shownExponent}`;
}

function stringText(text) {
  let out = '"';
  for (const c of text) {
    const point = c.codePointAt(0);
    if (c === '"' || c === '\\') out += `\\${c}`;
    else if (c === '\b') out += '\\b';
    else if (c === '\f') out += '\\f';
    else if (c === '\n') out += '\\n';
    else if (c === '\r') out += '\\r';
    else if (c === '\t') out += '\\t';
    else if (point < 0x20) out += `\\u${point.toString(16).padStart(4, '0')}`;
    else out += c;
  }
  return `${out}"`;
}

// Values: null, booleans, strings, { number, kind: 'unsigned' | 'integer' |
// 'float' }, arrays, and objects as { entries: [[key, value]] }.
const kind = (v) => {
  if (v === null) return 'null';
  if (typeof v === 'boolean') return 'boolean';
  if (typeof v === 'string') return 'string';
  if (Array.isArray(v)) return 'array';
  if (v.entries) return 'object';
  return 'number';
};

function numberText(v) {
  return v.kind === 'float' ? doubleText(v.number) : v.digits;
}

// `value` as JSON text: compact, or indented by `indent` from `depth` on.
function jsonText(value, indent = -1, depth = 0) {
  const pad = (d) => (indent < 0 ? '' : `\n${' '.repeat(indent * d)}`);
  const colon = indent < 0 ? ':' : ': ';
  switch (kind(value)) {
    case 'null': return 'null';
    case 'boolean': return String(value);
    case 'string': return stringText(value);
    case 'number': return numberText(value);
    case 'array':
      if (value.length === 0) return '[]';
      return `[${value.map((v) => pad(depth + 1) + jsonText(v, indent, depth + 1)).join(',')}${pad(depth)}]`;
    default:
      if (value.entries.length === 0) return '{}';
      return `{${value.entries.map(([k, v]) => pad(depth + 1) + stringText(k) + colon
        + jsonText(v, indent, depth + 1)).join(',')}${pad(depth)}}`;
  }
}

// --- text from a file as messages show it ----------------------------------

const isControl = (p) => p < 0x20 || (p >= 0x7F && p <= 0x9F) || p === 0x061C || p === 0x200E || p === 0x200F
  || (p >= 0x2028 && p <= 0x202E) || (p >= 0x2066 && p <= 0x2069);

// Control characters escaped, cut after `most` bytes of UTF-8.
export function shown(text, most = kShownBytes) {
  const bytes = new TextEncoder().encode(text).length;
  let out = '';
  let used = 0;
  for (const c of text) {
    if (used >= most) break;
    const p = c.codePointAt(0);
    if (!isControl(p)) out += c;
    else if (p < 0x80) out += `\\x${p.toString(16).toUpperCase().padStart(2, '0')}`;
    else out += `\\u${p.toString(16).toUpperCase().padStart(4, '0')}`;
    used += new TextEncoder().encode(c).length;
  }
  return used < bytes ? `${out}... (${bytes} bytes)` : out;
}
const quoted = (text) => `"${shown(text)}"`;
const shownJson = (value) => shown(jsonText(value));

// --- writing ----------------------------------------------------------------

function number(n) {
  if (Number.isInteger(n) && n >= 0) return { number: n, kind: 'unsigned', digits: String(n) };
  return { number: n, kind: 'float' };
}

// The profile of `payload` as vesk7t-cli export writes it.
export function profileText(codec, payload) {
  const shownValues = codec.values(payload);
  const entries = [['format', kProfileFormat], ['version', number(kProfileVersion)]];
  codec.fields.forEach((f, i) => {
    if (f.kind === 'frequency') {
      entries.push([f.key, { number: shownValues.mhz, kind: 'float' }]);
      entries.push([kFrequencyCodeKey, number(shownValues.freqCode)]);
      return;
    }
    if (f.kind !== 'coded') {
      entries.push([f.key, number(Number(shownValues.values[i]))]);
      return;
    }
    const code = shownValues.codes[i];
    const row = f.rows.find((r) => r.code === code);
    if (!row) entries.push([f.key, { entries: [['code', number(code)]] }]);
    else if (f.form === 'code') entries.push([f.key, number(code)]);
    else if (f.form === 'name') entries.push([f.key, row.value]);
    else entries.push([f.key, number(row.number)]);
  });
  return `${jsonText({ entries }, 2)}\n`;
}

// --- reading ----------------------------------------------------------------

// The JSON text of a profile, refused as the CLI's parser refuses it: a key
// given twice, a value nested too deeply, a number past a double. `where`
// names the key being read.
function parse(text, refuse) {
  let at = 0;
  let topKey = null;
  const where = () => (topKey === null ? '' : `${quoted(topKey)}: `);
  const syntax = (what) => refuse(`not a JSON profile: syntax error while parsing ${what}`);
  const space = () => { while (at < text.length && ' \t\n\r'.includes(text[at])) ++at; };
  const literal = (word, value) => {
    if (text.startsWith(word, at)) { at += word.length; return value; }
    return syntax('value - invalid literal');
  };
  function string() {
    ++at;
    let out = '';
    for (;;) {
      if (at >= text.length) return syntax('value - invalid string: missing closing quote');
      const c = text[at++];
      if (c === '"') return out;
      if (c < ' ') return syntax('value - invalid string: control character must be escaped');
      if (c !== '\\') { out += c; continue; }
      const e = text[at++];
      const simple = { '"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' }[e];
      if (simple !== undefined) { out += simple; continue; }
      if (e !== 'u' || !/^[0-9a-fA-F]{4}$/.test(text.slice(at, at + 4))) {
        return syntax('value - invalid string: forbidden character after backslash');
      }
      out += String.fromCharCode(parseInt(text.slice(at, at + 4), 16));
      at += 4;
    }
  }
  function numberValue() {
    const match = /^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?/.exec(text.slice(at));
    if (!match) return syntax('value - invalid number');
    at += match[0].length;
    const digits = match[0];
    if (!match[2] && !match[3]) {
      const big = BigInt(digits);
      if (big >= 0n && big <= 0xFFFFFFFFFFFFFFFFn) return { number: Number(big), kind: 'unsigned', digits: String(big) };
      if (big < 0n && big >= -0x8000000000000000n) return { number: Number(big), kind: 'integer', digits: String(big) };
    }
    const value = Number(digits);
    if (!Number.isFinite(value)) refuse(`${where()}the number ${shown(digits)} is out of range`);
    return { number: value, kind: 'float' };
  }
  function value(depth) {
    space();
    const c = text[at];
    if (c === '{' || c === '[') {
      if (depth >= kDeepest) {
        refuse(`${where()}nested too deeply: a profile holds values and {"code": N}, nothing deeper`);
      }
      ++at;
      return c === '{' ? object(depth + 1) : array(depth + 1);
    }
    if (c === '"') return string();
    if (c === '-' || (c >= '0' && c <= '9')) return numberValue();
    if (c === 't') return literal('true', true);
    if (c === 'f') return literal('false', false);
    if (c === 'n') return literal('null', null);
    return syntax(at >= text.length ? 'value - unexpected end of input' : 'value - invalid literal');
  }
  function object(depth) {
    const entries = [];
    const keys = new Set();
    space();
    if (text[at] === '}') { ++at; return { entries }; }
    for (;;) {
      space();
      if (text[at] !== '"') return syntax('object key - unexpected token; expected string literal');
      const key = string();
      if (depth === 1) topKey = key;
      if (keys.has(key)) refuse(`${depth === 1 ? '' : where()}the key ${quoted(key)} is given twice`);
      keys.add(key);
      space();
      if (text[at++] !== ':') return syntax("object separator - unexpected token; expected ':'");
      entries.push([key, value(depth)]);
      space();
      const next = text[at++];
      if (next === '}') return { entries };
      if (next !== ',') return syntax("object - unexpected token; expected '}'");
    }
  }
  function array(depth) {
    const items = [];
    space();
    if (text[at] === ']') { ++at; return items; }
    for (;;) {
      items.push(value(depth));
      space();
      const next = text[at++];
      if (next === ']') return items;
      if (next !== ',') return syntax("array - unexpected token; expected ']'");
    }
  }
  const parsed = value(0);
  space();
  if (at < text.length) syntax('value - unexpected token; expected end of input');
  return parsed;
}

const get = (profile, key) => profile.entries.find(([k]) => k === key)?.[1];
const has = (profile, key) => profile.entries.some(([k]) => k === key);
const whole = (v) => (kind(v) === 'number' && v.kind !== 'float' && (v.kind === 'unsigned' || v.number === 0)
  ? v.number : null);
const typeName = (v) => (kind(v) === 'number' ? 'number' : kind(v));

// vesk7t-cli's rule for the name meant by a mistyped one, over UTF-8 bytes
// as it counts them: edits (one letter in, out, changed, or two neighbours
// swapped; ASCII letters without case), two at most and fewer than half the
// letters; none when two names are equally close.
function editDistance(a, b) {
  const lower = (c) => (c >= 0x41 && c <= 0x5a ? c + 0x20 : c);
  let before = new Array(b.length + 1).fill(0);
  let last = Array.from({ length: b.length + 1 }, (_, j) => j);
  let now = new Array(b.length + 1).fill(0);
  for (let i = 1; i <= a.length; ++i) {
    now[0] = i;
    for (let j = 1; j <= b.length; ++j) {
      const cost = lower(a[i - 1]) === lower(b[j - 1]) ? 0 : 1;
      now[j] = Math.min(last[j] + 1, now[j - 1] + 1, last[j - 1] + cost);
      if (i > 1 && j > 1 && lower(a[i - 1]) === lower(b[j - 2]) && lower(a[i - 2]) === lower(b[j - 1])) {
        now[j] = Math.min(now[j], before[j - 2] + 1);
      }
    }
    [before, last, now] = [last, now, before];
  }
  return last[b.length];
}
function closestName(typed, names) {
  const bytes = (s) => new TextEncoder().encode(s);
  let best = null;
  let bestDistance = 0;
  let tie = false;
  for (const name of names) {
    const d = editDistance(bytes(typed), bytes(name));
    if (best === null || d < bestDistance) {
      best = name;
      bestDistance = d;
      tie = false;
    } else if (d === bestDistance) {
      tie = true;
    }
  }
  if (best === null || tie || bestDistance > 2
      || 2 * bestDistance >= Math.max(bytes(typed).length, bytes(best).length)) return null;
  return best;
}

// " is a string where a number belongs": a value of the wrong JSON type, as
// vesk7t-cli words it; '' when the type is the one wanted.
function wrongType(value, numberWanted) {
  const k = kind(value);
  if ((k === 'number') === numberWanted && (numberWanted || k === 'string')) return '';
  const what = { string: 'a string', number: 'a number', boolean: 'a boolean', array: 'an array' }[k]
    ?? 'empty (null)';
  return ` is ${what} where ${numberWanted ? 'a number' : 'a name'} belongs`;
}

// The payload the profile `text` stands for: { payload, notes }, or a
// ProfileRefusal whose message is vesk7t-cli import's, `source` first.
export function readProfile(codec, text, source) {
  const refuse = (what) => { throw new ProfileRefusal(`${source}: ${what}`); };
  const nul = text.indexOf('\0');
  if (nul >= 0) refuse(`a NUL byte at offset ${new TextEncoder().encode(text.slice(0, nul)).length}: a profile is JSON text`);
  const profile = parse(text, refuse);
  if (kind(profile) !== 'object') refuse(`a profile is one JSON object, not ${typeName(profile)}`);

  const ignored = new Set(['port', 'device', 'by_id', 'usb_serial', 'comment', 'baud', 'parity',
    'answering']);
  const known = new Set(['format', 'version', kFrequencyCodeKey, ...codec.fields.map((f) => f.key)]);
  for (const [key] of profile.entries) {
    if (known.has(key) || ignored.has(key)) continue;
    const meant = closestName(key, [...known]);
    refuse(`unknown key ${quoted(key)}${meant === null ? '' : `: did you mean ${quoted(meant)}?`}`);
  }
  // In the CLI's order: its set of keys, sorted.
  const utf8 = (s) => Array.from(new TextEncoder().encode(s));
  const sorted = [...known].sort((a, b) => {
    const x = utf8(a); const y = utf8(b);
    for (let i = 0; i < Math.min(x.length, y.length); ++i) if (x[i] !== y[i]) return x[i] - y[i];
    return x.length - y.length;
  });
  for (const key of sorted) {
    if (!has(profile, key) && key !== kFrequencyCodeKey) refuse(`the key "${key}" is missing`);
  }
  const format = get(profile, 'format');
  if (format !== kProfileFormat) refuse(`"format": ${shownJson(format)} is not "${kProfileFormat}"`);
  const version = get(profile, 'version');
  const versionNumber = kind(version) === 'number' && version.kind !== 'float' ? BigInt.asIntN(64, BigInt(version.digits)) : null;
  if (versionNumber === null || versionNumber < 1n) refuse(`"version": ${shownJson(version)} is not a version number`);
  if (versionNumber > BigInt(kProfileVersion)) {
    refuse(`"version": ${shownJson(version)} is newer than this tool reads (${kProfileVersion})`);
  }

  let payload = codec.defaults().fill(0);
  const notes = [];
  codec.fields.forEach((f, index) => {
    const value = get(profile, f.key);
    const key = quoted(f.key);
    if (f.kind === 'frequency') return;
    if (f.kind !== 'coded') {
      const n = whole(value);
      if (n === null || n > f.max) {
        refuse(`${key}: ${shownJson(value)}${wrongType(value, true) || ' is not allowed'}: give a whole number from 0 to ${f.max}`);
      }
      payload = codec.setField(payload, index, String(n)).payload;
      return;
    }
    let code = null;
    if (kind(value) === 'object') {
      const inner = value.entries.length === 1 && value.entries[0][0] === 'code' ? whole(value.entries[0][1]) : null;
      if (inner === null || inner > 255) {
        refuse(`${key}: ${shownJson(value)} is not allowed: an object must be {"code": N}, N from 0 to 255`);
      }
      code = inner;
    } else if (f.form === 'name' && kind(value) === 'string') {
      code = f.rows.find((r) => r.value === value)?.code ?? null;
    } else if (f.form !== 'name' && kind(value) === 'number') {
      code = f.rows.find((r) => (f.form === 'code' ? r.code : r.number) === value.number)?.code ?? null;
    }
    if (code === null) {
      refuse(`${key}: ${shownJson(value)}${wrongType(value, f.form !== 'name') || ' is not allowed'}: give one of ${f.allowed}, or {"code": N}`);
    }
    payload = codec.setCode(payload, index, code).payload;
  });

  // The exact code when the MHz value is what it reads as, else the MHz value.
  const mhzValue = get(profile, 'frequency_mhz');
  if (kind(mhzValue) !== 'number') refuse(`"frequency_mhz": ${shownJson(mhzValue)} is not a number`);
  const mhz = mhzValue.number;
  const checked = () => {
    const why = codec.frequencyRefusal(mhz);
    if (why) refuse(`"frequency_mhz": ${why}`);
    return codec.mhzToCode(mhz) & kHighestFrequencyCode;
  };
  let code;
  if (!has(profile, kFrequencyCodeKey)) {
    code = checked();
  } else {
    const codeValue = get(profile, kFrequencyCodeKey);
    const wholeCode = whole(codeValue);
    if (wholeCode === null || wholeCode > kHighestFrequencyCode) {
      refuse(`"frequency_code": ${shownJson(codeValue)} is not allowed: give a whole number from 0 to 16777215`);
    }
    if (codec.codeToMhz(wholeCode) === mhz) {
      code = wholeCode;
    } else {
      code = checked();
      const mhzText = (m) => `${m.toFixed(2)} MHz`;
      notes.push(`${source}: "frequency_mhz" ${mhzText(mhz)} and "frequency_code" ${wholeCode} `
        + `(${mhzText(codec.codeToMhz(wholeCode))}) disagree: the MHz value wins, code ${code} is written`);
    }
  }
  return { payload: codec.setFreqCode(payload, code).payload, notes };
}
