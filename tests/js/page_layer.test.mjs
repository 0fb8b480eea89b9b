// The page's layer over its module (web/page_core.js on the layer that it
// shares with the npm package), in Node.js: each line's place and reading,
// the writers and the reasons, against hvlic-batch.
//
//   HVLIC=... HVLIC_BATCH=... HVLIC_PAGE_LAYER=.../hvlic_layer.js:web/page_core.js \
//   HVLIC_PAGE_MODULE=.../hvlic_page_module.deflate.txt node --test page_layer.test.mjs

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

import { batch, cuts, random, streamInput, verdictWords } from "./fixtures.mjs";

const layer = process.env.HVLIC_PAGE_LAYER.split(":")
  .map((file) => readFileSync(file, "utf8")).join("\n");
const moduleText = readFileSync(process.env.HVLIC_PAGE_MODULE, "ascii").trim();
const page = await vm.runInThisContext(`${layer}\nhvlicOpenPage(${JSON.stringify(moduleText)})`);

test("lines: each line's place and verdict, in any chunks", () => {
  const input = streamInput();
  // The lines as hvlic-batch splits them: at LF, a CR before it dropped.
  const want = [];
  for (let at = 0; at <= input.length;) {
    let end = input.indexOf(0x0a, at);
    const last = end < 0;
    if (last) end = input.length;
    if (last && end === at) break;
    const length = end - at - (!last && end > at && input[end - 1] === 0x0d ? 1 : 0);
    want.push([at, length]);
    at = end + 1;
  }
  const verdicts = new TextDecoder().decode(batch(input)).trimEnd().split("\n")
    .map((line) => (line.startsWith('{"error"') ? 1 : 0));
  const next = random(5);
  for (const pieces of [[input], cuts(input, next, 2), cuts(input, next, 300)]) {
    const lines = page.lines();
    const found = [];
    const take = (part) => {
      for (let k = 0; k < part.count; k++) {
        found.push([part.offset[k], part.length[k], part.verdict[k] === 0 ? 0 : 1, part.hints[k]]);
      }
    };
    for (const piece of pieces) take(lines.push(piece));
    take(lines.end());
    assert.deepEqual(found.map(([offset, length]) => [offset, length]), want);
    assert.deepEqual(found.map(([, , refused]) => refused), verdicts);
    assert.deepEqual(lines.counts(), { lines: want.length,
                                       refused: verdicts.filter((v) => v === 1).length });
    // The blank before a text: named, and the text decodes without it.
    const blank = want.findIndex(([offset]) => input[offset] === 0x20);
    assert.equal(found[blank][3], 3);
    assert.equal(found[0][3], 0);
  }
  const writer = page.writer("csv", { header: true });
  const pieces = cuts(input, random(9), 50).map((piece) => writer.push(piece));
  pieces.push(writer.end());
  assert.deepEqual(new Uint8Array(Buffer.concat(pieces)), batch(input, "--format=csv"));
});

test("line: every refusal in the words of tests/verdict_words.tsv", () => {
  const rows = verdictWords();
  assert.ok(rows.length > 20);
  for (const { recipe, text, strict, reason } of rows) {
    assert.equal(page.line(text, text.length, { strict }).problem, reason, recipe);
  }
});

test("the page's walk in a worker: lines and JSON Lines from the same chunks", async () => {
  const { Worker } = await import("node:worker_threads");
  const input = streamInput();
  const worker = new Worker(`
    const { parentPort, workerData } = require("node:worker_threads");
    ${layer}
    hvlicOpenPage(workerData.moduleText).then((page) => {
      const lines = page.lines();
      const writer = page.writer("jsonl");
      const out = [];
      let count = 0;
      for (let at = 0; at < workerData.input.length; at += 100) {
        const chunk = workerData.input.subarray(at, at + 100);
        count += lines.push(chunk).count;
        out.push(writer.push(chunk));
      }
      count += lines.end().count;
      out.push(writer.end());
      parentPort.postMessage({ count, counts: lines.counts(), jsonl: Buffer.concat(out) });
    });`, { eval: true, workerData: { input: new Uint8Array(input), moduleText } });
  const result = await new Promise((resolve, reject) => {
    worker.once("message", resolve);
    worker.once("error", reject);
  });
  const want = batch(input);
  assert.deepEqual(new Uint8Array(result.jsonl), want);
  const lines = want.filter((byte) => byte === 0x0a).length;
  assert.equal(result.count, lines);
  assert.equal(result.counts.lines, lines);
});
