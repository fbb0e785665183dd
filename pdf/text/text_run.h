// The pending text run: text collected while font, state, matrix and baseline stay
// equal, written as one Tj or TJ when something else comes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "docforge.h"
#include "text/text_document.h"

namespace docforge {

struct DocumentContext;

// Adds text (mode 0), a display string (mode 1) or glyphs (mode 2) at the current text
// position; `advances` gives each glyph's advance in 1/1000 em in mode 2.
ErrorCode ShowText(DocumentContext& ctx, std::u16string_view source, std::u16string_view shown, int32_t text_mode,
                   const ClusterRecord* clusters, int32_t cluster_count, const std::vector<uint16_t>& advances);

// Width in text space of glyph text: the advances' sum (1/1000 em) at the font size, Tc
// for each glyph, Tw for each space, and Tz outside the vertical form.
float GlyphTextWidth(const TextStateRecord& t, double advances, size_t glyphs, size_t spaces);

ErrorCode FlushRun(DocumentContext& ctx);
// Writes the pending run under the flush guard and starts the next one from the
// template; without `start_next` nothing happens when no text is pending (changes that
// apply only to text shown after them).
ErrorCode FlushPendingRun(DocumentContext& ctx, bool start_next = false);
ErrorCode StartNextRun(DocumentContext& ctx);

// Writes the pieces in the current font (after the run's state was applied).
ErrorCode WriteRunPieces(DocumentContext& ctx, const TextRunBuffer& run);

// Width of `text` in text space at the current font and text state (Tc, Tw, Tz); text
// with sequences (text_sequences.h) is measured as it is shown.
ErrorCode MeasureText(DocumentContext& ctx, std::u16string_view text, int32_t text_mode, float* width);
// The same for text known to hold no sequences (text being shown, which ShowText looked
// at already), or glyph text.
ErrorCode MeasurePlainText(DocumentContext& ctx, std::u16string_view text, int32_t text_mode, float* width);
// Characters from U+2000 on, except the halfwidth forms U+FF60-U+FF9F, are wide: in
// vertical writing only they take the vertical form.
bool IsWideChar(char16_t c);
// Whether the selection writes vertically through a vertical form. Inline: text asks on
// every call.
inline bool InVerticalRun(const SelectedFont& sel) {
  return (sel.flags & (kVerticalFormInUse | kVerticalFormExists)) && sel.record_v >= 0;
}
// Width in 1/1000 em of `c` as it is shown: in the vertical or horizontal form
// (*vertical_form tells which), or in the EUDC font that serves it. `at_show`: measured
// for a call that shows or measures it, where the missing-glyph option applies (CheckGlyph,
// which takes `whole`).
ErrorCode MeasureCharAsShown(DocumentContext& ctx, char16_t c, int32_t text_mode, uint16_t* width,
                             bool* vertical_form, bool at_show, char32_t whole = 0);
// Advance of `c` in text space: its width at the font size, Tc, Tw for a space, and Tz
// outside the vertical form.
ErrorCode ShownAdvance(DocumentContext& ctx, char16_t c, int32_t text_mode, double* advance, bool at_show,
                       char32_t whole = 0);
// Width of one character in 1/1000 em in the given record; records its code.
ErrorCode MeasureChar(DocumentContext& ctx, int32_t record, char16_t c, bool vertical, uint16_t* width);

// Lines of the decorations along a run about to be written.
ErrorCode DrawDecorations(DocumentContext& ctx, const std::vector<RunPiece>& pieces, int32_t direction);

}  // namespace docforge
