// The module's instance from its text: the module in base64, or, where room
// counts (hvlic.html), the module compressed with deflate (zlib's format) in
// base64, which takes half the room.
/* exported hvlicInstantiate, hvlicInstantiateSync */
function hvlicBase64Bytes(text) {
  const packed = atob(text);
  const bytes = new Uint8Array(packed.length);
  for (let i = 0; i < packed.length; i++) bytes[i] = packed.charCodeAt(i);
  return bytes;
}

async function hvlicModuleBytes(text) {
  const bytes = hvlicBase64Bytes(text);
  if (bytes[0] === 0 && bytes[1] === 0x61 && bytes[2] === 0x73 && bytes[3] === 0x6d) return bytes;
  const inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
  return new Uint8Array(await new Response(inflated).arrayBuffer());
}

// Whatever the module imports is answered with failure: nothing reaches it.
function hvlicImports(compiled) {
  const imports = {};
  for (const wanted of WebAssembly.Module.imports(compiled)) {
    (imports[wanted.module] ??= {})[wanted.name] = () => 52;
  }
  return imports;
}

// Resolves to the module's exports.
async function hvlicInstantiate(moduleText) {
  const compiled = await WebAssembly.compile(await hvlicModuleBytes(moduleText));
  return (await WebAssembly.instantiate(compiled, hvlicImports(compiled))).exports;
}

// For a module in plain base64 only; synchronous compilation of a module this
// size is refused on a browser's main thread, allowed in Node.js and workers.
function hvlicInstantiateSync(moduleText) {
  const compiled = new WebAssembly.Module(hvlicBase64Bytes(moduleText));
  return new WebAssembly.Instance(compiled, hvlicImports(compiled)).exports;
}
