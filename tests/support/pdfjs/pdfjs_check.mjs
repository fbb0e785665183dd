// Opens a PDF with pdf.js (the reader in browsers) and walks every page: its operator list
// (which loads each font program) and its text. Prints every warning pdf.js gives and exits
// non-zero when the document cannot be opened or a page fails.
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";
import fs from "node:fs";

// Usage: node pdfjs_check.mjs FILE [PASSWORD] [FOLDER holding node_modules/pdfjs-dist] [text]
// With "text", the text pdf.js reads from the pages follows as one line per page, behind
// "text: ".
const [file, password, modules, mode] = process.argv.slice(2);
const require = createRequire(path.join(modules || process.cwd(), "noop.js"));
const pdfjs = await import(pathToFileURL(require.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);

const lines = [];
const texts = [];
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
    const content = await page.getTextContent();
    const text = content.items.map((item) => item.str ?? "").join("");
    // A control character in the text is a code read back as nothing any reader shows.
    const control = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F]/u.exec(text);
    if (control)
      lines.push(`warning: page ${i} reads back with the control character U+${
        control[0].codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}`);
    if (mode === "text") texts.push("text: " + text);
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
for (const t of texts) origLog(t);
process.exit(failed ? 1 : 0);
