// Small PDF files written byte by byte for the checks' own tests.
#pragma once
#include <string>

namespace pptest {

// A whole file around `body`, objects "N 0 obj ... endobj" numbered from 1, object 1 the
// catalog: its cross-reference section lists every "N 0 obj" that begins a line, at its
// offset plus `offset_error` for object `wrong_offset`, and its trailer's /Root is 1 0 R.
std::string PdfFileOf(const std::string& body, int wrong_offset = 0, int offset_error = 0);

}  // namespace pptest
