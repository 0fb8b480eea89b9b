// Bytes shown as readable text: every byte that is not printable text is
// written as an escape (\xNN) in a style of its own, so that nothing in a
// line hides and no value becomes markup.
/* global utf8, element, sequenceLengths */
/* exported hex, visible */

const INVISIBLE = /[\p{Cc}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}\p{Zs}]/u;

function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join(" ");
}

// bytes as text; the character at byte `mark`, if given, is highlighted.
function visible(bytes, mark = -1) {
  const out = document.createDocumentFragment();
  let plain = "";
  const flush = () => {
    if (plain) out.append(plain);
    plain = "";
  };
  const lengths = sequenceLengths(bytes);
  for (let at = 0; at < bytes.length;) {
    const length = lengths[at];
    const piece = bytes.subarray(at, at + Math.max(length, 1));
    const text = length ? utf8.decode(piece) : "";
    const printable = length > 0 && (text === " " || !INVISIBLE.test(text));
    if (at === mark || !printable) {
      flush();
      const shown = printable ? text : Array.from(piece, (b) => "\\x" + hex([b])).join("");
      out.append(element(at === mark ? "mark" : "span", printable ? "" : "escape", shown));
    } else {
      plain += text;
    }
    at += piece.length;
  }
  flush();
  return out;
}
