// The npm package hvlic as a user has it: installed from its tarball, run
// by Node's own test runner, and compared byte for byte with hvlic and
// hvlic-batch as built.
//
//   HVLIC=.../hvlic HVLIC_BATCH=.../hvlic-batch node --test package.test.mjs

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createReadStream, createWriteStream, mkdtempSync, readFileSync, rmSync,
         writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Readable } from "node:stream";
import { pipeline } from "node:stream/promises";
import { test } from "node:test";
import { Worker } from "node:worker_threads";

import * as hvlic from "hvlic";
import { decode, jsonl, csv, jsonlStream, csvStream, make, LicenseError, version } from "hvlic";
import { csvTransform, jsonlTransform } from "hvlic/node";
import { BATCH, FULL, SAMPLE, batch, cuts, hvlicForm, licenseText, mixedInput, random,
         streamInput, verdictWords } from "./fixtures.mjs";
import { readmeExamples } from "./readme_examples.mjs";

const OPAQUE = Uint8Array.from({ length: 64 }, (_, i) => (i * 37 + 5) & 0xff);

// The edge texts of the C and C++ tests (tests/license_text_cases.h), as
// strings and as bytes: [name, text, verdict, position].
const TEXT_CASES = [
  ["220 characters", FULL, "OK", null],
  ["4 characters", "AAAA", "OK", null],
  ["empty", "", "EMPTY", null],
  ["219 characters", FULL.slice(0, 219), "NOT_GROUPS", null],
  ["221 characters", FULL + "A", "TOO_LONG", null],
  ["224 characters", FULL + "AAAA", "TOO_LONG", null],
  ["3 refused characters", "!!!", "NOT_GROUPS", null],
  ["228 refused characters", "!".repeat(228), "TOO_LONG", null],
  ["refused at 9", FULL.slice(0, 9) + "!" + FULL.slice(10, 12), "OUTSIDE_ALPHABET", 9],
  ["refused at 0 and 5", "-AAAA!AA", "OUTSIDE_ALPHABET", 0],
  ["padding", "AAA=", "OUTSIDE_ALPHABET", 3],
  ["NUL inside", "AAAA\0AAA", "OUTSIDE_ALPHABET", 4],
];

function refusal(text) {
  return refusedBy(() => decode(text), JSON.stringify(text));
}

function refusedBy(call, what = call.toString()) {
  try {
    call();
  } catch (error) {
    assert.ok(error instanceof LicenseError);
    return error;
  }
  assert.fail(`${what} decoded`);
}

test("edge texts: fields, forms and refusals as hvlic and hvlic-batch give them", () => {
  for (const [name, text, verdict, position] of TEXT_CASES) {
    const bytes = new TextEncoder().encode(text);
    const line = batch(Buffer.from(text + "\n"));
    assert.deepEqual(jsonl(text + "\n"), line, name);
    for (const given of [text, bytes]) {
      if (verdict === "OK") {
        const license = decode(given);
        for (const form of [0, 1, 2]) {
          assert.deepEqual(license.formatBytes(form), hvlicForm(text, form), `${name}: form ${form}`);
          assert.equal(license.format(form), new TextDecoder().decode(hvlicForm(text, form)), name);
        }
        for (const form of [3, -1, 0.5, NaN]) {
          assert.throws(() => license.format(form), (error) => error instanceof RangeError &&
                        error.message.includes(String(form)), name);
        }
      } else {
        const error = refusal(given);
        assert.equal(error.verdict, verdict, name);
        assert.equal(error.position, position, name);
        assert.equal(error.name, "LicenseError");
        // hvlic-batch's record for the same line: {"error":"MESSAGE"}, but
        // one text is an "empty text", not an "empty line".
        assert.equal(JSON.stringify({ error: error.message.replace("empty text", "empty line") }) +
                     "\n", new TextDecoder().decode(line), name);
      }
    }
  }
});

test("a string is judged by its characters, bytes as hvlic-batch judges the same line", () => {
  // [text, verdict, position, reason]: a character outside ASCII is one
  // character outside the alphabet, at its index in the string (UTF-16
  // units), and the words say the same column.
  const cases = [
    ["AAA\u00e9", "OUTSIDE_ALPHABET", 3, "character outside the alphabet at column 4"],
    ["AA\u00e9", "NOT_GROUPS", null, "length 3 is not a multiple of 4"],
    ["AA\u{1F600}", "OUTSIDE_ALPHABET", 2, "character outside the alphabet at column 3"],
    ["\uFEFFAAA", "OUTSIDE_ALPHABET", 0, "character outside the alphabet at column 1"],
    ["AAAA\uD800AAA\u00e9", "NOT_GROUPS", null, "length 9 is not a multiple of 4"],
    ["AAAA\uD800AAA", "OUTSIDE_ALPHABET", 4, "character outside the alphabet at column 5"],
    [FULL.slice(0, 100) + "\u00e9" + FULL.slice(101), "OUTSIDE_ALPHABET", 100,
     "character outside the alphabet at column 101"],
    [FULL.slice(0, 219) + "\u00e9", "OUTSIDE_ALPHABET", 219,
     "character outside the alphabet at column 220"],
    // A blank that the library names, first outside ASCII in a string too
    // long by its characters: named, as in the same string's bytes.
    [FULL + "\u00a0", "TOO_LONG", null,
     "longer than 220 characters: U+00A0 NO-BREAK SPACE at column 221, and without it the text decodes"],
    ["\uFEFF" + FULL, "TOO_LONG", null,
     "longer than 220 characters: U+FEFF BYTE ORDER MARK at column 1, and without it the text decodes"],
    [FULL.slice(0, 100) + "\u200b\u00e9" + FULL.slice(100), "TOO_LONG", null,
     "longer than 220 characters: U+200B ZERO WIDTH SPACE at column 101"],
    [FULL + "\u00e9 ", "TOO_LONG", null, "longer than 220 characters: U+0020 SPACE at column 222"],
    ["AAA\u00a0", "OUTSIDE_ALPHABET", 3, "character outside the alphabet at column 4"],
    [FULL.slice(0, 216) + "\u200b", "NOT_GROUPS", null, "length 217 is not a multiple of 4"],
    ["AB D", "OUTSIDE_ALPHABET", 2, "character outside the alphabet at column 3: U+0020 SPACE at column 3"],
  ];
  for (const [text, verdict, position, reason] of cases) {
    const error = refusal(text);
    assert.deepEqual([error.verdict, error.position, error.message], [verdict, position, reason],
                     JSON.stringify(text));
    // The same text's UTF-8 bytes: hvlic-batch's judgement of the line.
    const line = JSON.parse(new TextDecoder().decode(batch(Buffer.from(text + "\n"))));
    const fromBytes = refusal(new TextEncoder().encode(text));
    assert.equal(fromBytes.message, line.error, JSON.stringify(text));
  }
  assert.throws(() => decode(12), TypeError);
  assert.throws(() => decode([65, 65, 65, 65]), TypeError);
  assert.throws(() => decode(null), /license text must be a string, a Uint8Array/);
});

test("every input kind: string, Uint8Array, Buffer, ArrayBuffer, DataView", () => {
  const bytes = new TextEncoder().encode(FULL + "\nAAA\n");
  const padded = new Uint8Array(bytes.length + 8);
  padded.set(bytes, 4);
  const kinds = [FULL + "\nAAA\n", bytes, Buffer.from(bytes), bytes.slice().buffer,
                 new DataView(padded.buffer, 4, bytes.length), padded.subarray(4, 4 + bytes.length)];
  const want = batch(bytes);
  const texts = [FULL, new TextEncoder().encode(FULL), new TextEncoder().encode(FULL).buffer,
                 new DataView(new TextEncoder().encode("xx" + FULL).buffer, 2)];
  for (const text of texts) assert.equal(decode(text).sn, "HV-2026-000417");
  for (const input of kinds) {
    assert.deepEqual(jsonl(input), want);
    // The result owns its bytes and no more.
    assert.equal(jsonl(input).buffer.byteLength, want.length);
    assert.deepEqual(csv(input), batch(bytes, "--format=csv"));
  }
});

test("a text longer than a license can be: refused in bounded memory, its blank named", () => {
  // Past 64 KiB a text goes to the walk in pieces; a blank far inside is
  // still named at its column, as hvlic-batch names it.
  for (const size of [65_535, 65_536, 65_537, 300_000]) {
    const text = "A".repeat(size - 1) + " ";
    const line = JSON.parse(new TextDecoder().decode(batch(Buffer.from(text + "\n"))));
    for (const given of [text, Buffer.from(text), "\u00e9" + text.slice(1)]) {
      const error = refusal(given);
      assert.equal(error.verdict, "TOO_LONG");
      assert.equal(error.message, line.error, `${size} ${typeof given}`);
    }
  }
  // An LF inside a long text is a character, named as the first blank; a
  // CR LF inside is a CR first.
  for (const given of [`${"A".repeat(300)}\n${"A".repeat(70_000)}\t`,
                       Buffer.from(`${"A".repeat(300)}\n${"A".repeat(70_000)}\t`)]) {
    assert.equal(refusal(given).message, "longer than 220 characters: U+000A LINE FEED at column 301");
  }
  assert.equal(refusal(`${"A".repeat(299)}\r\n${"A".repeat(70_000)}`).message,
               "longer than 220 characters: U+000D CARRIAGE RETURN at column 300");
  assert.equal(refusal(`${"A".repeat(70_000)}\t\n`).message,
               "longer than 220 characters: U+0009 CHARACTER TABULATION at column 70001");
  // 100 MB as a string and 20 MB as bytes: the process stays within 16 MB
  // of where it was.
  const huge = Buffer.alloc(100_000_000, 0x41).toString("latin1");
  const hugeBytes = Buffer.alloc(20_000_000, 0x41);
  assert.throws(() => decode("A".repeat(70_000)), LicenseError);  // the walk's memory taken
  const before = process.memoryUsage().rss;
  assert.equal(refusedBy(() => decode(huge), "100 MB").message, "longer than 220 characters");
  assert.equal(refusedBy(() => decode(hugeBytes), "20 MB").message, "longer than 220 characters");
  const grown = process.memoryUsage().rss - before;
  assert.ok(grown < 16 << 20, `the process grew by ${grown} bytes`);
});

test("fields: numbers, exact 64-bit times, text as string or bytes", () => {
  const cases = [
    [{ category: 255, type: 0, resource_unit: -(2 ** 31), available_unit: 2 ** 31 - 1,
       start_time: 2n ** 53n + 1n, end_time: 2n ** 64n - 1n }],
    [{ sn: "Zoë—測試 🙂", package_key: "ключ" }],
    [{ sn: Uint8Array.of(0x48, 0xff, 0x56), package_key: Uint8Array.of(0xc3, 0x28) }],
    [{ sn: "S".repeat(32), package_key: "K".repeat(43) }],
    [{ sn: "\uFEFFA", package_key: "\uFEFF" }],
    [{ sn: "", package_key: "" }],
  ];
  for (const [fields] of cases) {
    const text = licenseText(fields);
    const license = decode(text);
    const want = { category: 1, type: 2, sn: "SN", resource_unit: 3, available_unit: 4,
                   start_time: 1767225600n, end_time: 1798761600n, package_key: "KEY", ...fields };
    const { opaqueBlock, toJSON, ...values } = license;
    assert.deepEqual(values, want);
    assert.deepEqual(opaqueBlock, new Uint8Array(64));
    assert.equal(typeof toJSON, "function");
    assert.deepEqual(Object.keys(license), ["category", "type", "sn", "resource_unit",
                                            "available_unit", "start_time", "end_time",
                                            "package_key", "opaqueBlock", "toJSON"]);
    for (const form of [0, 1, 2]) assert.deepEqual(license.formatBytes(form), hvlicForm(text, form));
  }
  const big = decode(licenseText(cases[0][0]));
  assert.equal(typeof big.start_time, "bigint");
  assert.equal(big.end_time, 18446744073709551615n);
  const raw = decode(licenseText(cases[2][0]));
  assert.ok(raw.sn instanceof Uint8Array && raw.package_key instanceof Uint8Array);
  // A text field ends at its first NUL.
  assert.equal(decode(licenseText({ sn: Uint8Array.of(0x41, 0, 0x42) })).sn, "A");
  // The bytes given may change afterwards; the license keeps its own.
  for (const given of [new TextEncoder().encode(FULL), Buffer.from(FULL)]) {
    const kept = decode(given);
    given.fill(0x41);
    assert.deepEqual(kept.formatBytes(0), hvlicForm(FULL, 0));
  }
  const kept = decode(FULL);
  assert.throws(() => kept.format(1.5), RangeError);
  assert.throws(() => kept.format("1"), TypeError);
});

test("make: round trip through decode and hvlic, and every range", () => {
  const fields = { category: 255, type: 7, sn: "Zoë-1", resource_unit: -(2 ** 31),
                   available_unit: 2 ** 31 - 1, start_time: 2n ** 64n - 1n,
                   end_time: 2n ** 53n + 1n, package_key: Uint8Array.of(0xfe, 0x41) };
  const text = make(fields, OPAQUE);
  assert.equal(text, licenseText({ ...fields, opaque: OPAQUE }));
  const { toJSON, ...decoded } = decode(text);
  assert.deepEqual(decoded, { ...fields, sn: "Zoë-1", opaqueBlock: OPAQUE });
  assert.equal(typeof toJSON, "function");
  // No opaque block is 64 zero bytes; a time may be a safe integer.
  assert.equal(make({ ...fields, start_time: 2 ** 53 - 1 }),
               make({ ...fields, start_time: 2n ** 53n - 1n }, new Uint8Array(64)));
  assert.equal(make(decode(FULL)), FULL);
  // The text decodes as hvlic reads it.
  assert.deepEqual(hvlicForm(text, 0), decode(text).formatBytes(0));
  // A spread copy keeps the opaque block, and its JSON goes through
  // JSON.stringify and back through make.
  const spread = { ...decode(text) };
  assert.equal(make({ ...spread }), text);
  assert.equal(make({ ...spread, sn: "X" }), make({ ...fields, sn: "X" }, OPAQUE));
  const json = JSON.stringify(spread);
  assert.equal(json, JSON.stringify(decode(text)));
  assert.equal(make(JSON.parse(json)), text);
  assert.equal(JSON.parse(json).package_key.hex, "fe41");
  assert.equal(make({ ...JSON.parse(json), opaqueBlock: undefined }), make(fields));

  const good = { category: 1, type: 2, sn: "SN", resource_unit: 3, available_unit: 4,
                 start_time: 5n, end_time: 6, package_key: "KEY" };
  assert.equal(make(good), licenseText({ ...good, end_time: 6n }));
  // A value of the wrong type is a TypeError, one of the right type out of
  // range a RangeError; either names the field.
  const R = RangeError;
  const T = TypeError;
  const wrong = [
    ["category", -1, R], ["category", 256, R], ["category", 1.5, R], ["category", "1", T],
    ["category", 1n, T], ["type", undefined, T], ["resource_unit", 2 ** 31, R],
    ["available_unit", -(2 ** 31) - 1, R], ["start_time", -1n, R], ["start_time", 2n ** 64n, R],
    ["start_time", 2 ** 53, R], ["end_time", -1, R], ["end_time", "6x", R], ["end_time", null, T],
    ["end_time", "18446744073709551616", R], ["sn", { hex: "4" }, T],
    ["sn", "S".repeat(33), R], ["sn", "a\0b", R], ["sn", "\uD800", R], ["sn", new Uint8Array(33), R],
    ["sn", 5, T], ["package_key", "K".repeat(44), R], ["package_key", "é".repeat(22), R],
    ["package_key", Uint8Array.of(0x41, 0), R], ["package_key", [0x41], T],
  ];
  for (const [name, value, Kind] of wrong) {
    assert.throws(() => make({ ...good, [name]: value }),
                  (error) => error instanceof Kind && error.message.includes(name),
                  `${name}: ${String(value)}: ${Kind.name}`);
  }
  assert.equal(make(good, "00".repeat(64)), make(good));
  assert.equal(make(good, new ArrayBuffer(64)), make(good));
  for (const opaque of [new Uint8Array(63), new Uint8Array(65), "x".repeat(64), [0], "00"]) {
    assert.throws(() => make(good, opaque), /opaqueBlock/);
  }
  assert.throws(() => make(null), TypeError);
});

test("jsonl and csv of a mixed input equal hvlic-batch's", () => {
  const input = mixedInput();
  assert.deepEqual(jsonl(input), batch(input));
  assert.deepEqual(csv(input), batch(input, "--format=csv"));
  assert.deepEqual(csv(input, { header: false }), batch(input, "--format=csv", "--no-header"));
  assert.deepEqual(csv(""), batch("", "--format=csv"));
  assert.deepEqual(jsonl(""), new Uint8Array(0));
  // A string is read as its UTF-8, a leading byte-order mark kept.
  const text = "\uFEFF" + FULL + "\nAB\u00e9D\n\u{1F600}AA";
  assert.deepEqual(jsonl(text), batch(Buffer.from(text)));
  assert.deepEqual(csv(text), batch(Buffer.from(text), "--format=csv"));
  assert.throws(() => jsonl(5), TypeError);
});

test("large inputs: windows end at LF, long lines span them", () => {
  // Lines longer than the module's 1 MiB window of input, with and without
  // LF, a CR at the end of one, between ordinary lines.
  const block = Buffer.from(`${FULL}\nAAAA\r\n\n`.repeat(4000));
  const input = Buffer.concat([block, Buffer.alloc(3 << 20, 0x41), Buffer.from("\r\n"), block,
                               Buffer.from("x\n"), Buffer.alloc((1 << 20) + 7, 0x42)]);
  assert.deepEqual(jsonl(input), batch(input));
  assert.deepEqual(csv(input), batch(input, "--format=csv"));
  // A window of 68,353 empty lines, whose error records fill the module's
  // JSON Lines area (2,048 lines of 768 bytes) to its last line: the walk
  // goes on to the next window after a step that read none.
  const exact = Buffer.concat([Buffer.alloc(68_353, 0x0a), Buffer.alloc(2 << 20, 0x41),
                               Buffer.from("\n" + FULL)]);
  assert.deepEqual(jsonl(exact), batch(exact));
});

test("100,000 lines through jsonl", () => {
  const texts = Array.from({ length: 100_000 }, (_, i) =>
    i % 1000 === 999 ? "not a license" : licenseText({ resource_unit: i, sn: `HV-${i}` }));
  const input = Buffer.from(texts.join("\n") + "\n");
  const output = jsonl(input);
  assert.deepEqual(output, batch(input));
  assert.equal(output.filter((byte) => byte === 0x0a).length, 100_000);
});

test("version: hvlic_version(), the package's version", () => {
  const manifest = JSON.parse(readFileSync(
    createRequire(import.meta.url).resolve("hvlic/package.json"), "utf8"));
  assert.equal(version, manifest.version);
  assert.match(version, /^\d+\.\d+\.\d+$/);
  assert.equal(execFileSync(BATCH, ["--version"]).toString(), `hvlic-batch (hvlic) ${version}\n`);
  assert.deepEqual(Object.keys(hvlic).sort(),
                   ["LicenseError", "csv", "csvStream", "csvTransform", "decode", "default",
                    "jsonl", "jsonlStream", "jsonlTransform", "make", "ready", "version"]);
});

test("a CommonJS program loads it with import()", () => {
  const here = fileURLToPath(new URL(".", import.meta.url));
  const output = execFileSync(process.execPath, ["consumer.cjs", FULL], { cwd: here });
  assert.equal(output.toString(), "HV-2026-000417 1798761600\n");
});

// ---- Many texts in chunks: the streams ----

// The stream's output for chunks, checking that every chunk out is a
// Uint8Array.
async function streamed(stream, chunks) {
  const source = new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(chunk);
      controller.close();
    },
  });
  const pieces = [];
  for await (const piece of source.pipeThrough(stream)) {
    assert.ok(piece instanceof Uint8Array, "an output chunk is a Uint8Array");
    pieces.push(piece);
  }
  return new Uint8Array(Buffer.concat(pieces));
}

const FORMATS = [
  ["jsonl", {}, [], jsonlStream],
  ["jsonl", { strict: true }, ["--strict"], jsonlStream],
  ["csv", {}, ["--format=csv"], csvStream],
  ["csv", { header: false, strict: true }, ["--format=csv", "--no-header", "--strict"], csvStream],
];

test("streams equal hvlic-batch for every cut into two chunks and random chunkings", async () => {
  const input = streamInput();
  for (const [format, options, flags, makeStream] of FORMATS) {
    const want = batch(input, ...flags);
    const what = `${format} ${JSON.stringify(options)}`;
    assert.deepEqual(hvlic[format](input, options), want, what);
    assert.deepEqual(await streamed(makeStream(options), [input]), want, what);
    for (let cut = 0; cut <= input.length; cut++) {
      const got = await streamed(makeStream(options), [input.subarray(0, cut), input.subarray(cut)]);
      if (Buffer.compare(got, want) !== 0) assert.fail(`${what}: cut at byte ${cut}`);
    }
    const next = random(23);
    for (let round = 0; round < 40; round++) {
      const pieces = cuts(input, next, round < 10 ? 3 : 600);
      assert.deepEqual(await streamed(makeStream(options), pieces), want, `${what}, round ${round}`);
    }
    // Empty chunks, ArrayBuffers and other views are bytes too.
    const mixed = [new Uint8Array(0), input.buffer.slice(input.byteOffset, input.byteOffset + 7),
                   new DataView(input.buffer, input.byteOffset + 7, 5), input.subarray(12)];
    assert.deepEqual(await streamed(makeStream(options), mixed), want, what);
  }
  // An empty input: nothing, or the CSV header alone.
  assert.deepEqual(await streamed(jsonlStream(), []), new Uint8Array(0));
  assert.deepEqual(await streamed(csvStream(), []), batch(Buffer.alloc(0), "--format=csv"));
});

test("string chunks are read as their UTF-8, a pair of surrogates cut in two kept", async () => {
  const text = streamInput().toString("utf8") + "\n\u{1F600}AAA\uD83D";
  const want = batch(Buffer.from(text));
  const next = random(7);
  for (let round = 0; round < 30; round++) {
    const pieces = [];
    for (let at = 0; at < text.length;) {
      const size = 1 + Math.floor(next() * (round < 10 ? 3 : 400));
      pieces.push(text.slice(at, at + size));
      at += size;
    }
    // Strings and bytes may alternate.
    if (round % 3 === 2) pieces[1] = Buffer.from(pieces[1]);
    const got = await streamed(jsonlStream(), pieces);
    assert.deepEqual(got, round % 3 === 2 ? batch(Buffer.from(pieces.map(String).join(""))) : want,
                     `round ${round}`);
  }
});

test("a long input through a stream in 64 KiB chunks, as a file arrives", async () => {
  const texts = Array.from({ length: 20_000 }, (_, i) =>
    i % 997 === 5 ? ` ${licenseText({ resource_unit: i })}` : licenseText({ sn: `HV-${i}` }));
  const input = Buffer.concat([Buffer.from(texts.join("\r\n")), Buffer.alloc(100_000, 0x41),
                               Buffer.from("\n" + FULL)]);
  for (const [format, options, flags, makeStream] of FORMATS) {
    const got = await streamed(makeStream(options), cuts(input, () => 0.99999, 65536));
    assert.deepEqual(got, batch(input, ...flags), format);
  }
});

// ---- One text: strict, opaque block, JSON ----

test("strict refuses a text cut short, as hvlic-batch --strict, in every call", async () => {
  for (const text of [FULL.slice(0, 216), FULL.slice(0, 120), "AAAA"]) {
    assert.equal(decode(text).category, decode(text, { strict: false }).category);
    const error = refusedBy(() => decode(text, { strict: true }));
    assert.equal(error.verdict, "SHORT", text);
    assert.equal(error.position, null);
    const line = JSON.parse(new TextDecoder().decode(batch(Buffer.from(text + "\n"), "--strict")));
    assert.equal(error.message, line.error);
  }
  assert.equal(decode(FULL, { strict: true }).sn, "HV-2026-000417");
  // Other refusals keep their verdict under strict.
  assert.equal(refusedBy(() => decode("AAA=", { strict: true })).verdict, "OUTSIDE_ALPHABET");
  const input = streamInput();
  assert.deepEqual(jsonl(input, { strict: true }), batch(input, "--strict"));
  assert.deepEqual(csv(input, { strict: true, header: false }),
                   batch(input, "--format=csv", "--strict", "--no-header"));
  assert.notDeepEqual(jsonl(input, { strict: true }), jsonl(input));
});

test("opaqueBlock: decode gives it, make takes it back", () => {
  const texts = [FULL, licenseText({ opaque: OPAQUE }), licenseText({ opaque: new Uint8Array(64).fill(255),
    sn: Uint8Array.of(0xff, 0x41), end_time: 2n ** 64n - 1n })];
  for (const text of texts) {
    const license = decode(text);
    assert.equal(make(license), text);
    assert.equal(make({ ...license, opaqueBlock: license.opaqueBlock }), text);
    assert.equal(license.opaqueBlock.length, 64);
  }
  const license = decode(texts[1]);
  assert.deepEqual(license.opaqueBlock, OPAQUE);
  // The license's own copy: the bytes given may change afterwards.
  const given = Buffer.from(texts[1]);
  const kept = decode(given);
  given.fill(0x41);
  assert.deepEqual(kept.opaqueBlock, OPAQUE);
  // An explicit argument wins over the fields' own; fields without one make
  // zeros.
  assert.equal(make(license, new Uint8Array(64)), licenseText());
  assert.equal(make({ ...license }), texts[1]);
  const { opaqueBlock, ...fields } = license;
  assert.equal(opaqueBlock.length, 64);
  assert.equal(make(fields), licenseText());
});

test("JSON.stringify(license): hvlic-batch's JSON line, the times as decimal strings, the opaque block", () => {
  for (const text of [FULL, licenseText({ start_time: 2n ** 64n - 1n, end_time: 2n ** 53n + 1n,
                                          sn: Uint8Array.of(0xff, 0x41), package_key: 'a"\\\u00e9' })]) {
    // hvlic-batch's line with its two times quoted.
    const line = new TextDecoder().decode(batch(Buffer.from(text + "\n")))
      .replace(/"(start_time|end_time)":(\d+)/g, '"$1":"$2"');
    const { opaqueBlock, ...written } = JSON.parse(JSON.stringify(decode(text)));
    assert.deepEqual(written, JSON.parse(line));
    assert.deepEqual(Object.keys(written), Object.keys(JSON.parse(line)));
    assert.equal(opaqueBlock, Buffer.from(decode(text).opaqueBlock).toString("hex"));
    assert.equal(JSON.stringify({ ...decode(text) }), JSON.stringify(decode(text)));
  }
  assert.equal(JSON.stringify({ a: decode(FULL) }).includes('"end_time":"1798761600"'), true);
});

// ---- Wrong arguments ----

test("a wrong argument is a TypeError naming it", async () => {
  const cases = [
    [() => csv(FULL, null), /options/],
    [() => jsonl(FULL, 5), /options/],
    [() => csv(FULL, "header"), /options/],
    [() => csv(FULL, { header: "no" }), /options\.header/],
    [() => jsonl(FULL, { strict: 1 }), /options\.strict/],
    [() => decode(FULL, null), /options/],
    [() => decode(FULL, { strict: "yes" }), /options\.strict/],
    [() => decode(null), /text/],
    [() => jsonl(undefined), /input/],
    [() => csv([FULL]), /input/],
    [() => jsonlStream(null), /options/],
    [() => csvStream({ header: 0 }), /options\.header/],
    [() => jsonlStream({ strict: null }), /options\.strict/],
    [() => make(FULL), /fields/],
    [() => make(decode(FULL), "x".repeat(64)), /opaqueBlock/],
  ];
  for (const [call, name] of cases) {
    assert.throws(call, (error) => error instanceof TypeError && name.test(error.message),
                  call.toString());
  }
  // A chunk that is no bytes errors the stream with a TypeError.
  for (const chunk of [5, null, {}, [65]]) {
    await assert.rejects(streamed(jsonlStream(), [Buffer.from(FULL), chunk]),
                         (error) => error instanceof TypeError && /chunk/.test(error.message));
  }
  // Options as they may come: absent, empty, with unknown names.
  assert.deepEqual(csv(FULL, {}), csv(FULL));
  assert.deepEqual(csv(FULL, { header: undefined, other: 1 }), csv(FULL));
});

// ---- As a user loads it ----

test("require() gives the same calls, ready at once", () => {
  const here = fileURLToPath(new URL(".", import.meta.url));
  const required = createRequire(import.meta.url)("hvlic");
  assert.deepEqual(Object.keys(required).sort(), Object.keys(hvlic).filter((k) => k !== "default").sort());
  assert.deepEqual(required.jsonl(streamInput()), jsonl(streamInput()));
  assert.equal(required.decode(FULL).end_time, 1798761600n);
  assert.equal(createRequire(import.meta.url)("hvlic/node").jsonlTransform, required.jsonlTransform);
  const consumer = execFileSync(process.execPath, ["consumer.cjs", FULL], { cwd: here });
  assert.equal(consumer.toString(), "HV-2026-000417 1798761600\n");
});

test("the README's examples run as written and print what their comments say", () => {
  const here = fileURLToPath(new URL(".", import.meta.url));
  const manifest = createRequire(import.meta.url).resolve("hvlic/package.json");
  const examples = readmeExamples(readFileSync(join(dirname(manifest), "README.md"), "utf8"));
  assert.ok(examples.length >= 9, `${examples.length} examples`);
  const folder = mkdtempSync(join(here, "readme-run-"));
  try {
    writeFileSync(join(folder, "license.txt"), SAMPLE + "\n");
    const input = streamInput();
    writeFileSync(join(folder, "inventory.txt"), input);
    examples.forEach(({ code, commonjs, printed }, n) => {
      const file = join(folder, `example-${n}.${commonjs ? "cjs" : "mjs"}`);
      writeFileSync(file, code);
      rmSync(join(folder, "licenses.jsonl"), { force: true });
      const lines = execFileSync(process.execPath, [file, SAMPLE], { cwd: folder }).toString()
        .split("\n");
      let at = 0;
      for (const want of printed) {
        while (at < lines.length && lines[at] !== want) at++;
        assert.ok(at < lines.length, `example ${n}: "${want}" not printed:\n${lines.join("\n")}`);
      }
      if (code.includes("licenses.jsonl")) {
        assert.deepEqual(new Uint8Array(readFileSync(join(folder, "licenses.jsonl"))), batch(input),
                         `example ${n}`);
      }
    });
  } finally {
    rmSync(folder, { recursive: true });
  }
});

// ---- Node streams and workers ----

// The Transform's output for chunks, through stream.pipeline.
async function transformed(transform, chunks) {
  const pieces = [];
  await pipeline(Readable.from(chunks, { objectMode: true }), transform, async function (source) {
    for await (const piece of source) {
      assert.ok(Buffer.isBuffer(piece), "an output chunk is a Buffer");
      pieces.push(piece);
    }
  });
  return new Uint8Array(Buffer.concat(pieces));
}

test("Node Transforms equal hvlic-batch for every cut into two chunks and random chunkings", async () => {
  const input = streamInput();
  const transforms = { jsonl: jsonlTransform, csv: csvTransform };
  for (const [format, options, flags] of FORMATS) {
    const want = batch(input, ...flags);
    const what = `${format}Transform ${JSON.stringify(options)}`;
    const open = () => transforms[format](options);
    for (let cut = 0; cut <= input.length; cut++) {
      const got = await transformed(open(), [input.subarray(0, cut), input.subarray(cut)]);
      if (Buffer.compare(got, want) !== 0) assert.fail(`${what}: cut at byte ${cut}`);
    }
    const next = random(31);
    for (let round = 0; round < 30; round++) {
      const got = await transformed(open(), cuts(input, next, round < 10 ? 3 : 600));
      assert.deepEqual(got, want, `${what}, round ${round}`);
    }
  }
  // An empty input, and createReadStream(...).pipe() as a user writes it.
  assert.deepEqual(await transformed(csvTransform(), []), batch(Buffer.alloc(0), "--format=csv"));
  const folder = mkdtempSync(join(tmpdir(), "hvlic-pipe-"));
  try {
    writeFileSync(join(folder, "in.txt"), input);
    await new Promise((resolve, reject) => {
      createReadStream(join(folder, "in.txt"), { highWaterMark: 7 }).pipe(jsonlTransform())
        .pipe(createWriteStream(join(folder, "out.jsonl"))).on("finish", resolve).on("error", reject);
    });
    assert.deepEqual(new Uint8Array(readFileSync(join(folder, "out.jsonl"))), batch(input));
  } finally {
    rmSync(folder, { recursive: true });
  }
  assert.throws(() => jsonlTransform({ strict: 1 }), /options\.strict/);
});

test("a module worker that imports the package gets its first message, posted at once", async () => {
  const folder = mkdtempSync(join(fileURLToPath(new URL(".", import.meta.url)), "worker-"));
  try {
    const script = join(folder, "worker.mjs");
    writeFileSync(script, `import { parentPort } from "node:worker_threads";
import { decode } from "hvlic";
parentPort.on("message", (text) => parentPort.postMessage(decode(text).sn));
`);
    for (let round = 0; round < 5; round++) {
      const worker = new Worker(script);
      worker.postMessage(FULL);
      const answer = await new Promise((resolve, reject) => {
        worker.once("message", resolve);
        worker.once("error", reject);
        setTimeout(() => resolve("lost"), 10_000).unref();
      });
      await worker.terminate();
      assert.equal(answer, "HV-2026-000417", `round ${round}`);
    }
  } finally {
    rmSync(folder, { recursive: true });
  }
});

// ---- One vocabulary ----

test("every refusal in the words of tests/verdict_words.tsv (jsonl, the streams) and text_words.tsv (decode)", async () => {
  const rows = verdictWords();
  assert.ok(rows.length > 20);
  for (const { recipe, text, strict, reason } of rows) {
    const options = { strict };
    const line = Buffer.concat([text, Buffer.from("\n")]);
    const want = reason === "" ? null : reason;
    const fromJsonl = JSON.parse(new TextDecoder().decode(jsonl(line, options))).error ?? null;
    assert.equal(fromJsonl, want, recipe);
    const streamedLine = await streamed(jsonlStream(options), [line.subarray(0, 1), line.subarray(1)]);
    assert.deepEqual(streamedLine, jsonl(line, options), recipe);
  }
  // One text: as bytes, and as a string where it is ASCII (a string's
  // other characters count one each, tested above).
  const texts = verdictWords("text_words.tsv");
  assert.ok(texts.length > 5);
  const utf8 = new TextDecoder();
  for (const { recipe, text, strict, reason } of [...texts, ...rows.filter((row) => !row.text.includes(0))
    .map((row) => ({ ...row, reason: row.reason.replace(/^empty line$/, "empty text") }))]) {
    const givens = [text];
    if (text.every((byte) => byte < 0x80)) givens.push(utf8.decode(text));
    for (const given of givens) {
      if (reason === "") {
        assert.doesNotThrow(() => decode(given, { strict }), recipe);
      } else {
        assert.equal(refusedBy(() => decode(given, { strict }), recipe).message, reason, recipe);
      }
    }
  }
});
