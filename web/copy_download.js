// Copy and download: what the buttons offer (disabled, with a note that says
// why, while they have nothing of the run shown to act on), copying with a
// word beside the button on what the clipboard did, and downloads that hold
// the whole output of the run shown.
/* global SHOWN_MAX, $, state, utf8, element, startWorker */
/* exported offer, shown, copyText, download, downloadBatch */

// Copy and download buttons are disabled while they have nothing to act
// on, and a note beside them says why.
function offer(note, why) {
  $(note).textContent = why;
  $(note).hidden = !why;
  for (const id of $(note).dataset.buttons.split(/\s+/)) $(id).disabled = Boolean(why);
}

// Output for the page: whole, or its first lines when it is long or only
// its head is at hand (more).
function shown(bytes, more) {
  if (bytes.length <= SHOWN_MAX && !more) return utf8.decode(bytes);
  const end = bytes.lastIndexOf(10, Math.min(SHOWN_MAX, bytes.length - 1)) + 1;
  return utf8.decode(bytes.subarray(0, end)) + "\u2026 (the rest is in the download)\n";
}

// Words in `said` (beside the button pressed, a live region) for a while.
function say(said, words) {
  said.textContent = words;
  clearTimeout(said.timer);
  said.timer = setTimeout(() => {
    said.textContent = "";
  }, 6000);
}

// Copies text and says in `said`, beside the button pressed, whether the
// clipboard took it: "copied" only once it has, and otherwise what failed.
function copyText(text, what, said) {
  if (!text) {
    say(said, `Nothing copied: ${what} is empty.`);
    return;
  }
  const bySelection = () => {
    const holder = element("textarea");
    holder.value = text;
    document.body.append(holder);
    holder.select();
    let copied = false;
    try {
      copied = document.execCommand("copy");
    } catch {
      copied = false;
    }
    holder.remove();
    return copied;
  };
  const failed = (reason) => say(said, `Not copied: ${reason}. Select the text and copy it ` +
    "with the keyboard instead.");
  if (!navigator.clipboard?.writeText) {
    if (bySelection()) say(said, `${what} copied.`);
    else failed("this browser gives the page no clipboard");
    return;
  }
  navigator.clipboard.writeText(text).then(() => say(said, `${what} copied.`), (error) => {
    if (bySelection()) say(said, `${what} copied.`);
    else failed(`the browser refused the clipboard (${error?.message || error})`);
  });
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

// hvlic-batch's output for all lines of the run shown: at hand, or, when
// only its head is (a large file, or one whose run was stopped), written
// again by a worker from the bytes that the run read, straight into a Blob.
function downloadBatch(kind, name, type) {
  const atHand = !state.more && !(state.source.file && state.stopped);
  if (atHand) {
    download(state[kind], name, type);
    return;
  }
  const run = state.run;
  const button = $(`download-${kind}`);
  const said = $(`copy-${kind}-done`);
  button.disabled = true;
  said.textContent = `Writing ${name}\u2026`;
  const worker = startWorker({ file: state.source.file.slice(0, state.read), kind });
  const abandon = () => worker.terminate();
  state.writers.add(abandon);
  worker.onmessage = ({ data }) => {
    worker.terminate();
    state.writers.delete(abandon);
    if (run !== state.run) return;
    button.disabled = false;
    said.textContent = data.error ? `${name} could not be written: ${data.error}` : "";
    if (data.blob) download(data.blob, name, type);
  };
}
