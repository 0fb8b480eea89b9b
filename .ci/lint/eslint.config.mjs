// ESLint for the JavaScript of the npm package and the web page, run from the
// project folder by .ci/lint.sh (file patterns are relative to it). The files
// are scripts, not modules: the build joins bindings/js/hvlic_core.js into
// the package's modules and into the page's script, which run in Node.js,
// browsers and workers.
import js from "@eslint/js";
import globals from "globals";

// What hvlic_core.js gives the files that it is joined with.
const coreCalls = ["hvlicOpen", "hvlicOpenSync"];

export default [
  js.configs.recommended,
  {
    files: ["bindings/js/**/*.js", "web/**/*.js"],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: "script",
      globals: { ...globals.browser, ...globals.worker, ...globals.node },
    },
  },
  {
    files: ["bindings/js/hvlic_core.js"],
    rules: {
      "no-unused-vars": ["error", { varsIgnorePattern: `^(${coreCalls.join("|")})$` }],
    },
  },
  {
    files: ["web/**/*.js"],
    languageOptions: {
      globals: Object.fromEntries(coreCalls.map((name) => [name, "readonly"])),
    },
  },
];
