// Type declarations for hvlic, the hvlic license library compiled to
// WebAssembly. The module is ready once the import has resolved (the ES
// module instantiates it with a top-level await, the CommonJS module when it
// is required).

/** A license record's eight fields, named as in hvlic-batch's JSON. */
export interface LicenseFields {
  /** 0..255 */
  category: number;
  /** 0..255 */
  type: number;
  /** a string when the bytes are valid UTF-8, else the exact bytes */
  sn: string | Uint8Array;
  /** signed 32-bit */
  resource_unit: number;
  /** signed 32-bit */
  available_unit: number;
  /** unsigned 64-bit */
  start_time: bigint;
  /** unsigned 64-bit */
  end_time: bigint;
  /** a string when the bytes are valid UTF-8, else the exact bytes */
  package_key: string | Uint8Array;
}

/** hvlic's display forms: 0 plain line, 1 XML, 2 JSON. */
export type Form = 0 | 1 | 2;

/** What `JSON.stringify(license)` writes: the fields, the times as decimal
 * strings (as protobuf's JSON mapping writes 64-bit integers), a text field
 * that is not UTF-8 as `{ hex }` of its bytes, as hvlic-batch writes it. */
export interface LicenseJSON {
  category: number;
  type: number;
  sn: string | { hex: string };
  resource_unit: number;
  available_unit: number;
  /** decimal, e.g. "1798761600" */
  start_time: string;
  /** decimal */
  end_time: string;
  package_key: string | { hex: string };
}

/** A decoded license: its fields, and hvlic's output for it. */
export interface License extends LicenseFields {
  /**
   * The record's 64-byte opaque block (a copy), which `make` takes back:
   * `make(decode(text)) === text`. Not an own property, so `{ ...license }`
   * holds the eight fields only.
   */
  readonly opaqueBlock: Uint8Array;
  /** The fields for JSON.stringify. */
  toJSON(): LicenseJSON;
  /**
   * What `hvlic TEXT form` prints, byte for byte (text fields unescaped, so
   * not always UTF-8); empty for a form number other than 0, 1 and 2.
   * @throws {TypeError} when form is not a number
   * @throws {RangeError} when form is not an integer
   */
  format(form: Form | number): Uint8Array;
}

/** Why a text was refused; the C interface's names. "SHORT" only with
 * `strict: true`: the text decodes but is shorter than 220 characters. */
export type Verdict = "EMPTY" | "TOO_LONG" | "NOT_GROUPS" | "OUTSIDE_ALPHABET" | "SHORT";

/** Options of decode. */
export interface DecodeOptions {
  /** refuse a text shorter than 220 characters (verdict "SHORT"), as hvlic-batch --strict */
  strict?: boolean;
}

/** Options of jsonl and jsonlStream. */
export interface JsonlOptions {
  /** refuse a line shorter than 220 characters, as hvlic-batch --strict */
  strict?: boolean;
}

/** Options of csv and csvStream. */
export interface CsvOptions extends JsonlOptions {
  /** the header row first (default true); false as --no-header */
  header?: boolean;
}

/** A license text that does not decode. */
export class LicenseError extends Error {
  readonly name: "LicenseError";
  readonly verdict: Verdict;
  /** the library's reason, in hvlic-batch's words, e.g.
   * "longer than 220 characters: U+0020 SPACE at column 221, and without it the text decodes" */
  readonly message: string;
  /**
   * For "OUTSIDE_ALPHABET" the index of the first character outside the
   * alphabet in the string (UTF-16 units) or bytes given; else null.
   */
  readonly position: number | null;
}

/**
 * Decodes one license text. A string is judged by its UTF-8 bytes, as
 * hvlic-batch judges the same text in a file.
 * @throws {LicenseError} when the text does not decode
 * @throws {TypeError} for a text other than a string or a Uint8Array, or
 *   options of the wrong type
 */
export function decode(text: string | Uint8Array, options?: DecodeOptions): License;

/**
 * hvlic-batch --format=jsonl's output for a whole input, byte for byte: one
 * JSON object per line. A string is encoded as UTF-8 first. The result may
 * be a view of the start of a larger ArrayBuffer.
 * @throws {TypeError} for an input other than a string or a Uint8Array, or
 *   options of the wrong type
 */
export function jsonl(input: string | Uint8Array, options?: JsonlOptions): Uint8Array;

/** hvlic-batch --format=csv's output, with `header: false` as --no-header. */
export function csv(input: string | Uint8Array, options?: CsvOptions): Uint8Array;

/** What a stream takes: bytes, or text (encoded as UTF-8). */
export type Chunk = string | Uint8Array | ArrayBuffer | ArrayBufferView;

/**
 * hvlic-batch --format=jsonl's output as a stream: the input in chunks cut
 * anywhere, the output in Uint8Array chunks, in bounded memory.
 * @throws {TypeError} for options of the wrong type; a chunk of the wrong
 *   type errors the stream with a TypeError
 */
export function jsonlStream(options?: JsonlOptions): TransformStream<Chunk, Uint8Array>;

/** hvlic-batch --format=csv's output as a stream, as jsonlStream. */
export function csvStream(options?: CsvOptions): TransformStream<Chunk, Uint8Array>;

/** The fields that make takes: those of decode, times also as safe integers. */
export interface MakeFields {
  category: number;
  type: number;
  /** at most 32 bytes (a string: in UTF-8), no NUL */
  sn: string | Uint8Array;
  resource_unit: number;
  available_unit: number;
  start_time: bigint | number;
  end_time: bigint | number;
  /** at most 43 bytes (a string: in UTF-8), no NUL */
  package_key: string | Uint8Array;
  /** 64 bytes, used when make's own opaqueBlock argument is absent */
  opaqueBlock?: Uint8Array;
}

/**
 * The 220-character license text of a record with these fields and the
 * 64-byte opaque block: the argument, else fields.opaqueBlock (a decoded
 * license has it), else 64 zero bytes.
 * @throws {RangeError} naming the field that is out of range, or an opaque
 *   block not 64 bytes long
 * @throws {TypeError} naming the field of the wrong type, when fields is not
 *   an object, or the opaque block not a Uint8Array
 */
export function make(fields: MakeFields, opaqueBlock?: Uint8Array): string;

/** The library's version, as hvlic_version() gives it. */
export const version: string;
