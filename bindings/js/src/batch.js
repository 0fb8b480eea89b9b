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

  // The output in the pieces that the walk writes, joined once at the end:
  // the result owns its bytes and no more.
  function batch(input, options, name) {
    const isCsv = name === "csv";
    const flags = walks.flags(hvlicOptions(options, name), name, isCsv);
    const walk = walks.open(isCsv ? walks.CSV : walks.JSONL, flags);
    const pieces = [];
    let total = 0;
    const gather = (place, length) => {
      pieces.push(memory.bytes.slice(place, place + length));
      total += length;
    };
    try {
      feed(walk, input, name, gather);
      walk.end(gather);
    } finally {
      walk.close();
    }
    if (pieces.length === 1) return pieces[0];
    const out = new Uint8Array(total);
    let at = 0;
    for (const piece of pieces) {
      out.set(piece, at);
      at += piece.length;
    }
    return out;
  }

  return {
    jsonl: (input, options) => batch(input, options, "jsonl"),
    csv: (input, options) => batch(input, options, "csv"),
  };
}
