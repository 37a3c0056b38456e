// node assemble_page.js LOADER WASM FRONT PAGE_DIR [PAGE_FILE]...: makes the
// page's folder: the .wasm; garvo-core.js, the compiler's loader and the
// core's front in one scope, so that the script defines createGarvo alone;
// garvo-wasm.js, the .wasm's bytes in base64 for a page opened from a file,
// which may fetch nothing; and the page's own files, copied.
"use strict";
const fs = require("fs");
const path = require("path");

const [loader, wasm, front, pageDir, ...pageFiles] = process.argv.slice(2);
fs.mkdirSync(pageDir, { recursive: true });
fs.copyFileSync(wasm, path.join(pageDir, "garvo.wasm"));
// createGarvo.script is the script's own text: the page starts its worker
// from a Blob URL of it, since a page opened from a file may fetch no script.
const core =
  "(function garvoCore() {\n" + fs.readFileSync(loader, "utf8") + "\n" + fs.readFileSync(front, "utf8") +
  '\nglobalThis.createGarvo.script = "(" + garvoCore + ")();\\n";\n})();\n';
fs.writeFileSync(path.join(pageDir, "garvo-core.js"), core);
const base64 = fs.readFileSync(wasm).toString("base64");
fs.writeFileSync(path.join(pageDir, "garvo-wasm.js"), 'globalThis.GARVO_WASM_BASE64 = "' + base64 + '";\n');
for (const file of pageFiles) {
  fs.copyFileSync(file, path.join(pageDir, path.basename(file)));
}
