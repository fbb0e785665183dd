// A strict check of a written PDF, free of any test framework so that fuzz targets link
// it too: the file read by libqpdf without recovery, every cross-reference offset at its
// object, every stream's length exact, and every content stream held to the operator
// rules of content_rules.h.
#pragma once
#include <string>

namespace pptest {

// Findings about the PDF at `path`, one line each, every line beginning "[strict] "
// ("" when the file is clean). `password` opens an encrypted file.
std::string StrictPdfCheck(const std::string& path, const std::string& password = {});

}  // namespace pptest
