// Making a license text from fields and an opaque block: a decoded
// license's fields, a spread copy of them, or their JSON form parsed back.
/* global hvlicBytesOf */
/* exported hvlicMaker */
function hvlicMaker(memory) {
  const { m, layout } = memory;
  const TEXT_MAX = layout.TEXT_MAX;
  const OPAQUE = layout.OPAQUE_BLOCK_SIZE;
  const encoder = new TextEncoder();
  const utf8 = new TextDecoder("utf-8", { ignoreBOM: true });
  const at = {
    fields: memory.take(layout["fields.size"]),
    opaque: memory.take(OPAQUE),
    made: memory.take(TEXT_MAX + 1),
  };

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

  // A time: a bigint, a safe integer, or the decimal string of toJSON.
  function time(fields, name) {
    let value = fields[name];
    if (typeof value === "string" && /^[0-9]{1,20}$/.test(value)) value = BigInt(value);
    if (typeof value === "bigint" && value >= 0n && value < 1n << 64n) return value;
    if (Number.isSafeInteger(value) && value >= 0) return BigInt(value);
    throw fieldError(name, "a bigint in 0..2^64-1, a safe integer number from 0 or its decimal string",
                     ["bigint", "number", "string"].includes(typeof value) ? RangeError : TypeError);
  }

  // Bytes given in hex, as toJSON writes bytes; null when not hex.
  function hexBytes(text) {
    if (typeof text !== "string" || !/^(?:[0-9a-fA-F]{2})*$/.test(text)) return null;
    return Uint8Array.from(text.match(/../g) ?? [], (pair) => parseInt(pair, 16));
  }

  // A text field: a string as UTF-8, bytes, or {hex} as toJSON writes bytes.
  function textField(fields, name, p) {
    const most = layout[`fields.${name}.size`] - 1;
    const value = fields[name];
    let held = hvlicBytesOf(value);
    if (typeof value === "string") {
      held = encoder.encode(value);
      if (utf8.decode(held) !== value) held = null;  // a lone surrogate
    } else if (held === null && value !== null && typeof value === "object") {
      held = hexBytes(value.hex);
    }
    if (held === null || held.length > most || held.includes(0)) {
      throw fieldError(name, `a string (UTF-8), bytes or {hex} of at most ${most} bytes without NUL`,
                       held === null && typeof value !== "string" ? TypeError : RangeError);
    }
    memory.bytes.fill(0, p, p + most + 1);
    memory.bytes.set(held, p);
  }

  // The opaque block: the argument, else the fields' own (a decoded
  // license's or its spread copy's, or toJSON's hex), else 64 zero bytes.
  function make(fields, opaqueBlock) {
    if (fields === null || typeof fields !== "object") {
      throw new TypeError("hvlic.make: fields must be an object (a decoded license, or its fields)");
    }
    const f = at.fields;
    memory.bytes.fill(0, f, f + layout["fields.size"]);
    const { bytes, i32, u64 } = memory;
    bytes[f + layout["fields.category"]] = wholeNumber(fields, "category", 0, 255);
    bytes[f + layout["fields.type"]] = wholeNumber(fields, "type", 0, 255);
    textField(fields, "sn", f + layout["fields.sn"]);
    i32[(f + layout["fields.resource_unit"]) >> 2] =
      wholeNumber(fields, "resource_unit", -(2 ** 31), 2 ** 31 - 1);
    i32[(f + layout["fields.available_unit"]) >> 2] =
      wholeNumber(fields, "available_unit", -(2 ** 31), 2 ** 31 - 1);
    u64[(f + layout["fields.start_time"]) >> 3] = time(fields, "start_time");
    u64[(f + layout["fields.end_time"]) >> 3] = time(fields, "end_time");
    textField(fields, "package_key", f + layout["fields.package_key"]);
    const given = opaqueBlock !== undefined ? opaqueBlock : fields.opaqueBlock;
    let opaque = 0;
    if (given !== undefined) {
      const block = hvlicBytesOf(given) ?? hexBytes(given);
      if (block === null) {
        throw new TypeError("hvlic.make: opaqueBlock must be a Uint8Array (or other bytes) or hex");
      }
      if (block.length !== OPAQUE) throw fieldError("opaqueBlock", `${OPAQUE} bytes long`);
      memory.bytes.set(block, at.opaque);
      opaque = at.opaque;
    }
    m.hvlic_make(f, opaque, at.made, TEXT_MAX + 1);
    return String.fromCharCode.apply(null, memory.bytes.subarray(at.made, at.made + TEXT_MAX));
  }

  return { make };
}
