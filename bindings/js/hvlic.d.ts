// Type declarations for hvlic, the hvlic license library compiled to
// WebAssembly. The module is ready once the import has resolved (the package
// instantiates it with a top-level await).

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

/** A decoded license: its fields, and hvlic's output for it. */
export interface License extends LicenseFields {
  /**
   * What `hvlic TEXT form` prints, byte for byte (text fields unescaped, so
   * not always UTF-8); empty for a form number other than 0, 1 and 2.
   * @throws {RangeError} when form is not an integer
   */
  format(form: Form | number): Uint8Array;
}

/** Why a text was refused; the C interface's names. */
export type Verdict = "EMPTY" | "TOO_LONG" | "NOT_GROUPS" | "OUTSIDE_ALPHABET";

/** A license text that does not decode. */
export class LicenseError extends Error {
  readonly name: "LicenseError";
  readonly verdict: Verdict;
  /**
   * For "OUTSIDE_ALPHABET" the index of the first character outside the
   * alphabet in the string (UTF-16 units) or bytes given; else null.
   */
  readonly position: number | null;
}

/**
 * Decodes one license text. A string is judged by its UTF-16 units: its
 * length counts them, and a unit outside ASCII is outside the alphabet.
 * @throws {LicenseError} when the text does not decode
 * @throws {TypeError} for anything but a string or a Uint8Array
 */
export function decode(text: string | Uint8Array): License;

/**
 * hvlic-batch --format=jsonl's output for a whole input, byte for byte: one
 * JSON object per line. A string is encoded as UTF-8 first. The result may
 * be a view of the start of a larger ArrayBuffer.
 */
export function jsonl(input: string | Uint8Array): Uint8Array;

/** hvlic-batch --format=csv's output, with `header: false` as --no-header. */
export function csv(input: string | Uint8Array, options?: { header?: boolean }): Uint8Array;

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
}

/**
 * The 220-character license text of a record with these fields and the
 * 64-byte opaque block (absent: 64 zero bytes).
 * @throws {RangeError} naming the field that is out of range or of the wrong type
 */
export function make(fields: MakeFields, opaqueBlock?: Uint8Array): string;

/** The library's version, as hvlic_version() gives it. */
export const version: string;

/**
 * The calls that hvlic.html makes besides the API above. Not part of the
 * API: they may change in any release.
 * @internal
 */
export const internal: unknown;
