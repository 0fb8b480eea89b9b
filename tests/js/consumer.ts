// A TypeScript program against the package's declarations, checked with
// tsc --noEmit: what a user writes compiles, and misuse does not.
import hvlic, { csv, csvStream, decode, jsonl, jsonlStream, LicenseError, make, ready,
                version } from "hvlic";
import type { License, LicenseJSON, MakeFields, Verdict } from "hvlic";

const license: License = decode("AAAA");
const end: bigint = license.end_time;
const sn: string = typeof license.sn === "string" ? license.sn : new TextDecoder().decode(license.sn);
const json: string = license.format(2);
const jsonBytes: Uint8Array = license.formatBytes(2);
const waited: Promise<void> = ready;
const fromDefault: License = hvlic.decode(new ArrayBuffer(4));
const spreadText: string = make({ ...license, sn: "X" });
const backFromJson: string = make(JSON.parse(JSON.stringify(license)) as LicenseJSON);
const lines: Uint8Array = jsonl(new Uint8Array(0));
const rows: Uint8Array = csv("AAAA\n", { header: false });
const fields: MakeFields = { ...license, start_time: 5 };
const text: string = make(fields, new Uint8Array(64));
const named: string = version;
const strictOne: License = decode("AAAA", { strict: true });
const block: Uint8Array = strictOne.opaqueBlock;
const again: string = make(strictOne);
const asJson: LicenseJSON = strictOne.toJSON();
const endText: string = asJson.end_time;
const strictRows: Uint8Array = csv("AAAA\n", { strict: true, header: true });
const lineStream: TransformStream<string | Uint8Array | ArrayBuffer | ArrayBufferView, Uint8Array> =
  jsonlStream({ strict: true });
const piped: ReadableStream<Uint8Array> = new Blob(["AAAA\n"]).stream().pipeThrough(csvStream());

try {
  decode(text);
} catch (error) {
  if (error instanceof LicenseError) {
    const verdict: Verdict = error.verdict;
    const at: number | null = error.position;
    console.log(verdict, at, error.message);
  }
}

// @ts-expect-error: there is no form 3
license.format(3);
// @ts-expect-error: a number is no license text
decode(5);
// @ts-expect-error: times are bigint, not number
const wrong: number = license.start_time;
// @ts-expect-error: csv's options have header and strict only
csv("", { heading: false });
// @ts-expect-error: strict is a boolean
jsonl("", { strict: 1 });
// @ts-expect-error: jsonl has no header
jsonlStream({ header: false });

console.log(end, sn, json, lines, rows, named, wrong, block, again, endText, strictRows, lineStream,
            piped, jsonBytes, waited, fromDefault, spreadText, backFromJson);
