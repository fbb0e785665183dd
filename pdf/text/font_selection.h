// Font selection: a FontRequest becomes the current font of the open content target.
#pragma once

#include <cstdint>
#include <string>

#include "core/error_codes.h"
#include "docforge.h"

namespace docforge {

struct DocumentContext;

// pl_SetFont and the re-selections of showing and measurement. `store` copies the request
// into the conditions of new text. The request's colour becomes the fill and stroke
// colour (unless PL_FONT_KEEP_COLORS) when `write_color`: a font or text call makes it
// so, while a re-selection that only puts the state's font back after a run was written
// leaves the colours in force alone.
ErrorCode SetCurrentFont(DocumentContext& ctx, const FontRequest& request, int32_t text_mode, bool forced,
                         bool store, bool write_color = true);
// Re-selects the current request with a CMap selector (0-4), Type 1 group and text mode;
// the colours in force stay.
ErrorCode SelectFont(DocumentContext& ctx, bool emit, int32_t selector, uint8_t group, int32_t text_mode,
                     bool forced);
// 3014 (or the refusal of the last pl_SetFont with no font in force) for text or a
// measure with no font selected on the content it is for.
ErrorCode ReportNoFontSelected(DocumentContext& ctx);
// Writes Ts and Tf for the vertical or horizontal form and marks its record used.
ErrorCode EmitFontSelection(DocumentContext& ctx, bool vertical);
ErrorCode SetWriteDirection(DocumentContext& ctx, int32_t direction, bool flipped);
// The 8-bit BaseFont of a face (cached per document).
ErrorCode ConvertFontName(DocumentContext& ctx, const std::u16string& name, bool italic, int32_t weight,
                          int32_t language, std::string* out);
// Fill and stroke colour of the request (rg RG, k K, or g G).
ErrorCode EmitTextColor(DocumentContext& ctx, int32_t mode, const float* c);
ErrorCode EmitStrokeColor(DocumentContext& ctx, int32_t mode, const float* c);

}  // namespace docforge
