// The hints of a line: what may have gone wrong beyond its verdict (a text
// cut short, wrapped over lines, or carrying characters that a paste brought
// in, around it or inside), and the texts wrapped over lines, found as the
// lines are classified for the filter.
/* global HELD_MAX, PIECES_MAX, REFUSED, NOTED, VERDICT, FIELD_NAMES, state, plural, counted,
   concatenate, textMax, lineAt, decodeLine, decodes, lineNotes, fieldReach */
/* exported trimmed, core, pieceOf, hints, classifyLines, reachOf, inAlphabet, characterWords */

const AROUND = new Set([0x20, 0x09, 0x0b, 0x0c, 0x0d, 0x22, 0x27, 0x60]);
const AROUND_UTF8 = [
  [0xc2, 0xa0], // no-break space
  [0xe2, 0x80, 0x9c], [0xe2, 0x80, 0x9d], [0xe2, 0x80, 0x98], [0xe2, 0x80, 0x99], // curly quotes
  [0xef, 0xbb, 0xbf], // byte order mark
  [0xe2, 0x80, 0x8b], // zero-width space
];
const QUOTE = 0x3e; // ">", as a mail client quotes a reply

function startsWith(bytes, at, sequence) {
  return sequence.every((b, k) => bytes[at + k] === b);
}

// bytes without spaces, quotes and invisible marks at either end.
function trimmed(bytes) {
  let begin = 0;
  let end = bytes.length;
  for (let moved = true; moved && begin < end;) {
    moved = false;
    if (AROUND.has(bytes[begin])) {
      begin++;
      moved = true;
      continue;
    }
    if (AROUND.has(bytes[end - 1])) {
      end--;
      moved = true;
      continue;
    }
    for (const s of AROUND_UTF8) {
      if (end - begin < s.length) continue;
      if (startsWith(bytes, begin, s)) {
        begin += s.length;
        moved = true;
        break;
      }
      if (startsWith(bytes, end - s.length, s)) {
        end -= s.length;
        moved = true;
        break;
      }
    }
  }
  return bytes.subarray(begin, end);
}

// A piece of a wrapped text as it stands in its line: trimmed, and without
// the "> " (or "> > ") that quotes it in a reply.
function core(bytes) {
  let begin = 0;
  for (let at = 0; at < bytes.length && (bytes[at] === QUOTE || AROUND.has(bytes[at])); at++) {
    if (bytes[at] === QUOTE) begin = at + 1;
  }
  return trimmed(bytes.subarray(begin));
}

// Whether bytes, shorter than a whole text, are all of the alphabet.
function inAlphabet(bytes) {
  return bytes.length > 0 && bytes.length < textMax() && state.module.ofAlphabet(bytes);
}

// A text wrapped over consecutive lines from `first` on, as an e-mail
// client or a PEM-style wrap leaves it: two or more lines whose cores,
// joined, are one whole text that decodes. Returns its last line, or -1.
function wrappedFrom(first) {
  const cores = [];
  let total = 0;
  for (let last = first; last < state.lines && last - first < PIECES_MAX; last++) {
    const { bytes, length } = lineAt(last);
    if (length > HELD_MAX) break;
    const piece = core(bytes);
    if (!piece.length) break;
    cores.push(piece);
    total += piece.length;
    if (total >= textMax()) {
      return total === textMax() && last > first && decodes(concatenate(cores)) ? last : -1;
    }
  }
  return -1;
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

function listed(names) {
  return names.length < 2 ? names.join("") : `${names.slice(0, -1).join(", ")} and ${names.at(-1)}`;
}

// The fields of a text in the alphabet that it reaches whole, cuts or
// misses: { reach (per field, in record order), cut, missing (names) }.
function reachOf(bytes) {
  const reach = fieldReach(bytes);
  return { reach, cut: FIELD_NAMES.filter((_, k) => reach[k] === "cut"),
           missing: FIELD_NAMES.filter((_, k) => reach[k] === "missing") };
}

function shortWords(line) {
  const { cut, missing } = reachOf(line.bytes);
  const ragged = line.verdict === VERDICT.notGroups ? ", and not a multiple of 4" : "";
  return `Short: ${counted(line.length)} of ${textMax()} characters${ragged}.` +
    (cut.length ? ` The text ends inside ${cut[0]}.` : "") +
    (missing.length ? ` ${listed(missing)} ${missing.length === 1 ? "is" : "are"} missing: ` +
      `the text ends before ${missing.length === 1 ? "it" : "them"}.` : "") +
    " A text cut short by a paste is the usual cause.";
}

// "U+200B ZERO WIDTH SPACE at column 3"
function characterWords({ codePoint, column, name }) {
  return `U+${codePoint.toString(16).toUpperCase().padStart(4, "0")} ${name} at column ` +
    counted(column);
}

// The blank or invisible characters of a line, less what its reason says:
// where to look, the others, and how to mend it.
function invisibleWords(line, notes) {
  const named = line.finding?.codePoint ?? 0;
  const them = notes.invisible === 1 ? "it" : "them";
  const others = notes.kinds.filter((kind) => kind.codePoint !== named);
  let words = `It holds ${plural(notes.invisible, "invisible or space-like character")}` +
    ", which the text box may not show";
  if (named) {
    words += "; the one that the reason names is marked in the line";
    if (others.length) words += `; the others: ${others.map(characterWords).join("; ")}`;
  } else {
    words += `: ${others.map(characterWords).join("; ")}`;
  }
  if (notes.moreKinds) words += "; \u2026";
  words += ".";
  const saidByReason = named && line.finding.decodesWithout && notes.invisible === 1;
  if (notes.decodesWithout && !saidByReason) words += ` Delete ${them} and this line decodes.`;
  return words;
}

// What may have gone wrong with line i beyond its verdict, as [key, text, a
// button's label] lists. notes is lineNotes of the line, or null.
function hints(i, line, notes) {
  const found = [];
  const piece = pieceOf(i);
  if (piece) {
    const which = `lines ${counted(piece[0] + 1)}\u2013${counted(piece[1] + 1)}`;
    const values = piece[0] === i ? " This row shows its values."
      : ` Its values are shown on line ${counted(piece[0] + 1)}.`;
    found.push(["split", `Split: ${which}, joined, are one license text.${values}`,
                state.source.name ? null : `Join ${which}`]);
  }
  const short = line.length < textMax() && !piece &&
    (line.verdict === VERDICT.ok || (line.verdict === VERDICT.notGroups && inAlphabet(line.bytes)));
  if (short) found.push(["short", shortWords(line)]);
  if (notes && line.verdict !== VERDICT.ok) {
    if (notes.invisible) found.push(["invisible", invisibleWords(line, notes)]);
    const trim = trimmed(line.bytes);
    if (!notes.decodesWithout && trim.length !== line.bytes.length && trim.length > 0 &&
        decodes(trim)) {
      found.push(["around", "Without the spaces, quotes or invisible characters around it, " +
                  "this line decodes."]);
    }
    let unpadded = trim.length;
    while (unpadded > 0 && trim[unpadded - 1] === 0x3d) unpadded--;
    if (unpadded < trim.length) {
      found.push(["padding", "It ends in \u201c=\u201d padding, which license texts never carry" +
        (decodes(trim.subarray(0, unpadded)) ? "; without it, this line decodes." : ".")]);
    }
  }
  return found;
}

// Lines [from, to): NOTED where a line carries a note, and the texts
// wrapped over lines that begin there, into state.pieces and runs (their
// first and last lines, counted from lineBase). flags holds REFUSED.
function classifyLines(from, to, flags, runs, lineBase = 0) {
  const pieces = state.pieces;
  for (let i = from; i < to; i++) {
    const length = state.lengths[i];
    const last = pieces.has(i) || length >= textMax() ? -1 : wrappedFrom(i);
    if (last >= 0) runs.push([lineBase + i, lineBase + last]);
    for (let k = i; k <= last; k++) pieces.set(k, [lineBase + i, lineBase + last]);
    // A whole text that decodes carries no note; the others are asked.
    if (pieces.has(i) || (!(flags[i] & REFUSED) && length < textMax())) {
      flags[i] |= NOTED;
    } else if (flags[i] & REFUSED && length <= HELD_MAX) {
      const line = decodeLine(i);
      if (hints(i, line, lineNotes(line.bytes)).length) flags[i] |= NOTED;
    }
  }
}
