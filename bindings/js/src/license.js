// One license text: decode, the License it gives and the LicenseError of a
// text that does not decode.
/* global hvlicOptions, hvlicFlag, hvlicBytesOf, HVLIC_INPUT_KINDS */
/* exported LicenseError, hvlicLicenses */

// A license text that does not decode: the library's reason as the message,
// the verdict's name and, for "OUTSIDE_ALPHABET", the refused character's
// index in the string or bytes given.
class LicenseError extends Error {
  constructor(message, verdict, position) {
    super(message);
    this.name = "LicenseError";
    this.verdict = verdict;
    this.position = position;
  }
}

// What JSON.stringify writes for a license: the fields, the times as decimal
// strings (a JSON number cannot hold every 64-bit value), a text field that
// is not UTF-8 as {"hex": "..."}, as hvlic-batch writes it, and the opaque
// block in hex, so that make() takes it back. An own property of every
// License, so that a spread copy keeps it.
function hvlicLicenseJSON() {
  const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  const text = (value) => (typeof value === "string" ? value : { hex: hex(value) });
  const json = {
    category: this.category, type: this.type, sn: text(this.sn),
    resource_unit: this.resource_unit, available_unit: this.available_unit,
    start_time: String(this.start_time), end_time: String(this.end_time),
    package_key: text(this.package_key),
  };
  if (this.opaqueBlock !== undefined) json.opaqueBlock = hex(this.opaqueBlock);
  return json;
}

function hvlicLicenses(memory, walks) {
  const { m, layout } = memory;
  const TEXT_MAX = layout.TEXT_MAX;
  const VERDICTS = ["OK", "EMPTY", "TOO_LONG", "NOT_GROUPS", "OUTSIDE_ALPHABET",
                    "INVALID_ARGUMENT", "SHORT"];  // hvlic_verdict's names
  // A text longer than this is refused as too long without being held
  // whole (refuseLong); the walk takes it in pieces of PIECE bytes.
  const HELD_MAX = 1 << 16;
  const PIECE = 1 << 16;
  const at = {
    record: memory.take(layout.RECORD_SIZE),
    fields: memory.take(layout["fields.size"]),
    position: memory.take(8),
    reason: memory.take(layout.REASON_MAX),
    finding: memory.take(layout["finding.size"]),
    shapes: memory.take(8),
    form: memory.take(layout.FORM_MAX),
    text: memory.take(HELD_MAX),
  };
  const encoder = new TextEncoder();
  const strictUtf8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
  const formText = new TextDecoder("utf-8", { ignoreBOM: true });

  // Whether encodeInto wrote a string of `length` units whole, one byte
  // each: then every character is ASCII.
  const ascii = ({ read, written }, length) => read === length && written === length;

  // A string's characters as the library judges them, one byte each: its
  // own for ASCII, 0x80 (outside the alphabet, never a blank) for any other
  // UTF-16 unit. So a string is judged by its characters: its length in
  // characters, a refused character at its index in the string.
  let textRoom = null;  // at.text as a view, made again when the memory grows
  function putString(text, place) {
    let room;
    if (place === at.text) {
      if (textRoom === null || textRoom.length === 0) {
        textRoom = memory.bytes.subarray(at.text, at.text + HELD_MAX);
      }
      room = textRoom;  // room to spare: a text of other characters is put again below
    } else {
      room = memory.bytes.subarray(place, place + text.length);
    }
    if (ascii(encoder.encodeInto(text, room), text.length)) return -1;
    room = memory.bytes.subarray(place, place + text.length);
    let first = -1;
    for (let k = 0; k < text.length; k++) {
      const unit = text.charCodeAt(k);
      room[k] = unit < 0x80 ? unit : 0x80;
      if (unit >= 0x80 && first < 0) first = k;
    }
    return first;
  }

  // The reason for a string too long by its characters whose first
  // character outside ASCII, at `first`, is a blank that the library names
  // (a byte-order mark before a text, a no-break space after it): the
  // string with that one character as its UTF-8 is too long as well, and
  // without it the same, so the library's words for it hold for the string.
  // null when the library names no blank there.
  function namedBlank(text, first, flags) {
    const bytes = memory.bytes;
    const size = encoder.encodeInto(text[first], bytes.subarray(at.text + first, at.text + first + 3))
      .written;
    for (let k = first + 1; k < text.length; k++) {
      const unit = text.charCodeAt(k);
      bytes[at.text + k - 1 + size] = unit < 0x80 ? unit : 0x80;
    }
    inspect(at.text, text.length - 1 + size, flags);
    const column = memory.u32[(at.finding + layout["finding.column"]) >> 2];
    if (column === first + 1) return memory.cString(at.reason);
    putString(text, at.text);  // the reason of the string as it is, again
    inspect(at.text, text.length, flags);
    return null;
  }

  // The library's judgement of text[0, length) placed at `place`, in the
  // words for one text (a trailing LF is named, an empty one is an "empty
  // text").
  function inspect(place, length, flags) {
    return m.hvlic_diagnose(place, length, flags | layout.TEXT_WORDS, at.record, at.position,
                           at.finding, at.reason, layout.REASON_MAX);
  }

  function refused(verdict, position, reason) {
    const name = VERDICTS[verdict];
    return new LicenseError(reason, name, name === "OUTSIDE_ALPHABET" ? position : null);
  }

  // Places text[from, from + size) at `place`, a string's characters one
  // byte each.
  function putPiece(text, from, size, place) {
    if (typeof text !== "string") {
      memory.bytes.set(text.subarray(from, from + size), place);
    } else {
      putString(from === 0 && size === text.length ? text : text.slice(from, from + size), place);
    }
  }

  // A text too long to be a license, refused without being held whole. Its
  // reason names the first blank character, if any, and is worded the same
  // for any text that starts the same up to that character: so when its
  // first HELD_MAX bytes hold one, they are judged alone. Else the walk
  // judges the text up to its first LF (a line) in its own memory; an LF
  // that comes first past HELD_MAX bytes goes unnamed.
  function refuseLong(text, length, flags) {
    putPiece(text, 0, HELD_MAX, at.text);
    const verdict = inspect(at.text, HELD_MAX, flags);
    const f = at.finding;
    const column = memory.u32[(f + layout["finding.column"]) >> 2];
    const size = memory.u32[(f + layout["finding.size"]) >> 2];
    if (column !== 0 && column - 1 + size <= HELD_MAX - 4) {
      return refused(verdict, memory.u32[at.position >> 2], memory.cString(at.reason));
    }
    const lf = text.indexOf(typeof text === "string" ? "\n" : 0x0a);
    const end = lf < 0 ? length : lf;
    const walk = walks.open(walks.ITEMS, flags & layout.STRICT);
    let item = null;
    const keep = (place) => {
      item = [memory.i32[(place + layout["item.verdict"]) >> 2],
              memory.u32[(place + layout["item.position"]) >> 2],
              memory.cString(place + layout["item.reason"])];
    };
    const piece = new Uint8Array(PIECE);
    try {
      for (let from = 0; from < end; from += PIECE) {
        const part = piece.subarray(0, Math.min(PIECE, end - from));
        if (typeof text === "string") {
          const chunk = text.slice(from, from + part.length);
          if (!ascii(encoder.encodeInto(chunk, part), part.length)) {
            for (let k = 0; k < part.length; k++) {
              const unit = chunk.charCodeAt(k);
              part[k] = unit < 0x80 ? unit : 0x80;
            }
          }
        } else {
          part.set(text.subarray(from, from + part.length));
        }
        walk.push(part, keep);
      }
      walk.end(keep);
    } finally {
      walk.close();
    }
    return refused(...item);
  }

  // A text field of `length` bytes at p as module_read_fields shaped it: a
  // string when its bytes are UTF-8 (as hvlic-batch tells text from bytes),
  // else the bytes.
  const ASCII = 0;
  const UTF8 = 1;
  function textValue(p, shape) {
    const length = shape & 0xff;
    const kind = shape >> 8;
    if (kind === ASCII) return memory.latin1(p, p + length);
    if (kind === UTF8) return strictUtf8.decode(memory.bytes.subarray(p, p + length));
    return memory.bytes.slice(p, p + length);
  }

  const F = {
    category: layout["fields.category"], type: layout["fields.type"], sn: layout["fields.sn"],
    resourceUnit: layout["fields.resource_unit"] >> 2,
    availableUnit: layout["fields.available_unit"] >> 2,
    startTime: layout["fields.start_time"] >> 3, endTime: layout["fields.end_time"] >> 3,
    packageKey: layout["fields.package_key"],
  };

  // A decoded license: the eight fields, the opaque block and toJSON as own
  // properties (a spread copy keeps all that make() needs), hvlic's output
  // in each form from the text it holds. The opaque block is 64 bytes, which
  // V8 keeps in the object's heap; a record-sized copy would cost an
  // off-heap buffer per license, many times the decoding itself.
  class License {
    #text;
    // The record is at at.record, as the library just wrote it from text.
    constructor(text) {
      this.#text = text;
      const f = at.fields;
      m.module_read_fields(at.record, f, at.shapes);
      const { bytes, i32, u32, u64 } = memory;
      this.category = bytes[f + F.category];
      this.type = bytes[f + F.type];
      this.sn = textValue(f + F.sn, u32[at.shapes >> 2]);
      this.resource_unit = i32[(f >> 2) + F.resourceUnit];
      this.available_unit = i32[(f >> 2) + F.availableUnit];
      this.start_time = u64[(f >> 3) + F.startTime];
      this.end_time = u64[(f >> 3) + F.endTime];
      this.package_key = textValue(f + F.packageKey, u32[(at.shapes >> 2) + 1]);
      this.opaqueBlock = bytes.slice(at.record, at.record + layout.OPAQUE_BLOCK_SIZE);
      this.toJSON = hvlicLicenseJSON;
    }

    // What `hvlic TEXT form` prints, byte for byte.
    formatBytes(form) {
      if (typeof form !== "number") {
        throw new TypeError(`hvlic: form must be a number, 0, 1 or 2, not ${typeof form}`);
      }
      if (form !== 0 && form !== 1 && form !== 2) {
        throw new RangeError(`hvlic: form must be 0 (plain), 1 (XML) or 2 (JSON), not ${form}`);
      }
      // The text decoded; its characters are all of the alphabet.
      encoder.encodeInto(this.#text, memory.bytes.subarray(at.text, at.text + HELD_MAX));
      inspect(at.text, this.#text.length, 0);
      const size = m.hvlic_format(at.record, form, at.form, layout.FORM_MAX);
      return memory.bytes.slice(at.form, at.form + size);
    }

    // The same as a string (a text field that is not UTF-8 shows U+FFFD).
    format(form) {
      return formText.decode(this.formatBytes(form));
    }
  }

  function decode(text, options) {
    const strict = options !== undefined &&
      hvlicFlag(hvlicOptions(options, "decode"), "strict", "decode", false);
    const flags = strict ? layout.STRICT : 0;
    const bytes = typeof text === "string" ? null : hvlicBytesOf(text);
    if (bytes === null && typeof text !== "string") {
      throw new TypeError(`hvlic.decode: the license text must be ${HVLIC_INPUT_KINDS}, not ` +
                          (text === null ? "null" : typeof text));
    }
    const length = bytes === null ? text.length : bytes.length;
    if (length > HELD_MAX) throw refuseLong(bytes ?? text, length, flags);
    const first = bytes === null ? putString(text, at.text) : -1;
    if (bytes !== null) memory.bytes.set(bytes, at.text);
    const verdict = inspect(at.text, length, flags);
    if (verdict === layout.TOO_LONG && first >= 0 && length <= HELD_MAX - 3) {
      const reason = namedBlank(text, first, flags);
      if (reason !== null) throw refused(verdict, 0, reason);
    }
    if (verdict !== layout.OK) {
      throw refused(verdict, memory.u32[at.position >> 2], memory.cString(at.reason));
    }
    return new License(bytes === null ? text : memory.latin1(at.text, at.text + length));
  }

  return { decode, TEXT_MAX };
}
