// A strict check of a written PDF, free of any test framework so that fuzz targets link
// it too: the file read by libqpdf without recovery, every cross-reference offset at its
// object, every stream's length exact, every content stream held to the operator rules
// of content_rules.h, and the text the pages show read through their fonts: no ToUnicode
// CMap maps a code to two texts, no code that draws .notdef reads back as text, and no
// code of a simple font reads back as a control character where pdf.js reads a code
// without a text as the character of its value.
#pragma once
#include <string>

namespace pptest {

// Findings about the PDF at `path`, one line each, every line beginning "[strict] "
// ("" when the file is clean). `password` opens an encrypted file. With `shown_text`, the
// codes the pages show, in the order of their content, read back through their fonts'
// ToUnicode CMaps (or WinAnsiEncoding) as that text, where a code that reads back as
// nothing may stand for one character its font lacks, a simple Type 1 font may leave out
// a character none of its codes reads back as, and variation selectors may be left out.
std::string StrictPdfCheck(const std::string& path, const std::string& password = {},
                           const std::u16string* shown_text = nullptr);

}  // namespace pptest
