"use strict";
// The page's script: it moves bytes between the page and the WebAssembly
// module, which decodes, formats and writes everything, and builds the page
// from what the module returns. License values reach the page only as text.

(() => {
  const PAGE_SIZE = 100;        // rows of the table shown at once
  const SLICE_MS = 12;          // work between two yields to the browser
  const TEXT_MAX = 220;         // HVLIC_TEXT_MAX
  const HELD_MAX = 512;         // bytes of a line held for the table and its hints
  // Characters of a text box that the page hides rather than shows: browsers
  // take seconds to lay out a box of 100,000 lines, during which the page
  // stands still.
  const LARGE_TEXT = 1 << 20;
  const SHOWN_MAX = 4 << 20;  // bytes of JSON Lines and CSV shown in the page
  const HEAD_MAX = 1 << 19;   // bytes of both that the worker sends the page for a file
  const DATE_LIMIT = 8640000000000n;  // seconds that a Date still holds
  const FORMS = [
    { suffix: "txt", type: "text/plain" },
    { suffix: "xml", type: "application/xml" },
    { suffix: "json", type: "application/json" },
  ];
  const VERDICT = { ok: 0, empty: 1, tooLong: 2, notGroups: 3, outsideAlphabet: 4 };

  // The page's script runs twice: in the page, and in the worker that the
  // page makes from it to read a file.
  const inPage = typeof document !== "undefined";
  const ownScript = inPage ? document.currentScript.textContent : "";
  const PIECE = 1 << 20;  // bytes of a file the worker walks at once, at least
  const STEP_BYTES = 1 << 16;  // bytes of text walked between two looks at the clock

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

  let module;   // the calls of the JavaScript layer over the module (hvlicOpenPage) for this page
  let walk = 0; // number of the newest walk over the input; older ones stop
  let boxShown = false;  // shown on request although large
  // The input as the module last read it, and what came of it.
  const state = {
    source: { text: "" },  // { text } from the box, or { file, name }
    inputLength: 0,
    lines: 0,
    offsets: new Float64Array(0),  // where each line begins in the input
    lengths: new Uint32Array(0),   // and its length, without LF and dropped CR
    held: null,  // for a file: line -> its bytes (HELD_MAX at most), for the page's rows
    // hvlic-batch's output, or for a large file its first lines (`more`)
    jsonl: new Uint8Array(0),
    csv: new Uint8Array(0),
    more: false,
    selected: 0,
    pageStart: 0,  // position in the view of the page's first row
    // Per line, what the filter and "next problem" look for (REFUSED, NOTED).
    flags: new Uint8Array(0),
    // Texts wrapped over lines: their first and last lines, in order, two
    // numbers a text (runCount of them); while lines are classified, a Map
    // (pieces) of line -> [first, last] instead.
    runs: new Uint32Array(0),
    runCount: 0,
    pieces: null,
    counts: { refused: 0, notes: 0, pieces: 0, texts: 0 },
    filter: "all",
    view: null,  // the lines the filter lets through, in order; null: all
  };
  const REFUSED = 1;
  const NOTED = 2;
  const PIECES_MAX = 8;  // lines one wrapped text may span (a 32-column wrap is 7)

  // ---- The module and its memory ----

  let input = new Uint8Array(0);  // the input's bytes as the module last read them

  async function loadModule() {
    module = await hvlicOpenPage($("module").textContent.trim());
  }

  // What the module notes about the bytes of a line held whole: its
  // characters, the invisible or space-like ones by name and whether it
  // decodes without them, and the fields a short text does not reach.
  function lineNotes(bytes) {
    return module.notes(bytes);
  }

  // ---- Decoding one line for the table ----

  // The module's reading of bytes[0, length) (fewer bytes held for a line too
  // long to be a license text).
  function decode(bytes, length) {
    return module.line(bytes, length);
  }

  function lineAt(i) {
    const length = state.lengths[i];
    const start = state.offsets[i];
    const bytes = state.held?.get(i) ?? input.slice(start, start + Math.min(length, HELD_MAX));
    return { bytes, length };
  }

  function decodeLine(i) {
    const { bytes, length } = lineAt(i);
    return { ...decode(bytes, length), bytes, length };
  }

  // ---- Paste accidents ----

  const AROUND = new Set([0x20, 0x09, 0x0b, 0x0c, 0x0d, 0x22, 0x27, 0x60]);
  const AROUND_UTF8 = [
    [0xc2, 0xa0],        // no-break space
    [0xe2, 0x80, 0x9c], [0xe2, 0x80, 0x9d], [0xe2, 0x80, 0x98], [0xe2, 0x80, 0x99],  // curly quotes
    [0xef, 0xbb, 0xbf],  // byte order mark
    [0xe2, 0x80, 0x8b],  // zero-width space
  ];

  function startsWith(bytes, at, sequence) {
    return sequence.every((b, k) => bytes[at + k] === b);
  }

  // bytes without spaces, quotes and invisible marks at either end.
  function trimmed(bytes) {
    let begin = 0;
    let end = bytes.length;
    for (let moved = true; moved && begin < end;) {
      moved = false;
      if (AROUND.has(bytes[begin])) { begin++; moved = true; continue; }
      if (AROUND.has(bytes[end - 1])) { end--; moved = true; continue; }
      for (const s of AROUND_UTF8) {
        if (end - begin >= s.length && startsWith(bytes, begin, s)) { begin += s.length; moved = true; break; }
        if (end - begin >= s.length && startsWith(bytes, end - s.length, s)) { end -= s.length; moved = true; break; }
      }
    }
    return bytes.subarray(begin, end);
  }

  function decodes(bytes) {
    return bytes.length <= TEXT_MAX && decode(bytes, bytes.length).verdict === VERDICT.ok;
  }

  // A text wrapped over consecutive lines from `first` on, as an e-mail
  // client or a PEM-style wrap leaves it: two or more lines whose cores
  // (without blanks and quotes around them), joined, are one text of 220
  // characters that decodes. Returns its last line, or -1.
  function wrappedFrom(first) {
    const cores = [];
    let total = 0;
    for (let last = first; last < state.lines && last - first < PIECES_MAX; last++) {
      const { bytes, length } = lineAt(last);
      if (length > HELD_MAX) break;
      const core = trimmed(bytes);
      if (!core.length) break;
      cores.push(core);
      total += core.length;
      if (total >= TEXT_MAX) {
        return total === TEXT_MAX && last > first && decodes(concatenate(cores)) ? last : -1;
      }
    }
    return -1;
  }

  const plural = (n, word) => `${n.toLocaleString("en")} ${word}${n === 1 ? "" : "s"}`;

  // What may have gone wrong with line i beyond its verdict, as [key, text,
  // a button's label] lists: a text cut short, split over two lines, or carrying characters
  // that a paste brought in. notes is lineNotes of the line, or null.
  function hints(i, line, notes) {
    const found = [];
    const piece = pieceOf(i);
    if (piece) {
      const which = `lines ${piece[0] + 1}\u2013${piece[1] + 1}`;
      found.push(["split", `Split: ${which}, joined, are one license text.`,
                  state.source.name ? null : `Join ${which}`]);
    }
    if (notes && line.verdict === VERDICT.ok && line.length < TEXT_MAX && !piece) {
      const them = notes.zero.includes(" ") ? "are zero only because the text ends before them" :
        "is zero only because the text ends before it";
      found.push(["short", `Short: ${line.length} of ${TEXT_MAX} characters.` +
        (notes.cut ? ` The text ends inside ${notes.cut}.` : "") +
        (notes.zero ? ` ${notes.zero} ${them}.` : "") +
        " A text cut short by a paste is the usual cause."]);
    }
    if (notes && line.verdict !== VERDICT.ok) {
      if (notes.invisible) {
        found.push(["invisible", `It holds ${plural(notes.invisible, "invisible or space-like character")}` +
          `, which the text box may not show: ${notes.names}.` +
          (notes.decodesWithout ? ` Without ${notes.invisible === 1 ? "it" : "them"}, this line decodes.` : "")]);
      }
      const core = trimmed(line.bytes);
      if (!notes.decodesWithout && core.length !== line.bytes.length && core.length > 0 && decodes(core)) {
        found.push(["around", "Without the spaces, quotes or invisible characters around it, this line decodes."]);
      }
      let unpadded = core.length;
      while (unpadded > 0 && core[unpadded - 1] === 0x3d) unpadded--;
      if (unpadded < core.length) {
        found.push(["padding", "It ends in \u201c=\u201d padding, which license texts never carry" +
          (decodes(core.subarray(0, unpadded)) ? "; without it, this line decodes." : ".")]);
      }
    }
    return found;
  }

  // ---- Showing bytes as readable text ----

  const INVISIBLE = /[\p{Cc}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}\p{Zs}]/u;

  // For each byte of bytes (at most HELD_MAX), the length of the well-formed
  // UTF-8 sequence that begins there, or 0: the module's rule, which is
  // hvlic-batch's.
  function sequenceLengths(bytes) {
    return module.sequenceSizes(bytes);
  }

  function hex(bytes) {
    return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join(" ");
  }

  function element(name, className, text) {
    const e = document.createElement(name);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // bytes as text, with every byte that is not printable text written as an
  // escape (\xNN) in a style of its own; the character at byte `mark`, if
  // given, is highlighted.
  function visible(bytes, mark = -1) {
    const out = document.createDocumentFragment();
    let plain = "";
    const flush = () => { if (plain) out.append(plain); plain = ""; };
    const lengths = sequenceLengths(bytes);
    for (let at = 0; at < bytes.length;) {
      const length = lengths[at];
      const piece = bytes.subarray(at, at + Math.max(length, 1));
      const text = length ? utf8.decode(piece) : "";
      const printable = length > 0 && (text === " " || !INVISIBLE.test(text));
      if (at === mark || !printable) {
        flush();
        const shown = printable ? text : Array.from(piece, (b) => "\\x" + hex([b])).join("");
        const span = element(at === mark ? "mark" : "span", printable ? "" : "escape", shown);
        out.append(span);
      } else {
        plain += text;
      }
      at += piece.length;
    }
    flush();
    return out;
  }

  // ---- The table ----

  // How far seconds since 1970 lie from this computer's clock, in words.
  function fromNow(seconds) {
    const ms = Number(seconds) * 1000 - Date.now();
    const days = Math.trunc(ms / 86400000);
    const n = Math.abs(days);
    const span = n >= 730 ? plural(Math.floor(n / 365), "year") : plural(n, "day");
    if (days === 0) return ms < 0 ? "ended today" : "ends today";
    return days < 0 ? `ended ${span} ago` : `ends in ${span}`;
  }

  function timeCell(text, label, ends) {
    const cell = element("td", "", text);
    cell.dataset.label = label;
    const seconds = BigInt(text);
    const reading = element("span", "date", "as seconds since 1970:");
    if (seconds <= DATE_LIMIT) {
      // A year past 9999 without ISO 8601's sign and leading zeros (+010000).
      const date = new Date(Number(seconds) * 1000).toISOString().replace(".000Z", "Z")
        .replace(/^\+0*/, "");
      reading.append(Object.assign(element("time", "", date), { dateTime: date }));
    } else {
      reading.append(element("span", "", "beyond the date range of browsers, which ends at " +
        "275760-09-13T00:00:00Z"));
    }
    cell.append(reading);
    if (ends && seconds <= DATE_LIMIT) cell.append(element("span", "ends", fromNow(seconds)));
    return cell;
  }

  // The length of a line in the words of what the box shows, when the
  // refusal counts its bytes.
  function lengthWords(line, notes) {
    if (!notes) return ` (this line has ${line.length} bytes)`;
    if (notes.characters === line.length) {
      return line.verdict === VERDICT.tooLong ? ` (this line has ${line.length} characters)` : "";
    }
    return ` (this line has ${plural(notes.characters, "character")} in ${line.length} bytes, ` +
      "and the length counts bytes)";
  }

  function refusedCell(line, notes) {
    const cell = element("td", "refused");
    cell.colSpan = 9;
    const said = element("span");
    said.append(element("strong", "", "refused: "), element("span", "problem", line.problem));
    if (line.verdict === VERDICT.tooLong || line.verdict === VERDICT.notGroups) {
      said.append(element("span", "character", lengthWords(line, notes)));
    }
    cell.append(said);
    if (line.verdict === VERDICT.notGroups) {
      cell.append(element("span", "line-text"));
      cell.lastChild.append(visible(line.bytes));
    } else if (line.verdict === VERDICT.outsideAlphabet) {
      const length = sequenceLengths(line.bytes)[line.position] || 1;
      const character = line.bytes.subarray(line.position, line.position + length);
      cell.append(element("span", "line-text"));
      cell.lastChild.append(visible(line.bytes, line.position));
      cell.append(element("span", "character",
        `The character at column ${line.position + 1} is the byte${length > 1 ? "s" : ""} ` +
        `${hex(character)}` + (length > 1 || character[0] < 0x80
          ? ` (U+${utf8.decode(character).codePointAt(0).toString(16).toUpperCase().padStart(4, "0")})`
          : ", not UTF-8") + "."));
    } else if (line.verdict === VERDICT.tooLong) {
      cell.append(element("span", "line-text"));
      cell.lastChild.append(visible(line.bytes));
      if (line.length > line.bytes.length) cell.lastChild.append("\u2026");
    }
    return cell;
  }

  function row(i) {
    const line = decodeLine(i);
    const notes = line.length <= HELD_MAX ? lineNotes(line.bytes) : null;
    const tr = document.createElement("tr");
    tr.dataset.line = String(i);
    tr.setAttribute("role", "row");
    const number = element("th", "", String(i + 1));
    number.setAttribute("role", "rowheader");
    number.dataset.label = "line";
    tr.append(number);
    const cell = line.verdict === VERDICT.ok ? element("td", "notes") : refusedCell(line, notes);
    for (const [key, text, action] of hints(i, line, notes)) {
      const hint = element("span", "hint", text);
      hint.dataset.hint = key;
      if (action) {
        hint.append(" ", element("button", "", action));
        hint.lastChild.type = "button";
        hint.lastChild.dataset.join = String(i);
      }
      cell.append(hint);
    }
    tr.append(cell);
    if (line.verdict === VERDICT.ok) {
      const n = line.numbers;
      const value = (label, content) => {
        const td = element("td");
        td.dataset.label = label;
        td.append(content);
        return td;
      };
      tr.append(value("category", n.category), value("type", n.type), value("sn", visible(line.sn)),
                value("resource_unit", n.resource_unit), value("available_unit", n.available_unit),
                timeCell(n.start_time, "start_time", false), timeCell(n.end_time, "end_time", true),
                value("package_key", visible(line.packageKey)));
    }
    for (const td of tr.cells) if (td.tagName === "TD") td.setAttribute("role", "gridcell");
    return tr;
  }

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

  let pageLoads = 0;  // the newest page read from a file

  // Draws the page of rows; for a file, once their bytes are read from it.
  // Returns a promise then, and nothing when done at once.
  function showPage(focus = false) {
    const length = viewLength();
    const end = Math.min(state.pageStart + PAGE_SIZE, length);
    const lines = [];
    for (let p = state.pageStart; p < end; p++) lines.push(lineAtPosition(p));
    if (!state.source.file) return drawPage(lines.map(row), end, focus);
    const mine = ++pageLoads;
    const { file } = state.source;
    const { offsets, lengths } = state;
    // Lines near each other are read in one slice of the file.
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
    return Promise.all(parts.map(async (part) => {
      const bytes = new Uint8Array(await file.slice(part.start, part.end).arrayBuffer());
      for (const i of part.lines) {
        const at = offsets[i] - part.start;
        held.set(i, bytes.subarray(at, at + Math.min(lengths[i], HELD_MAX)));
      }
    })).then(async () => {
      if (mine !== pageLoads) return;
      state.held = held;
      // Built a few rows a task, so that the page answers meanwhile.
      const rows = [];
      let began = performance.now();
      for (const i of lines) {
        rows.push(row(i));
        if (performance.now() - began < SLICE_MS) continue;
        await yieldToBrowser();
        if (mine !== pageLoads) return;
        began = performance.now();
      }
      drawPage(rows, end, focus);
    });
  }

  function drawPage(rows, end, focus) {
    const length = viewLength();
    ui.body.replaceChildren(...rows);
    ui.pager.hidden = length <= PAGE_SIZE;
    const which = { all: "", refused: " refused", notes: " with notes" }[state.filter];
    ui.pageRange.textContent = !length ? "" : !state.view
      ? `lines ${state.pageStart + 1}\u2013${end} of ${length}`
      : `${state.pageStart + 1}\u2013${end} of ${length.toLocaleString("en")} lines${which}`;
    $("previous-page").disabled = state.pageStart === 0;
    $("next-page").disabled = end >= length;
    offer("batch-note", state.lines ? "" : "Nothing to copy yet: no license text has been given.");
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
    if (state.lines === 0 || document.body.dataset.state !== "ready") return;
    state.selected = Math.max(0, Math.min(i, state.lines - 1));
    let position = positionOf(state.selected);
    const hidden = position < 0;  // by the filter, which then shows all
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

  function showCounts() {
    const counts = { all: state.lines, refused: state.counts.refused, notes: state.counts.notes };
    for (const button of document.querySelectorAll("[data-filter]")) {
      button.lastElementChild.textContent = `(${counts[button.dataset.filter].toLocaleString("en")})`;
    }
  }

  // Moves the selection to the next refused line or line with a note after
  // the selected one, round to the first.
  function nextProblem() {
    if (document.body.dataset.state !== "ready") return;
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

  let shownForm = new Uint8Array(0);

  const formName = () => `hvlic-line-${state.selected + 1}.${FORMS[Number(ui.formNumber.value)].suffix}`;

  // Copy and download buttons are disabled while they have nothing to act
  // on, and a note beside them says why.
  function offer(note, why) {
    $(note).textContent = why;
    $(note).hidden = !why;
    for (const id of $(note).dataset.buttons.split(" ")) $(id).disabled = Boolean(why);
  }

  function showForm() {
    ui.selectedLine.textContent = String(state.lines ? state.selected + 1 : "");
    $("form-line").hidden = !state.lines;
    $("form-no-line").hidden = Boolean(state.lines);
    shownForm = new Uint8Array(0);
    let why = "Nothing to copy yet: no license text has been given.";
    if (state.selected < state.lines) {
      const line = decodeLine(state.selected);
      if (line.verdict === VERDICT.ok) shownForm = line.forms[Number(ui.formNumber.value)] ?? shownForm;
      why = line.verdict === VERDICT.ok ? "" : `Nothing to copy: line ${state.selected + 1} is ` +
        "refused, and hvlic prints no record for it.";
    }
    ui.form.textContent = utf8.decode(shownForm);
    $("download-form").textContent = state.lines ? `Download ${formName()}` : "Download hvlic output";
    offer("form-note", why);
  }

  // ---- Reading the whole input ----

  const yieldToBrowser = (() => {
    const channel = new MessageChannel();
    const waiting = [];
    channel.port1.onmessage = () => waiting.shift()();
    return () => new Promise((resume) => { waiting.push(resume); channel.port2.postMessage(0); });
  })();

  function concatenate(chunks) {
    let total = 0;
    for (const c of chunks) total += c.length;
    const all = new (chunks[0]?.constructor ?? Uint8Array)(total);
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    return all;
  }

  // The box's text as UTF-8, for the module to read; returns its length.
  function placeInput() {
    // Into room enough for any text: one pass, where encode() makes two.
    const room = new Uint8Array(state.source.text.length * 3);
    input = room.subarray(0, encoder.encodeInto(state.source.text, room).written);
    return input.length;
  }

  let stop = false;  // Cancel was pressed
  let reading = null;  // the worker reading a file

  // Output for the page: whole, or its first lines when it is long or only
  // its head is at hand (more).
  function shown(bytes, more) {
    if (bytes.length <= SHOWN_MAX && !more) return utf8.decode(bytes);
    const end = bytes.lastIndexOf(10, Math.min(SHOWN_MAX, bytes.length - 1)) + 1;
    return utf8.decode(bytes.subarray(0, end)) + "\u2026 (the rest is in the download)\n";
  }

  // Lines [from, to): NOTED where a line carries a note, and the texts
  // wrapped over lines that begin there, into state.pieces and runs (their
  // first and last lines, counted from lineBase). flags holds REFUSED.
  function classifyLines(from, to, flags, runs, lineBase = 0) {
    const pieces = state.pieces;
    for (let i = from; i < to; i++) {
      const length = state.lengths[i];
      const last = pieces.has(i) || length >= TEXT_MAX ? -1 : wrappedFrom(i);
      if (last >= 0) runs.push([lineBase + i, lineBase + last]);
      for (let k = i; k <= last; k++) pieces.set(k, [lineBase + i, lineBase + last]);
      // A whole text that decodes carries no note; the others are asked.
      if (pieces.has(i) || (!(flags[i] & REFUSED) && length < TEXT_MAX)) flags[i] |= NOTED;
      else if (flags[i] & REFUSED && length <= HELD_MAX) {
        const line = decodeLine(i);
        if (hints(i, line, lineNotes(line.bytes)).length) flags[i] |= NOTED;
      }
    }
  }

  // The first and last line of the wrapped text that line i is a piece of,
  // or undefined.
  function pieceOf(i) {
    if (state.pieces) return state.pieces.get(i);
    const { runs } = state;
    let low = 0;
    let high = state.runCount;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (runs[2 * middle] <= i) low = middle + 1;
      else high = middle;
    }
    return low > 0 && i <= runs[2 * low - 1] ? [runs[2 * low - 2], runs[2 * low - 1]] : undefined;
  }

  function count() {
    let refused = 0;
    let notes = 0;
    const { flags } = state;
    for (let i = 0; i < flags.length; i++) {
      refused += flags[i] & REFUSED;
      notes += flags[i] >> 1;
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

  function showProgress(read, total, lines) {
    ui.progress.max = Math.max(total, 1);
    ui.progress.value = read;
    ui.progressText.textContent = `${megabytes(read)} of ${megabytes(total)}, ` +
      `${lines.toLocaleString("en")} lines`;
    ui.status.textContent = `Decoding\u2026 ${lines.toLocaleString("en")} lines so far`;
  }

  async function run() {
    const mine = ++walk;
    stop = false;
    document.body.dataset.state = "busy";
    ui.status.textContent = "Decoding\u2026";
    let notice = "";
    try {
      placeInput();
    } catch (error) {
      // The encoding refuses: more than the browser gives a page.
      state.source = { text: "" };
      notice = `This input is too large for the browser to hold twice: ${error}`;
      placeInput();
    }
    const length = input.length;
    if (length > LARGE_TEXT && !notice) {
      // Off the main thread, as a file is read.
      readFile(new Blob([input]), { text: state.source.text });
      return;
    }
    // The library's walk, fed the input a stretch at a time: each line's
    // place and verdict, and hvlic-batch's two outputs.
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
    while (read < length && !stop) {
      const began = performance.now();
      while (read < length && performance.now() - began < SLICE_MS) {
        feed(input.subarray(read, Math.min(read + STEP_BYTES, length)), false);
        read = Math.min(read + STEP_BYTES, length);
      }
      if (read < length) {
        showProgress(read, length, lines);
        await yieldToBrowser();
        if (mine !== walk) {
          for (const w of walked) w.close();
          return;
        }
      }
    }
    const stopped = stop;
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
      runs: new Uint32Array(0), runCount: 0,
      jsonl: concatenate(jsonl), csv: concatenate(csv), more: false,
    });
    ui.status.textContent = `Looking for notes\u2026 ${lines.toLocaleString("en")} lines`;
    const runs = [];
    for (let i = 0; i < lines; i += 1000) {
      const began = performance.now();
      for (; i < lines && performance.now() - began < SLICE_MS; i += 1000) {
        classifyLines(i, Math.min(i + 1000, lines), state.flags, runs);
      }
      if (i < lines) {
        await yieldToBrowser();
        if (mine !== walk) return;
      }
    }
    Object.assign(state, { runs: Uint32Array.from(runs.flat()), runCount: runs.length, pieces: null });
    await finish(stopped, read, notice);
  }

  // Shows what a run found: the counts, the page of rows, the status line.
  async function finish(stopped, read, notice = "") {
    count();
    $("run").hidden = true;
    ui.jsonl.textContent = shown(state.jsonl, state.more);
    ui.csv.textContent = shown(state.csv, state.more);
    const { lines, inputLength: length } = state;
    state.selected = Math.min(state.selected, Math.max(lines - 1, 0));
    showCounts();
    await setFilter(state.filter);
    document.body.dataset.state = "ready";
    const { pieces, refusedPieces } = state.counts;
    const refused = state.counts.refused - refusedPieces;
    const from = state.source.name ? `${state.source.name} (${length} bytes): ` : "";
    const whole = stopped ? `Stopped after ${megabytes(read)} of ${megabytes(length)}: ` : "";
    ui.status.textContent = notice || lines === 0 ? whole + notice : `${whole}${from}` +
      `${lines.toLocaleString("en")} line${lines === 1 ? "" : "s"}, ` +
      `${(lines - refused - pieces).toLocaleString("en")} decoded, ${refused.toLocaleString("en")} refused` +
      (pieces ? `, ${pieces.toLocaleString("en")} pieces of ${plural(state.runCount, "wrapped license text")}` : "") +
      ".";
  }

  const megabytes = (n) => `${(n / 1e6).toFixed(1)} MB`;

  // A worker made from this script, on a job (see work below).
  function startWorker(job) {
    const url = URL.createObjectURL(new Blob([ownScript], { type: "text/javascript" }));
    const worker = new Worker(url);
    worker.postMessage({ ...job, moduleText: $("module").textContent.trim() });
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return worker;
  }

  // Room for n more items in a typed array that grows by doubling.
  function room(array, used, n) {
    if (used + n <= array.length) return array;
    const larger = new array.constructor(Math.max(used + n, 2 * array.length, 1024));
    larger.set(array.subarray(0, used));
    return larger;
  }

  // Reads a file as a stream in a worker, which sends a few bytes a line
  // (offset, length, flags) and the texts wrapped over lines; the page keeps
  // those and reads a page of rows from the file when it shows them.
  //
  // A large text from the box goes the same way, as a Blob of its bytes
  // (source: { text }; input keeps the bytes, for joining lines).
  function readFile(file, source = { name: file.name }) {
    const mine = ++walk;
    reading?.terminate();
    document.body.dataset.state = "busy";
    if (source.name) {
      ui.input.value = "";
      fitBox();
      input = new Uint8Array(0);
    }
    Object.assign(state, {
      source: { ...source, file }, inputLength: file.size, lines: 0, held: null,
      offsets: new Float64Array(0), lengths: new Uint32Array(0), flags: new Uint8Array(0),
      pieces: null, runs: new Uint32Array(0), runCount: 0, jsonl: new Uint8Array(0),
      csv: new Uint8Array(0), more: false,
    });
    let read = 0;
    $("run").hidden = false;
    showProgress(0, file.size, 0);
    const head = source.name ? HEAD_MAX : SHOWN_MAX;
    const worker = reading = startWorker({ file, kind: "lines", head });
    const end = (stopped, notice) => {
      worker.terminate();
      if (reading === worker) reading = null;
      if (mine !== walk) return;
      for (const key of ["offsets", "lengths", "flags"]) state[key] = state[key].subarray(0, state.lines);
      finish(stopped, read, notice);
    };
    worker.cancel = () => end(true);
    worker.onmessage = ({ data }) => {
      if (mine !== walk) return;
      if (data.error) { end(false, `${file.name} could not be read: ${data.error}`); return; }
      const n = data.lengths.length;
      const used = state.lines;
      state.offsets = room(state.offsets, used, n);
      state.lengths = room(state.lengths, used, n);
      state.flags = room(state.flags, used, n);
      state.offsets.set(data.offsets, used);
      state.lengths.set(data.lengths, used);
      state.flags.set(data.flags, used);
      state.lines += n;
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
      end(false, `${file.name} could not be read: ${event.message}`);
    };
  }

  // ---- The worker ----

  // In the worker: reads job.file as a stream through the library's walk
  // (the JavaScript layer's lines and writer). For "jsonl" and "csv", posts
  // hvlic-batch's output as one Blob, gathered as it comes. For "lines",
  // walks PIECE bytes or more at a time, each up to its last LF, and posts
  // per piece the offset, length and flags of each line and the wrapped
  // texts found, with the first HEAD_MAX bytes of output at the end. A
  // line's notes may look at the lines after it, so the last
  // PIECES_MAX - 1 lines of a piece wait for the next.
  async function work(job) {
    module = await hvlicOpenPage(job.moduleText);
    const reader = job.file.stream().getReader();
    if (job.kind !== "lines") {
      const writer = module.writer(job.kind);
      let blob = new Blob([]);
      let parts = [];
      let size = 0;
      const keep = (output) => {
        parts.push(output);
        size += output.length;
        if (size < 16 * PIECE) return;
        blob = new Blob([blob, ...parts]);
        parts = [];
        size = 0;
      };
      for (let next; !(next = await reader.read()).done;) keep(writer.push(next.value));
      keep(writer.end());
      postMessage({ blob: new Blob([blob, ...parts]) });
      return;
    }
    const walked = module.lines();
    const head = { jsonl: module.writer("jsonl"), csv: module.writer("csv"), size: 0, more: false,
                   out: { jsonl: [], csv: [] } };
    let carry = new Uint8Array(0);
    let base = 0;  // where in the file carry begins
    // The lines waiting for the next piece: their bytes as held, offsets in
    // the file, lengths, flags, and the wrapped texts they belong to.
    let tail = { bytes: [], offsets: [], lengths: [], flags: [], pieces: [] };
    let lineBase = 0;  // number of the first line waiting
    for (let done = false; !done;) {
      const chunks = [carry];
      let size = carry.length;
      // carry holds no LF: a line longer than a piece is read on to its end.
      for (let lf = false; !done && (size < PIECE || !lf);) {
        const next = await reader.read();
        if (next.done) done = true;
        else {
          chunks.push(next.value);
          size += next.value.length;
          lf = lf || next.value.includes(10);
        }
      }
      const data = concatenate(chunks);
      const end = done ? data.length : data.lastIndexOf(10) + 1;
      const piece = data.subarray(0, end);
      carry = data.slice(end);
      const found = [walked.push(piece)];
      if (done) found.push(walked.end());
      if (!head.more) {
        for (const kind of ["jsonl", "csv"]) {
          head.out[kind].push(head[kind].push(piece));
          if (done) head.out[kind].push(head[kind].end());
          head.size += head.out[kind].at(-1).length;
        }
        head.more = head.size > job.head && !done;
        if (head.more) for (const kind of ["jsonl", "csv"]) head[kind].close();
      }
      // The waiting lines, then the piece's.
      const n = found.reduce((sum, f) => sum + f.count, 0);
      const waiting = tail.lengths.length;
      const before = concatenate([new Uint8Array(0), ...tail.bytes]);
      input = concatenate([before, piece]);
      Object.assign(state, {
        lines: waiting + n, offsets: new Float64Array(waiting + n), lengths: new Uint32Array(waiting + n),
        flags: new Uint8Array(waiting + n), held: null, pieces: new Map(),
      });
      const fileOffsets = new Float64Array(state.lines);
      for (let k = 0, at = 0; k < waiting; k++) {
        state.offsets[k] = at;
        at += tail.bytes[k].length;
        state.lengths[k] = tail.lengths[k];
        state.flags[k] = tail.flags[k];
        fileOffsets[k] = tail.offsets[k];
        if (tail.pieces[k]) state.pieces.set(k, tail.pieces[k]);
      }
      let k = waiting;
      for (const f of found) {
        for (let j = 0; j < f.count; j++, k++) {
          fileOffsets[k] = f.offset[j];
          state.offsets[k] = before.length + f.offset[j] - base;
          state.lengths[k] = f.length[j];
          state.flags[k] = f.verdict[j] ? REFUSED : 0;
        }
      }
      const ready = done ? state.lines : Math.max(state.lines - (PIECES_MAX - 1), 0);
      const runs = [];
      classifyLines(0, ready, state.flags, runs, lineBase);
      tail = { bytes: [], offsets: [], lengths: [], flags: [], pieces: [] };
      for (let w = ready; w < state.lines; w++) {
        tail.bytes.push(lineAt(w).bytes);
        tail.offsets.push(fileOffsets[w]);
        tail.lengths.push(state.lengths[w]);
        tail.flags.push(state.flags[w]);
        tail.pieces.push(state.pieces.get(w));
      }
      lineBase += ready;
      const message = {
        offsets: fileOffsets.slice(0, ready), lengths: state.lengths.slice(0, ready),
        flags: state.flags.slice(0, ready), runs, read: base + end, done,
      };
      if (done) {
        Object.assign(message, { jsonl: concatenate(head.out.jsonl), csv: concatenate(head.out.csv),
                                 more: head.more });
      }
      postMessage(message, [message.offsets.buffer, message.lengths.buffer, message.flags.buffer]);
      base += end;
    }
  }

  // Joins the pieces of a wrapped text in the text box into one line.
  function join(i) {
    const [first, last] = pieceOf(i);
    const begin = state.offsets[first];
    const end = state.offsets[last] + state.lengths[last];
    const cores = [];
    for (let k = first; k <= last; k++) cores.push(trimmed(lineAt(k).bytes));
    const text = utf8.decode(input.subarray(0, begin)) + utf8.decode(concatenate(cores)) +
      utf8.decode(input.subarray(end));
    ui.input.value = text;
    state.selected = first;
    readText(text);
  }

  // Hides a large text box (it still holds its text), or shows it again.
  function fitBox(length = ui.input.value.length) {
    if (length <= LARGE_TEXT) boxShown = false;
    const hide = length > LARGE_TEXT && !boxShown;
    const focused = document.activeElement === ui.input;
    ui.dropZone.classList.toggle("large", hide);
    $("large-input").hidden = !hide;
    if (hide) {
      $("large-input-text").textContent = `The text box holds ${length.toLocaleString("en")} ` +
        "characters. It is hidden while it holds this much, which keeps the page quick; " +
        "every line is decoded below.";
      if (focused) $("show-input").focus();
    }
  }

  function readText(text) {
    reading?.terminate();
    reading = null;
    fitBox();
    state.source = { text };
    run();
  }

  // A large paste goes into the box after the box is hidden, so that the
  // browser never lays it out.
  function paste(event) {
    const text = event.clipboardData?.getData("text/plain") ?? "";
    const box = ui.input;
    const before = box.value.slice(0, box.selectionStart);
    const after = box.value.slice(box.selectionEnd);
    if (before.length + text.length + after.length <= LARGE_TEXT) return;
    event.preventDefault();
    fitBox(before.length + text.length + after.length);
    box.value = before + text + after;
    readText(box.value);
  }

  // ---- Copy and download ----

  // Copies text and says so beside the button pressed (a live region).
  function copy(text, what, button) {
    const said = $(`${button}-done`);
    const say = (words) => {
      said.textContent = words;
      clearTimeout(said.timer);
      said.timer = setTimeout(() => { said.textContent = ""; }, 6000);
    };
    const done = () => say(`${what} copied.`);
    const refused = () => say("The browser refused to copy; select the text instead.");
    if (navigator.clipboard?.writeText) {
      navigator.clipboard.writeText(text).then(done, () => copyBySelection(text, done, refused));
    } else {
      copyBySelection(text, done, refused);
    }
  }

  function copyBySelection(text, done, refused) {
    const holder = element("textarea");
    holder.value = text;
    document.body.append(holder);
    holder.select();
    const copied = document.execCommand("copy");
    holder.remove();
    (copied ? done : refused)();
  }

  // hvlic-batch's output for all lines: at hand, or for a large file
  // written again by a worker, straight into a Blob.
  function downloadBatch(kind, name, type) {
    if (!state.more) {
      download(state[kind], name, type);
      return;
    }
    const button = $(`download-${kind}`);
    button.disabled = true;
    const worker = startWorker({ file: state.source.file, kind });
    const said = $(`copy-${kind}-done`);
    said.textContent = `Writing ${name}\u2026`;
    worker.onmessage = ({ data }) => {
      worker.terminate();
      button.disabled = false;
      said.textContent = data.error ? `${name} could not be written: ${data.error}` : "";
      if (data.blob) download(data.blob, name, type);
    };
  }

  function download(bytes, name, type) {
    const link = element("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // ---- Events ----

  function listen() {
    ui.input.addEventListener("input", () => readText(ui.input.value));
    ui.input.addEventListener("paste", paste);
    $("show-input").addEventListener("click", () => {
      boxShown = true;
      fitBox();
      ui.input.focus();
    });
    $("sample").addEventListener("click", () => {
      ui.input.value = $("sample").dataset.sample;
      readText(ui.input.value);
    });
    $("clear").addEventListener("click", () => {
      ui.input.value = "";
      readText("");
      ui.input.focus();
    });
    ui.file.addEventListener("change", () => {
      if (ui.file.files.length) readFile(ui.file.files[0]);
      ui.file.value = "";
    });
    // A file dropped anywhere on the page is read, rather than opened by the
    // browser in the page's place.
    for (const type of ["dragenter", "dragover"]) {
      document.addEventListener(type, (event) => {
        if (!event.dataTransfer?.types.includes("Files")) return;
        event.preventDefault();
        ui.dropZone.classList.add("dragging");
      });
    }
    document.addEventListener("dragleave", () => ui.dropZone.classList.remove("dragging"));
    document.addEventListener("drop", (event) => {
      ui.dropZone.classList.remove("dragging");
      if (!event.dataTransfer?.files.length) return;
      event.preventDefault();
      readFile(event.dataTransfer.files[0]);
    });

    ui.body.addEventListener("click", (event) => {
      const joining = event.target.closest("[data-join]");
      if (joining) {
        join(Number(joining.dataset.join));
        return;
      }
      const tr = event.target.closest("tr");
      if (tr) select(Number(tr.dataset.line), true);
    });
    ui.body.addEventListener("keydown", (event) => {
      const steps = { ArrowDown: 1, ArrowUp: -1, PageDown: 10, PageUp: -10 };
      if (event.target.tagName === "BUTTON") return;
      if (event.key in steps) selectStep(steps[event.key]);
      else if (event.key === "Home") selectStep(-Infinity);
      else if (event.key === "End") selectStep(Infinity);
      else return;
      event.preventDefault();
    });
    const turn = (pages) => {
      const position = Math.max(0, Math.min(state.pageStart + pages * PAGE_SIZE, viewLength() - 1));
      select(lineAtPosition(position), false);
    };
    $("previous-page").addEventListener("click", () => turn(-1));
    $("next-page").addEventListener("click", () => turn(1));
    for (const button of document.querySelectorAll("[data-filter]")) {
      button.addEventListener("click", () => {
        if (document.body.dataset.state === "ready") setFilter(button.dataset.filter);
      });
    }
    $("next-problem").addEventListener("click", nextProblem);
    document.addEventListener("keydown", (event) => {
      const typing = /^(INPUT|TEXTAREA|SELECT)$/.test(event.target.tagName);
      if ((event.key === "n" || event.key === "N") && !typing && !event.ctrlKey && !event.metaKey &&
          !event.altKey) {
        nextProblem();
        event.preventDefault();
      }
    });
    $("cancel").addEventListener("click", () => {
      stop = true;
      reading?.cancel();
    });
    ui.goToLine.addEventListener("change", () => {
      const wanted = Number(ui.goToLine.value);
      if (Number.isInteger(wanted) && wanted >= 1) select(wanted - 1, true);
    });
    ui.formNumber.addEventListener("change", () => {
      if (document.body.dataset.state === "ready") showForm();
    });

    $("copy-form").addEventListener("click", () => copy(ui.form.textContent, "hvlic output", "copy-form"));
    $("download-form").addEventListener("click", () =>
      download(shownForm, formName(), FORMS[Number(ui.formNumber.value)].type));
    $("copy-jsonl").addEventListener("click", () => copy(shown(state.jsonl, state.more),
      state.more ? "The JSON Lines shown" : "JSON Lines", "copy-jsonl"));
    $("download-jsonl").addEventListener("click", () =>
      downloadBatch("jsonl", "hvlic.jsonl", "application/jsonl"));
    $("copy-csv").addEventListener("click", () => copy(shown(state.csv, state.more),
      state.more ? "The CSV shown" : "CSV", "copy-csv"));
    $("download-csv").addEventListener("click", () => downloadBatch("csv", "hvlic.csv", "text/csv"));
  }

  if (!inPage) {
    self.onmessage = ({ data }) => work(data).catch((error) => postMessage({ error: String(error) }));
    return;
  }
  loadModule().then(() => {
    $("version").textContent = module.version;
    listen();
    readText(ui.input.value);
  }, (error) => {
    document.body.dataset.state = "failed";
    ui.status.textContent = `This browser could not start the page's WebAssembly: ${error}`;
  });
})();
