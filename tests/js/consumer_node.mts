// A Node.js program in TypeScript against hvlic/node's declarations: the
// Node streams in pipe() and pipeline(), the calls and the default export.
import { createReadStream, createWriteStream } from "node:fs";
import { Readable, Transform } from "node:stream";
import { pipeline } from "node:stream/promises";
import hvlic, { csvTransform, decode, jsonlTransform, ready } from "hvlic/node";
import type { License } from "hvlic/node";

const rows: Transform = csvTransform({ header: false, strict: true });
createReadStream("inventory.txt").pipe(jsonlTransform()).pipe(createWriteStream("out.jsonl"));
await pipeline(Readable.from(["AAAA\n"]), rows, createWriteStream("out.csv"));
await ready;
const license: License = decode(new DataView(new ArrayBuffer(4)));
const same: License = hvlic.decode(new ArrayBuffer(4));
const text: string = hvlic.make({ ...license, sn: "X" });
const form: string = license.format(2);
// @ts-expect-error: form 3 does not exist
license.format(3);
// @ts-expect-error: jsonlTransform has no header
jsonlTransform({ header: true });

console.log(same, text, form);
