"use strict";
// hvlic's one JavaScript layer over its WebAssembly module (the library's C
// interface, its walk over lines included): it moves bytes in and out of the
// module's memory and shapes what the module returns. The npm package and
// hvlic.html both consist of this file and the module's bytes.
//
// hvlicOpen(text) instantiates the module from its text (below) and resolves
// to the API; hvlicOpenSync(text) does the same at once (Node.js, workers).
// The API: decode, jsonl, csv, jsonlStream, csvStream, make, LicenseError,
// version, and `internal`, the calls that hvlic.html makes besides (see
// hvlicLayer's end).

// The module's bytes from their text: the module in base64, or, where room
// counts (hvlic.html), the module compressed with deflate (zlib's format) in
// base64, which takes half the room.
function hvlicBase64Bytes(text) {
  const packed = atob(text);
  const bytes = new Uint8Array(packed.length);
  for (let i = 0; i < packed.length; i++) bytes[i] = packed.charCodeAt(i);
  return bytes;
}

async function hvlicModuleBytes(text) {
  const bytes = hvlicBase64Bytes(text);
  if (bytes[0] === 0 && bytes[1] === 0x61 && bytes[2] === 0x73 && bytes[3] === 0x6d) return bytes;
  const inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
  return new Uint8Array(await new Response(inflated).arrayBuffer());
}

// Whatever the module imports is answered with failure: nothing reaches it.
function hvlicImports(compiled) {
  const imports = {};
  for (const wanted of WebAssembly.Module.imports(compiled)) {
    (imports[wanted.module] ??= {})[wanted.name] = () => 52;
  }
  return imports;
}

async function hvlicOpen(moduleText) {
  const compiled = await WebAssembly.compile(await hvlicModuleBytes(moduleText));
  return hvlicLayer((await WebAssembly.instantiate(compiled, hvlicImports(compiled))).exports);
}

// For a module in plain base64 only; synchronous compilation of a module this
// size is refused on a browser's main thread, allowed in Node.js and workers.
function hvlicOpenSync(moduleText) {
  const compiled = new WebAssembly.Module(hvlicBase64Bytes(moduleText));
  return hvlicLayer(new WebAssembly.Instance(compiled, hvlicImports(compiled)).exports);
}

function hvlicLayer(m) {
  const TEXT_MAX = 220;           // HVLIC_TEXT_MAX
  const FORM_MAX = 512;           // HVLIC_FORM_MAX
  const STRICT = 1;               // HVLIC_STRICT
  const WALK = { jsonl: 0, csv: 1, items: 2, header: 2 };  // HVLIC_WALK_*
  const LINE_MAX = 1024;          // HVLIC_WALK_LINE_MAX
  const INPUT_ROOM = 1 << 18;     // bytes of input handed to the walk at a time
  const OUTPUT_ROOM = 1 << 19;    // bytes of output the walk writes at a time
  const HELD_MAX = 512;           // bytes of a line that internal.notes reads at most
  const VERDICTS = ["OK", "EMPTY", "TOO_LONG", "NOT_GROUPS", "OUTSIDE_ALPHABET",
                    "INVALID_ARGUMENT", "SHORT"];
  const KIND = { ascii: 0, utf8: 1, bytes: 2 };  // license_values' text kinds
  // Offsets in license_values (module/license_calls.cpp) and page_line
  // (module/page_module.cpp).
  const VALUES = { reason: 115 };
  const LINE = { verdict: 0, position: 4, problemLength: 8, snLength: 12, packageKeyLength: 16,
                 sn: 20, packageKey: 53, numbers: 97, record: 229, problem: 394 };
  const NUMBER_NAMES = ["category", "type", "resource_unit", "available_unit", "start_time",
                        "end_time"];

  // A byte-order mark at the start of a text field is part of its text.
  const utf8 = new TextDecoder("utf-8", { ignoreBOM: true });
  const encoder = new TextEncoder();

  // ---- Memory: fixed places above __heap_base, walks' states as they come,
  // and last the scratch area, used within one call and grown as needed ----

  // Node's Buffer makes a short string of bytes in half the time that the
  // standard ways take.
  const NodeBuffer = typeof Buffer === "function" && typeof Buffer.from === "function"
    ? Buffer : null;
  let bytes, i32, u32, u64, f64, nodeView, textRoom;
  function views() {
    nodeView = NodeBuffer && NodeBuffer.from(m.memory.buffer);
    bytes = new Uint8Array(m.memory.buffer);
    textRoom = bytes.subarray(at.text, at.text + 4 * TEXT_MAX);
    i32 = new Int32Array(m.memory.buffer);
    u32 = new Uint32Array(m.memory.buffer);
    u64 = new BigUint64Array(m.memory.buffer);
    f64 = new Float64Array(m.memory.buffer);
  }
  function reserve(end) {
    const have = m.memory.buffer.byteLength;
    if (end > have) m.memory.grow(Math.ceil((end - have) / 65536));
    if (bytes === undefined || bytes.buffer !== m.memory.buffer) views();
  }
  let next = m.__heap_base.value;
  const take = (size) => { const place = (next + 15) & ~15; next = place + size; return place; };
  const walkSize = m.hvlic_walk_size();
  const itemSize = m.walk_item_size();
  const at = {
    values: take(m.license_values_size()),
    line: take(m.page_line_size()),
    form: take(FORM_MAX),
    fields: take(112),   // hvlic_fields
    opaque: take(64),
    made: take(TEXT_MAX + 1),
    text: take(4 * TEXT_MAX),  // a text of up to TEXT_MAX UTF-16 units, as UTF-8
    written: take(16),
    counts: take(16),    // hvlic_walk_totals
    output: take(OUTPUT_ROOM),
    lines: take(Math.ceil(OUTPUT_ROOM / itemSize) * 16),  // walk_line
  };
  // Bytes placed for one call, after everything else.
  function scratch(size) {
    const place = (next + 15) & ~15;
    reserve(place + size);
    return place;
  }
  reserve(scratch(INPUT_ROOM) + INPUT_ROOM);

  function cString(p) {
    let end = p;
    while (bytes[end] !== 0) end++;
    return utf8.decode(bytes.subarray(p, end));
  }

  function isBytes(value) {
    return value instanceof Uint8Array ||
      (ArrayBuffer.isView(value) && value[Symbol.toStringTag] === "Uint8Array");
  }

  // ---- Arguments ----

  function optionsOf(options, name) {
    if (options === undefined) return {};
    if (options === null || typeof options !== "object") {
      throw new TypeError(`hvlic.${name}: options must be an object`);
    }
    return options;
  }

  function flag(options, key, name, otherwise) {
    const value = options[key];
    if (value === undefined) return otherwise;
    if (typeof value !== "boolean") {
      throw new TypeError(`hvlic.${name}: options.${key} must be a boolean`);
    }
    return value;
  }

  // ---- One text ----

  // Places a text's bytes, a string's as its UTF-8 (as hvlic-batch reads
  // the same text from a file), and returns [place, length].
  function placeText(text, name) {
    if (typeof text === "string") {
      if (text.length <= TEXT_MAX) {
        return [at.text, encoder.encodeInto(text, textRoom).written];
      }
      const room = 3 * text.length;
      const p = scratch(room);
      return [p, encoder.encodeInto(text, bytes.subarray(p, p + room)).written];
    }
    if (isBytes(text)) return [placeBytes(text), text.length];
    throw new TypeError(`hvlic.${name}: the license text must be a string or a Uint8Array`);
  }

  function placeBytes(data) {
    const p = scratch(data.length);
    bytes.set(data, p);
    return p;
  }

  function inputBytes(input, name) {
    if (typeof input === "string") return encoder.encode(input);
    if (isBytes(input)) return input;
    throw new TypeError(`hvlic.${name}: the input must be a string or a Uint8Array`);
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

  // JSON of a text field: a string, or for bytes that are not UTF-8 the
  // object hvlic-batch writes for them, {"hex": "..."}.
  function jsonText(value) {
    if (typeof value === "string") return value;
    return { hex: Array.from(value, (b) => b.toString(16).padStart(2, "0")).join("") };
  }

  // A decoded license: the eight fields as own properties, the opaque block
  // and hvlic's output in each form.
  class License {
    #text;
    constructor(text, category, type, sn, resourceUnit, availableUnit, startTime,
                endTime, packageKey) {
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

    // The record again from the text, in page_line.
    #record() {
      const [p, length] = placeText(this.#text, "format");
      m.page_decode_line(p, length, 0, at.line);
      return at.line + LINE.record;
    }

    // The record's 64-byte opaque block, a new copy each time.
    get opaqueBlock() {
      const record = this.#record();
      return bytes.slice(record, record + 64);
    }

    // hvlic's output for form 0 (plain), 1 (XML) or 2 (JSON), byte for byte;
    // empty for any other form, as hvlic prints nothing then.
    format(form) {
      if (typeof form !== "number") throw new TypeError("hvlic: form must be a number (0, 1 or 2)");
      if (!Number.isInteger(form)) throw new RangeError("hvlic: form must be an integer (0, 1 or 2)");
      this.#record();
      const size = m.hvlic_format(at.line + LINE.record, form | 0, at.form, FORM_MAX);
      return bytes.slice(at.form, at.form + size);
    }

    // The fields for JSON.stringify: the times as decimal strings (a JSON
    // number cannot hold every 64-bit value), a text field that is not UTF-8
    // as {"hex": "..."}, as hvlic-batch writes it.
    toJSON() {
      return {
        category: this.category, type: this.type, sn: jsonText(this.sn),
        resource_unit: this.resource_unit, available_unit: this.available_unit,
        start_time: String(this.start_time), end_time: String(this.end_time),
        package_key: jsonText(this.package_key),
      };
    }
  }

  function decode(text, options) {
    const strict = flag(optionsOf(options, "decode"), "strict", "decode", false);
    const [p, length] = placeText(text, "decode");
    const v = at.values;
    if (m.license_decode(p, length, strict ? STRICT : 0, v) !== 0) {
      const verdict = VERDICTS[u32[v >> 2]];
      // Every character before the first outside the alphabet is ASCII, so
      // its index in the string is the same as in the bytes.
      throw new LicenseError(cString(v + VALUES.reason), verdict,
                             verdict === "OUTSIDE_ALPHABET" ? u32[(v + 4) >> 2] : null);
    }
    return new License(typeof text === "string" ? text : new Uint8Array(text),
      bytes[v + 32], bytes[v + 33], textValue(v + 38, bytes[v + 34], bytes[v + 36]),
      i32[(v + 8) >> 2], i32[(v + 12) >> 2], u64[(v + 16) >> 3], u64[(v + 24) >> 3],
      textValue(v + 71, bytes[v + 35], bytes[v + 37]));
  }

  // ---- Making a license text ----

  // A field of the wrong type is a TypeError, one out of range a RangeError.
  function fieldError(name, what, Kind = RangeError) {
    return new Kind(`hvlic.make: ${name} must be ${what}`);
  }

  function wholeNumber(fields, name, low, high) {
    const value = fields[name];
    if (typeof value !== "number" || !Number.isInteger(value) || value < low || value > high) {
      throw fieldError(name, `a whole number in ${low}..${high}`,
                       typeof value === "number" ? RangeError : TypeError);
    }
    return value;
  }

  function time(fields, name) {
    const value = fields[name];
    if (typeof value === "bigint" && value >= 0n && value < 1n << 64n) return value;
    if (Number.isSafeInteger(value) && value >= 0) return BigInt(value);
    throw fieldError(name, "a bigint in 0..2^64-1, or a safe integer number from 0",
                     typeof value === "bigint" || typeof value === "number" ? RangeError : TypeError);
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
      throw fieldError(name, `a string (UTF-8) or Uint8Array of at most ${most} bytes without NUL`,
                       typeof value === "string" || isBytes(value) ? RangeError : TypeError);
    }
    bytes.fill(0, p, p + most + 1);
    bytes.set(held, p);
  }

  // The opaque block: the argument, else the fields' own (a decoded
  // license's), else none.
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
    const block = opaqueBlock !== undefined ? opaqueBlock : fields.opaqueBlock;
    let opaque = 0;
    if (block !== undefined) {
      if (!isBytes(block)) throw new TypeError("hvlic.make: opaqueBlock must be a Uint8Array");
      if (block.length !== 64) throw fieldError("opaqueBlock", "64 bytes long");
      bytes.set(block, at.opaque);
      opaque = at.opaque;
    }
    m.hvlic_make(f, opaque, at.made, TEXT_MAX + 1);
    return String.fromCharCode.apply(null, bytes.subarray(at.made, at.made + TEXT_MAX));
  }

  // ---- The walk over lines ----

  // States of walks no longer used, for the next walk to take. A walk that
  // is dropped without an end returns its state when it is collected.
  const freeStates = [];
  const dropped = typeof FinalizationRegistry === "function"
    ? new FinalizationRegistry((state) => freeStates.push(state)) : null;

  // A walk of the library in format WALK.jsonl, .csv or .items, with flags
  // (HVLIC_STRICT, HVLIC_WALK_HEADER). push(data, emit) feeds bytes and
  // calls emit(place, length) for each stretch of output in the module's
  // memory (valid until the next call into the module); end(emit) ends the
  // input. After end() the walk is spent.
  function openWalk(format, flags) {
    const state = freeStates.pop() ?? take(walkSize);
    if (m.hvlic_walk_start(state, walkSize, format, flags) === 0) {
      freeStates.push(state);
      throw new Error("hvlic: the walk did not start");
    }
    const handle = {};
    let open = true;
    const walk = {
      push(data, emit) {
        if (!open) throw new TypeError("hvlic: the walk has ended");
        for (let from = 0; from < data.length;) {
          const size = Math.min(data.length - from, INPUT_ROOM);
          const input = scratch(size);
          bytes.set(data.subarray(from, from + size), input);
          for (let used = 0; used < size;) {
            const consumed = m.hvlic_walk_feed(state, input + used, size - used, at.output,
                                               OUTPUT_ROOM, at.written);
            const written = u32[at.written >> 2];
            if (consumed === 0 && written === 0) throw new Error("hvlic: the walk made no progress");
            if (written > 0) emit(at.output, written);
            used += consumed;
          }
          from += size;
        }
      },
      end(emit) {
        if (!open) return;
        m.hvlic_walk_end(state, at.output, OUTPUT_ROOM, at.written);
        const written = u32[at.written >> 2];
        if (written > 0) emit(at.output, written);
        walk.close();
      },
      close() {
        if (!open) return;
        open = false;
        dropped?.unregister(handle);
        freeStates.push(state);
      },
      counts() {
        m.hvlic_walk_counts(state, at.counts);
        return { lines: Number(u64[at.counts >> 3]), refused: Number(u64[(at.counts >> 3) + 1]) };
      },
    };
    dropped?.register(walk, state, handle);
    return walk;
  }

  function walkFlags(options, name, csv) {
    let flags = flag(options, "strict", name, false) ? STRICT : 0;
    if (csv && flag(options, "header", name, true)) flags |= WALK.header;
    return flags;
  }

  // hvlic-batch's output for a whole input, gathered in one buffer that
  // grows by half when full. The result is a view of its start: a large
  // output is never copied whole once more.
  function batch(input, options, name) {
    const data = inputBytes(input, name);
    const isCsv = name === "csv";
    const walk = openWalk(isCsv ? WALK.csv : WALK.jsonl,
                          walkFlags(optionsOf(options, name), name, isCsv));
    let out = new Uint8Array(data.length + 4096);
    let used = 0;
    const gather = (place, length) => {
      if (used + length > out.length) {
        const larger = new Uint8Array(Math.max(used + length, Math.ceil(out.length * 1.5)));
        larger.set(out.subarray(0, used));
        out = larger;
      }
      out.set(bytes.subarray(place, place + length), used);
      used += length;
    };
    try {
      walk.push(data, gather);
      walk.end(gather);
    } finally {
      walk.close();
    }
    return out.subarray(0, used);
  }

  const jsonl = (input, options) => batch(input, options, "jsonl");
  const csv = (input, options) => batch(input, options, "csv");

  // A chunk of a stream as bytes: bytes as they are, a string as its UTF-8.
  // A high surrogate at a string chunk's end waits for its pair in the next.
  function chunkReader(name) {
    let pending = "";
    return {
      bytes(chunk) {
        if (typeof chunk === "string") {
          let text = pending + chunk;
          pending = "";
          const last = text.charCodeAt(text.length - 1);
          if (last >= 0xd800 && last <= 0xdbff) {
            pending = text.slice(-1);
            text = text.slice(0, -1);
          }
          return encoder.encode(text);
        }
        if (pending !== "") {
          const held = encoder.encode(pending);
          pending = "";
          const joined = new Uint8Array(held.length + (chunk?.byteLength ?? 0));
          joined.set(held);
          joined.set(this.bytes(chunk), held.length);
          return joined;
        }
        if (isBytes(chunk)) return chunk;
        if (ArrayBuffer.isView(chunk)) return new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
        if (chunk instanceof ArrayBuffer) return new Uint8Array(chunk);
        throw new TypeError(`hvlic.${name}: a chunk must be a string, a Uint8Array, an ArrayBuffer or a view of one`);
      },
      rest: () => (pending === "" ? new Uint8Array(0) : encoder.encode(pending)),
    };
  }

  // hvlic-batch's output as a TransformStream: bytes or strings in, in any
  // chunks, Uint8Array chunks out, in memory bounded by the walk's buffers.
  function stream(options, name, isCsv) {
    const flags = walkFlags(optionsOf(options, name), name, isCsv);
    const reader = chunkReader(name);
    let walk = null;
    const enqueue = (controller) => (place, length) =>
      controller.enqueue(bytes.slice(place, place + length));
    return new TransformStream({
      start() {
        walk = openWalk(isCsv ? WALK.csv : WALK.jsonl, flags);
      },
      transform(chunk, controller) {
        try {
          walk.push(reader.bytes(chunk), enqueue(controller));
        } catch (error) {
          walk.close();
          throw error;
        }
      },
      flush(controller) {
        try {
          walk.push(reader.rest(), enqueue(controller));
          walk.end(enqueue(controller));
        } finally {
          walk.close();
        }
      },
      cancel() {
        walk.close();
      },
    });
  }

  const jsonlStream = (options) => stream(options, "jsonlStream", false);
  const csvStream = (options) => stream(options, "csvStream", true);

  // ---- For hvlic.html ----

  // A walk that gives each line's place and reading, fed in chunks:
  //   const lines = internal.lines({ strict });
  //   lines.push(chunk)  -> { count, offset, length, verdict, hints } for
  //                         the lines the chunk completes
  //   lines.end()        -> the same for the last line without LF
  //   lines.counts()     -> { lines, refused } so far
  //   lines.close()      -> gives up the walk (push/end no longer work)
  // per line: offset (Float64Array, of its first byte in the whole input),
  // length (Uint32Array, bytes without LF and a dropped CR), verdict
  // (Uint8Array, hvlic_verdict: 0 decoded, 1..4 refused, 6 short under
  // strict) and hints (Uint8Array): HINT_BLANK (1) the reason names a blank
  // or invisible character, HINT_DECODES_WITHOUT (2) and without it the text
  // decodes. internal.line gives a line's reason in words.
  //
  // JSON Lines and CSV come from internal.writer(format, options), fed the
  // same chunks: push(chunk) and end() return Uint8Array output (format
  // "jsonl" or "csv"; options strict and, for CSV, header), or from the
  // streams of the API. All of it works in a Worker.
  function lines(options) {
    const walk = openWalk(WALK.items, walkFlags(optionsOf(options, "lines"), "lines", false));
    const reader = chunkReader("lines");
    const found = () => {
      let count = 0;
      let parts = [];
      const collect = (place, length) => {
        const items = length / itemSize;
        m.walk_lines_of_items(place, items, at.lines);
        const part = { count: items, offset: new Float64Array(items), length: new Uint32Array(items),
                       verdict: new Uint8Array(items), hints: new Uint8Array(items) };
        for (let k = 0, p = at.lines; k < items; k++, p += 16) {
          part.offset[k] = f64[p >> 3];
          part.length[k] = u32[(p + 8) >> 2];
          part.verdict[k] = bytes[p + 12];
          part.hints[k] = bytes[p + 13];
        }
        parts.push(part);
        count += items;
      };
      const result = () => {
        if (parts.length === 1) return parts[0];
        const whole = { count, offset: new Float64Array(count), length: new Uint32Array(count),
                        verdict: new Uint8Array(count), hints: new Uint8Array(count) };
        let k = 0;
        for (const part of parts) {
          for (const key of ["offset", "length", "verdict", "hints"]) whole[key].set(part[key], k);
          k += part.count;
        }
        parts = [];
        return whole;
      };
      return { collect, result };
    };
    return {
      push(chunk) {
        const out = found();
        walk.push(reader.bytes(chunk), out.collect);
        return out.result();
      },
      end() {
        const out = found();
        walk.push(reader.rest(), out.collect);
        walk.end(out.collect);
        return out.result();
      },
      counts: () => walk.counts(),
      close: () => walk.close(),
    };
  }

  function writer(format, options) {
    if (format !== "jsonl" && format !== "csv") {
      throw new TypeError('hvlic.writer: format must be "jsonl" or "csv"');
    }
    const isCsv = format === "csv";
    const walk = openWalk(isCsv ? WALK.csv : WALK.jsonl,
                          walkFlags(optionsOf(options, "writer"), "writer", isCsv));
    const reader = chunkReader("writer");
    const output = (feed) => {
      const pieces = [];
      let total = 0;
      feed((place, length) => {
        pieces.push(bytes.slice(place, place + length));
        total += length;
      });
      if (pieces.length === 1) return pieces[0];
      const whole = new Uint8Array(total);
      let k = 0;
      for (const piece of pieces) {
        whole.set(piece, k);
        k += piece.length;
      }
      return whole;
    };
    return {
      push: (chunk) => output((emit) => walk.push(reader.bytes(chunk), emit)),
      end: () => output((emit) => {
        walk.push(reader.rest(), emit);
        walk.end(emit);
      }),
      counts: () => walk.counts(),
      close: () => walk.close(),
    };
  }

  // The library's reading of one line, given whole (held; `length`, if
  // given, must be held's length): verdict, position and problem (the
  // library's reason) under options.strict; for a decoded line sn and
  // packageKey (bytes), the numbers as decimal text and hvlic's three forms.
  function line(held, length = held.length, options) {
    const strict = flag(optionsOf(options, "line"), "strict", "line", false);
    const whole = held.subarray(0, Math.min(held.length, length));
    m.page_decode_line(placeBytes(whole), whole.length, strict ? STRICT : 0, at.line);
    const p = at.line;
    const text = (from, count) => bytes.subarray(p + from, p + from + count);
    const verdict = u32[(p + LINE.verdict) >> 2];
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
        const size = m.hvlic_format(p + LINE.record, form, at.form, FORM_MAX);
        return bytes.slice(at.form, at.form + size);
      });
    }
    return result;
  }

  // hvlic-batch's CSV header row.
  function csvHeader() {
    return writer("csv").end();
  }

  // The page's walk over a whole input held in memory: step(jsonl, csv,
  // index) reads the next stretch of lines and returns { lines, refused,
  // jsonl, csv, index (offset and length per line, Uint32Array), done }.
  // Only the newest such walk may go on.
  const STEP_BYTES = 1 << 18;
  let walks = 0;
  function walk(input) {
    const mine = ++walks;
    let from = 0;
    const items = lines();
    const formats = { jsonl: writer("jsonl"), csv: writer("csv", { header: false }) };
    function step(jsonl, csv, index) {
      if (mine !== walks) throw new Error("hvlic: a newer walk has begun");
      const piece = input.subarray(from, Math.min(from + STEP_BYTES, input.length));
      from += piece.length;
      const done = from >= input.length;
      const before = items.counts();
      const found = done ? joinFound(items.push(piece), items.end()) : items.push(piece);
      // Both writers read every piece, so that each stays in step.
      const out = (name, wanted) => {
        const w = formats[name];
        const pushed = w.push(piece);
        const last = done ? w.end() : new Uint8Array(0);
        if (!wanted) return new Uint8Array(0);
        const both = new Uint8Array(pushed.length + last.length);
        both.set(pushed);
        both.set(last, pushed.length);
        return both;
      };
      const after = items.counts();
      const pairs = new Uint32Array(index ? 2 * found.count : 0);
      for (let k = 0; index && k < found.count; k++) {
        pairs[2 * k] = found.offset[k];
        pairs[2 * k + 1] = found.length[k];
      }
      return { lines: after.lines - before.lines, refused: after.refused - before.refused,
               jsonl: out("jsonl", jsonl), csv: out("csv", csv), index: pairs, done };
    }
    return { step };
  }

  function joinFound(a, b) {
    const count = a.count + b.count;
    const whole = { count };
    for (const [key, Type] of [["offset", Float64Array], ["length", Uint32Array],
                               ["verdict", Uint8Array], ["hints", Uint8Array]]) {
      whole[key] = new Type(count);
      whole[key].set(a[key]);
      whole[key].set(b[key], a.count);
    }
    return whole;
  }

  // For each byte of held (at most 2 * HELD_MAX), the length of the
  // well-formed UTF-8 sequence that begins there, or 0: hvlic-batch's rule.
  function sequenceSizes(held) {
    const p = placeBytes(held);
    return Array.from(held, (_, i) => m.page_utf8_sequence_size(p + i, held.length - i));
  }

  // What the module notes about a line held whole (page_notes): its
  // characters, the invisible or space-like ones by name and whether it
  // decodes without them, and the fields that a short text does not reach.
  function notes(held) {
    const text = scratch(2 * HELD_MAX + 1024);
    const p = text + HELD_MAX;
    bytes.set(held.subarray(0, HELD_MAX), text);
    m.page_line_notes(text, Math.min(held.length, HELD_MAX), p);
    const [characters, invisible, decodesWithout, length] = u32.subarray(p >> 2, (p >> 2) + 4);
    const [names, cut, zero] = utf8.decode(bytes.subarray(p + 16, p + 16 + length)).split("\0");
    return { characters, invisible, decodesWithout: decodesWithout === 1, names, cut, zero };
  }

  const version = cString(m.hvlic_version());
  return {
    decode, jsonl, csv, jsonlStream, csvStream, make, LicenseError, version,
    internal: { lines, writer, line, csvHeader, walk, sequenceSizes, notes, version },
  };
}
