// The package's calls. Each entry of the package (assemble_package.py)
// makes them with hvlicCalls over the module's exports; the browsers' entry
// may have to wait for the module (hvlicLoading).
/* global hvlicMemory, hvlicWalks, hvlicLicenses, hvlicMaker, hvlicBatch, hvlicWebStreams, hvlicNodeStreams,
   hvlicInstantiate, hvlicInstantiateSync */
/* exported hvlicCalls, hvlicLoading */
function hvlicCalls(exports, Transform) {
  const memory = hvlicMemory(exports);
  const walks = hvlicWalks(memory);
  const { decode } = hvlicLicenses(memory, walks);
  const { make } = hvlicMaker(memory);
  const { jsonl, csv } = hvlicBatch(memory, walks);
  const { jsonlStream, csvStream } = hvlicWebStreams(memory, walks);
  const calls = { decode, jsonl, csv, jsonlStream, csvStream, make };
  if (Transform) Object.assign(calls, hvlicNodeStreams(memory, walks, Transform));
  return calls;
}

// Calls that work once the module is loaded: at once where it can be
// compiled at once (Node.js, workers, most browsers' main threads for a
// module of this size), else when `ready` has resolved. A call before that
// throws an Error that says to await `ready`.
function hvlicLoading(moduleText) {
  let calls = null;
  try {
    calls = hvlicCalls(hvlicInstantiateSync(moduleText));
  } catch {
    // Refused on this thread: compiled asynchronously below.
  }
  const ready = calls !== null ? Promise.resolve()
    : hvlicInstantiate(moduleText).then((exports) => { calls = hvlicCalls(exports); });
  const loaded = () => {
    if (calls === null) {
      throw new Error('hvlic: the WebAssembly module is still loading; `await ready` ' +
                      '(import { ready } from "hvlic") before the first call');
    }
    return calls;
  };
  return {
    ready,
    decode: (text, options) => loaded().decode(text, options),
    jsonl: (input, options) => loaded().jsonl(input, options),
    csv: (input, options) => loaded().csv(input, options),
    jsonlStream: (options) => loaded().jsonlStream(options),
    csvStream: (options) => loaded().csvStream(options),
    make: (fields, opaqueBlock) => loaded().make(fields, opaqueBlock),
  };
}
