// A file of license texts through the npm package's jsonlStream (or
// csvStream) to standard output, as the package's README shows it: the
// program that bench/js_package.py times against hvlic-batch, process start
// included, and whose memory it watches. On standard error: the resident set
// after the import and its peak during the run, sampled every 10 ms, in KiB
// ("rss BASE PEAK"). CHUNK is the file stream's chunk size in bytes
// (65536 by default). "pass" puts an empty TransformStream in the package's
// place: the floor of any web stream in this pipeline.
//
//   node bench/js_stream.mjs PACKAGE_JS FILE [jsonl|csv|pass] [CHUNK]

import { createReadStream } from "node:fs";
import { Readable } from "node:stream";
import { pipeline } from "node:stream/promises";
import { pathToFileURL } from "node:url";

const [packageJs, file, format = "jsonl", chunk = "65536"] = process.argv.slice(2);
const hvlic = await import(pathToFileURL(packageJs).href);
const base = process.memoryUsage.rss();
let peak = base;
const watch = setInterval(() => { peak = Math.max(peak, process.memoryUsage.rss()); }, 10);
await pipeline(Readable.toWeb(createReadStream(file, { highWaterMark: Number(chunk) })),
               format === "pass" ? new TransformStream() : hvlic[`${format}Stream`](),
               process.stdout);
clearInterval(watch);
peak = Math.max(peak, process.memoryUsage.rss());
process.stderr.write(`rss ${Math.round(base / 1024)} ${Math.round(peak / 1024)}\n`);
