// decode() of a text far longer than a license (a whole file passed by
// mistake): a 100 MB string and 100 MB of bytes, beside Buffer.from() of the
// same string, and the process's resident set before and after. Medians of
// ROUNDS (7) rounds; figures are printed, never compared.
//
//   node bench/js_long_text.mjs PACKAGE_JS [MB] [ROUNDS]

import { pathToFileURL } from "node:url";

const [packageJs, megabytes = "100", rounds = "7"] = process.argv.slice(2);
const { decode } = await import(pathToFileURL(packageJs).href);
const bytes = Buffer.alloc(Number(megabytes) * 1e6, 0x41);
bytes[bytes.length - 1] = 0x20;
const text = bytes.toString("latin1");
const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
const timed = (call) => {
  const began = process.hrtime.bigint();
  call();
  return Number(process.hrtime.bigint() - began) / 1e6;
};
const refuse = (given) => () => {
  try {
    decode(given);
  } catch {
    return;
  }
  throw new Error("decoded");
};
const before = process.memoryUsage.rss();
const times = { string: [], bytes: [], "Buffer.from": [] };
for (let round = 0; round < Number(rounds); round++) {
  times.string.push(timed(refuse(text)));
  times.bytes.push(timed(refuse(bytes)));
}
// Before Buffer.from's garbage.
const after = process.memoryUsage.rss();
for (let round = 0; round < Number(rounds); round++) {
  times["Buffer.from"].push(timed(() => Buffer.from(text)));
}
const base = median(times["Buffer.from"]);
for (const [name, list] of Object.entries(times)) {
  const ms = median(list);
  console.log(`decode, ${megabytes} MB: ${name.padEnd(11)} ${ms.toFixed(1).padStart(8)} ms  ` +
              `${(ms / base).toFixed(2)} x Buffer.from`);
}
console.log(`resident set: ${(before / 2 ** 20).toFixed(1)} MiB before, ` +
            `${(after / 2 ** 20).toFixed(1)} MiB after ${rounds} rounds of decode`);
