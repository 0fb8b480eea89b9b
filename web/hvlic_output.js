// The "hvlic output" of the selected line: what hvlic prints for it in the
// form chosen, or, for the first piece of a wrapped text, for the text
// joined; nothing for a refused line or another piece.
/* global VERDICT, $, ui, state, utf8, counted, decodeLine, pieceOf, joinedLine, core, offer,
   selectedRow */
/* exported FORMS, formName, showForm */

const FORMS = [
  { suffix: "txt", type: "text/plain" },
  { suffix: "xml", type: "application/xml" },
  { suffix: "json", type: "application/json" },
];

const formName = () =>
  `hvlic-line-${state.selected + 1}.${FORMS[Number(ui.formNumber.value)].suffix}`;

// The line whose output is shown, and why there is none when there is none.
function formLine() {
  const i = state.selected;
  const piece = pieceOf(i);
  if (piece && piece[0] !== i) {
    return { why: `Nothing to copy: line ${counted(i + 1)} is a piece of the license text ` +
      `joined on line ${counted(piece[0] + 1)}; select that line for its output.` };
  }
  const line = piece ? (selectedRow()?.joined ?? joinedLine(piece, core)) : decodeLine(i);
  if (line.verdict !== VERDICT.ok) {
    return { why: `Nothing to copy: line ${counted(i + 1)} is refused, and hvlic prints no ` +
      "record for it." };
  }
  return { line, joined: piece };
}

function showForm() {
  const any = state.lines > 0 && state.selected < state.lines;
  ui.selectedLine.textContent = any ? counted(state.selected + 1) : "";
  $("form-line").hidden = !any;
  $("form-no-line").hidden = any;
  state.shownForm = new Uint8Array(0);
  let why = "Nothing to copy yet: no license text has been given.";
  let joined = "";
  if (any) {
    const shown = formLine();
    why = shown.why ?? "";
    if (shown.line) state.shownForm = shown.line.forms[Number(ui.formNumber.value)];
    if (shown.joined) {
      joined = ` (lines ${counted(shown.joined[0] + 1)}\u2013${counted(shown.joined[1] + 1)} ` +
        "joined)";
    }
  }
  $("form-joined").textContent = joined;
  ui.form.textContent = utf8.decode(state.shownForm);
  $("download-form").textContent = any ? `Download ${formName()}` : "Download hvlic output";
  offer("form-note", why);
  // A field that a short text does not reach has no value to copy.
  const tr = selectedRow();
  for (const button of document.querySelectorAll("[data-copy-value]")) {
    const cell = tr?.querySelector(`td.value[data-label="${button.dataset.copyValue}"]`);
    if (!why && cell?.copyText === undefined) button.disabled = true;
  }
}
