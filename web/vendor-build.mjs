// Bundles the parts of CodeMirror the page's source panel uses into one ES module, so the
// page loads one file instead of a dozen packages' modules with their bare imports.
//
//   node web/vendor-build.mjs <file to write> [node_modules folder]
//
// esbuild is pinned in package.json; nothing is fetched.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = dirname(fileURLToPath(import.meta.url));

/** What the source panel (src/source/) imports; the bundle exports nothing else. */
const ENTRY = `
export { EditorState, RangeSetBuilder, StateEffect, StateField } from "@codemirror/state";
export { Decoration, EditorView, keymap, lineNumbers } from "@codemirror/view";
export { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
export { tags } from "@lezer/highlight";
export { cpp, cppLanguage } from "@codemirror/lang-cpp";
export { lintGutter, setDiagnostics } from "@codemirror/lint";
export { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
`;

async function main([out, modules = join(here, "node_modules")]) {
  if (!out) {
    console.error("usage: node vendor-build.mjs <file to write> [node_modules folder]");
    return 2;
  }
  const require = createRequire(join(modules, "noop.js"));
  const esbuild = await import(require.resolve("esbuild"));
  await esbuild.build({
    stdin: { contents: ENTRY, resolveDir: modules, loader: "js", sourcefile: "codemirror-entry.js" },
    bundle: true,
    format: "esm",
    minify: true,
    legalComments: "none",
    target: "es2020",
    outfile: out,
    logLevel: "warning",
  });
  return 0;
}

process.exitCode = await main(process.argv.slice(2));
