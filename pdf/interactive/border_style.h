// The border style dictionary /BS of an annotation.
#pragma once

#include "core/error_codes.h"
#include "interactive/annot_record.h"

namespace docforge {

struct DocumentContext;

// Nothing for a solid border of width 0 without dashes; else
// "/BS << /Type /Border /S /<letter> [/W w] [/D [dashes]] >>" (dashes for style D only).
ErrorCode WriteBorderStyleDict(DocumentContext& ctx, const BorderStyle& border);

}  // namespace docforge
