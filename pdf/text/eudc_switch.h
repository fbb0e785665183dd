// Characters that the face lacks but an end-user-defined-character (EUDC) font linked to
// it serves are shown and measured in that font: the current request is replaced by a
// copy naming the EUDC face for as long as those characters need it.
#pragma once

#include <cstdint>

#include "core/error_codes.h"
#include "docforge.h"
#include "text/font_service.h"

namespace docforge {

struct DocumentContext;

// Whether the face of `record` shows `c` itself (false) or an EUDC font serves it (true,
// its face in *face). An absent glyph counts as shown by the face; where the character is
// shown (`at_show`) with the missing-glyph option on it fails with 1005. Text is written
// as it was shown: the option set after its show does not refuse it then. `whole`, when
// not 0, is the character `c` begins (a pair's first half), which the refusal names.
ErrorCode CheckGlyph(DocumentContext& ctx, int32_t record, char16_t c, bool* served_by_eudc, EudcFace* face,
                     bool at_show, char32_t whole = 0);

// Selects the EUDC face (its Identity form) in place of the current request, which is
// kept in *saved for SelectRequestAgain.
ErrorCode SelectEudcFont(DocumentContext& ctx, const EudcFace& face, FontRequest* saved);
ErrorCode SelectRequestAgain(DocumentContext& ctx, const FontRequest& saved, int32_t text_mode);

}  // namespace docforge
