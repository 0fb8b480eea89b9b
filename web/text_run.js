// A run over the text in the box, on the page's own thread: the library's
// walk fed a stretch at a time between yields to the browser, for each line's
// place and verdict and hvlic-batch's two outputs; then the notes. A text
// too large for that goes to a worker, as a file does.
/* global LARGE_TEXT, SLICE_MS, STEP_BYTES, REFUSED, $, state, encoder, counted, concatenate,
   yieldToBrowser, ui, beginRun, showProgress, finish, classifyLines, readFile */
/* exported runText */

// The box's text as UTF-8, for the module to read.
function placeInput() {
  // Into room enough for any text: one pass, where encode() makes two.
  const space = new Uint8Array(state.source.text.length * 3);
  state.input = space.subarray(0, encoder.encodeInto(state.source.text, space).written);
}

async function runText() {
  let notice = "";
  try {
    placeInput();
  } catch (error) {
    // The encoding refuses: more than the browser gives a page.
    state.source = { text: "" };
    notice = `This input is too large for the browser to hold twice: ${error}`;
    placeInput();
  }
  const length = state.input.length;
  if (length > LARGE_TEXT && !notice) {
    // Off the main thread, as a file is read.
    readFile(new Blob([state.input]), { text: state.source.text });
    return;
  }
  const mine = beginRun();
  const { module } = state;
  const walked = [module.lines(), module.writer("jsonl"), module.writer("csv")];
  const found = [];
  const jsonl = [];
  const csv = [];
  let lines = 0;
  let read = 0;
  $("run").hidden = length < LARGE_TEXT;
  const feed = (piece, end) => {
    const [items, toJsonl, toCsv] = walked;
    found.push(end ? items.end() : items.push(piece));
    jsonl.push(end ? toJsonl.end() : toJsonl.push(piece));
    csv.push(end ? toCsv.end() : toCsv.push(piece));
    lines += found.at(-1).count;
  };
  while (read < length && !state.stop) {
    const began = performance.now();
    while (read < length && performance.now() - began < SLICE_MS) {
      feed(state.input.subarray(read, Math.min(read + STEP_BYTES, length)), false);
      read = Math.min(read + STEP_BYTES, length);
    }
    if (read < length) {
      showProgress(read, length, lines);
      await yieldToBrowser();
      if (mine !== state.run) {
        for (const w of walked) w.close();
        return;
      }
    }
  }
  const stopped = state.stop;
  if (stopped) for (const w of walked) w.close();
  else feed(null, true);
  const offsets = new Float64Array(lines);
  const lengths = new Uint32Array(lines);
  const flags = new Uint8Array(lines);
  let k = 0;
  for (const f of found) {
    offsets.set(f.offset, k);
    lengths.set(f.length, k);
    for (let j = 0; j < f.count; j++) flags[k + j] = f.verdict[j] ? REFUSED : 0;
    k += f.count;
  }
  Object.assign(state, {
    inputLength: length, lines, offsets, lengths, flags, held: null, pieces: new Map(),
    tally: null, runs: new Uint32Array(0), runCount: 0,
    jsonl: concatenate(jsonl), csv: concatenate(csv), more: false,
  });
  ui.status.textContent = `Looking for notes\u2026 ${counted(lines)} lines`;
  const runs = [];
  for (let i = 0; i < lines;) {
    const began = performance.now();
    for (; i < lines && performance.now() - began < SLICE_MS; i += 1000) {
      classifyLines(i, Math.min(i + 1000, lines), state.flags, runs);
    }
    if (i < lines) {
      await yieldToBrowser();
      if (mine !== state.run) return;
    }
  }
  Object.assign(state, { runs: Uint32Array.from(runs.flat()), runCount: runs.length,
                         pieces: null });
  await finish(stopped, read, notice);
}
