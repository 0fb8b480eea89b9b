// The library's walk over lines, fed in chunks, in the module's memory.
//
//   const walks = hvlicWalks(memory);
//   const walk = walks.open(walks.JSONL, walks.flags(options, "jsonl", false));
//   walk.push(bytes, emit); walk.end(emit); walk.counts(); walk.close();
//
// push feeds bytes and calls emit(place, length) for each stretch of output
// in the module's memory (valid until the next call into the module); end
// ends the input. After end() the walk is spent.
/* global hvlicFlag, hvlicIsBytes */
/* exported hvlicWalks, hvlicChunkReader */
function hvlicWalks(memory) {
  const { m, layout } = memory;
  const INPUT_ROOM = 1 << 18;           // bytes of input handed to the walk at a time
  const OUTPUT_ROOM = 1 << 19;          // bytes of output the walk writes at a time
  const size = m.hvlic_walk_size();
  const output = memory.take(OUTPUT_ROOM);
  const written = memory.take(16);
  const counts = memory.take(layout["totals.size"]);

  // States of walks no longer used, for the next walk to take. A walk that
  // is dropped without an end returns its state when it is collected.
  const freeStates = [];
  const dropped = typeof FinalizationRegistry === "function"
    ? new FinalizationRegistry((state) => freeStates.push(state)) : null;

  function open(format, flags) {
    const state = freeStates.pop() ?? memory.take(size);
    if (m.hvlic_walk_start(state, size, format, flags) === 0) {
      freeStates.push(state);
      throw new Error("hvlic: the walk did not start");
    }
    const handle = {};
    let isOpen = true;
    const walk = {
      push(data, emit) {
        if (!isOpen) throw new TypeError("hvlic: the walk has ended");
        for (let from = 0; from < data.length;) {
          const length = Math.min(data.length - from, INPUT_ROOM);
          const input = memory.place(data.subarray(from, from + length));
          for (let used = 0; used < length;) {
            const consumed = m.hvlic_walk_feed(state, input + used, length - used, output,
                                               OUTPUT_ROOM, written);
            const wrote = memory.u32[written >> 2];
            if (consumed === 0 && wrote === 0) throw new Error("hvlic: the walk made no progress");
            if (wrote > 0) emit(output, wrote);
            used += consumed;
          }
          from += length;
        }
      },
      end(emit) {
        if (!isOpen) return;
        m.hvlic_walk_end(state, output, OUTPUT_ROOM, written);
        const wrote = memory.u32[written >> 2];
        if (wrote > 0) emit(output, wrote);
        walk.close();
      },
      close() {
        if (!isOpen) return;
        isOpen = false;
        dropped?.unregister(handle);
        freeStates.push(state);
      },
      counts() {
        m.hvlic_walk_counts(state, counts);
        const u64 = memory.u64;
        return { lines: Number(u64[(counts + layout["totals.lines"]) >> 3]),
                 refused: Number(u64[(counts + layout["totals.refused"]) >> 3]) };
      },
    };
    dropped?.register(walk, state, handle);
    return walk;
  }

  // The walk's flags from a call's options: strict, and for CSV header.
  function flags(options, name, csv) {
    let value = hvlicFlag(options, "strict", name, false) ? layout.STRICT : 0;
    if (csv && hvlicFlag(options, "header", name, true)) value |= layout.WALK_HEADER;
    return value;
  }

  return { open, flags, JSONL: layout.WALK_JSONL, CSV: layout.WALK_CSV, ITEMS: layout.WALK_ITEMS,
           STRICT: layout.STRICT };
}

// A stream's chunks as bytes: bytes as they are, a string as its UTF-8. A
// high surrogate at a string chunk's end waits for its pair in the next.
function hvlicChunkReader(name) {
  const encoder = new TextEncoder();
  let pending = "";
  return {
    bytes(chunk) {
      if (typeof chunk === "string") {
        let text = pending + chunk;
        pending = "";
        const last = text.charCodeAt(text.length - 1);
        if (last >= 0xd800 && last <= 0xdbff) {
          pending = text.slice(-1);
          text = text.slice(0, -1);
        }
        return encoder.encode(text);
      }
      if (pending !== "") {
        const held = encoder.encode(pending);
        pending = "";
        const rest = this.bytes(chunk);
        const joined = new Uint8Array(held.length + rest.length);
        joined.set(held);
        joined.set(rest, held.length);
        return joined;
      }
      if (hvlicIsBytes(chunk)) return chunk;
      if (ArrayBuffer.isView(chunk)) {
        return new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
      }
      if (chunk instanceof ArrayBuffer) return new Uint8Array(chunk);
      throw new TypeError(`hvlic.${name}: a chunk must be a string, a Uint8Array, an ArrayBuffer or a view of one`);
    },
    rest: () => (pending === "" ? new Uint8Array(0) : encoder.encode(pending)),
  };
}
