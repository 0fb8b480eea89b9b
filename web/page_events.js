// The page's events, and its start: in the page, the module is opened and
// the controls listen; in the worker made from this script, the job waits.
/* global FORMS, PAGE_SIZE, $, ui, state, inPage, isReady, openModule, readText, paste, fitBox,
   readFile, join, select, selectStep, setFilter, nextProblem, viewLength, lineAtPosition,
   copyText, download, downloadBatch, formName, showForm, shown, selectedRow, work */

function listenToInput() {
  ui.input.addEventListener("input", () => readText(ui.input.value));
  ui.input.addEventListener("paste", paste);
  $("show-input").addEventListener("click", () => {
    state.boxShown = true;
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
  // Cleared as a file is chosen, so that choosing the same file again reads it
  // again; the input names the file open until the box holds the input.
  ui.file.addEventListener("click", () => {
    ui.file.value = "";
  });
  ui.file.addEventListener("change", () => {
    if (ui.file.files.length) readFile(ui.file.files[0]);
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
    try {
      ui.file.files = event.dataTransfer.files; // so that the input names the file
    } catch {
      ui.file.value = "";
    }
    readFile(event.dataTransfer.files[0]);
  });
  $("cancel").addEventListener("click", () => {
    state.stop = true;
    state.reading?.cancel();
  });
}

function listenToTable() {
  ui.body.addEventListener("click", (event) => {
    const joining = event.target.closest("[data-join]");
    if (joining) {
      join(Number(joining.dataset.join));
      return;
    }
    if (event.target.closest("button")) return;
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
      if (isReady()) setFilter(button.dataset.filter);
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
  ui.goToLine.addEventListener("change", () => {
    const wanted = Number(ui.goToLine.value);
    if (Number.isInteger(wanted) && wanted >= 1) select(wanted - 1, true);
  });
}

function listenToOutputs() {
  ui.formNumber.addEventListener("change", () => {
    if (isReady()) showForm();
  });
  $("copy-form").addEventListener("click", () =>
    copyText(ui.form.textContent, "hvlic output", $("copy-form-done")));
  for (const button of document.querySelectorAll("[data-copy-value]")) {
    button.addEventListener("click", () => {
      const name = button.dataset.copyValue;
      const cell = selectedRow()?.querySelector(`td.value[data-label="${name}"]`);
      copyText(cell?.copyText ?? "", name, $("copy-value-done"));
    });
  }
  $("download-form").addEventListener("click", () =>
    download(state.shownForm, formName(), FORMS[Number(ui.formNumber.value)].type));
  for (const [kind, name, type, words] of [["jsonl", "hvlic.jsonl", "application/jsonl",
                                            "JSON Lines"],
                                           ["csv", "hvlic.csv", "text/csv", "CSV"]]) {
    $(`copy-${kind}`).addEventListener("click", () => copyText(
      shown(state[kind], state.more), state.more ? `The ${words} shown` : words,
      $(`copy-${kind}-done`)));
    $(`download-${kind}`).addEventListener("click", () => downloadBatch(kind, name, type));
  }
}

if (!inPage) {
  self.onmessage = ({ data }) => work(data).catch((error) => postMessage({ error: String(error) }));
} else {
  openModule($("module").textContent.trim()).then(() => {
    $("version").textContent = state.module.version;
    listenToInput();
    listenToTable();
    listenToOutputs();
    readText(ui.input.value);
  }, (error) => {
    document.body.dataset.state = "failed";
    ui.status.textContent = `This browser could not start the page's WebAssembly: ${error}`;
  });
}
