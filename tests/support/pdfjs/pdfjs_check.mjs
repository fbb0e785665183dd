// Opens a PDF with pdf.js (the reader in browsers) and walks every page: its operator list
// (which loads each font program) and its text. Prints every warning pdf.js gives and exits
// non-zero when the document cannot be opened or a page fails.
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";
import fs from "node:fs";
import net from "node:net";

// Usage: node pdfjs_check.mjs FILE [PASSWORD] [FOLDER holding node_modules/pdfjs-dist] [text]
// With "text", the text pdf.js reads from the pages follows as one line per page, behind
// "text: ".
//
// Or: node pdfjs_check.mjs --serve SOCKET FOLDER [IDLE_SECONDS]
// Loads pdf.js once and checks one file for each connection to the Unix socket SOCKET,
// one at a time: the request is FILE, PASSWORD and MODE, each ended by a NUL byte; the
// answer is what the command above prints, then "exit: N" with its exit status. Leaves
// after IDLE_SECONDS (default 900) without a request. Loading pdf.js takes most of a
// one-file run, so the tests check through such servers when one is up
// (tests/support/pdfjs/check_servers.sh).
const serving = process.argv[2] === "--serve";
const [file, password, modules, mode] = serving ? [] : process.argv.slice(2);
const folder = serving ? process.argv[4] : modules;
const require = createRequire(path.join(folder || process.cwd(), "noop.js"));
const pdfjs = await import(pathToFileURL(require.resolve("pdfjs-dist/legacy/build/pdf.mjs")).href);
const dist = path.dirname(require.resolve("pdfjs-dist/package.json"));

// Checks one file; gives the lines to print and the exit status.
async function check(file, password, mode) {
  const lines = [];
  const texts = [];
  const origLog = console.log;
  const origWarn = console.warn;
  const origError = console.error;
  console.log = (...a) => lines.push(a.join(" "));
  console.warn = console.log;
  console.error = console.log;
  let failed = false;
  try {
    const data = new Uint8Array(fs.readFileSync(file));
    const doc = await pdfjs.getDocument({
      data, password: password || undefined, verbosity: pdfjs.VerbosityLevel.WARNINGS,
      disableFontFace: true, useSystemFonts: false, isEvalSupported: false,
      standardFontDataUrl: path.join(dist, "standard_fonts") + "/",
      cMapUrl: path.join(dist, "cmaps") + "/",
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
  console.warn = origWarn;
  console.error = origError;
  // Without the optional canvas package pdf.js says it cannot draw; it still parses every
  // content stream and font program, which is what is judged here.
  const printed = lines.filter((l) => !/Cannot polyfill/.test(l)).concat(texts);
  return { printed, status: failed ? 1 : 0 };
}

if (!serving) {
  const { printed, status } = await check(file, password, mode);
  for (const l of printed) console.log(l);
  process.exit(status);
}

const socket = process.argv[3];
const idle = 1000 * Number(process.argv[5] || 900);
// One check at a time: the console is captured per check.
let queue = Promise.resolve();
let timer = setTimeout(() => process.exit(0), idle);
const server = net.createServer((connection) => {
  let request = Buffer.alloc(0);
  connection.on("error", () => {});
  connection.on("data", (chunk) => {
    request = Buffer.concat([request, chunk]);
    const fields = request.toString("utf8").split("\0");
    if (fields.length < 4) return;
    const [file, password, mode] = fields;
    queue = queue.then(async () => {
      clearTimeout(timer);
      const { printed, status } = await check(file, password, mode);
      connection.end(printed.map((l) => l + "\n").join("") + `exit: ${status}\n`);
      timer = setTimeout(() => process.exit(0), idle);
    });
  });
});
server.on("error", (e) => {
  console.error("pdfjs_check: " + e.message);
  process.exit(2);
});
server.listen(socket);
