// The page's calls over its WebAssembly module, on the memory and the walk
// that it shares with the npm package (bindings/js/src).
//
// hvlicOpenPage(moduleText) resolves to:
//   lines(options)          a walk that gives each line's place and reading
//   writer(format, options) a walk that gives JSON Lines or CSV
//   line(held, length, options)  the library's reading of one line
//   reach(held)             how far a short text reaches into each field
//   notes(held)             the blank and invisible characters of a line
//   ofAlphabet(bytes)       whether bytes are all of the alphabet
//   sequenceSizes(held), limits, version
// All of it works in a Worker.
/* global hvlicInstantiate, hvlicMemory, hvlicWalks, hvlicOptions, hvlicChunkReader, hvlicFlag */
/* exported hvlicOpenPage */
async function hvlicOpenPage(moduleText) {
  return hvlicPage(await hvlicInstantiate(moduleText));
}

function hvlicPage(m) {
  const memory = hvlicMemory(m);
  const walks = hvlicWalks(memory);
  const OUTPUT_ROOM = 1 << 19;    // bytes of output a walk writes at a time
  const HELD_MAX = 512;           // bytes of a line that notes reads at most
  const NAMES_SHOWN = 3;          // kinds of blank or invisible character named one by one
  const NUMBER_NAMES = ["category", "type", "resource_unit", "available_unit", "start_time",
                        "end_time"];
  const REACH = ["whole", "cut", "missing"];
  // page_line's layout and the finding's and walk's constants, as the page's
  // module gives them; the library's own in memory.layout.
  const layout = memory.take(4 * 32);
  const names = ["lineSize", "verdict", "position", "problemLength", "snLength",
                 "packageKeyLength", "codePoint", "column", "findingFlags", "sn", "packageKey",
                 "numbers", "record", "problem", "decodesWithout", "entries"];
  const given = m.page_layout(layout);
  if (given !== names.length) throw new Error("hvlic: the page's module does not match its script");
  const LINE = Object.fromEntries(names.map((name, k) => [name, memory.u32[(layout >> 2) + k]]));
  const { TEXT_MAX, FORM_MAX, STRICT } = memory.layout;
  const limits = { textMax: TEXT_MAX, zeroCharacter: m.page_zero_character() };
  const itemSize = m.walk_item_size();
  const at = {
    line: memory.take(LINE.lineSize),
    form: memory.take(FORM_MAX),
    lines: memory.take(Math.ceil(OUTPUT_ROOM / itemSize) * 16),  // walk_line
    reach: memory.take(8),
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
    const flags = walks.flags(hvlicOptions(options, "lines"), "lines", false);
    const walk = walks.open(LINE.entries, flags);
    const reader = hvlicChunkReader("lines");
    const found = () => {
      let count = 0;
      let parts = [];
      const collect = (place, length) => {
        const items = length / itemSize;
        m.walk_lines_of_items(place, items, at.lines);
        const part = { count: items, offset: new Float64Array(items),
                       length: new Uint32Array(items),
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
  // given, must be held's length): verdict, position, problem (the
  // library's reason) and finding (the blank or invisible character that the
  // reason names: codePoint, column, decodesWithout; codePoint 0 for none)
  // under options.strict; for a decoded line sn and packageKey (bytes), the
  // numbers as decimal text and hvlic's three forms.
  function line(held, length = held.length, options) {
    const strict = hvlicFlag(hvlicOptions(options, "line"), "strict", "line", false);
    const whole = held.subarray(0, Math.min(held.length, length));
    m.page_decode_line(memory.place(whole), whole.length, strict ? STRICT : 0, at.line);
    const p = at.line;
    const { bytes, u32 } = memory;
    const word = (offset) => u32[(p + offset) >> 2];
    const text = (from, count) => bytes.subarray(p + from, p + from + count);
    const verdict = word(LINE.verdict);
    const result = {
      verdict,
      position: word(LINE.position),
      problem: memory.utf8.decode(text(LINE.problem, word(LINE.problemLength))),
      finding: { codePoint: word(LINE.codePoint), column: word(LINE.column),
                 decodesWithout: (word(LINE.findingFlags) & LINE.decodesWithout) !== 0 },
    };
    if (verdict === 0) {
      result.sn = text(LINE.sn, word(LINE.snLength)).slice();
      result.packageKey = text(LINE.packageKey, word(LINE.packageKeyLength)).slice();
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

  // How far held, a text of the alphabet shorter than a whole one, reaches
  // into each field, in record order: "whole", "cut" or "missing".
  function reach(held) {
    m.page_field_reach(memory.place(held), held.length, at.reach);
    return Array.from(memory.bytes.subarray(at.reach, at.reach + 8), (k) => REACH[k]);
  }

  // The UTF-8 sequence sizes that may begin with a byte; the browser's
  // decoder, which refuses what is not well-formed, says whether one does.
  const strictUtf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
  const leadSize = (b) =>
    (b < 0x80 ? 1 : b < 0xc2 ? 0 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : b < 0xf5 ? 4 : 0);
  function sequenceSize(held, at) {
    const size = leadSize(held[at]);
    if (size <= 1) return size;
    if (at + size > held.length) return 0;
    try {
      strictUtf8.decode(held.subarray(at, at + size));
      return size;
    } catch {
      return 0;
    }
  }

  // For each byte of held, the size of the well-formed UTF-8 sequence that
  // begins there, or 0: hvlic-batch's rule.
  function sequenceSizes(held) {
    return Array.from(held, (_, i) => sequenceSize(held, i));
  }

  // The library's name of a blank or invisible character, or null.
  const characterNames = new Map();
  function characterName(codePoint) {
    if (!characterNames.has(codePoint)) {
      const name = m.hvlic_character_name(codePoint);
      characterNames.set(codePoint, name ? memory.cString(name) : null);
    }
    return characterNames.get(codePoint);
  }

  // Whether bytes are all of the alphabet, as the library tells: made a
  // multiple of 4 long with a character of the alphabet, stretch by stretch,
  // each decodes.
  function ofAlphabet(bytes) {
    const stretch = Math.floor((limits.textMax - 1) / 4) * 4;
    for (let from = 0; from < bytes.length; from += stretch) {
      const part = bytes.subarray(from, from + stretch);
      const padded = new Uint8Array(Math.ceil(part.length / 4) * 4).fill(limits.zeroCharacter);
      padded.set(part);
      if (line(padded).verdict !== 0) return false;
    }
    return true;
  }

  const BLANK = /^\p{White_Space}$/u;

  // A line's blank and invisible characters (the library's list), held whole
  // (HELD_MAX bytes at most): characters (a byte outside UTF-8 counts as
  // one), invisible (how many), kinds (the first NAMES_SHOWN kinds, each
  // { codePoint, column, name } at its first), moreKinds, and decodesWithout
  // (the line without them decodes). A blank is worth a note only where it
  // cannot be meant: at either end of a line, or inside a line that is
  // otherwise of the alphabet; inside prose it is just a space.
  function notes(held) {
    const bytes = held.subarray(0, HELD_MAX);
    const found = [];
    const others = [];
    for (let at = 0; at < bytes.length;) {
      const size = sequenceSize(bytes, at);
      const step = size || 1;
      const codePoint = size
        ? memory.utf8.decode(bytes.subarray(at, at + size)).codePointAt(0) : -1;
      const name = size ? characterName(codePoint) : null;
      if (name) found.push({ at, step, codePoint, name });
      else others.push(bytes.subarray(at, at + step));
      at += step;
    }
    const first = others.length ? others[0].byteOffset - bytes.byteOffset : bytes.length;
    const last = others.length ? others.at(-1).byteOffset - bytes.byteOffset : 0;
    const prose = others.length > 0 && !ofAlphabet(hvlicJoined(others));
    const kept = [...others];
    const counted = found.filter((c) => {
      const meant = prose && first < c.at && c.at < last &&
        BLANK.test(String.fromCodePoint(c.codePoint));
      if (meant) kept.push(bytes.subarray(c.at, c.at + c.step));
      return !meant;
    });
    const kinds = [];
    const seen = new Set();
    for (const c of counted) {
      if (seen.has(c.codePoint)) continue;
      seen.add(c.codePoint);
      if (kinds.length < NAMES_SHOWN) {
        kinds.push({ codePoint: c.codePoint, column: c.at + 1, name: c.name });
      }
    }
    // Kept in the line's order, for the library to read the line without them.
    kept.sort((a, b) => a.byteOffset - b.byteOffset);
    const without = hvlicJoined(kept);
    return {
      characters: others.length + found.length,
      invisible: counted.length,
      kinds,
      moreKinds: seen.size > kinds.length,
      decodesWithout: counted.length > 0 && without.length <= limits.textMax &&
        line(without).verdict === 0,
    };
  }

  const version = memory.cString(m.hvlic_version());
  return { lines, writer, line, reach, notes, ofAlphabet, sequenceSizes, limits, version };
}

function hvlicJoined(parts) {
  let total = 0;
  for (const part of parts) total += part.length;
  const all = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    all.set(part, at);
    at += part.length;
  }
  return all;
}
