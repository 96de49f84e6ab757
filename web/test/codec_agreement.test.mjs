// frames.wasm, through the page's codec.js, gives what the native build of
// the same glue gives for every row of the codec table (tests/web/
// codec_table.cpp): field table, values, write requests, typed texts,
// frequency conversions, the reader's frames and verdicts, and the line
// search's rule for an answer.
// CODEC_TABLE: the table's JSON; FRAMES_WASM: the module.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

import { Codec } from '../codec.js';

const table = JSON.parse(fs.readFileSync(process.env.CODEC_TABLE, 'utf8'));
const codec = await Codec.load(fs.readFileSync(process.env.FRAMES_WASM));

// Byte arrays as the table writes them.
function plain(value) {
  return JSON.parse(JSON.stringify(value, (_, v) => (v instanceof Uint8Array ? Array.from(v) : v)));
}

test('the field table and the fixed frames', () => {
  assert.deepEqual(codec.table, table.describe);
  assert.deepEqual(Array.from(codec.readRequest()), table.describe.readRequest);
});

test('records: their values and write requests', () => {
  for (const row of table.records) {
    const payload = Uint8Array.from(row.payload);
    assert.deepEqual(codec.values(payload), row.values, `values of ${row.payload}`);
    assert.deepEqual(Array.from(codec.writeRequest(payload)), row.write.frame, `write of ${row.payload}`);
    assert.deepEqual(Array.from(codec.readAnswer(payload)), row.readAnswer.frame, `answer of ${row.payload}`);
  }
});

test('texts typed into each field, and codes set', () => {
  for (const row of table.texts) {
    const got = codec.setField(Uint8Array.from(row.payload), row.index, row.text);
    assert.deepEqual(plain(got), row.result, `field ${row.index}, text ${JSON.stringify(row.text)}`);
  }
  for (const row of table.codes) {
    const got = codec.setCode(Uint8Array.from(row.payload), row.index, row.code);
    assert.deepEqual(plain(got), row.result, `field ${row.index}, code ${row.code}`);
  }
});

test('frequency conversions', () => {
  for (const row of table.frequencies) {
    if ('refusalOf' in row) {
      assert.equal(codec.frequencyRefusal(row.refusalOf), row.result.refusal ?? null, `${row.refusalOf} MHz`);
    } else if ('fromCode' in row) {
      assert.equal(codec.codeToMhz(row.fromCode), row.mhz, `code ${row.fromCode}`);
    } else {
      assert.equal(codec.mhzToCode(row.mhz), row.code, `${row.mhz} MHz`);
    }
  }
});

test('byte streams: frames, verdicts and false starts', () => {
  for (const stream of table.streams) {
    codec.resetReader(Uint8Array.from(stream.request), stream.lineEchoes);
    stream.pieces.forEach((piece, i) => {
      assert.deepEqual(plain(codec.push(Uint8Array.from(piece))), stream.results[i], `${stream.name}, piece ${i}`);
    });
  }
});

test('the line search: when an answer counts at once', () => {
  for (const row of table.searchCounts) {
    const got = row.counts.map((_, index) => codec.searchCountsAtOnce(Uint8Array.from(row.payload), index));
    assert.deepEqual(got, row.counts, `record ${row.payload}`);
  }
});
