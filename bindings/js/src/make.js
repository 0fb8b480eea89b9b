// Making a license text from fields and an opaque block.
function hvlicMaker(memory) {
  const m = memory.m;
  const TEXT_MAX = 220;  // HVLIC_TEXT_MAX
  const encoder = new TextEncoder();
  const at = {
    fields: memory.take(112),  // hvlic_fields
    opaque: memory.take(64),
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
      if (memory.utf8.decode(held) !== value) held = null;  // a lone surrogate
    } else if (hvlicIsBytes(value)) {
      held = value;
    }
    if (held === null || held.length > most || held.includes(0)) {
      throw fieldError(name, `a string (UTF-8) or Uint8Array of at most ${most} bytes without NUL`,
                       typeof value === "string" || hvlicIsBytes(value) ? RangeError : TypeError);
    }
    memory.bytes.fill(0, p, p + most + 1);
    memory.bytes.set(held, p);
  }

  // The opaque block: the argument, else the fields' own (a decoded
  // license's), else none.
  function make(fields, opaqueBlock) {
    if (fields === null || typeof fields !== "object") {
      throw new TypeError("hvlic.make: fields must be an object");
    }
    const f = at.fields;
    const { bytes, i32, u64 } = memory;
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
      if (!hvlicIsBytes(block)) throw new TypeError("hvlic.make: opaqueBlock must be a Uint8Array");
      if (block.length !== 64) throw fieldError("opaqueBlock", "64 bytes long");
      bytes.set(block, at.opaque);
      opaque = at.opaque;
    }
    m.hvlic_make(f, opaque, at.made, TEXT_MAX + 1);
    return String.fromCharCode.apply(null, bytes.subarray(at.made, at.made + TEXT_MAX));
  }

  return { make };
}
