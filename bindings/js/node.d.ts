// Type declarations for hvlic/node: the package's calls and, for Node.js,
// hvlic-batch's output as a stream.Transform.
import type { Transform } from "node:stream";
import type { CsvOptions, JsonlOptions } from "./hvlic.js";

export * from "./hvlic.js";

/**
 * hvlic-batch --format=jsonl's output as a Node.js stream.Transform, for
 * `createReadStream(...).pipe()` and `stream.pipeline()`: bytes or strings
 * in, cut anywhere, Buffer chunks out, in bounded memory.
 * @throws {TypeError} for options of the wrong type
 */
export function jsonlTransform(options?: JsonlOptions): Transform;

/** hvlic-batch --format=csv's output as a Node.js stream.Transform. */
export function csvTransform(options?: CsvOptions): Transform;

// ESM only: `import hvlic from "hvlic/node"`, the same calls as one object.
import type hvlicCalls from "./hvlic.js";
declare const hvlic: typeof hvlicCalls & {
  jsonlTransform: typeof jsonlTransform;
  csvTransform: typeof csvTransform;
};
export default hvlic;
