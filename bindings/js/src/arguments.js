// Arguments as the calls check them: a wrong one is a TypeError that names
// the call and the argument.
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
