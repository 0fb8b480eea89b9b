// A CommonJS program in TypeScript against the package's declarations for
// require(), checked with tsc --noEmit.
import hvlic = require("hvlic");

const license: hvlic.License = hvlic.decode("AAAA", { strict: false });
const end: string = license.toJSON().end_time;
const rows: Uint8Array = hvlic.csv("AAAA\n", { header: false });
const stream: TransformStream<hvlic.Chunk, Uint8Array> = hvlic.jsonlStream();

// @ts-expect-error: options are an object
hvlic.csv("", null);

console.log(end, rows, stream);
