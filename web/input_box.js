// The text box: a run on every change, large texts kept out of the layout
// (hidden, still held), pastes of them put in after the box is hidden, and
// the joining of a wrapped text's pieces into one line.
/* global LARGE_TEXT, $, ui, state, utf8, concatenate, counted, pieceOf, core, lineAt, runText */
/* exported readText, paste, fitBox, join */

// Hides a large text box (it still holds its text), or shows it again.
function fitBox(length = ui.input.value.length) {
  if (length <= LARGE_TEXT) state.boxShown = false;
  const hide = length > LARGE_TEXT && !state.boxShown;
  const focused = document.activeElement === ui.input;
  ui.dropZone.classList.toggle("large", hide);
  $("large-input").hidden = !hide;
  if (hide) {
    $("large-input-text").textContent = `The text box holds ${counted(length)} characters. ` +
      "It is hidden while it holds this much, which keeps the page quick; every line is " +
      "decoded below.";
    if (focused) $("show-input").focus();
  }
}

function readText(text) {
  state.reading?.terminate();
  state.reading = null;
  fitBox();
  // The text is the input now, not the file last opened.
  if (state.source.name) ui.file.value = "";
  state.source = { text };
  runText();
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

// Joins the pieces of a wrapped text in the text box into one line, which
// keeps the focus once the run has read it.
function join(i) {
  const [first, last] = pieceOf(i);
  const begin = state.offsets[first];
  const end = state.offsets[last] + state.lengths[last];
  const cores = [];
  for (let k = first; k <= last; k++) cores.push(core(lineAt(k).bytes));
  const text = utf8.decode(state.input.subarray(0, begin)) + utf8.decode(concatenate(cores)) +
    utf8.decode(state.input.subarray(end));
  ui.input.value = text;
  state.selected = first;
  state.focusAfterRun = true;
  readText(text);
}
