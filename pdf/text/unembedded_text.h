// Text that a face written without its program can carry. A face whose licence forbids
// embedding is written as a simple font with a named encoding, or through a predefined
// CMap, which readers render and extract without the program; glyph ids name nothing
// without it, so text that would need them is refused with the call, which leaves the
// document as it was.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error_codes.h"
#include "text/font_record.h"

namespace docforge {

struct DocumentContext;

// 0 when the selected font carries `shown` in `text_mode`; otherwise 3025 for a face whose
// licence is restricted, 3026 for one that allows only bitmaps or no known use, recorded
// with the face's name: glyph text, or characters that would take the face's glyph-id form.
// The refusal is not counted against the document.
ErrorCode CheckUnembeddedText(DocumentContext& ctx, std::u16string_view shown, int32_t text_mode);
// Forms written without a program: the licence kinds, and the glyph-id forms that are
// never embedded.
inline bool WithoutProgram(int32_t kind) {
  return kind == kKindRestricted || kind == kKindUnsupportedBits || kind == kKindIdentityRequested ||
         kind == kKindIdentityUnicode || kind == kKindEncodedNoProgram;
}
// Whether the record's form takes any text without looking at it: it carries its program.
inline bool TakesAnyText(const FontRecord& r) {
  return !WithoutProgram(r.font_kind) || SubtypeOf(r) == FontSubtype::kType1;
}

}  // namespace docforge
