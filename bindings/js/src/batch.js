// hvlic-batch's output for a whole input held in memory.
function hvlicBatch(memory, walks) {
  const encoder = new TextEncoder();

  function inputBytes(input, name) {
    if (typeof input === "string") return encoder.encode(input);
    if (hvlicIsBytes(input)) return input;
    throw new TypeError(`hvlic.${name}: the input must be a string or a Uint8Array`);
  }

  // The output gathered in one buffer that grows by half when full. The
  // result is a view of its start: a large output is never copied whole
  // once more.
  function batch(input, options, name) {
    const data = inputBytes(input, name);
    const isCsv = name === "csv";
    const walk = walks.open(isCsv ? walks.CSV : walks.JSONL,
                            walks.flags(hvlicOptions(options, name), name, isCsv));
    let out = new Uint8Array(data.length + 4096);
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
      walk.push(data, gather);
      walk.end(gather);
    } finally {
      walk.close();
    }
    return out.subarray(0, used);
  }

  return {
    jsonl: (input, options) => batch(input, options, "jsonl"),
    csv: (input, options) => batch(input, options, "csv"),
  };
}
