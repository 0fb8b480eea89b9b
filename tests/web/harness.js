// Runs inside hvlic.html, through a browser driver: feeds the page its cases
// through the text box or as an opened file, and reads back what the page
// shows. Bytes travel as base64; comparing is the caller's job.

function toBase64(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function fromBase64(text) {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

async function settled() {
  // The page marks itself busy at once on input; it is done when ready again.
  for (let i = 0; i < 3000; i++) {
    if (document.body.dataset.state === "ready") return;
    await new Promise((resume) => setTimeout(resume, 10));
  }
  throw new Error(`the page stayed ${document.body.dataset.state}`);
}

// What the copy and download buttons offer: the disabled ones, and the notes
// that say why; and the heading over them, as it reads.
function offered() {
  const buttons = ["copy-form", "download-form", "copy-jsonl", "download-jsonl", "copy-csv",
                   "download-csv"];
  const text = (id) => document.getElementById(id)?.innerText ?? "";
  return { disabled: buttons.filter((id) => document.getElementById(id).disabled),
           notes: [text("form-note"), text("batch-note")].filter(Boolean),
           heading: text("form-heading"), downloadForm: text("download-form") };
}

// The bytes that a download button would save, caught before any download;
// null from a disabled button.
async function downloaded(button) {
  const blob = await downloadedBlob(button);
  return blob && toBase64(new Uint8Array(await blob.arrayBuffer()));
}

async function downloadedBlob(button) {
  if (document.getElementById(button).disabled) return null;
  const create = URL.createObjectURL;
  const click = HTMLAnchorElement.prototype.click;
  let blob = null;
  // The page's own worker script goes through; the download is caught.
  URL.createObjectURL = (b) => {
    if (b.type === "text/javascript") return create.call(URL, b);
    blob = b;
    return "about:blank";
  };
  HTMLAnchorElement.prototype.click = () => {};
  try {
    document.getElementById(button).click();
    // A large file's output is written by a worker first.
    for (let i = 0; !blob && i < 6000; i++) await new Promise((resume) => setTimeout(resume, 50));
  } finally {
    URL.createObjectURL = create;
    HTMLAnchorElement.prototype.click = click;
  }
  return blob;
}

async function feed(testCase) {
  const input = document.getElementById("input");
  if (testCase.file !== undefined) {
    const files = new DataTransfer();
    files.items.add(new File([fromBase64(testCase.file)], "licenses.txt"));
    const chooser = document.getElementById("file");
    chooser.files = files.files;
    chooser.dispatchEvent(new Event("change", { bubbles: true }));
  } else if (testCase.paste) {
    // As a browser pastes: the event, with the text on its clipboard, into
    // an empty box.
    input.value = "";
    const clipboard = new DataTransfer();
    clipboard.setData("text/plain", testCase.text);
    const event = new ClipboardEvent("paste", { clipboardData: clipboard, bubbles: true,
                                                cancelable: true });
    if (input.dispatchEvent(event)) {
      input.value = testCase.text;  // the page left the paste to the browser
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
  } else {
    input.value = testCase.text;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }
  await settled();
}

async function hvlicHarness(cases) {
  const input = document.getElementById("input");
  await settled();
  const results = [];
  const clock = Date.now;
  for (const testCase of cases) {
    // A fixed clock, for the distance of end_time from now.
    if (testCase.now !== undefined) Date.now = () => testCase.now;
    await feed(testCase);
    const body = document.getElementById("records").tBodies[0];
    const result = {
      name: testCase.name,
      jsonl: document.getElementById("jsonl").textContent,
      csv: document.getElementById("csv").textContent,
      jsonlBytes: await downloaded("download-jsonl"),
      csvBytes: await downloaded("download-csv"),
      rows: Array.from(body.rows, (row) => row.textContent),
      hints: Array.from(body.rows, (row) => Array.from(row.querySelectorAll("[data-hint]"),
                                                       (hint) => hint.dataset.hint)),
      offered: offered(),
      status: document.getElementById("status").textContent,
      problems: Array.from(body.rows, (row) => row.querySelector(".problem")?.textContent ?? ""),
      joins: body.querySelectorAll("[data-join]").length,
      markup: document.querySelectorAll("#records img, #records script, #form *").length,
      boxHidden: getComputedStyle(input).display === "none",
      boxLength: input.value.length,
      // What the page may leave behind: nothing stored, nothing in the address.
      left: { stored: localStorage.length + sessionStorage.length, cookie: document.cookie,
              address: location.href },
      forms: {},
    };
    if (testCase.pages) {
      // The next hundred lines, then the last line by number.
      const lines = () => Array.from(body.rows, (row) => Number(row.dataset.line));
      const shownLine = () => document.getElementById("selected-line").textContent;
      document.getElementById("next-page").click();
      result.pages = [{ lines: lines(), selected: shownLine() }];
      const goTo = document.getElementById("go-to-line");
      goTo.value = String(testCase.pages);
      goTo.dispatchEvent(new Event("change", { bubbles: true }));
      result.pages.push({ lines: lines(), selected: shownLine(),
                          form: document.getElementById("form").textContent });
      goTo.value = "1";
      goTo.dispatchEvent(new Event("change", { bubbles: true }));
    }
    for (const line of testCase.forms ?? []) {
      body.querySelector(`tr[data-line="${line}"]`).click();
      const select = document.getElementById("form-number");
      result.forms[line] = [];
      for (const form of ["0", "1", "2"]) {
        select.value = form;
        select.dispatchEvent(new Event("change", { bubbles: true }));
        result.forms[line].push({ text: document.getElementById("form").textContent,
                                  bytes: await downloaded("download-form") });
      }
      select.value = "0";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }
    if (testCase.select !== undefined) {
      body.querySelector(`tr[data-line="${testCase.select}"]`).click();
      result.selected = offered();
    }
    results.push(result);
    Date.now = clock;
  }
  return results;
}

// Every kind of request that a page can make, each to `base` on a path of
// its own; the page's policy must stop them all. Returns the kinds tried.
async function hvlicProbe(base) {
  const tried = [];
  const attempt = async (kind, make) => {
    tried.push(kind);
    try { await make(`${base}/${kind}`); } catch (_) { /* refused, as it should be */ }
  };
  const inserted = (name, properties) => {
    const e = Object.assign(document.createElement(name), properties);
    document.body.append(e);
  };
  await attempt("fetch", (url) => fetch(url, { mode: "no-cors" }));
  await attempt("xhr", (url) => {
    const request = new XMLHttpRequest();
    request.open("GET", url);
    request.send();
  });
  await attempt("websocket", (url) => new WebSocket(url.replace(/^http/, "ws")));
  await attempt("eventsource", (url) => new EventSource(url));
  await attempt("beacon", (url) => navigator.sendBeacon(url, "x"));
  await attempt("image", (url) => inserted("img", { src: url }));
  await attempt("style", (url) => inserted("link", { rel: "stylesheet", href: url }));
  await attempt("font", (url) => new FontFace("probe", `url(${url})`).load());
  await attempt("frame", (url) => inserted("iframe", { src: url }));
  await attempt("worker", (url) => new Worker(url));
  await attempt("prefetch", (url) => inserted("link", { rel: "prefetch", href: url }));
  await new Promise((resume) => setTimeout(resume, 1000));
  return tried;
}

// Feeds the page a case at the width the driver has set, and returns what
// runs past the visible part of the table (hints and messages of a row) or of
// the window, and whether the text box still scrolls sideways.
async function hvlicNarrow(testCase) {
  await settled();
  await feed(testCase);
  const edges = (e) => e.getBoundingClientRect();
  const table = edges(document.querySelector(".table-wrap"));
  const inside = (box, outer) => box.left >= outer.left - 0.5 && box.right <= outer.right + 0.5;
  const checked = Array.from(document.querySelectorAll(
    "#records [data-hint], #records td.refused > *"));
  const window_ = { left: 0, right: document.documentElement.clientWidth };
  const pageNotes = Array.from(document.querySelectorAll("#status, #form-note, #batch-note"));
  const input = document.getElementById("input");
  return {
    width: window.innerWidth,
    hints: document.querySelectorAll("#records [data-hint]").length,
    outside: [
      ...checked.filter((e) => !inside(edges(e), table)),
      ...pageNotes.filter((e) => !inside(edges(e), window_)),
    ].map((e) => `${e.closest("tr")?.dataset.line ?? e.id}: ${e.textContent.slice(0, 60)}`),
    boxScrolls: input.scrollWidth > input.clientWidth,
  };
}

function pause() {
  return new Promise((resume) => requestAnimationFrame(() => setTimeout(resume, 0)));
}

// Where the table's rows stand at the width and scheme the driver has set:
// the cells that run past the table's visible part or the window, or whose
// content is wider than the cell; whether the document or the table scrolls
// sideways; and, once the rows have scrolled, where the column headers are.
async function hvlicLayout() {
  const root = document.documentElement;
  const wrap = document.querySelector(".table-wrap");
  const frame = wrap.getBoundingClientRect();
  const left = Math.max(frame.left, 0);
  const right = Math.min(frame.right, root.clientWidth);
  const cut = [];
  for (const cell of document.querySelectorAll("#records tbody th, #records tbody td")) {
    const box = cell.getBoundingClientRect();
    if (!box.width) continue;
    if (box.left < left - 0.5 || box.right > right + 0.5 || cell.scrollWidth > cell.clientWidth + 1) {
      cut.push(`line ${Number(cell.parentElement.dataset.line) + 1}: ${cell.textContent.slice(0, 40)}`);
    }
  }
  const headers = Array.from(document.querySelectorAll("#records thead th"));
  const table = getComputedStyle(document.getElementById("records")).display === "table";
  let header = null;
  if (table && wrap.scrollHeight > wrap.clientHeight) {
    wrap.scrollTop = wrap.scrollHeight;
    await pause();
    const inside = wrap.getBoundingClientRect().top + wrap.clientTop;
    const top = headers.map((h) => Math.round(h.getBoundingClientRect().top - inside));
    header = { scrolled: wrap.scrollTop > 0, top: [...new Set(top)] };
    wrap.scrollTop = 0;
  }
  return {
    width: root.clientWidth,
    scrollWidth: root.scrollWidth,
    tableScrolls: wrap.scrollWidth > wrap.clientWidth,
    rows: document.querySelectorAll("#records tbody tr").length,
    table,
    headersInside: headers.every((h) => {
      const box = h.getBoundingClientRect();
      return !table || (box.width > 0 && box.left >= left - 0.5 && box.right <= right + 0.5);
    }),
    cut,
    header,
  };
}

// The controls that print media still shows.
function hvlicPrinted() {
  const shown = (e) => e.getClientRects().length > 0;
  return Array.from(document.querySelectorAll("button, input, select, textarea, progress, details"))
    .filter(shown).map((e) => e.id || e.tagName);
}

// The filter and "next problem" on the case fed in: the counts, the lines
// each filter shows, the lines that "next problem" (button, then key) walks
// to, and what "Go to line" does to a line that the filter hides.
async function hvlicProblems(testCase) {
  await settled();
  await feed(testCase);
  const body = document.getElementById("records").tBodies[0];
  const lines = () => Array.from(body.rows, (row) => Number(row.dataset.line));
  const selected = () =>
    Number(document.getElementById("selected-line").textContent.replaceAll(",", "")) - 1;
  const filter = (name) => document.querySelector(`[data-filter="${name}"]`);
  const result = { counts: {}, shown: {}, walked: [], status: document.getElementById("status").textContent };
  const goTo = document.getElementById("go-to-line");
  goTo.value = "1";
  goTo.dispatchEvent(new Event("change", { bubbles: true }));
  for (const name of ["all", "refused", "notes"]) {
    result.counts[name] = filter(name).textContent;
    filter(name).click();
    result.shown[name] = lines().slice(0, 10);
    result.shown[`${name}-pressed`] = filter(name).getAttribute("aria-pressed");
  }
  filter("all").click();
  body.rows[0].click();
  for (let i = 0; i < 5; i++) {
    document.querySelector('[data-action="next-problem"]').click();
    result.walked.push(selected());
  }
  document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "n", bubbles: true }));
  result.walked.push(selected());
  result.focus = document.activeElement.dataset?.line ?? null;
  filter("refused").click();
  goTo.value = "6";
  goTo.dispatchEvent(new Event("change", { bubbles: true }));
  result.goTo = { selected: selected(), filter: document.querySelector('[aria-pressed="true"]').dataset.filter,
                  shown: lines().includes(5) };
  return result;
}

// Pastes the case, presses the first "Join lines" button, and returns the
// box's lines and the status line after.
async function hvlicJoin(testCase) {
  await settled();
  await feed(testCase);
  const button = document.querySelector("#records [data-join]");
  const label = button?.textContent;
  button?.click();
  await settled();
  return { label, lines: document.getElementById("input").value.split("\n"),
           status: document.getElementById("status").textContent,
           focus: document.activeElement?.dataset?.line ?? null };
}

// What the page shows and offers at a moment: rows, counts, outputs, the
// controls that act on them and whether each is enabled, and the notes.
function pageNow() {
  const enabled = (id) => !document.getElementById(id).disabled;
  const ids = ["filter-all", "filter-refused", "filter-notes", "next-problem", "copy-form",
               "download-form", "copy-jsonl", "download-jsonl", "copy-csv", "download-csv",
               "copy-sn"];
  return {
    state: document.body.dataset.state,
    rows: document.querySelectorAll("#records tbody tr").length,
    counts: Array.from(document.querySelectorAll("[data-filter] span"), (s) => s.textContent)
      .join(""),
    outputs: ["jsonl", "csv", "form"].map((id) => document.getElementById(id).textContent)
      .join(""),
    enabled: ids.filter(enabled),
    notes: ["lines-note", "form-note", "batch-note"].filter((id) => !document.getElementById(id)
      .hidden).map((id) => document.getElementById(id).textContent),
    status: document.getElementById("status").textContent,
    file: document.getElementById("file").files[0]?.name ?? "",
  };
}

// A run owns the page: a small case, then a file of `megabytes` (made here)
// read while the test looks at the page at once and again once the run has
// read some of it, Cancel, then a paste.
async function hvlicRunOwnsPage(small, megabytes, paste) {
  await settled();
  await feed(small);
  const seen = { before: pageNow() };
  const line = new TextEncoder().encode(`${paste.text.split("\n")[0]}\n`);
  const block = new Uint8Array(line.length * 4096);
  for (let k = 0; k < 4096; k++) block.set(line, k * line.length);
  const parts = Array(Math.ceil((megabytes << 20) / block.length)).fill(block);
  const files = new DataTransfer();
  files.items.add(new File(parts, "big.txt"));
  const chooser = document.getElementById("file");
  chooser.files = files.files;
  chooser.dispatchEvent(new Event("change", { bubbles: true }));
  seen.atOnce = pageNow();
  const progress = document.getElementById("progress");
  for (let i = 0; i < 2000 && progress.value < (1 << 20); i++) {
    await new Promise((resume) => setTimeout(resume, 5));
  }
  seen.reading = pageNow();
  document.getElementById("cancel").click();
  await settled();
  seen.stopped = pageNow();
  seen.stoppedJsonl = await downloaded("download-jsonl");
  await feed(paste);
  seen.pasted = pageNow();
  return seen;
}

// Copy as the user does it, with the clipboard stubbed: one value of the
// selected line by key (the test presses Enter on the focused button),
// and JSON Lines with a clipboard that refuses; where the buttons stand
// before and after the words.
function stubClipboard(refuse) {
  window.copied = [];
  const clipboard = {
    writeText: (text) => {
      if (refuse) return Promise.reject(new DOMException("Write permission denied.", "NotAllowedError"));
      window.copied.push(text);
      return Promise.resolve();
    },
  };
  Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
  document.execCommand = () => false;
}

function buttonPlaces() {
  return Array.from(document.querySelectorAll("main button"), (b) => {
    const box = b.getBoundingClientRect();
    return `${b.id}:${Math.round(box.left)},${Math.round(box.top)}`;
  }).join(" ");
}

async function waitForWords(id) {
  const said = document.getElementById(id);
  for (let i = 0; i < 500 && !said.textContent; i++) {
    await new Promise((resume) => setTimeout(resume, 10));
  }
  return said.textContent;
}

// Before the key: the sample in, its row selected, a clipboard that takes
// text, and the focus on "Copy sn".
async function hvlicCopyReady(sample) {
  await settled();
  await feed(sample);
  document.querySelector("#records tbody tr").click();
  stubClipboard(false);
  document.getElementById("copy-sn").focus();
  return buttonPlaces();
}

// After the key: what it copied and said; then JSON Lines with a clipboard
// that refuses.
async function hvlicCopyDone() {
  const value = { said: await waitForWords("copy-value-done"), copied: window.copied,
                  places: buttonPlaces() };
  stubClipboard(true);
  document.getElementById("copy-jsonl").click();
  const refused = { said: await waitForWords("copy-jsonl-done"), places: buttonPlaces() };
  return { value, refused };
}

// The values of the rows shown (sn, package_key, the times and their dates;
// not a text far longer than usual) that wrap inside themselves; the output
// box when it runs past the window; print captions larger than their values.
function hvlicUnbroken() {
  const broken = [];
  const values = document.querySelectorAll("#records .field:not(.long), #records time");
  for (const value of values) {
    const range = document.createRange();
    range.selectNodeContents(value);
    const tops = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.bottom)));
    if (tops.size > 1) broken.push(`${value.closest("td").dataset.label}: ${value.textContent}`);
  }
  const form = document.getElementById("form").getBoundingClientRect();
  if (form.width && form.right > document.documentElement.clientWidth + 0.5) broken.push("form");
  for (const date of document.querySelectorAll("#records .date")) {
    const size = (e) => parseFloat(getComputedStyle(e).fontSize);
    if (size(date) > size(date.closest("td"))) broken.push(`caption ${date.textContent}`);
  }
  return broken.slice(0, 10);
}
