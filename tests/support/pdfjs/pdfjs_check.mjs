// Opens a PDF with pdf.js (the reader in browsers) and walks every page: its operator list
// (which loads each font program) and its text. Prints every warning pdf.js gives and exits
// non-zero when the document cannot be opened or a page fails.
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";
import fs from "node:fs";

// Usage: node pdfjs_check.mjs FILE [PASSWORD] [FOLDER holding node_modules/pdfjs-dist]
const [file, password, modules] = process.argv.slice(2);
const require = createRequire(path.join(modules || process.cwd(), "noop.js"));
const pdfjs = await import(pathToFileURL(require.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);

const lines = [];
const origLog = console.log;
console.log = (...a) => lines.push(a.join(" "));
console.warn = console.log;
console.error = console.log;
let failed = false;
try {
  const data = new Uint8Array(fs.readFileSync(file));
  const doc = await pdfjs.getDocument({
    data, password: password || undefined, verbosity: pdfjs.VerbosityLevel.WARNINGS,
    disableFontFace: true, useSystemFonts: false, isEvalSupported: false,
    standardFontDataUrl: path.join(path.dirname(require.resolve("pdfjs-dist/package.json")), "standard_fonts") + "/",
    cMapUrl: path.join(path.dirname(require.resolve("pdfjs-dist/package.json")), "cmaps") + "/",
    cMapPacked: true,
  }).promise;
  for (let i = 1; i <= doc.numPages; i++) {
    const page = await doc.getPage(i);
    await page.getOperatorList({ annotationMode: pdfjs.AnnotationMode.ENABLE_FORMS });
    await page.getTextContent();
    await page.getAnnotations();
  }
  await doc.destroy();
} catch (e) {
  failed = true;
  lines.push("error: " + (e && e.message ? e.message : String(e)));
}
console.log = origLog;
// Without the optional canvas package pdf.js says it cannot draw; it still parses every
// content stream and font program, which is what is judged here.
for (const l of lines) if (!/Cannot polyfill/.test(l)) origLog(l);
process.exit(failed ? 1 : 0);
