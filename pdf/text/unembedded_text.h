// Text that a face written without its program can carry. A face whose licence forbids
// embedding is written as a simple font with a named encoding, or through a predefined
// CMap, which readers render and extract without the program; glyph ids name nothing
// without it, so text that would need them is refused with the call.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;
struct FontRecord;

// 0 when the selected font carries `shown` in `text_mode`; otherwise 3025 for a face whose
// licence is restricted, 3026 for one that allows only bitmaps or no known use, recorded
// with the face's name: glyph text, or characters that would take the face's glyph-id form.
ErrorCode CheckUnembeddedText(DocumentContext& ctx, std::u16string_view shown, int32_t text_mode);
// Whether the record's form takes any text without looking at it: it carries its program.
bool TakesAnyText(const FontRecord& r);

}  // namespace docforge
