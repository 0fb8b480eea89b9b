// One license text: decode, the License it gives and the LicenseError of a
// text that does not decode.
function hvlicLicenses(memory) {
  const m = memory.m;
  const TEXT_MAX = 220;           // HVLIC_TEXT_MAX
  const FORM_MAX = 512;           // HVLIC_FORM_MAX
  const STRICT = 1;               // HVLIC_STRICT
  const VERDICTS = ["OK", "EMPTY", "TOO_LONG", "NOT_GROUPS", "OUTSIDE_ALPHABET",
                    "INVALID_ARGUMENT", "SHORT"];
  // Offsets in license_values (module/license_calls.cpp).
  const VALUES = { reason: 115, record: 307 };
  const encoder = new TextEncoder();
  // Node's Buffer makes a short string of bytes in half the time that the
  // standard ways take.
  const NodeBuffer = typeof Buffer === "function" && typeof Buffer.from === "function"
    ? Buffer : null;
  const at = {
    values: memory.take(m.license_values_size()),
    form: memory.take(FORM_MAX),
    text: memory.take(4 * TEXT_MAX),  // a text of up to TEXT_MAX UTF-16 units, as UTF-8
  };

  // Places a text's bytes, a string's as its UTF-8 (as hvlic-batch reads
  // the same text from a file), and returns [place, length].
  function placeText(text, name) {
    if (typeof text === "string") {
      if (text.length <= TEXT_MAX) {
        const room = memory.bytes.subarray(at.text, at.text + 4 * TEXT_MAX);
        return [at.text, encoder.encodeInto(text, room).written];
      }
      const room = 3 * text.length;
      const p = memory.scratch(room);
      return [p, encoder.encodeInto(text, memory.bytes.subarray(p, p + room)).written];
    }
    if (hvlicIsBytes(text)) return [memory.place(text), text.length];
    throw new TypeError(`hvlic.${name}: the license text must be a string or a Uint8Array`);
  }

  // A text field: a string when its bytes are UTF-8 (as hvlic-batch tells
  // text from bytes), else the bytes themselves.
  const strictUtf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
  function textValue(p, length) {
    const held = memory.bytes.subarray(p, p + length);
    let ascii = true;
    for (let k = 0; k < length && ascii; k++) ascii = held[k] < 0x80;
    if (ascii) {
      return NodeBuffer ? NodeBuffer.from(held.buffer, p, length).toString("latin1")
        : String.fromCharCode.apply(null, held);
    }
    try {
      return strictUtf8.decode(held);
    } catch {
      return held.slice();
    }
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

    // The record again from the text, in license_values.
    #record() {
      const [p, length] = placeText(this.#text, "format");
      m.license_decode(p, length, 0, at.values);
      return at.values + VALUES.record;
    }

    // The record's 64-byte opaque block, a new copy each time.
    get opaqueBlock() {
      const record = this.#record();
      return memory.bytes.slice(record, record + 64);
    }

    // hvlic's output for form 0 (plain), 1 (XML) or 2 (JSON), byte for byte;
    // empty for any other form, as hvlic prints nothing then.
    format(form) {
      if (typeof form !== "number") throw new TypeError("hvlic: form must be a number (0, 1 or 2)");
      if (!Number.isInteger(form)) throw new RangeError("hvlic: form must be an integer (0, 1 or 2)");
      const size = m.hvlic_format(this.#record(), form | 0, at.form, FORM_MAX);
      return memory.bytes.slice(at.form, at.form + size);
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
    const strict = hvlicFlag(hvlicOptions(options, "decode"), "strict", "decode", false);
    const [p, length] = placeText(text, "decode");
    const v = at.values;
    if (m.license_decode(p, length, strict ? STRICT : 0, v) !== 0) {
      const u32 = memory.u32;
      const verdict = VERDICTS[u32[v >> 2]];
      // Every character before the first outside the alphabet is ASCII, so
      // its index in the string is the same as in the bytes.
      throw new LicenseError(memory.cString(v + VALUES.reason), verdict,
                             verdict === "OUTSIDE_ALPHABET" ? u32[(v + 4) >> 2] : null);
    }
    const { bytes, i32, u64 } = memory;
    return new License(typeof text === "string" ? text : new Uint8Array(text),
      bytes[v + 32], bytes[v + 33], textValue(v + 38, bytes[v + 34]),
      i32[(v + 8) >> 2], i32[(v + 12) >> 2], u64[(v + 16) >> 3], u64[(v + 24) >> 3],
      textValue(v + 71, bytes[v + 35]));
  }

  return { decode, LicenseError };
}
