// The table as a view of the run's lines: the filter, the page of rows shown
// (read from the file for a file), the pager, the selected row, the counts
// and "next problem".
/* global PAGE_SIZE, SLICE_MS, HELD_MAX, REFUSED, NOTED, $, ui, state, counted,
   yieldToBrowser, isReady, row, pieceOf, showForm, offer */
/* exported viewLength, lineAtPosition, showPage, select, selectStep, setFilter, showCounts,
   nextProblem, selectedRow */

// The filter's view: its length, the line at a position, and the position
// of a line (-1: not in the view).
const viewLength = () => (state.view ? state.view.length : state.lines);
const lineAtPosition = (p) => (state.view ? state.view[p] : p);
function positionOf(line) {
  if (!state.view) return line;
  let low = 0;
  let high = state.view.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (state.view[middle] < line) low = middle + 1;
    else high = middle;
  }
  return state.view[low] === line ? low : -1;
}

// The lines whose bytes the rows of `lines` need: their own, and for the
// first piece of a wrapped text those of its other pieces.
function neededLines(lines) {
  const needed = new Set(lines);
  for (const i of lines) {
    const piece = pieceOf(i);
    if (piece && piece[0] === i) for (let k = piece[0]; k <= piece[1]; k++) needed.add(k);
  }
  return [...needed].sort((a, b) => a - b);
}

// Reads the bytes of lines (in order) from the file, lines near each other
// in one slice of it.
async function heldLines(file, lines) {
  const { offsets, lengths } = state;
  const parts = [];
  for (const i of lines) {
    const start = offsets[i];
    const end = start + Math.min(lengths[i], HELD_MAX);
    const last = parts.at(-1);
    if (last && start - last.end < 1 << 16) {
      last.end = end;
      last.lines.push(i);
    } else {
      parts.push({ start, end, lines: [i] });
    }
  }
  const held = new Map();
  await Promise.all(parts.map(async (part) => {
    const bytes = new Uint8Array(await file.slice(part.start, part.end).arrayBuffer());
    for (const i of part.lines) {
      const at = offsets[i] - part.start;
      held.set(i, bytes.subarray(at, at + Math.min(lengths[i], HELD_MAX)));
    }
  }));
  return held;
}

// Draws the page of rows: at once for text, and for a file once their bytes
// are read from it, a few rows a task, so that the page answers meanwhile.
async function showPage(focus = false) {
  const mine = ++state.pageLoads;
  const run = state.run;
  const length = viewLength();
  const end = Math.min(state.pageStart + PAGE_SIZE, length);
  const lines = [];
  for (let p = state.pageStart; p < end; p++) lines.push(lineAtPosition(p));
  if (!state.source.file) {
    drawPage(lines.map(row), end, focus);
    return;
  }
  const held = await heldLines(state.source.file, neededLines(lines));
  if (mine !== state.pageLoads || run !== state.run) return;
  state.held = held;
  const rows = [];
  let began = performance.now();
  for (const i of lines) {
    rows.push(row(i));
    if (performance.now() - began < SLICE_MS) continue;
    await yieldToBrowser();
    if (mine !== state.pageLoads || run !== state.run) return;
    began = performance.now();
  }
  drawPage(rows, end, focus);
}

function drawPage(rows, end, focus) {
  const length = viewLength();
  ui.body.replaceChildren(...rows);
  ui.pager.hidden = length <= PAGE_SIZE;
  const which = { all: "", refused: " refused", notes: " with notes" }[state.filter];
  ui.pageRange.textContent = !length ? ""
    : `lines ${counted(state.pageStart + 1)}\u2013${counted(end)} of ${counted(length)}${which}`;
  $("previous-page").disabled = state.pageStart === 0;
  $("next-page").disabled = end >= length;
  offer("batch-note", state.lines ? "" : "Nothing to copy yet: no license text has been given.");
  if (state.source.file && state.stopped && !state.jsonl.length) {
    $("batch-note").hidden = false;
    $("batch-note").textContent = "The run was stopped before its output reached the page: " +
      "the downloads hold the output of the lines read.";
    $("copy-jsonl").disabled = true;
    $("copy-csv").disabled = true;
  }
  showSelection(focus);
}

function selectedRow() {
  return ui.body.querySelector(`tr[data-line="${state.selected}"]`);
}

function showSelection(focus) {
  for (const tr of ui.body.rows) {
    const chosen = Number(tr.dataset.line) === state.selected;
    tr.setAttribute("aria-selected", String(chosen));
    tr.tabIndex = chosen ? 0 : -1;
  }
  const tr = selectedRow();
  if (focus && tr) tr.focus();
  showForm();
}

function select(i, focus) {
  if (state.lines === 0 || !isReady()) return undefined;
  state.selected = Math.max(0, Math.min(i, state.lines - 1));
  let position = positionOf(state.selected);
  const hidden = position < 0; // by the filter, which then shows all
  if (hidden) {
    setFilter("all", false);
    position = state.selected;
  }
  const pageStart = position - position % PAGE_SIZE;
  if (hidden || pageStart !== state.pageStart) {
    state.pageStart = pageStart;
    return showPage(focus);
  }
  return showSelection(focus);
}

// A step of `steps` rows through the view from the selected line.
function selectStep(steps) {
  const length = viewLength();
  if (!length) return;
  const position = Math.max(0, Math.min(positionOf(state.selected) + steps, length - 1));
  select(lineAtPosition(position), true);
}

// Shows only the lines that a filter lets through.
function setFilter(filter, show = true) {
  state.filter = filter;
  const bit = { all: 0, refused: REFUSED, notes: NOTED }[filter];
  let view = null;
  if (bit) {
    view = new Uint32Array(filter === "refused" ? state.counts.refused : state.counts.notes);
    let n = 0;
    for (let i = 0; i < state.lines; i++) if (state.flags[i] & bit) view[n++] = i;
  }
  state.view = view;
  for (const button of document.querySelectorAll("[data-filter]")) {
    button.setAttribute("aria-pressed", String(button.dataset.filter === filter));
  }
  if (!show) return undefined;
  const length = viewLength();
  const position = positionOf(state.selected);
  if (position < 0 && length) state.selected = lineAtPosition(0);
  const at = Math.max(positionOf(state.selected), 0);
  state.pageStart = at - at % PAGE_SIZE;
  return showPage();
}

// The counts on the filter's buttons; none while a run is under way.
function showCounts(shown = true) {
  const counts = { all: state.lines, refused: state.counts.refused, notes: state.counts.notes };
  for (const button of document.querySelectorAll("[data-filter]")) {
    button.lastElementChild.textContent = shown ? `(${counted(counts[button.dataset.filter])})`
      : "";
  }
}

// Moves the selection to the next refused line or line with a note after
// the selected one, round to the first.
function nextProblem() {
  if (!isReady()) return;
  const n = state.lines;
  for (let k = 1; k <= n; k++) {
    const i = (state.selected + k) % n;
    if (state.flags[i]) {
      select(i, true);
      return;
    }
  }
  ui.status.textContent = "No line is refused or carries a note.";
}
