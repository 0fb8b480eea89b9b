// The npm package hvlic as a user has it: installed from its tarball, run
// by Node's own test runner, and compared byte for byte with hvlic and
// hvlic-batch as built.
//
//   HVLIC=.../hvlic HVLIC_BATCH=.../hvlic-batch node --test package.test.mjs

import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { test } from "node:test";

import * as hvlic from "hvlic";
import { decode, jsonl, csv, make, LicenseError, version } from "hvlic";

const HVLIC = process.env.HVLIC;
const BATCH = process.env.HVLIC_BATCH;
assert.ok(HVLIC && BATCH, "HVLIC and HVLIC_BATCH name the tools to compare with");

function tool(program, args, input = Buffer.alloc(0)) {
  return spawnSync(program, args, { input, maxBuffer: 1 << 30 }).stdout;
}
const batch = (input, ...options) => new Uint8Array(tool(BATCH, options, input));
const hvlicForm = (text, form) => new Uint8Array(tool(HVLIC, [text, String(form)]));

// License texts made here from their fields with Node's own base64, apart
// from the library's codec: the record layout, the integers little-endian.
function licenseText({ category = 1, type = 2, sn = "SN", resource_unit = 3, available_unit = 4,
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

const FULL = licenseText({ sn: "HV-2026-000417", package_key: "PKG-ENTERPRISE-7F3A-91C2" });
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
  try {
    decode(text);
  } catch (error) {
    assert.ok(error instanceof LicenseError);
    return error;
  }
  assert.fail(`${JSON.stringify(text)} decoded`);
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
          assert.deepEqual(license.format(form), hvlicForm(text, form), `${name}: form ${form}`);
        }
        assert.deepEqual(license.format(3), new Uint8Array(0), name);
      } else {
        const error = refusal(given);
        assert.equal(error.verdict, verdict, name);
        assert.equal(error.position, position, name);
        assert.equal(error.name, "LicenseError");
        // hvlic-batch's record for the same line: {"error":"MESSAGE"}
        assert.equal(JSON.stringify({ error: error.message }) + "\n",
                     new TextDecoder().decode(line), name);
      }
    }
  }
});

test("a string is judged by its UTF-16 units", () => {
  // "\u0141" ends in the byte of "A": no unit is cut to a byte.
  for (const [text, position] of [["AAA\u00e9", 3], ["AAA\u0141", 3], ["AA\u{1F600}", 2],
                                  ["\uFEFFAAA", 0], ["AAAA\uD800AAA", 4]]) {
    const error = refusal(text);
    assert.equal(error.verdict, "OUTSIDE_ALPHABET", text);
    assert.equal(error.position, position, text);
    assert.equal(error.message, `character outside the alphabet at column ${position + 1}`);
  }
  // 220 units, one of them outside ASCII: judged at its index, not as 221 bytes.
  const error = refusal(FULL.slice(0, 219) + "\u00e9");
  assert.deepEqual([error.verdict, error.position], ["OUTSIDE_ALPHABET", 219]);
  assert.equal(refusal("\u00e9".repeat(221)).verdict, "TOO_LONG");
  assert.throws(() => decode(12), TypeError);
  assert.throws(() => decode([65, 65, 65, 65]), TypeError);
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
    assert.deepEqual({ ...license }, want);
    assert.deepEqual(Object.keys(license), ["category", "type", "sn", "resource_unit",
                                            "available_unit", "start_time", "end_time",
                                            "package_key"]);
    for (const form of [0, 1, 2]) assert.deepEqual(license.format(form), hvlicForm(text, form));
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
    assert.deepEqual(kept.format(0), hvlicForm(FULL, 0));
  }
  const kept = decode(FULL);
  assert.throws(() => kept.format(1.5), RangeError);
});

test("make: round trip through decode and hvlic, and every range", () => {
  const fields = { category: 255, type: 7, sn: "Zoë-1", resource_unit: -(2 ** 31),
                   available_unit: 2 ** 31 - 1, start_time: 2n ** 64n - 1n,
                   end_time: 2n ** 53n + 1n, package_key: Uint8Array.of(0xfe, 0x41) };
  const text = make(fields, OPAQUE);
  assert.equal(text, licenseText({ ...fields, opaque: OPAQUE }));
  assert.deepEqual({ ...decode(text) }, { ...fields, sn: "Zoë-1" });
  // No opaque block is 64 zero bytes; a time may be a safe integer.
  assert.equal(make({ ...fields, start_time: 2 ** 53 - 1 }),
               make({ ...fields, start_time: 2n ** 53n - 1n }, new Uint8Array(64)));
  assert.equal(make(decode(FULL)), FULL);
  // The text decodes as hvlic reads it.
  assert.deepEqual(hvlicForm(text, 0), decode(text).format(0));

  const good = { category: 1, type: 2, sn: "SN", resource_unit: 3, available_unit: 4,
                 start_time: 5n, end_time: 6, package_key: "KEY" };
  assert.equal(make(good), licenseText({ ...good, end_time: 6n }));
  const wrong = [
    ["category", -1], ["category", 256], ["category", 1.5], ["category", "1"], ["category", 1n],
    ["type", undefined], ["resource_unit", 2 ** 31], ["available_unit", -(2 ** 31) - 1],
    ["start_time", -1n], ["start_time", 2n ** 64n], ["start_time", 2 ** 53], ["end_time", -1],
    ["end_time", "6"], ["sn", "S".repeat(33)], ["sn", "a\0b"], ["sn", "\uD800"],
    ["sn", new Uint8Array(33)], ["sn", 5], ["package_key", "K".repeat(44)],
    ["package_key", "é".repeat(22)], ["package_key", Uint8Array.of(0x41, 0)],
  ];
  for (const [name, value] of wrong) {
    assert.throws(() => make({ ...good, [name]: value }),
                  (error) => error instanceof RangeError && error.message.includes(name),
                  `${name}: ${String(value)}`);
  }
  for (const opaque of [new Uint8Array(63), new Uint8Array(65), "x".repeat(64), [0]]) {
    assert.throws(() => make(good, opaque), /opaqueBlock/);
  }
  assert.throws(() => make(null), TypeError);
});

// A mixed input: decoded and refused lines, CR LF and lone CR, raw bytes,
// NUL, a byte-order mark, long lines, and a last line without LF.
function mixedInput() {
  const lines = [FULL, "", "AAAA\r", "AB\u00e9", "ABC=", "\uFEFF" + FULL, "A".repeat(300),
                 licenseText({ sn: 'say "hi", \\ok\n', package_key: "a,b\rc" }),
                 licenseText({ sn: Uint8Array.of(0xff, 0x80, 0x41) }), "\r", "AAA"];
  const text = Buffer.from(lines.join("\r\n") + "\n" + "xx\r\rAA\n");
  return Buffer.concat([text, Buffer.from([0x41, 0x42, 0x00, 0x44, 0x0a, 0xff, 0xfe, 0x0a]),
                        Buffer.from(FULL)]);
}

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
                   ["LicenseError", "csv", "decode", "internal", "jsonl", "make", "version"]);
});

test("a CommonJS program loads it with import()", () => {
  const here = fileURLToPath(new URL(".", import.meta.url));
  const output = execFileSync(process.execPath, ["consumer.cjs", FULL], { cwd: here });
  assert.equal(output.toString(), "HV-2026-000417 1798761600\n");
});
