// One line as the module reads it: its bytes from the input (or, for a file,
// as held for the page's rows), the library's verdict, reason and finding,
// the fields of a decoded line, and what the module notes about it.
/* global HELD_MAX, VERDICT, state, concatenate, hvlicOpenPage */
/* exported openModule, textMax, lineAt, decode, decodeLine, decodes, lineNotes, sequenceLengths,
   fieldReach, joinedLine */

// The module's calls for the page, from the module's text in the page.
async function openModule(moduleText) {
  state.module = await hvlicOpenPage(moduleText);
  state.limits = state.module.limits;
}

const textMax = () => state.limits.textMax;

// The module's reading of bytes[0, length) (fewer bytes held for a line too
// long to be a license text).
function decode(bytes, length = bytes.length) {
  return state.module.line(bytes, length);
}

function lineAt(i) {
  const length = state.lengths[i];
  const start = state.offsets[i];
  const bytes = state.held?.get(i) ??
    state.input.slice(start, start + Math.min(length, HELD_MAX));
  return { bytes, length };
}

function decodeLine(i) {
  const { bytes, length } = lineAt(i);
  return { ...decode(bytes, length), bytes, length };
}

function decodes(bytes) {
  return bytes.length <= textMax() && decode(bytes).verdict === VERDICT.ok;
}

// What the module notes about the bytes of a line held whole: its
// characters, the blank or invisible ones (code point and column of each
// kind, the first few), and whether it decodes without them.
function lineNotes(bytes) {
  return state.module.notes(bytes);
}

// For each byte of bytes (at most HELD_MAX), the length of the well-formed
// UTF-8 sequence that begins there, or 0: hvlic-batch's rule.
function sequenceLengths(bytes) {
  return state.module.sequenceSizes(bytes);
}

// How far a text of the alphabet, shorter than a whole one, reaches into
// each field, in record order: "whole", "cut" (it ends inside the field) or
// "missing".
function fieldReach(bytes) {
  return state.module.reach(bytes);
}

// The text wrapped over lines [first, last], its pieces' cores joined, as
// the module reads it.
function joinedLine([first, last], core) {
  const cores = [];
  for (let k = first; k <= last; k++) cores.push(core(lineAt(k).bytes));
  const bytes = concatenate(cores);
  return { ...decode(bytes), bytes, length: bytes.length };
}
