// Node programs load their wasm from the file beside them: node's own fetch
// takes no file paths, and the runtime would try it first.
if (typeof process === 'object' && typeof require === 'function' && typeof __filename === 'string') {
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
}
