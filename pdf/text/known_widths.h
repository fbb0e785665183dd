// Widths of text taken from what is known already, without asking the font service or
// recording anything; inline, as plain text shown a character a call asks for every one.
#pragma once

#include <string_view>

#include "core/document_context.h"
#include "text/char_facts.h"
#include "text/font_service.h"
#include "text/text_document.h"
#include "text/text_run.h"
#include "text/text_state_ops.h"

namespace docforge {

inline double AdvanceOf(const TextStateRecord& t, char16_t c, uint16_t w, bool vertical_form) {
  double a = w * double(t.font.size) * 0.001 + t.char_spacing.requested;
  if (c == u' ') a += t.word_spacing.requested;
  // Horizontal scaling does not act along a vertical form's column.
  if (!vertical_form) a *= t.horizontal_scaling.requested * 0.01;
  return a;
}

// Horizontal text measured in the selection's horizontal form from what is known
// already: the answers MeasureCharAsShown would reach without asking the font service,
// opening an EUDC face or recording anything. Resolved once for the characters of a
// text; anything else is measured the long way.
class KnownWidths {
 public:
  KnownWidths(DocumentContext& ctx, int32_t text_mode) {
    GraphicsStateRecord* gs = CurrentTextState(ctx);
    if (!gs || text_mode == kTextGlyphs) return;
    Take(ctx, *gs);
  }
  // The widths of Unicode text in `gs`, the current state.
  KnownWidths(DocumentContext& ctx, const GraphicsStateRecord& gs) { Take(ctx, gs); }

 private:
  void Take(DocumentContext& ctx, const GraphicsStateRecord& gs) {
    if (InVerticalRun(gs.text.selected)) return;
    int32_t ri = gs.text.selected.record_h;
    if (ri < 0) return;
    record_ = &Text(ctx).fonts[static_cast<size_t>(ri)];
    if (record_->text_mode == kTextGlyphs) return;
    // The table found last is taken without the call, as every character shown alone asks.
    const TextDocument& doc = Text(ctx);
    facts_ = ri == doc.known_facts_record ? doc.known_facts : KnownFacts(ctx, ri);
    text_ = &gs.text;
    subtype_ = SubtypeOf(*record_);
    // Nothing changes the record while the widths are taken from what is known.
    glyph_form_ = IsGlyphFormKind(record_->font_kind) && subtype_ != FontSubtype::kType1;
  }

 public:
  // The character's advance in text space, or false.
  bool Advance(char16_t c, double* advance) const {
    if (!facts_) return false;
    const CharFacts* f = facts_->Find(c);
    // A character the face lacks may be served by an EUDC face.
    if (!f || !(f->known & CharFacts::kPresent)) return false;
    uint16_t w = 0;
    if (!Width(*f, c, &w)) return false;
    *advance = AdvanceOf(*text_, c, w, false);
    return true;
  }

 private:
  bool Width(const CharFacts& f, char16_t c, uint16_t* w) const {
    if (!record_->used_widths.empty()) {
      auto hit = record_->used_widths.find(c);
      if (hit != record_->used_widths.end()) {
        *w = static_cast<uint16_t>(hit->second.width);
        return true;
      }
    }
    if (!(f.known & CharFacts::kWidth)) return false;
    *w = f.width[0];
    // Glyph forms record their widths as they encode; a CMap form records only widths
    // other than its default.
    if (glyph_form_) return true;
    return subtype_ == FontSubtype::kType0 && *w == record_->default_width;
  }

  const FontRecord* record_ = nullptr;
  const CharFactsTable* facts_ = nullptr;
  const TextStateRecord* text_ = nullptr;
  FontSubtype subtype_ = FontSubtype::kOther;
  bool glyph_form_ = false;
};

// The width MeasurePlainText gives Unicode text in `gs`, the current state, when every
// unit's width is known already; false for other text, which is measured the long way.
inline bool KnownPlainWidth(DocumentContext& ctx, const GraphicsStateRecord& gs, std::u16string_view text,
                            float* width) {
  const KnownWidths known(ctx, gs);
  double sum = 0;
  for (char16_t c : text) {
    double a = 0;
    if (!known.Advance(c, &a)) return false;
    sum += a;
  }
  *width = static_cast<float>(sum);
  return true;
}

}  // namespace docforge
