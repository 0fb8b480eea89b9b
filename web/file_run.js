// A run over a file (or a text too large for the page's thread) in a
// worker, which sends a few bytes a line (offset, length, flags) and the
// texts wrapped over lines; the page keeps those and reads a page of rows
// from the file when it shows them.
/* global HEAD_MAX, SHOWN_MAX, REFUSED, $, ui, state, ownScript, room, beginRun, showProgress,
   finish,
   fitBox */
/* exported readFile, startWorker */

// A worker made from this script, on a job (see work).
function startWorker(job) {
  const url = URL.createObjectURL(new Blob([ownScript], { type: "text/javascript" }));
  const worker = new Worker(url);
  worker.postMessage({ ...job, moduleText: $("module").textContent.trim() });
  setTimeout(() => URL.revokeObjectURL(url), 60000);
  return worker;
}

// source: { name } for a file, { text } for a large text from the box
// (state.input keeps its bytes, for joining lines).
function readFile(file, source = { name: file.name }) {
  state.reading?.terminate();
  state.reading = null;
  if (source.name) {
    ui.input.value = "";
    fitBox();
    state.input = new Uint8Array(0);
  }
  Object.assign(state, {
    source: { ...source, file }, inputLength: file.size, lines: 0, held: null,
    offsets: new Float64Array(0), lengths: new Uint32Array(0), flags: new Uint8Array(0),
    pieces: null, runs: new Uint32Array(0), runCount: 0, jsonl: new Uint8Array(0),
    csv: new Uint8Array(0), more: false, read: 0, tally: { refused: 0, notes: 0 },
  });
  const mine = beginRun();
  let read = 0;
  $("run").hidden = false;
  showProgress(0, file.size, 0);
  const head = source.name ? HEAD_MAX : SHOWN_MAX;
  const worker = startWorker({ file, kind: "lines", head });
  state.reading = worker;
  const end = (stopped, notice) => {
    worker.terminate();
    if (state.reading === worker) state.reading = null;
    if (mine !== state.run) return;
    for (const key of ["offsets", "lengths", "flags"]) {
      state[key] = state[key].subarray(0, state.lines);
    }
    finish(stopped, read, notice);
  };
  worker.cancel = () => end(true);
  worker.onmessage = ({ data }) => {
    if (mine !== state.run) return;
    if (data.error) {
      end(false, `${source.name ?? "The text"} could not be read: ${data.error}`);
      return;
    }
    const n = data.lengths.length;
    const used = state.lines;
    // Room for as many lines as the file holds at the rate of the first
    // piece, so that the arrays are rarely copied to grow.
    const wanted = used === 0 && data.read > 0 ? Math.ceil(n / data.read * file.size * 1.05) : n;
    state.offsets = room(state.offsets, used, Math.max(n, wanted));
    state.lengths = room(state.lengths, used, Math.max(n, wanted));
    state.flags = room(state.flags, used, Math.max(n, wanted));
    state.offsets.set(data.offsets, used);
    state.lengths.set(data.lengths, used);
    state.flags.set(data.flags, used);
    state.lines += n;
    // Counted as they come, not all at the end.
    for (const flag of data.flags) {
      state.tally.refused += flag & REFUSED;
      state.tally.notes += flag >> 1;
    }
    state.runs = room(state.runs, 2 * state.runCount, 2 * data.runs.length);
    for (const [first, last] of data.runs) {
      state.runs[2 * state.runCount] = first;
      state.runs[2 * state.runCount + 1] = last;
      state.runCount++;
    }
    read = data.read;
    showProgress(read, file.size, state.lines);
    if (data.done) {
      Object.assign(state, { jsonl: data.jsonl, csv: data.csv, more: data.more });
      end(false);
    }
  };
  worker.onerror = (event) => {
    event.preventDefault();
    end(false, `${source.name ?? "The text"} could not be read: ${event.message}`);
  };
}
