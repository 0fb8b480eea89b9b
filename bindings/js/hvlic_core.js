"use strict";
// hvlic's one JavaScript layer over its WebAssembly module (the library and
// hvlic-batch's line reader and writers): it moves bytes in and out of the
// module's memory and shapes what the module returns. The npm package and
// hvlic.html both consist of this file and the module's bytes.
//
// hvlicOpen(text) instantiates the module from its text (below) and resolves
// to the API:
// decode, jsonl, csv, make, LicenseError, version, and `internal`, the calls
// that hvlic.html makes besides (a walk over an input with its line index, a
// line's decoding for the table, UTF-8 sequence sizes, notes on a line).

// The module's bytes from their text: the module in base64, or, where room
// counts (hvlic.html), the module compressed with deflate (zlib's format) in
// base64, which takes half the room.
async function hvlicModuleBytes(text) {
  const packed = atob(text);
  const bytes = new Uint8Array(packed.length);
  for (let i = 0; i < packed.length; i++) bytes[i] = packed.charCodeAt(i);
  if (packed.startsWith("\0asm")) return bytes;
  const inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
  const pieces = [];
  let total = 0;
  for (const reader = inflated.getReader(); ;) {
    const { done, value } = await reader.read();
    if (done) break;
    pieces.push(value);
    total += value.length;
  }
  const module = new Uint8Array(total);
  let at = 0;
  for (const piece of pieces) {
    module.set(piece, at);
    at += piece.length;
  }
  return module;
}

async function hvlicOpen(moduleText) {
  const TEXT_MAX = 220;           // HVLIC_TEXT_MAX
  const FORM_MAX = 512;           // HVLIC_FORM_MAX
  const HELD_MAX = 512;           // bytes of a line that internal.line reads at most
  const WALK_LINES = 2048;        // lines of the index per step
  const WINDOW = 1 << 20;         // bytes of input handed over at a time
  const VERDICTS = ["OK", "EMPTY", "TOO_LONG", "NOT_GROUPS", "OUTSIDE_ALPHABET"];
  const KIND = { ascii: 0, utf8: 1, bytes: 2 };  // license_values' text kinds
  // Offsets in page_line (bindings/js/module/page_module.cpp).
  const LINE = { verdict: 0, position: 4, problemLength: 8, snLength: 12, packageKeyLength: 16,
                 problem: 20, sn: 84, packageKey: 117, numbers: 161, record: 293 };
  const NUMBER_NAMES = ["category", "type", "resource_unit", "available_unit", "start_time",
                        "end_time"];

  // Whatever the module imports is answered with failure: nothing reaches it.
  const compiled = await WebAssembly.compile(await hvlicModuleBytes(moduleText));
  const imports = {};
  for (const wanted of WebAssembly.Module.imports(compiled)) {
    (imports[wanted.module] ??= {})[wanted.name] = () => 52;
  }
  const m = (await WebAssembly.instantiate(compiled, imports)).exports;
  // A byte-order mark at the start of a text field is part of its text.
  const utf8 = new TextDecoder("utf-8", { ignoreBOM: true });
  const encoder = new TextEncoder();

  // ---- Memory: fixed places above __heap_base, the input window last ----

  // Node's Buffer makes a short string of bytes in half the time that the
  // standard ways take.
  const NodeBuffer = typeof Buffer === "function" && typeof Buffer.from === "function"
    ? Buffer : null;
  let bytes, i32, u32, u64, textRoom, nodeView;
  function views() {
    nodeView = NodeBuffer && NodeBuffer.from(m.memory.buffer);
    bytes = new Uint8Array(m.memory.buffer);
    textRoom = bytes.subarray(at.text, at.text + 3 * TEXT_MAX);
    i32 = new Int32Array(m.memory.buffer);
    u32 = new Uint32Array(m.memory.buffer);
    u64 = new BigUint64Array(m.memory.buffer);
  }
  function reserve(end) {
    const have = m.memory.buffer.byteLength;
    if (end > have) m.memory.grow(Math.ceil((end - have) / 65536));
    views();
  }
  let next = m.__heap_base.value;
  const take = (size) => { const at = (next + 15) & ~15; next = at + size; return at; };
  const jsonlRoom = WALK_LINES * m.walk_jsonl_line_max();
  const csvRoom = WALK_LINES * m.walk_csv_line_max();
  const at = {
    values: take(m.license_values_size()),
    line: take(m.page_line_size()),
    text: take(2 * HELD_MAX + 16),
    form: take(FORM_MAX),
    fields: take(112),   // hvlic_fields
    opaque: take(64),
    made: take(TEXT_MAX + 1),
    walk: take(m.walk_state_size()),
    step: take(m.walk_step_size()),
    jsonl: take(jsonlRoom),
    csv: take(csvRoom),
    index: take(WALK_LINES * 8),
    window: take(0),
  };
  reserve(at.window + WINDOW);

  function cString(p) {
    let end = p;
    while (bytes[end] !== 0) end++;
    return utf8.decode(bytes.subarray(p, end));
  }

  function isBytes(value) {
    return value instanceof Uint8Array ||
      (ArrayBuffer.isView(value) && value[Symbol.toStringTag] === "Uint8Array");
  }

  // ---- One text ----

  // Places a text of at most TEXT_MAX units: a string's UTF-16 units one
  // byte each, every non-ASCII unit as a byte outside the alphabet.
  function placeText(text) {
    const length = text.length;
    if (length > TEXT_MAX) return;
    const p = at.text;
    if (typeof text !== "string") {
      bytes.set(text, p);
      return;
    }
    // Every unit but an ASCII one takes more than a byte in UTF-8.
    const { read, written } = encoder.encodeInto(text, textRoom);
    if (read === length && written === length) return;
    for (let i = 0; i < length; i++) {
      const c = text.charCodeAt(i);
      bytes[p + i] = c < 0x80 ? c : 0xff;
    }
  }

  // Decodes the placed text into page_line: verdict, problem, numbers as
  // text and the record.
  function decodeLine(length) {
    m.page_decode_line(at.text, length, at.line);
    return u32[(at.line + LINE.verdict) >> 2];
  }

  function textValue(p, length, kind) {
    if (kind !== KIND.ascii && kind !== KIND.utf8) return bytes.slice(p, p + length);
    if (nodeView) return nodeView.toString(kind === KIND.ascii ? "latin1" : "utf8", p, p + length);
    const held = bytes.subarray(p, p + length);
    return kind === KIND.ascii ? String.fromCharCode.apply(null, held) : utf8.decode(held);
  }

  class LicenseError extends Error {
    constructor(message, verdict, position) {
      super(message);
      this.name = "LicenseError";
      this.verdict = verdict;
      this.position = position;
    }
  }

  function refusal(length) {
    const verdict = decodeLine(length);
    const p = at.line + LINE.problem;
    const problem = utf8.decode(bytes.subarray(p, p + u32[(at.line + LINE.problemLength) >> 2]));
    return new LicenseError(problem, VERDICTS[verdict],
                            VERDICTS[verdict] === "OUTSIDE_ALPHABET"
                              ? u32[(at.line + LINE.position) >> 2] : null);
  }

  // A decoded license: the eight fields, and hvlic's output in each form.
  class License {
    #text;
    constructor(text, category, type, sn, resourceUnit, availableUnit, startTime, endTime,
                packageKey) {
      this.#text = text;
      this.category = category;
      this.type = type;
      this.sn = sn;
      this.resource_unit = resourceUnit;
      this.available_unit = availableUnit;
      this.start_time = startTime;
      this.end_time = endTime;
      this.package_key = packageKey;
    }

    // hvlic's output for form 0 (plain), 1 (XML) or 2 (JSON), byte for byte;
    // empty for any other form, as hvlic prints nothing then.
    format(form) {
      if (!Number.isInteger(form)) throw new RangeError("hvlic: form must be an integer (0, 1 or 2)");
      placeText(this.#text);
      decodeLine(this.#text.length);
      const length = m.hvlic_format(at.line + LINE.record, form | 0, at.form, FORM_MAX);
      return bytes.slice(at.form, at.form + length);
    }
  }

  function decode(text) {
    if (typeof text !== "string" && !isBytes(text)) {
      throw new TypeError("hvlic.decode: the license text must be a string or a Uint8Array");
    }
    placeText(text);
    const v = at.values;
    if (m.license_decode(at.text, text.length, v) !== 0) throw refusal(text.length);
    return new License(typeof text === "string" ? text : new Uint8Array(text),
      bytes[v + 32], bytes[v + 33], textValue(v + 38, bytes[v + 34], bytes[v + 36]),
      i32[(v + 8) >> 2], i32[(v + 12) >> 2], u64[(v + 16) >> 3], u64[(v + 24) >> 3],
      textValue(v + 71, bytes[v + 35], bytes[v + 37]));
  }

  // ---- Making a license text ----

  function fieldError(name, what) {
    return new RangeError(`hvlic.make: ${name} must be ${what}`);
  }

  function wholeNumber(fields, name, low, high) {
    const value = fields[name];
    if (typeof value !== "number" || !Number.isInteger(value) || value < low || value > high) {
      throw fieldError(name, `a whole number in ${low}..${high}`);
    }
    return value;
  }

  function time(fields, name) {
    const value = fields[name];
    if (typeof value === "bigint" && value >= 0n && value < 1n << 64n) return value;
    if (Number.isSafeInteger(value) && value >= 0) return BigInt(value);
    throw fieldError(name, "a bigint in 0..2^64-1, or a safe integer number from 0");
  }

  function textField(fields, name, most, p) {
    const value = fields[name];
    let held = null;
    if (typeof value === "string") {
      held = encoder.encode(value);
      if (utf8.decode(held) !== value) held = null;  // a lone surrogate
    } else if (isBytes(value)) {
      held = value;
    }
    if (held === null || held.length > most || held.includes(0)) {
      throw fieldError(name, `a string (UTF-8) or Uint8Array of at most ${most} bytes without NUL`);
    }
    bytes.fill(0, p, p + most + 1);
    bytes.set(held, p);
  }

  function make(fields, opaqueBlock) {
    if (fields === null || typeof fields !== "object") {
      throw new TypeError("hvlic.make: fields must be an object");
    }
    const f = at.fields;
    bytes.fill(0, f, f + 112);
    bytes[f] = wholeNumber(fields, "category", 0, 255);
    bytes[f + 1] = wholeNumber(fields, "type", 0, 255);
    textField(fields, "sn", 32, f + 2);
    i32[(f + 36) >> 2] = wholeNumber(fields, "resource_unit", -(2 ** 31), 2 ** 31 - 1);
    i32[(f + 40) >> 2] = wholeNumber(fields, "available_unit", -(2 ** 31), 2 ** 31 - 1);
    u64[(f + 48) >> 3] = time(fields, "start_time");
    u64[(f + 56) >> 3] = time(fields, "end_time");
    textField(fields, "package_key", 43, f + 64);
    let opaque = 0;
    if (opaqueBlock !== undefined) {
      if (!isBytes(opaqueBlock) || opaqueBlock.length !== 64) {
        throw fieldError("opaqueBlock", "a Uint8Array of 64 bytes");
      }
      bytes.set(opaqueBlock, at.opaque);
      opaque = at.opaque;
    }
    m.hvlic_make(f, opaque, at.made, TEXT_MAX + 1);
    return String.fromCharCode.apply(null, bytes.subarray(at.made, at.made + TEXT_MAX));
  }

  // ---- Whole inputs ----

  let walks = 0;  // the newest walk; an older one can step no more

  // A walk over input (bytes). advance(jsonl, csv, index) reads the next
  // lines and leaves in the module's memory hvlic-batch's output for them in
  // the formats asked for, and with the index an offset and a length
  // (without LF and dropped CR) per line, for at most WALK_LINES lines; it
  // returns the count of lines, 0 at the end. step() does the same and
  // returns copies: { lines, refused, jsonl, csv, index, done }. Only the
  // newest walk may go on.
  function walk(input) {
    const mine = ++walks;
    let from = 0;            // where the next window begins
    let inWindow = false;    // the window has lines left

    function placeWindow() {
      let end = Math.min(from + WINDOW, input.length);
      if (end < input.length) {
        const lf = input.lastIndexOf(10, end - 1);
        if (lf >= from) end = lf + 1;
        else {
          const after = input.indexOf(10, end);
          end = after < 0 ? input.length : after + 1;
        }
      }
      reserve(at.window + end - from);
      bytes.set(input.subarray(from, end), at.window);
      m.walk_window(at.walk, at.window, end - from, from);
      from = end;
      inWindow = true;
    }

    function advance(jsonl, csv, index) {
      if (mine !== walks) throw new Error("hvlic: a newer walk has begun");
      for (;;) {
        if (!inWindow) {
          if (from >= input.length) return 0;
          placeWindow();
        }
        inWindow = m.walk_lines(at.walk, jsonl ? at.jsonl : 0, jsonlRoom, csv ? at.csv : 0,
                                csvRoom, index ? at.index : 0, WALK_LINES, at.step) === 0;
        const lines = u32[at.step >> 2];
        if (lines > 0) return lines;
      }
    }

    function step(jsonl, csv, index) {
      const lines = advance(jsonl, csv, index);
      const s = at.step >> 2;
      return {
        lines,
        refused: lines && u32[s + 1],
        jsonl: bytes.slice(at.jsonl, at.jsonl + (jsonl && lines && u32[s + 2])),
        csv: bytes.slice(at.csv, at.csv + (csv && lines && u32[s + 3])),
        index: u32.slice(at.index >> 2, (at.index >> 2) + (index ? 2 * lines : 0)),
        done: lines === 0 || (!inWindow && from >= input.length),
      };
    }
    return { advance, step };
  }

  function inputBytes(input, name) {
    if (typeof input === "string") return encoder.encode(input);
    if (isBytes(input)) return input;
    throw new TypeError(`hvlic.${name}: the input must be a string or a Uint8Array`);
  }

  function csvHeader() {
    return bytes.slice(at.csv, at.csv + m.walk_csv_header(at.csv));
  }

  // hvlic-batch's output for a whole input, gathered in one buffer that
  // grows by half when full. The result is a view of its start: a large
  // output is never copied whole once more.
  function batch(input, name, header) {
    const data = inputBytes(input, name);
    const isCsv = name === "csv";
    const place = isCsv ? at.csv : at.jsonl;
    let out = new Uint8Array(data.length + 4096);
    let used = 0;
    if (header) {
      const row = csvHeader();
      out.set(row);
      used = row.length;
    }
    const walker = walk(data);
    while (walker.advance(!isCsv, isCsv, false) > 0) {
      const length = u32[(at.step >> 2) + (isCsv ? 3 : 2)];
      if (used + length > out.length) {
        const larger = new Uint8Array(Math.max(used + length, Math.ceil(out.length * 1.5)));
        larger.set(out.subarray(0, used));
        out = larger;
      }
      out.set(bytes.subarray(place, place + length), used);
      used += length;
    }
    return out.subarray(0, used);
  }

  const jsonl = (input) => batch(input, "jsonl", false);
  const csv = (input, { header = true } = {}) => batch(input, "csv", header);

  // ---- For hvlic.html ----

  // The module's reading of one line of `length` bytes, of which `held`
  // holds the first (all, unless it is longer than HELD_MAX): verdict,
  // position and problem; for a decoded line sn and packageKey (bytes), the
  // numbers as decimal text and hvlic's three forms.
  function line(held, length) {
    bytes.set(held.subarray(0, Math.min(held.length, HELD_MAX)), at.text);
    const verdict = decodeLine(length);
    const p = at.line;
    const text = (from, count) => bytes.subarray(p + from, p + from + count);
    const result = {
      verdict,
      position: u32[(p + LINE.position) >> 2],
      problem: utf8.decode(text(LINE.problem, u32[(p + LINE.problemLength) >> 2])),
    };
    if (verdict === 0) {
      result.sn = text(LINE.sn, u32[(p + LINE.snLength) >> 2]).slice();
      result.packageKey = text(LINE.packageKey, u32[(p + LINE.packageKeyLength) >> 2]).slice();
      result.numbers = {};
      let n = p + LINE.numbers;
      for (const name of NUMBER_NAMES) {
        result.numbers[name] = cString(n);
        n += result.numbers[name].length + 1;
      }
      result.forms = [0, 1, 2].map((form) => {
        const length = m.hvlic_format(p + LINE.record, form, at.form, FORM_MAX);
        return bytes.slice(at.form, at.form + length);
      });
    }
    return result;
  }

  // For each byte of held (at most 2 * HELD_MAX), the length of the
  // well-formed UTF-8 sequence that begins there, or 0: hvlic-batch's rule.
  function sequenceSizes(held) {
    bytes.set(held, at.text);
    return Array.from(held, (_, i) => m.page_utf8_sequence_size(at.text + i, held.length - i));
  }

  // What the module notes about a line held whole (page_notes): its
  // characters, the invisible or space-like ones by name and whether it
  // decodes without them, and the fields that a short text does not reach.
  function notes(held) {
    const p = at.text + HELD_MAX;
    bytes.set(held, at.text);
    m.page_line_notes(at.text, held.length, p);
    const [characters, invisible, decodesWithout, length] = u32.subarray(p >> 2, (p >> 2) + 4);
    const [names, cut, zero] = utf8.decode(bytes.subarray(p + 16, p + 16 + length)).split("\0");
    return { characters, invisible, decodesWithout: decodesWithout === 1, names, cut, zero };
  }

  const version = cString(m.hvlic_version());
  return {
    decode, jsonl, csv, make, LicenseError, version,
    internal: { walk, csvHeader, line, sequenceSizes, notes, version },
  };
}
