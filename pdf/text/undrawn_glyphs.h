// Glyphs a face draws only in colour or from bitmaps, with no outline under them, would
// show nothing where they stand, since only outlines are written. Such a face, and text
// of such glyphs, is refused with 1011 before anything is written; the refusal is not
// counted against the document, so the caller may show the text in another face.
#pragma once

#include <string_view>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// 1011 for a face without outlines at all (bitmap glyphs only), or one none of whose
// characters reaches a glyph other than .notdef; *refused tells such a refusal from the
// font service's failures.
ErrorCode RefuseFaceWithoutOutlines(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                                    bool* refused);

// 1011 when the current face is a colour face and a character of `shown` (glyph ids in
// text mode kTextGlyphs) other than a space, control or invisible character has a glyph
// without an outline; kOk otherwise, also with no font in force.
ErrorCode RefuseUndrawnGlyphs(DocumentContext& ctx, std::u16string_view shown, int32_t text_mode);

}  // namespace docforge
