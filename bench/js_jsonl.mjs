// The program that bench/js_package.py times against hvlic-batch: a file of
// license texts through the npm package's jsonl (or csv) to standard output.
// "copy" writes the file back unchanged: the floor of any program that reads
// a whole input and writes an output of about its size. On standard error:
// the user and system CPU time of the call alone, in ms ("cpu USER SYSTEM"),
// but for "copy".
//
//   node bench/js_jsonl.mjs PACKAGE_JS FILE [jsonl|csv|copy]

import { readFileSync, writeSync } from "node:fs";
import { pathToFileURL } from "node:url";

const [packageJs, file, format = "jsonl"] = process.argv.slice(2);
const hvlic = await import(pathToFileURL(packageJs).href);
const input = readFileSync(file);
const began = process.cpuUsage();
const output = format === "copy" ? input : hvlic[format](input);
const spent = process.cpuUsage(began);
for (let at = 0; at < output.length;) at += writeSync(1, output, at);
if (format !== "copy") process.stderr.write(`cpu ${spent.user / 1000} ${spent.system / 1000}\n`);
