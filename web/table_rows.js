// One row of the table: the line's number, its notes (or its refusal), and
// the eight values of the license it holds. A wrapped text's values are on
// its first piece's row, joined; a short text's fields that it does not
// reach are shown as missing.
/* global HELD_MAX, DATE_LIMIT, VERDICT, FIELD_NAMES, state, element, plural, counted, utf8,
   decodeLine, lineNotes, sequenceLengths, joinedLine, hex, visible, hints, pieceOf, core,
   reachOf */
/* exported row */

const LONG_VALUE = 24; // characters of a value shown on one line whatever the width

// How far seconds since 1970 lie from this computer's clock, in words.
function fromNow(seconds) {
  const ms = Number(seconds) * 1000 - Date.now();
  const days = Math.trunc(ms / 86400000);
  const n = Math.abs(days);
  const span = n >= 730 ? plural(Math.floor(n / 365), "year") : plural(n, "day");
  if (days === 0) return ms < 0 ? "ended today" : "ends today";
  return days < 0 ? `ended ${span} ago` : `ends in ${span}`;
}

function valueCell(label, content, copyText) {
  const td = element("td", "value");
  td.dataset.label = label;
  const value = element("span", "field");
  value.append(content);
  // A text far longer than the usual sn or package_key (escapes of bytes, a
  // full field) may break where it must, so that every column still fits.
  if (value.textContent.length > LONG_VALUE) value.classList.add("long");
  td.append(value);
  td.copyText = copyText;
  return td;
}

// A time, its UTC date, and for end_time how far that is from now. A time
// that the text cuts short is shown as it stands, without either.
function timeCell(text, label, ends, whole) {
  const cell = valueCell(label, text, text);
  if (!whole) return cell;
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

function missingCell(label) {
  const td = element("td", "value missing", "missing");
  td.dataset.label = label;
  return td;
}

// The eight values of a decoded line; reach (per field: whole, cut or
// missing) for a text shorter than a whole one.
function valueCells(line, reach) {
  const n = line.numbers;
  const textOf = (bytes) => {
    const shown = element("span");
    shown.append(visible(bytes));
    return shown;
  };
  const cells = {
    category: () => valueCell("category", n.category, n.category),
    type: () => valueCell("type", n.type, n.type),
    sn: () => {
      const shown = textOf(line.sn);
      return valueCell("sn", shown, shown.textContent);
    },
    resource_unit: () => valueCell("resource_unit", n.resource_unit, n.resource_unit),
    available_unit: () => valueCell("available_unit", n.available_unit, n.available_unit),
    start_time: (whole) => timeCell(n.start_time, "start_time", false, whole),
    end_time: (whole) => timeCell(n.end_time, "end_time", true, whole),
    package_key: () => {
      const shown = textOf(line.packageKey);
      return valueCell("package_key", shown, shown.textContent);
    },
  };
  return FIELD_NAMES.map((name, k) => {
    const how = reach ? reach[k] : "whole";
    if (how === "missing") return missingCell(name);
    const cell = cells[name](how === "whole");
    if (how === "cut") cell.append(element("span", "cut", "cut short"));
    return cell;
  });
}

// The length of a line in the words of what the box shows, when the
// refusal counts its bytes.
function lengthWords(line, notes) {
  if (!notes) return ` (this line has ${counted(line.length)} bytes)`;
  if (notes.characters === line.length) {
    return line.verdict === VERDICT.tooLong ? ` (this line has ${counted(line.length)} characters)`
      : "";
  }
  return ` (this line has ${plural(notes.characters, "character")} in ${counted(line.length)} ` +
    "bytes, and the length counts bytes)";
}

// The refusal: the library's reason, the line as text with the character
// that the reason names marked, and what the reason leaves unsaid of a
// character outside the alphabet (its bytes).
function refusal(line, notes) {
  const parts = [];
  const said = element("span");
  said.append(element("strong", "", "refused: "), element("span", "problem", line.problem));
  if (line.verdict === VERDICT.tooLong || line.verdict === VERDICT.notGroups) {
    said.append(element("span", "character", lengthWords(line, notes)));
  }
  parts.push(said);
  if (line.verdict === VERDICT.empty) return parts;
  const named = line.finding?.codePoint ? line.finding.column - 1 : -1;
  const mark = line.verdict === VERDICT.outsideAlphabet ? line.position : named;
  const text = element("span", "line-text");
  text.append(visible(line.bytes, mark));
  if (line.length > line.bytes.length) text.append("\u2026");
  parts.push(text);
  // Unless the reason names that character itself, its bytes.
  if (line.verdict === VERDICT.outsideAlphabet && named !== line.position) {
    const length = sequenceLengths(line.bytes)[line.position] || 1;
    const character = line.bytes.subarray(line.position, line.position + length);
    const isText = length > 1 || character[0] < 0x80;
    const what = isText
      ? ` (U+${utf8.decode(character).codePointAt(0).toString(16).toUpperCase().padStart(4, "0")})`
      : ", not UTF-8";
    parts.push(element("span", "character",
                       `It is the byte${length > 1 ? "s" : ""} ${hex(character)}${what}.`));
  }
  return parts;
}

function hintElement([key, text, action], i) {
  const hint = element("span", "hint", text);
  hint.dataset.hint = key;
  if (action) {
    const button = element("button", "", action);
    button.type = "button";
    button.dataset.join = String(i);
    hint.append(" ", button);
  }
  return hint;
}

function row(i) {
  const line = decodeLine(i);
  const notes = line.length <= HELD_MAX ? lineNotes(line.bytes) : null;
  const piece = pieceOf(i);
  const tr = document.createElement("tr");
  tr.dataset.line = String(i);
  tr.setAttribute("role", "row");
  const number = element("th", "", counted(i + 1));
  number.setAttribute("role", "rowheader");
  number.dataset.label = "line";
  tr.append(number);
  const said = hints(i, line, notes).map((hint) => hintElement(hint, i));
  if (line.verdict !== VERDICT.ok && !piece) {
    const cell = element("td", "refused");
    cell.colSpan = 9;
    cell.append(...refusal(line, notes), ...said);
    tr.append(cell);
  } else {
    const cell = element("td", "notes");
    if (line.verdict !== VERDICT.ok) cell.append(...refusal(line, notes));
    cell.append(...said);
    tr.append(cell);
    if (piece && piece[0] === i) {
      const joined = joinedLine(piece, core);
      cell.append(element("span", "joined",
                          `Values joined from lines ${counted(piece[0] + 1)}\u2013` +
                          `${counted(piece[1] + 1)}.`));
      tr.append(...valueCells(joined, null));
      tr.classList.add("joined");
      tr.joined = joined;
    } else if (piece) {
      const rest = element("td", "piece", `No values of its own: a piece of the license on line ` +
        `${counted(piece[0] + 1)}.`);
      rest.colSpan = 8;
      tr.append(rest);
    } else {
      const short = line.length < state.limits.textMax;
      tr.append(...valueCells(line, short ? reachOf(line.bytes).reach : null));
    }
  }
  for (const td of tr.cells) if (td.tagName === "TD") td.setAttribute("role", "gridcell");
  return tr;
}
