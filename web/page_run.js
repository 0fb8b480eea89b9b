// A run over the input, from the page's side: when it begins, everything
// that the page showed of the run before goes at once, and the controls that
// would act on it are disabled, saying why; while it reads, its progress;
// when it ends, its counts, rows, outputs and status line.
/* global REFUSED, $, ui, state, counted, plural, bytesWords, showCounts, setFilter, select, offer,
   shown */
/* exported beginRun, showProgress, finish */

const WAIT = "Nothing to copy or download while the input is read; it comes back when the " +
  "reading ends.";

// Clears what the page shows of the run before; returns the new run's number.
function beginRun() {
  const run = ++state.run;
  state.stop = false;
  state.stopped = false;
  for (const abandon of state.writers) abandon();
  state.writers.clear();
  document.body.dataset.state = "busy";
  ui.body.replaceChildren();
  ui.pager.hidden = true;
  ui.pageRange.textContent = "";
  showCounts(false);
  ui.jsonl.textContent = "";
  ui.csv.textContent = "";
  ui.form.textContent = "";
  state.shownForm = new Uint8Array(0);
  $("form-line").hidden = true;
  $("form-no-line").hidden = false;
  $("form-joined").textContent = "";
  for (const said of document.querySelectorAll(".copied")) said.textContent = "";
  offer("form-note", WAIT);
  offer("batch-note", WAIT);
  offer("lines-note",
        "The filters and \u201cNext problem\u201d wait until the input has been read.");
  return run;
}

// Where the run stands, in the progress bar and the status line.
function showProgress(read, total, lines) {
  ui.progress.max = Math.max(total, 1);
  ui.progress.value = read;
  ui.progressText.textContent = `${bytesWords(read)} of ${bytesWords(total)}, ` +
    `${plural(lines, "line")}`;
  const what = state.source.name ? `Reading ${state.source.name}` : "Decoding";
  ui.status.textContent = `${what}\u2026 ${plural(lines, "line")} so far`;
}

// The counts of the run: refused lines and lines with notes (as a file's
// run tallied them, or counted here), and the pieces of wrapped texts.
function count() {
  const { flags } = state;
  let { refused, notes } = state.tally ?? { refused: 0, notes: 0 };
  if (!state.tally) {
    for (let i = 0; i < flags.length; i++) {
      refused += flags[i] & REFUSED;
      notes += flags[i] >> 1;
    }
  }
  let pieces = 0;
  let refusedPieces = 0;
  // (A run stopped by Cancel may lack a wrap's last lines.)
  for (let r = 0; r < state.runCount; r++) {
    for (let k = state.runs[2 * r]; k <= state.runs[2 * r + 1] && k < flags.length; k++) {
      pieces++;
      refusedPieces += flags[k] & REFUSED;
    }
  }
  state.counts = { refused, notes, pieces, texts: state.runCount, refusedPieces };
}

// Shows what a run found: the counts, the page of rows, the status line.
async function finish(stopped, read, notice = "") {
  const run = state.run;
  state.stopped = stopped;
  state.read = read;
  count();
  $("run").hidden = true;
  ui.jsonl.textContent = shown(state.jsonl, state.more);
  ui.csv.textContent = shown(state.csv, state.more);
  const { lines, inputLength: length } = state;
  state.selected = Math.min(state.selected, Math.max(lines - 1, 0));
  showCounts();
  await setFilter(state.filter);
  if (run !== state.run) return;
  document.body.dataset.state = "ready";
  offer("lines-note", "");
  const { pieces, refusedPieces } = state.counts;
  const refused = state.counts.refused - refusedPieces;
  const from = state.source.name ? `${state.source.name} (${counted(length)} bytes): ` : "";
  const whole = stopped ? `Stopped after ${bytesWords(read)} of ${bytesWords(length)}: ` : "";
  ui.status.textContent = notice || lines === 0 ? whole + notice : `${whole}${from}` +
    `${plural(lines, "line")}, ${counted(lines - refused - pieces)} decoded, ` +
    `${counted(refused)} refused` +
    (pieces ? `, ${counted(pieces)} pieces of ${plural(state.runCount, "wrapped license text")}`
      : "") + ".";
  if (state.focusAfterRun) {
    state.focusAfterRun = false;
    select(state.selected, true);
  }
}
