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
  const DATE_LIMIT = 8640000000000n;  // seconds that a Date still holds
  const FORMS = [
    { suffix: "txt", type: "text/plain" },
    { suffix: "xml", type: "application/xml" },
    { suffix: "json", type: "application/json" },
  ];
  const VERDICT = { ok: 0, empty: 1, tooLong: 2, notGroups: 3, outsideAlphabet: 4 };

  const $ = (id) => document.getElementById(id);
  const ui = {
    input: $("input"), records: $("records"), body: $("records").tBodies[0],
    formNumber: $("form-number"), form: $("form"), jsonl: $("jsonl"), csv: $("csv"),
    status: $("status"), selectedLine: $("selected-line"), pager: $("pager"),
    pageRange: $("page-range"), goToLine: $("go-to-line"), file: $("file"),
    dropZone: $("drop-zone"),
  };
  const utf8 = new TextDecoder();
  const encoder = new TextEncoder();

  let module;   // the calls of the JavaScript layer over the module (hvlicOpen) for this page
  let walk = 0; // number of the newest walk over the input; older ones stop
  let boxShown = false;  // shown on request although large
  // The input as the module last read it, and what came of it.
  const state = {
    source: { text: "" },  // { text } from the box, or { bytes, name } from a file
    inputLength: 0,
    lines: 0,
    refused: 0,
    index: new Uint32Array(0),  // offset and length of each line
    jsonl: new Uint8Array(0),
    csv: new Uint8Array(0),
    selected: 0,
    pageStart: 0,
  };

  // ---- The module and its memory ----

  let input = new Uint8Array(0);  // the input's bytes as the module last read them

  async function loadModule() {
    module = (await hvlicOpen($("module").textContent.trim())).internal;
  }

  // What the module notes about the bytes of a line held whole: its
  // characters, the invisible or space-like ones by name and whether it
  // decodes without them, and the fields a short text does not reach.
  function lineNotes(bytes) {
    return module.notes(bytes);
  }

  // ---- Decoding one line for the table ----

  function lineBytes(i) {
    const start = state.index[2 * i];
    const length = state.index[2 * i + 1];
    return { start, length };
  }

  // The module's reading of bytes[0, length) (fewer bytes held for a line too
  // long to be a license text).
  function decode(bytes, length) {
    return module.line(bytes, length);
  }

  function lineAt(i) {
    const { start, length } = lineBytes(i);
    const held = input.slice(start, start + Math.min(length, HELD_MAX));
    return { bytes: held, length };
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

  function joined(a, b) {
    const both = new Uint8Array(a.length + b.length);
    both.set(a);
    both.set(b, a.length);
    return both;
  }

  // True when lines `first` and `first + 1` look like one license text split
  // in two: neither is blank and, joined, they decode. Two lines that decode
  // on their own count only when together they make a whole text.
  function splitAt(first) {
    if (first < 0 || first + 1 >= state.lines) return false;
    const a = lineAt(first);
    const b = lineAt(first + 1);
    if (a.length > HELD_MAX || b.length > HELD_MAX) return false;
    const cores = [trimmed(a.bytes), trimmed(b.bytes)];
    if (!cores[0].length || !cores[1].length || !decodes(joined(...cores))) return false;
    return !(decodes(a.bytes) && decodes(b.bytes)) || a.length + b.length === TEXT_MAX;
  }

  const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;

  // What may have gone wrong with line i beyond its verdict, as [key, text]
  // pairs: a text cut short, split over two lines, or carrying characters
  // that a paste brought in. notes is lineNotes of the line, or null.
  function hints(i, line, notes) {
    const found = [];
    if (notes && line.verdict === VERDICT.ok && line.length < TEXT_MAX) {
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
    const neighbour = splitAt(i) ? "the next line" : splitAt(i - 1) ? "the line before" : "";
    if (neighbour) {
      found.push(["split", `This line and ${neighbour} look like one license text split over two ` +
        "lines: joined, they decode."]);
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

  function timeCell(text) {
    const cell = element("td", "", text);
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
    tr.append(Object.assign(element("th", "", String(i + 1)), { scope: "row" }));
    const cell = line.verdict === VERDICT.ok ? element("td", "notes") : refusedCell(line, notes);
    for (const [key, text] of hints(i, line, notes)) {
      cell.append(element("span", "hint", text));
      cell.lastChild.dataset.hint = key;
    }
    tr.append(cell);
    if (line.verdict === VERDICT.ok) {
      const n = line.numbers;
      const sn = element("td");
      sn.append(visible(line.sn));
      const key = element("td");
      key.append(visible(line.packageKey));
      tr.append(element("td", "", n.category), element("td", "", n.type), sn,
                element("td", "", n.resource_unit), element("td", "", n.available_unit),
                timeCell(n.start_time), timeCell(n.end_time), key);
    }
    return tr;
  }

  function showPage() {
    const end = Math.min(state.pageStart + PAGE_SIZE, state.lines);
    const rows = [];
    for (let i = state.pageStart; i < end; i++) rows.push(row(i));
    ui.body.replaceChildren(...rows);
    ui.pager.hidden = state.lines <= PAGE_SIZE;
    ui.pageRange.textContent = state.lines
      ? `lines ${state.pageStart + 1}\u2013${end} of ${state.lines}` : "";
    $("previous-page").disabled = state.pageStart === 0;
    $("next-page").disabled = end >= state.lines;
    offer("batch-note", state.lines ? "" : "Nothing to copy yet: no license text has been given.");
    showSelection(false);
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
    const pageStart = state.selected - state.selected % PAGE_SIZE;
    if (pageStart !== state.pageStart) {
      state.pageStart = pageStart;
      showPage();
    }
    showSelection(focus);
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

  // Takes the input's bytes for the module to read and returns their length.
  function placeInput() {
    const source = state.source;
    if (source.bytes) {
      input = source.bytes;
    } else {
      // Into room enough for any text: one pass, where encode() makes two.
      const room = new Uint8Array(source.text.length * 3);
      input = room.subarray(0, encoder.encodeInto(source.text, room).written);
    }
    return input.length;
  }

  async function run() {
    const mine = ++walk;
    document.body.dataset.state = "busy";
    ui.status.textContent = "Decoding\u2026";
    let length;
    let notice = "";
    try {
      length = placeInput();
    } catch (error) {
      // The encoding refuses: more than the browser gives a page.
      state.source = { text: "" };
      notice = `This input is too large for the browser to hold twice: ${error}`;
      length = placeInput();
    }
    const walker = module.walk(input);
    const jsonl = [];
    const csv = [module.csvHeader()];
    const index = [];
    let lines = 0;
    let refused = 0;
    for (let done = false; !done;) {
      const began = performance.now();
      while (!done && performance.now() - began < SLICE_MS) {
        const step = walker.step(true, true, true);
        jsonl.push(step.jsonl);
        csv.push(step.csv);
        index.push(step.index);
        lines += step.lines;
        refused += step.refused;
        done = step.done;
      }
      if (!done) {
        ui.status.textContent = `Decoding\u2026 ${lines.toLocaleString("en")} lines so far`;
        await yieldToBrowser();
        if (mine !== walk) return;
      }
    }
    Object.assign(state, {
      inputLength: length, lines, refused,
      index: concatenate(index), jsonl: concatenate(jsonl), csv: concatenate(csv),
    });
    ui.jsonl.textContent = utf8.decode(state.jsonl);
    ui.csv.textContent = utf8.decode(state.csv);
    state.selected = Math.min(state.selected, Math.max(lines - 1, 0));
    state.pageStart = state.selected - state.selected % PAGE_SIZE;
    showPage();
    const from = state.source.name ? `${state.source.name} (${length} bytes): ` : "";
    ui.status.textContent = notice || lines === 0 ? notice : `${from}${lines.toLocaleString("en")} ` +
      `line${lines === 1 ? "" : "s"}, ${(lines - refused).toLocaleString("en")} decoded, ` +
      `${refused.toLocaleString("en")} refused.`;
    document.body.dataset.state = "ready";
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

  function readFile(file) {
    walk++;
    document.body.dataset.state = "busy";
    file.arrayBuffer().then((buffer) => {
      const bytes = new Uint8Array(buffer);
      state.source = { bytes, name: file.name };
      ui.input.value = utf8.decode(bytes);
      fitBox();
      run();
    }, () => {
      ui.status.textContent = `${file.name} could not be read.`;
      document.body.dataset.state = "ready";
    });
  }

  // ---- Copy and download ----

  function copy(text, what) {
    const done = () => { ui.status.textContent = `${what} copied.`; };
    if (navigator.clipboard?.writeText) {
      navigator.clipboard.writeText(text).then(done, () => copyBySelection(text, done));
    } else {
      copyBySelection(text, done);
    }
  }

  function copyBySelection(text, done) {
    const holder = element("textarea");
    holder.value = text;
    document.body.append(holder);
    holder.select();
    const copied = document.execCommand("copy");
    holder.remove();
    if (copied) done();
    else ui.status.textContent = "The browser refused to copy; select the text instead.";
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
      const tr = event.target.closest("tr");
      if (tr) select(Number(tr.dataset.line), true);
    });
    ui.body.addEventListener("keydown", (event) => {
      const steps = { ArrowDown: 1, ArrowUp: -1, PageDown: 10, PageUp: -10 };
      if (event.key in steps) select(state.selected + steps[event.key], true);
      else if (event.key === "Home") select(0, true);
      else if (event.key === "End") select(state.lines - 1, true);
      else return;
      event.preventDefault();
    });
    $("previous-page").addEventListener("click", () => select(state.pageStart - PAGE_SIZE, false));
    $("next-page").addEventListener("click", () => select(state.pageStart + PAGE_SIZE, false));
    ui.goToLine.addEventListener("change", () => {
      const wanted = Number(ui.goToLine.value);
      if (Number.isInteger(wanted) && wanted >= 1) select(wanted - 1, true);
    });
    ui.formNumber.addEventListener("change", () => {
      if (document.body.dataset.state === "ready") showForm();
    });

    $("copy-form").addEventListener("click", () => copy(ui.form.textContent, "hvlic output"));
    $("download-form").addEventListener("click", () =>
      download(shownForm, formName(), FORMS[Number(ui.formNumber.value)].type));
    $("copy-jsonl").addEventListener("click", () => copy(ui.jsonl.textContent, "JSON Lines"));
    $("download-jsonl").addEventListener("click", () =>
      download(state.jsonl, "hvlic.jsonl", "application/jsonl"));
    $("copy-csv").addEventListener("click", () => copy(ui.csv.textContent, "CSV"));
    $("download-csv").addEventListener("click", () => download(state.csv, "hvlic.csv", "text/csv"));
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
