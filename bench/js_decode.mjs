// decode() of the npm package hvlic against the decoder a JavaScript user
// writes by hand (Buffer.from(text, "base64"), a DataView, an object of the
// eight fields), over the same texts in the same run, taking turns.
//
//   node bench/js_decode.mjs PACKAGE_JS LICENSES [COUNT] [ROUNDS]
//
// Prints the median time of each over ROUNDS (15) rounds of COUNT (100,000)
// texts, and their ratio. Figures are printed, never compared.

import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const [packageJs, licenses, count = "100000", rounds = "15"] = process.argv.slice(2);
const { decode } = await import(pathToFileURL(packageJs).href);
const texts = readFileSync(licenses, "latin1").split("\n").slice(0, Number(count));

// By hand: no checks but base64's own (which accepts what hvlic refuses).
function byHand(text) {
  const record = Buffer.from(text, "base64");
  const view = new DataView(record.buffer, record.byteOffset, record.length);
  const textField = (at, width) => {
    let end = at;
    while (end < at + width && record[end] !== 0) end++;
    return record.toString("utf8", at, end);
  };
  return {
    category: view.getUint8(64), type: view.getUint8(65), sn: textField(66, 32),
    resource_unit: view.getInt32(98, true), available_unit: view.getInt32(102, true),
    start_time: view.getBigUint64(106, true), end_time: view.getBigUint64(114, true),
    package_key: textField(122, 43),
  };
}

function time(decoder) {
  const began = performance.now();
  let check = 0;
  for (const text of texts) check += decoder(text).available_unit;
  return [performance.now() - began, check];
}

const times = { decode: [], byHand: [] };
for (let round = 0; round < Number(rounds); round++) {
  const order = round % 2 ? ["byHand", "decode"] : ["decode", "byHand"];
  const checks = order.map((name) => {
    const [took, check] = time(name === "decode" ? decode : byHand);
    times[name].push(took);
    return check;
  });
  if (checks[0] !== checks[1]) throw new Error("the two decoders disagree");
}
const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
const [ours, theirs] = [median(times.decode), median(times.byHand)];
console.log(`decode: ${texts.length} texts, median of ${rounds} rounds: hvlic ${ours.toFixed(1)} ms ` +
            `(${(ours * 1e6 / texts.length).toFixed(0)} ns/text), by hand ${theirs.toFixed(1)} ms, ` +
            `ratio ${(ours / theirs).toFixed(2)}`);
