// The README's examples (its ```js blocks), for the tests that run them and
// for tsc. As a program, writes each into the current folder as TypeScript
// (readme-N.mts, or readme-N.cts for one that uses require()):
//
//   node readme_examples.mjs node_modules/hvlic/README.md

import { readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

// [{ code, commonjs, printed }]: printed holds what the comments after its
// console.log lines say they print, in order.
export function readmeExamples(readme) {
  return [...readme.matchAll(/^( *)```js\n([\s\S]*?)^\1```/gm)].map(([, indent, body]) => {
    const code = body.replace(new RegExp(`^${indent}`, "gm"), "");
    const printed = [...code.matchAll(/^\s*console\.log\(.*\);\s*\/\/ (.*)$/gm)].map((m) => m[1]);
    return { code, commonjs: /\brequire\(/.test(code), printed };
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const examples = readmeExamples(readFileSync(process.argv[2], "utf8"));
  examples.forEach(({ code, commonjs }, n) => {
    writeFileSync(`readme-${n}.${commonjs ? "cts" : "mts"}`, commonjs ? code : `${code}\nexport {};\n`);
  });
}
