// Type declarations for hvlic, the hvlic license library compiled to
// WebAssembly. In Node.js and workers the calls work as soon as the import
// has resolved; on a browser's main thread, await `ready` first.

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
 * that is not UTF-8 as `{ hex }` of its bytes, as hvlic-batch writes it, and
 * the opaque block in hex. `make(JSON.parse(json))` gives the text back.
 * hvlic-batch's JSON Lines (`jsonl`) write the times as numbers and no
 * opaque block: the record as the tool shows it, not one to make again. */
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
   * The record's 64-byte opaque block, which `make` takes back with the
   * fields: `make(decode(text)) === text`, also for a spread copy,
   * `make({ ...license, sn: "X" })`.
   */
  opaqueBlock: Uint8Array;
  /** The fields for JSON.stringify, also of a spread copy; `make` takes
   * them back. */
  toJSON(): LicenseJSON;
  /**
   * What `hvlic TEXT form` prints, as a string (a text field that is not
   * UTF-8 shows U+FFFD; `formatBytes` gives the bytes).
   * @throws {RangeError} for a form other than 0, 1 and 2
   * @throws {TypeError} when form is not a number
   */
  format(form: Form): string;
  /** What `hvlic TEXT form` prints, byte for byte. */
  formatBytes(form: Form): Uint8Array;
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
  constructor(message: string, verdict: Verdict, position: number | null);
  readonly verdict: Verdict;
  /** the library's reason, in hvlic-batch's words, e.g.
   * "longer than 220 characters: U+0020 SPACE at column 221, and without it the text decodes" */
  readonly message: string;
  /**
   * For "OUTSIDE_ALPHABET" the index of the first character outside the
   * alphabet in the string (UTF-16 units) or the bytes given; else null.
   */
  readonly position: number | null;
}

/** What every call takes: a string, or bytes. */
export type Input = string | Uint8Array | ArrayBuffer | ArrayBufferView;

/**
 * Decodes one license text. A string is judged by its characters (UTF-16
 * units): a character outside ASCII is one character outside the alphabet,
 * refused at its index. Bytes are judged as hvlic-batch judges a line.
 * A text longer than a license can be is refused without being copied.
 * @throws {LicenseError} when the text does not decode
 * @throws {TypeError} for a text of another type, or options of the wrong
 *   type
 */
export function decode(text: Input, options?: DecodeOptions): License;

/**
 * hvlic-batch --format=jsonl's output for a whole input, byte for byte: one
 * JSON object per line. A string is read as its UTF-8, as hvlic-batch reads
 * a file.
 * @throws {TypeError} for an input of another type, or options of the wrong
 *   type
 */
export function jsonl(input: Input, options?: JsonlOptions): Uint8Array;

/** hvlic-batch --format=csv's output, with `header: false` as --no-header. */
export function csv(input: Input, options?: CsvOptions): Uint8Array;

/** What a stream takes: bytes, or text (encoded as UTF-8). */
export type Chunk = Input;

/**
 * hvlic-batch --format=jsonl's output as a stream: the input in chunks cut
 * anywhere, the output in Uint8Array chunks, in bounded memory.
 * @throws {TypeError} for options of the wrong type; a chunk of the wrong
 *   type errors the stream with a TypeError
 */
export function jsonlStream(options?: JsonlOptions): TransformStream<Chunk, Uint8Array>;

/** hvlic-batch --format=csv's output as a stream, as jsonlStream. */
export function csvStream(options?: CsvOptions): TransformStream<Chunk, Uint8Array>;

/** Bytes as make takes them. */
export type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView;

/** The fields that make takes: a license, a spread copy of one, its JSON
 * form parsed back, or fields of your own. */
export interface MakeFields {
  category: number;
  type: number;
  /** at most 32 bytes (a string: in UTF-8), no NUL */
  sn: string | Bytes | { hex: string };
  resource_unit: number;
  available_unit: number;
  /** a bigint, a safe integer or its decimal string */
  start_time: bigint | number | string;
  end_time: bigint | number | string;
  /** at most 43 bytes (a string: in UTF-8), no NUL */
  package_key: string | Bytes | { hex: string };
  /** 64 bytes (or 128 hex digits), used when make's own opaqueBlock
   * argument is absent */
  opaqueBlock?: Bytes | string;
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
export function make(fields: MakeFields, opaqueBlock?: Bytes | string): string;

/** The library's version, as hvlic_version() gives it. */
export const version: string;

/**
 * Resolves when the calls work. In Node.js and workers they work at once;
 * on a browser's main thread the module may still be compiling, and a call
 * before `ready` has resolved throws an Error that says so.
 */
export const ready: Promise<void>;


// ESM only: `import hvlic from "hvlic"`, the same calls as one object.
declare const hvlic: {
  decode: typeof decode;
  jsonl: typeof jsonl;
  csv: typeof csv;
  jsonlStream: typeof jsonlStream;
  csvStream: typeof csvStream;
  make: typeof make;
  LicenseError: typeof LicenseError;
  version: typeof version;
  ready: typeof ready;
};
export default hvlic;
