// hvlic-batch's output for a whole input held in memory.
/* global hvlicOptions, hvlicBytesOf, HVLIC_INPUT_KINDS */
/* exported hvlicBatch */
function hvlicBatch(memory, walks) {
  const encoder = new TextEncoder();
  // Characters of a string encoded at a time: its UTF-8 is never held whole
  // beside it.
  const STRING_PIECE = 1 << 18;

  // Feeds the input to the walk: bytes as they are, a string as its UTF-8,
  // a piece at a time (a surrogate pair kept whole).
  function feed(walk, input, name, emit) {
    if (typeof input !== "string") {
      const bytes = hvlicBytesOf(input);
      if (bytes === null) {
        throw new TypeError(`hvlic.${name}: the input must be ${HVLIC_INPUT_KINDS}`);
      }
      walk.push(bytes, emit);
      return;
    }
    for (let from = 0; from < input.length;) {
      let to = Math.min(input.length, from + STRING_PIECE);
      const last = input.charCodeAt(to - 1);
      if (to < input.length && last >= 0xd800 && last <= 0xdbff) to--;
      walk.push(encoder.encode(input.slice(from, to)), emit);
      from = to;
    }
  }

  // The output gathered in one buffer, of about the output's size at
  // first and half as large again when full, cut to the output's length at
  // the end: the result owns its bytes and no more.
  function batch(input, options, name) {
    const isCsv = name === "csv";
    const flags = walks.flags(hvlicOptions(options, name), name, isCsv);
    const walk = walks.open(isCsv ? walks.CSV : walks.JSONL, flags);
    let out = new Uint8Array(Math.ceil((input?.length ?? input?.byteLength ?? 0) * 1.25) + 4096);
    let used = 0;
    const gather = (place, length) => {
      if (used + length > out.length) {
        const larger = new Uint8Array(Math.max(used + length, Math.ceil(out.length * 1.5)));
        larger.set(out.subarray(0, used));
        out = larger;
      }
      out.set(memory.bytes.subarray(place, place + length), used);
      used += length;
    };
    try {
      feed(walk, input, name, gather);
      walk.end(gather);
    } finally {
      walk.close();
    }
    // ArrayBuffer.prototype.transfer (Node.js 22, current browsers) cuts the
    // buffer without a copy where it can.
    if (typeof out.buffer.transfer === "function") return new Uint8Array(out.buffer.transfer(used));
    return out.slice(0, used);
  }

  return {
    jsonl: (input, options) => batch(input, options, "jsonl"),
    csv: (input, options) => batch(input, options, "csv"),
  };
}
