// What the package's tests and the page layer's share: hvlic and
// hvlic-batch as built, license texts made apart from the library, inputs,
// chunkings and the table of reasons (tests/verdict_words.tsv, copied beside
// this file).

import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";

export const HVLIC = process.env.HVLIC;
export const BATCH = process.env.HVLIC_BATCH;
assert.ok(HVLIC && BATCH, "HVLIC and HVLIC_BATCH name the tools to compare with");

export function tool(program, args, input = Buffer.alloc(0)) {
  return spawnSync(program, args, { input, maxBuffer: 1 << 30 }).stdout;
}
export const batch = (input, ...options) => new Uint8Array(tool(BATCH, options, input));
export const hvlicForm = (text, form) => new Uint8Array(tool(HVLIC, [text, String(form)]));

// License texts made here from their fields with Node's own base64, apart
// from the library's codec: the record layout, the integers little-endian.
export function licenseText({ category = 1, type = 2, sn = "SN", resource_unit = 3, available_unit = 4,
                       start_time = 1767225600n, end_time = 1798761600n, package_key = "KEY",
                       opaque = new Uint8Array(64) } = {}) {
  const record = Buffer.alloc(165);
  Buffer.from(opaque).copy(record, 0);
  record.writeUInt8(category, 64);
  record.writeUInt8(type, 65);
  Buffer.from(sn).copy(record, 66);
  record.writeInt32LE(resource_unit, 98);
  record.writeInt32LE(available_unit, 102);
  record.writeBigUInt64LE(start_time, 106);
  record.writeBigUInt64LE(end_time, 114);
  Buffer.from(package_key).copy(record, 122);
  return record.toString("base64");
}

// The license that the project bundles (examples/license.txt, copied beside
// this file), which the README's examples read.
export const SAMPLE = readFileSync(new URL("license.txt", import.meta.url), "ascii").trim();

export const FULL = licenseText({ sn: "HV-2026-000417", package_key: "PKG-ENTERPRISE-7F3A-91C2" });

// A mixed input: decoded and refused lines, CR LF and lone CR, raw bytes,
// NUL, a byte-order mark, long lines, and a last line without LF.
export function mixedInput() {
  const lines = [FULL, "", "AAAA\r", "AB\u00e9", "ABC=", "\uFEFF" + FULL, "A".repeat(300),
                 licenseText({ sn: 'say "hi", \\ok\n', package_key: "a,b\rc" }),
                 licenseText({ sn: Uint8Array.of(0xff, 0x80, 0x41) }), "\r", "AAA"];
  const text = Buffer.from(lines.join("\r\n") + "\n" + "xx\r\rAA\n");
  return Buffer.concat([text, Buffer.from([0x41, 0x42, 0x00, 0x44, 0x0a, 0xff, 0xfe, 0x0a]),
                        Buffer.from(FULL)]);
}

// A small seeded generator, so that a failing chunking can be run again.
export function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function cuts(input, next, most) {
  const pieces = [];
  for (let at = 0; at < input.length;) {
    const size = 1 + Math.floor(next() * most);
    pieces.push(input.subarray(at, at + size));
    at += size;
  }
  return pieces;
}

// The mixed input and blanks around texts, multi-byte characters (cut in
// two by some chunkings), a short text, and no LF at the end.
export function streamInput() {
  return Buffer.concat([mixedInput(), Buffer.from(`\n ${FULL}\n${FULL}\u00a0\n\t${FULL.slice(0, 100)}` +
                                                  `\n${FULL.slice(0, 120)}\r\n\u00e9\u{1F600}\n${FULL}`)]);
}

// tests/verdict_words.tsv (copied beside this file): every line's reason,
// or tests/text_words.tsv: one whole text's (an LF in it is a character);
// the same in every layer. Its recipes: {N} is N letters A; \t \r \\ and
// \xNN escapes.
export function verdictWords(table = "verdict_words.tsv") {
  const textOf = (recipe) => {
    const out = [];
    for (const [, count, hex, escape, plain] of
         recipe.matchAll(/\{(\d+)\}|\\x([0-9A-Fa-f]{2})|\\(.)|(.)/gsu)) {
      if (count !== undefined) out.push(...Buffer.alloc(Number(count), 0x41));
      else if (hex !== undefined) out.push(parseInt(hex, 16));
      else if (escape !== undefined) out.push({ t: 9, r: 13, n: 10, "\\": 92 }[escape]);
      else out.push(...Buffer.from(plain));
    }
    return Uint8Array.from(out);
  };
  const lines = readFileSync(new URL(table, import.meta.url), "utf8").split("\n")
    .filter((line) => line && !line.startsWith("#"));
  assert.equal(lines[0], "text\tstrict\treason");
  return lines.slice(1).map((line) => {
    const [recipe, strict, reason] = line.split("\t");
    return { recipe, text: textOf(recipe), strict: strict === "1", reason };
  });
}
