// The worker that reads a file (or a large text) as a stream through the
// library's walk, off the page's thread.
/* global PIECE, PIECES_MAX, REFUSED, state, concatenate, lineAt, classifyLines, openModule */
/* exported work */

// job.kind "jsonl" or "csv": posts hvlic-batch's output as one Blob,
// gathered as it comes. "lines": walks PIECE bytes or more at a time, each up
// to its last LF, and posts per piece the offset, length and flags of each
// line and the wrapped texts found, with the first job.head bytes of output
// at the end. A line's notes may look at the lines after it, so the last
// PIECES_MAX - 1 lines of a piece wait for the next.
async function work(job) {
  await openModule(job.moduleText);
  const module = state.module;
  const reader = job.file.stream().getReader();
  if (job.kind !== "lines") {
    const writer = module.writer(job.kind);
    let blob = new Blob([]);
    let parts = [];
    let size = 0;
    const keep = (output) => {
      parts.push(output);
      size += output.length;
      if (size < 16 * PIECE) return;
      blob = new Blob([blob, ...parts]);
      parts = [];
      size = 0;
    };
    for (let next; !(next = await reader.read()).done;) keep(writer.push(next.value));
    keep(writer.end());
    postMessage({ blob: new Blob([blob, ...parts]) });
    return;
  }
  const walked = module.lines();
  const head = { jsonl: module.writer("jsonl"), csv: module.writer("csv"), size: 0, more: false,
                 out: { jsonl: [], csv: [] } };
  let carry = new Uint8Array(0);
  let base = 0; // where in the file carry begins
  // The lines waiting for the next piece: their bytes as held, offsets in
  // the file, lengths, flags, and the wrapped texts they belong to.
  let tail = { bytes: [], offsets: [], lengths: [], flags: [], pieces: [] };
  let lineBase = 0; // number of the first line waiting
  for (let done = false; !done;) {
    const chunks = [carry];
    let size = carry.length;
    // carry holds no LF: a line longer than a piece is read on to its end.
    for (let lf = false; !done && (size < PIECE || !lf);) {
      const next = await reader.read();
      if (next.done) {
        done = true;
      } else {
        chunks.push(next.value);
        size += next.value.length;
        lf = lf || next.value.includes(10);
      }
    }
    const data = concatenate(chunks);
    const end = done ? data.length : data.lastIndexOf(10) + 1;
    const piece = data.subarray(0, end);
    carry = data.slice(end);
    const found = [walked.push(piece)];
    if (done) found.push(walked.end());
    if (!head.more) {
      for (const kind of ["jsonl", "csv"]) {
        head.out[kind].push(head[kind].push(piece));
        if (done) head.out[kind].push(head[kind].end());
        head.size += head.out[kind].at(-1).length;
      }
      head.more = head.size > job.head && !done;
      if (head.more) for (const kind of ["jsonl", "csv"]) head[kind].close();
    }
    // The waiting lines, then the piece's.
    const n = found.reduce((sum, f) => sum + f.count, 0);
    const waiting = tail.lengths.length;
    const before = concatenate([new Uint8Array(0), ...tail.bytes]);
    state.input = concatenate([before, piece]);
    Object.assign(state, {
      lines: waiting + n, offsets: new Float64Array(waiting + n),
      lengths: new Uint32Array(waiting + n), flags: new Uint8Array(waiting + n), held: null,
      pieces: new Map(),
    });
    const fileOffsets = new Float64Array(state.lines);
    for (let k = 0, at = 0; k < waiting; k++) {
      state.offsets[k] = at;
      at += tail.bytes[k].length;
      state.lengths[k] = tail.lengths[k];
      state.flags[k] = tail.flags[k];
      fileOffsets[k] = tail.offsets[k];
      if (tail.pieces[k]) state.pieces.set(k, tail.pieces[k]);
    }
    let k = waiting;
    for (const f of found) {
      for (let j = 0; j < f.count; j++, k++) {
        fileOffsets[k] = f.offset[j];
        state.offsets[k] = before.length + f.offset[j] - base;
        state.lengths[k] = f.length[j];
        state.flags[k] = f.verdict[j] ? REFUSED : 0;
      }
    }
    const ready = done ? state.lines : Math.max(state.lines - (PIECES_MAX - 1), 0);
    const runs = [];
    classifyLines(0, ready, state.flags, runs, lineBase);
    tail = { bytes: [], offsets: [], lengths: [], flags: [], pieces: [] };
    for (let w = ready; w < state.lines; w++) {
      tail.bytes.push(lineAt(w).bytes);
      tail.offsets.push(fileOffsets[w]);
      tail.lengths.push(state.lengths[w]);
      tail.flags.push(state.flags[w]);
      tail.pieces.push(state.pieces.get(w));
    }
    lineBase += ready;
    const message = {
      offsets: fileOffsets.slice(0, ready), lengths: state.lengths.slice(0, ready),
      flags: state.flags.slice(0, ready), runs, done,
      // The bytes of the lines sent, which a stopped run's downloads hold.
      read: ready < state.lines ? fileOffsets[ready] : base + end,
    };
    if (done) {
      Object.assign(message, { jsonl: concatenate(head.out.jsonl),
                               csv: concatenate(head.out.csv), more: head.more });
    }
    postMessage(message, [message.offsets.buffer, message.lengths.buffer, message.flags.buffer]);
    base += end;
  }
}
