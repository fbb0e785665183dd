// The border style dictionary /BS of an annotation.
#pragma once

#include "core/error_codes.h"
#include "docforge.h"
#include "interactive/annot_record.h"

namespace docforge {

struct DocumentContext;

// Nothing for a solid border of width 0 without dashes; else
// "/BS << /Type /Border /S /<letter> [/W w] [/D [dashes]] >>" (dashes for style D only).
ErrorCode WriteBorderStyleDict(DocumentContext& ctx, const BorderStyle& border);

// The caller's border: style and width; dash lengths (and their phase) replace the ones
// held when the call gives some.
void CopyBorder(BorderStyle& border, const BorderParams& params);

}  // namespace docforge
