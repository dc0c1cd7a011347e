// Minifies the site's scripts as they go into it:
//
//   node minify.mjs module FROM... FOLDER   ES modules, each into FOLDER
//   node minify.mjs script FILE             a program's script, in place
//
// A module keeps its exports' names. A program's script is a classic script
// whose top-level names are its own but for Module, which the page sets
// before it loads and reads after.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

// Debian's terser is a CommonJS library on NODE_PATH, which import does not search.
const { minify } = createRequire(import.meta.url)('terser');

const [kind, ...files] = process.argv.slice(2);
const settings = {
  module: { module: true, compress: { passes: 2 } },
  script: { toplevel: true, compress: { passes: 2 }, mangle: { reserved: ['Module'] } },
}[kind];
if (!settings || files.length < (kind === 'module' ? 2 : 1)) {
  console.error('usage: minify.mjs module FROM... FOLDER | minify.mjs script FILE');
  process.exit(2);
}
const pairs = kind === 'module' ? files.slice(0, -1).map(f => [f, path.join(files.at(-1), path.basename(f))]) : [[files[0], files[0]]];
for (const [from, to] of pairs) {
  const result = await minify(fs.readFileSync(from, 'utf8'), settings);
  fs.writeFileSync(to, result.code);
}
