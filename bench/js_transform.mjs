// A file of license texts through the npm package's Node stream
// (jsonlTransform or csvTransform from hvlic/node) to standard output,
// with stream.pipeline as the package's README shows it: the program that
// bench/js_package.py times against hvlic-batch, process start included,
// and whose memory it watches. CHUNK is the file stream's chunk size in
// bytes (highWaterMark; 65536 by default). On standard error: the resident
// set after the import and its peak during the run, sampled every 10 ms,
// in KiB ("rss BASE PEAK"). "pass" puts an empty PassThrough in the
// package's place: the floor of any Transform in this pipeline.
//
//   node bench/js_transform.mjs PACKAGE_NODE_JS FILE [jsonl|csv|pass] [CHUNK]

import { createReadStream } from "node:fs";
import { PassThrough } from "node:stream";
import { pipeline } from "node:stream/promises";
import { pathToFileURL } from "node:url";

const [packageJs, file, format = "jsonl", chunk = "65536"] = process.argv.slice(2);
const hvlic = await import(pathToFileURL(packageJs).href);
const base = process.memoryUsage.rss();
let peak = base;
const watch = setInterval(() => { peak = Math.max(peak, process.memoryUsage.rss()); }, 10);
await pipeline(createReadStream(file, { highWaterMark: Number(chunk) }),
               format === "pass" ? new PassThrough() : hvlic[`${format}Transform`](),
               process.stdout);
clearInterval(watch);
peak = Math.max(peak, process.memoryUsage.rss());
process.stderr.write(`rss ${Math.round(base / 1024)} ${Math.round(peak / 1024)}\n`);
