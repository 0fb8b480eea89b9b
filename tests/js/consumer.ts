// A TypeScript program against the package's declarations, checked with
// tsc --noEmit: what a user writes compiles, and misuse does not.
import { csv, decode, jsonl, LicenseError, make, version } from "hvlic";
import type { License, MakeFields, Verdict } from "hvlic";

const license: License = decode("AAAA");
const end: bigint = license.end_time;
const sn: string = typeof license.sn === "string" ? license.sn : new TextDecoder().decode(license.sn);
const json: Uint8Array = license.format(2);
const lines: Uint8Array = jsonl(new Uint8Array(0));
const rows: Uint8Array = csv("AAAA\n", { header: false });
const fields: MakeFields = { ...license, start_time: 5 };
const text: string = make(fields, new Uint8Array(64));
const named: string = version;

try {
  decode(text);
} catch (error) {
  if (error instanceof LicenseError) {
    const verdict: Verdict = error.verdict;
    const at: number | null = error.position;
    console.log(verdict, at, error.message);
  }
}

// @ts-expect-error: a number is no license text
decode(5);
// @ts-expect-error: times are bigint, not number
const wrong: number = license.start_time;
// @ts-expect-error: csv's options have header only
csv("", { heading: false });

console.log(end, sn, json, lines, rows, named, wrong);
