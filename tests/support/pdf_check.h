// The project's PDF check: every PDF a test writes must pass every independent reader.
#pragma once
#include <string>

namespace pptest {

// Runs qpdf --check, mutool draw, Ghostscript with -dPDFSTOPONERROR, pdftoppm, pdf.js
// (tests/support/pdfjs) and a reference-integrity walk (pikepdf) and the strict check (strict_pdf_check.h) over
// `path`; each finding is a gtest failure that
// names the reader and quotes what it said. `password` opens an encrypted file.
void ExpectValidPdf(const std::string& path, const std::string& password = {});

// The same checks, returning the findings instead ("" when the file is clean).
std::string CheckPdf(const std::string& path, const std::string& password = {});

}  // namespace pptest
