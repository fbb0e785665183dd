// The project's PDF check: every PDF a test writes must pass every independent reader.
#pragma once
#include <string>
#include <vector>

#include "process.h"

namespace pptest {

// Runs qpdf --check and a reference-integrity walk (both through qpdf's library,
// qpdf_checks.h), mutool draw, Ghostscript with -dPDFSTOPONERROR, pdftoppm, pdf.js
// (tests/support/pdfjs) and the strict check (strict_pdf_check.h) over `path`; each
// finding is a gtest failure that names the reader and quotes what it said. `password`
// opens an encrypted file.
void ExpectValidPdf(const std::string& path, const std::string& password = {});
// The same, and the codes the pages show read back through their fonts as `shown`, the
// text the test showed, in order (a character a font lacks may read back as nothing).
void ExpectValidPdfShowing(const std::string& path, const std::u16string& shown, const std::string& password = {});

// The text pdf.js reads from the pages, a line per page (empty when pdf.js is missing
// or cannot open the file).
std::string PdfJsText(const std::string& path, const std::string& password = {});

// The same checks, returning the findings instead ("" when the file is clean); with
// `shown`, the text check of ExpectValidPdfShowing too.
std::string CheckPdf(const std::string& path, const std::string& password = {},
                     const std::u16string* shown = nullptr);

// Ghostscript's part of the check: the command it runs over `path`.
std::vector<std::string> GhostscriptCommand(const std::string& path, const std::string& password = {});
// What that command gives, from the Ghostscript check server listening on `socket_path`
// (tests/support/gs_check_server.cpp; the check asks the one in PdfJsServersFolder(), at
// "gs.sock"); false when no server answers in full.
bool AskGhostscriptServer(const std::string& socket_path, const std::string& path, const std::string& password,
                          CommandResult& result);

// The folder of the check servers (pdf.js, Ghostscript) the PDF check asks (ctest starts
// them); the environment variable PP_PDFJS_SERVERS names another, or none when empty.
std::string PdfJsServersFolder();

}  // namespace pptest
