// The module's memory as the script uses it: places taken for good above
// __heap_base (buffers of fixed size, walks' states), then the scratch area,
// used within one call and grown as needed. The views follow the memory
// when it grows, so read them from here each time, never keep one.
// `layout` holds the C interface's constants, sizes and offsets as the
// module gives them (module_layout): layout.TEXT_MAX, layout["fields.sn"].
/* exported hvlicMemory */
function hvlicMemory(m) {
  // Node's Buffer makes a short string of bytes in half the time that the
  // standard ways take.
  const NodeBuffer = typeof Buffer === "function" && typeof Buffer.from === "function"
    ? Buffer : null;
  let bytes, i32, u32, u64, f64, node;
  function views() {
    node = NodeBuffer && NodeBuffer.from(m.memory.buffer);
    bytes = new Uint8Array(m.memory.buffer);
    i32 = new Int32Array(m.memory.buffer);
    u32 = new Uint32Array(m.memory.buffer);
    u64 = new BigUint64Array(m.memory.buffer);
    f64 = new Float64Array(m.memory.buffer);
  }
  function reserve(end) {
    const have = m.memory.buffer.byteLength;
    if (end > have) m.memory.grow(Math.ceil((end - have) / 65536));
    if (bytes === undefined || bytes.buffer !== m.memory.buffer) views();
  }
  let next = m.__heap_base.value;
  const aligned = (place) => (place + 15) & ~15;
  // A place of `size` bytes for good.
  function take(size) {
    const place = aligned(next);
    next = place + size;
    reserve(next);
    return place;
  }
  // A place of `size` bytes for one call, after everything taken.
  function scratch(size) {
    const place = aligned(next);
    reserve(place + size);
    return place;
  }
  // The bytes of data copied to the scratch area; returns their place.
  function place(data) {
    const p = scratch(data.length);
    bytes.set(data, p);
    return p;
  }
  // The bytes at [p, end) as a string of one character each (ASCII text).
  // Buffer's latin1Slice is what toString("latin1") calls after looking up
  // the encoding, a third of the time for a short field.
  function latin1(p, end) {
    if (node) {
      return typeof node.latin1Slice === "function" ? node.latin1Slice(p, end)
        : node.toString("latin1", p, end);
    }
    return String.fromCharCode.apply(null, bytes.subarray(p, end));
  }
  // A byte-order mark at the start of a text is part of its text.
  const utf8 = new TextDecoder("utf-8", { ignoreBOM: true });
  function cString(p) {
    const end = bytes.indexOf(0, p);
    return utf8.decode(bytes.subarray(p, end));
  }
  reserve(next);
  const layout = {};
  for (const line of cString(m.module_layout()).split("\n")) {
    const [name, value] = line.split("=");
    if (value !== undefined) layout[name] = Number(value);
  }
  return {
    m,
    layout,
    get bytes() { return bytes; },
    get i32() { return i32; },
    get u32() { return u32; },
    get u64() { return u64; },
    get f64() { return f64; },
    take, scratch, place, cString, utf8, latin1,
  };
}
