// What every part of the page shares: its limits, the state of the run that
// the page shows, its elements, and small helpers for text and bytes.
//
// The page's script is these files in the order of assemble_page.py, run
// twice: in the page, and in the worker that the page makes from it to read
// a file.
/* exported PAGE_SIZE, SLICE_MS, HELD_MAX, LARGE_TEXT, SHOWN_MAX, HEAD_MAX, PIECE, STEP_BYTES,
   DATE_LIMIT, PIECES_MAX, REFUSED, NOTED, VERDICT, FIELD_NAMES, inPage, ownScript, $, ui, utf8,
   encoder, state, element, plural, counted, bytesWords, concatenate, room, yieldToBrowser,
   isReady */

const PAGE_SIZE = 100; // rows of the table shown at once
const SLICE_MS = 12; // work between two yields to the browser
const HELD_MAX = 512; // bytes of a line held for the table and its hints
// Characters of a text box that the page hides rather than shows: browsers
// take seconds to lay out a box of 100,000 lines, during which the page
// stands still.
const LARGE_TEXT = 1 << 20;
const SHOWN_MAX = 4 << 20; // bytes of JSON Lines and CSV shown in the page
const HEAD_MAX = 1 << 19; // bytes of both that the worker sends the page for a file
const PIECE = 1 << 20; // bytes of a file the worker walks at once, at least
const STEP_BYTES = 1 << 16; // bytes of text walked between two looks at the clock
const DATE_LIMIT = 8640000000000n; // seconds that a Date still holds
const PIECES_MAX = 8; // lines one wrapped text may span (a 32-column wrap is 7)
// Per line, what the filter and "next problem" look for.
const REFUSED = 1;
const NOTED = 2;
const VERDICT = { ok: 0, empty: 1, tooLong: 2, notGroups: 3, outsideAlphabet: 4 };
const FIELD_NAMES = ["category", "type", "sn", "resource_unit", "available_unit", "start_time",
                     "end_time", "package_key"];

const inPage = typeof document !== "undefined";
const ownScript = inPage ? document.currentScript.textContent : "";

const $ = (id) => document.getElementById(id);
const ui = !inPage ? {} : {
  input: $("input"), records: $("records"), body: $("records").tBodies[0],
  formNumber: $("form-number"), form: $("form"), jsonl: $("jsonl"), csv: $("csv"),
  status: $("status"), selectedLine: $("selected-line"), pager: $("pager"),
  pageRange: $("page-range"), goToLine: $("go-to-line"), file: $("file"),
  dropZone: $("drop-zone"), progress: $("progress"), progressText: $("progress-text"),
};
const utf8 = new TextDecoder();
const encoder = new TextEncoder();

// The input as the module last read it, and what came of it.
const state = {
  module: null, // the page's calls of the layer over the module
  limits: null, // the library's sizes, as the module gives them
  run: 0, // number of the newest run over the input; older ones stop
  stop: false, // Cancel was pressed
  reading: null, // the worker reading a file
  boxShown: false, // shown on request although large
  focusAfterRun: false, // the selected row takes the focus when the run ends
  source: { text: "" }, // { text } from the box, or { file, name }
  input: new Uint8Array(0), // the input's bytes as the module last read them
  inputLength: 0,
  read: 0, // bytes of the input that the run shown has read
  stopped: false,
  lines: 0,
  offsets: new Float64Array(0), // where each line begins in the input
  lengths: new Uint32Array(0), // and its length, without LF and dropped CR
  held: null, // for a file: line -> its bytes (HELD_MAX at most), for the page's rows
  // hvlic-batch's output, or for a large file its first lines (`more`)
  jsonl: new Uint8Array(0),
  csv: new Uint8Array(0),
  more: false,
  selected: 0,
  pageStart: 0, // position in the view of the page's first row
  pageLoads: 0, // the newest page of rows read from a file
  flags: new Uint8Array(0), // per line: REFUSED, NOTED
  tally: null, // a file's { refused, notes }, counted as its lines come
  // Texts wrapped over lines: their first and last lines, in order, two
  // numbers a text (runCount of them); while lines are classified, a Map
  // (pieces) of line -> [first, last] instead.
  runs: new Uint32Array(0),
  runCount: 0,
  pieces: null,
  counts: { refused: 0, notes: 0, pieces: 0, texts: 0, refusedPieces: 0 },
  filter: "all",
  view: null, // the lines the filter lets through, in order; null: all
  shownForm: new Uint8Array(0),
  writers: new Set(), // ends each worker still writing a download
};

// Whether the page shows a finished run, whose rows and outputs are its own.
const isReady = () => inPage && document.body.dataset.state === "ready";

function element(name, className, text) {
  const e = document.createElement(name);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// A count with its thousands separated, the way every number of the page reads.
const counted = (n) => n.toLocaleString("en");
const plural = (n, word) => `${counted(n)} ${word}${n === 1 ? "" : "s"}`;

// A size in MB, or GB from a thousand MB on.
function bytesWords(n) {
  const [value, unit] = n >= 1e9 ? [n / 1e9, "GB"] : [n / 1e6, "MB"];
  return `${value.toLocaleString("en", { minimumFractionDigits: 1, maximumFractionDigits: 1 })} ` +
    unit;
}

function concatenate(chunks) {
  let total = 0;
  for (const c of chunks) total += c.length;
  const all = new (chunks[0]?.constructor ?? Uint8Array)(total);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

// Room for n more items in a typed array that grows by doubling.
function room(array, used, n) {
  if (used + n <= array.length) return array;
  const larger = new array.constructor(Math.max(used + n, 2 * array.length, 1024));
  larger.set(array.subarray(0, used));
  return larger;
}

// A turn of the event loop without a timer's clamping.
const yieldToBrowser = (() => {
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  return () => new Promise((resume) => {
    waiting.push(resume);
    channel.port2.postMessage(0);
  });
})();
