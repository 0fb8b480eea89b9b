// An export of the WebAssembly module; a host build (for analysers) exports
// nothing.
#pragma once

#if defined(__wasm__)
#define MODULE_EXPORT(name) [[clang::export_name(#name)]]
#else
#define MODULE_EXPORT(name)
#endif
