// Arguments as the calls check them: a wrong one is a TypeError that names
// the call and the argument.
/* exported hvlicOptions, hvlicFlag, hvlicIsBytes, hvlicBytesOf, HVLIC_INPUT_KINDS */
function hvlicOptions(options, name) {
  if (options === undefined) return {};
  if (options === null || typeof options !== "object") {
    throw new TypeError(`hvlic.${name}: options must be an object`);
  }
  return options;
}

function hvlicFlag(options, key, name, otherwise) {
  const value = options[key];
  if (value === undefined) return otherwise;
  if (typeof value !== "boolean") {
    throw new TypeError(`hvlic.${name}: options.${key} must be a boolean`);
  }
  return value;
}

function hvlicIsBytes(value) {
  return value instanceof Uint8Array ||
    (ArrayBuffer.isView(value) && value[Symbol.toStringTag] === "Uint8Array");
}

// The bytes of what every call takes besides a string: a Uint8Array, an
// ArrayBuffer or a view of one (a DataView, a Buffer), as a Uint8Array over
// the same memory; null for anything else.
function hvlicBytesOf(value) {
  if (hvlicIsBytes(value)) return value;
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  return null;
}

const HVLIC_INPUT_KINDS = "a string, a Uint8Array, an ArrayBuffer or a view of one (DataView, Buffer)";
