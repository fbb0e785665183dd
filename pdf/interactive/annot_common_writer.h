// The opening entries of every annotation dictionary.
#pragma once

#include <string_view>

#include "core/error_codes.h"
#include "interactive/annot_record.h"

namespace docforge {

struct DocumentContext;

// "<<", /Type, /Subtype, /Rect (also when empty), /C, /Contents, /M, /F, /H, /BS and /Border; the
// dictionary is left open for the kind's own entries and its ">>".
ErrorCode WriteAnnotCommon(DocumentContext& ctx, const AnnotCommon& common, uint32_t kind);

// "/Border [ 0 0 0 ]" without a width, else "/Border [0 0 w [dashes] ]" with the width
// rounded to a whole number; a line feed ends it.
ErrorCode WriteBorderArray(DocumentContext& ctx, const BorderStyle& border);

// "/key", the text as a text string (PDFDocEncoding when it can, else UTF-16) and a line
// feed.
ErrorCode WriteTextEntry(DocumentContext& ctx, std::string_view key, std::u16string_view text);

}  // namespace docforge
