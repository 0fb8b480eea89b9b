// The page's calls over its WebAssembly module, on the memory and the walk
// that it shares with the npm package (bindings/js/src).
//
// hvlicOpenPage(moduleText) resolves to:
//   lines(options)          a walk that gives each line's place and reading
//   writer(format, options) a walk that gives JSON Lines or CSV
//   line(held, length, options)  the library's reading of one line
//   sequenceSizes(held), notes(held), version
// All of it works in a Worker.
async function hvlicOpenPage(moduleText) {
  return hvlicPage(await hvlicInstantiate(moduleText));
}

function hvlicPage(m) {
  const memory = hvlicMemory(m);
  const walks = hvlicWalks(memory);
  const FORM_MAX = 512;           // HVLIC_FORM_MAX
  const OUTPUT_ROOM = 1 << 19;    // bytes of output a walk writes at a time
  const HELD_MAX = 512;           // bytes of a line that notes reads at most
  // Offsets in page_line (module/page_module.cpp).
  const LINE = { verdict: 0, position: 4, problemLength: 8, snLength: 12, packageKeyLength: 16,
                 sn: 20, packageKey: 53, numbers: 97, record: 229, problem: 394 };
  const NUMBER_NAMES = ["category", "type", "resource_unit", "available_unit", "start_time",
                        "end_time"];
  const itemSize = m.walk_item_size();
  const at = {
    line: memory.take(m.page_line_size()),
    form: memory.take(FORM_MAX),
    lines: memory.take(Math.ceil(OUTPUT_ROOM / itemSize) * 16),  // walk_line
  };

  // A walk that gives each line's place and reading, fed in chunks:
  //   const lines = page.lines({ strict });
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
  // decodes. line() gives a line's reason in words.
  function lines(options) {
    const walk = walks.open(walks.ITEMS, walks.flags(hvlicOptions(options, "lines"), "lines", false));
    const reader = hvlicChunkReader("lines");
    const found = () => {
      let count = 0;
      let parts = [];
      const collect = (place, length) => {
        const items = length / itemSize;
        m.walk_lines_of_items(place, items, at.lines);
        const part = { count: items, offset: new Float64Array(items), length: new Uint32Array(items),
                       verdict: new Uint8Array(items), hints: new Uint8Array(items) };
        const { bytes, u32, f64 } = memory;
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

  // JSON Lines or CSV, fed the same chunks: push(chunk) and end() return
  // Uint8Array output (format "jsonl" or "csv"; options strict and, for
  // CSV, header).
  function writer(format, options) {
    if (format !== "jsonl" && format !== "csv") {
      throw new TypeError('hvlic.writer: format must be "jsonl" or "csv"');
    }
    const isCsv = format === "csv";
    const walk = walks.open(isCsv ? walks.CSV : walks.JSONL,
                            walks.flags(hvlicOptions(options, "writer"), "writer", isCsv));
    const reader = hvlicChunkReader("writer");
    const output = (feed) => {
      const pieces = [];
      let total = 0;
      feed((place, length) => {
        pieces.push(memory.bytes.slice(place, place + length));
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
    const strict = hvlicFlag(hvlicOptions(options, "line"), "strict", "line", false);
    const whole = held.subarray(0, Math.min(held.length, length));
    m.page_decode_line(memory.place(whole), whole.length, strict ? walks.STRICT : 0, at.line);
    const p = at.line;
    const { bytes, u32 } = memory;
    const text = (from, count) => bytes.subarray(p + from, p + from + count);
    const verdict = u32[(p + LINE.verdict) >> 2];
    const result = {
      verdict,
      position: u32[(p + LINE.position) >> 2],
      problem: memory.utf8.decode(text(LINE.problem, u32[(p + LINE.problemLength) >> 2])),
    };
    if (verdict === 0) {
      result.sn = text(LINE.sn, u32[(p + LINE.snLength) >> 2]).slice();
      result.packageKey = text(LINE.packageKey, u32[(p + LINE.packageKeyLength) >> 2]).slice();
      result.numbers = {};
      let n = p + LINE.numbers;
      for (const name of NUMBER_NAMES) {
        result.numbers[name] = memory.cString(n);
        n += result.numbers[name].length + 1;
      }
      result.forms = [0, 1, 2].map((form) => {
        const size = m.hvlic_format(p + LINE.record, form, at.form, FORM_MAX);
        return memory.bytes.slice(at.form, at.form + size);
      });
    }
    return result;
  }

  // For each byte of held (at most 2 * HELD_MAX), the length of the
  // well-formed UTF-8 sequence that begins there, or 0: hvlic-batch's rule.
  function sequenceSizes(held) {
    const p = memory.place(held);
    return Array.from(held, (_, i) => m.page_utf8_sequence_size(p + i, held.length - i));
  }

  // What the module notes about a line held whole (page_notes): its
  // characters, the invisible or space-like ones by name and whether it
  // decodes without them, and the fields that a short text does not reach.
  function notes(held) {
    const text = memory.scratch(2 * HELD_MAX + 1024);
    const p = text + HELD_MAX;
    memory.bytes.set(held.subarray(0, HELD_MAX), text);
    m.page_line_notes(text, Math.min(held.length, HELD_MAX), p);
    const [characters, invisible, decodesWithout, length] = memory.u32.subarray(p >> 2, (p >> 2) + 4);
    const [names, cut, zero] = memory.utf8.decode(memory.bytes.subarray(p + 16, p + 16 + length))
      .split("\0");
    return { characters, invisible, decodesWithout: decodesWithout === 1, names, cut, zero };
  }

  const version = memory.cString(m.hvlic_version());
  return { lines, writer, line, sequenceSizes, notes, version };
}
