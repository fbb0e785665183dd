// Text measurement: character widths from the record's width map or from fontwell; a
// measured character is recorded in its FontRecord so the font objects cover it.
#include <optional>

#include "cmapstore.h"
#include "core/document_context.h"
#include "core/text_encoding.h"
#include "core/u16_string.h"
#include "text/eudc_switch.h"
#include "text/font_service.h"
#include "text/text_run.h"
#include "text/text_sequences.h"
#include "text/text_state_ops.h"
#include "text/known_widths.h"

namespace docforge {

ErrorCode MeasureChar(DocumentContext& ctx, int32_t ri, char16_t c, bool vertical, uint16_t* width) {
  TextDocument& doc = Text(ctx);
  FontRecord* r = &doc.fonts[static_cast<size_t>(ri)];
  *width = 0;
  auto hit = r->used_widths.find(c);
  if (hit != r->used_widths.end()) {
    *width = static_cast<uint16_t>(hit->second.width);
    return kOk;
  }
  zuf::CFS_FontInfo* info = nullptr;
  // The font service and CMap calls below add no font record, so the key stays in place.
  const FontKey& key = r->font_key;
  if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic, &info)) return rc;
  r = &doc.fonts[static_cast<size_t>(ri)];
  uint16_t w = 0;
  // A Type 1 face shows glyph indices through the characters that reach them: it is
  // measured by character in every text mode.
  bool by_glyph = r->text_mode == kTextGlyphs && r->subtype != "Type1";
  ErrorCode rc = by_glyph ? QueryGlyphWidth(ctx, *info, key.name, c, &w)
                          : QueryCharWidth(ctx, *info, key.name, c, vertical, &w);
  r = &doc.fonts[static_cast<size_t>(ri)];
  if (rc == -1) {
    // A character the face lacks takes the font's missing width.
    RecordMissingGlyph(ctx, c, key.name);
    w = static_cast<uint16_t>(r->default_width);
  } else if (rc != kOk) {
    return rc;
  }
  *width = w;
  // Glyph forms record their widths by glyph as they encode; a simple font's /Widths
  // is by code in every form.
  if (IsGlyphFormKind(r->font_kind) && r->subtype != "Type1") return kOk;
  UsedCode entry{c, 0, w};
  if (r->subtype == "Type0") {
    if (w == r->default_width) return kOk;
    int32_t cid = pr_FindCid(r->cmap_info.id, c);
    if (cid == 0) return kOk;
    entry.code = static_cast<uint32_t>(cid);
  } else if (r->subtype == "TrueType") {
    uint8_t byte = 0;
    if (!ToWinAnsi(c, &byte)) return kOk;
    entry.code = byte;
  } else {
    uint8_t code = 0, group = 0;
    bool missing = false;
    if (ErrorCode e = QueryType1Code(ctx, *info, key.name, c, &code, &group, &missing)) return e;
    r = &doc.fonts[static_cast<size_t>(ri)];
    // A character the face lacks has the code of .notdef that stands for it, or none.
    if (code == 0 || group != r->type1_group) return kOk;
    entry.code = code;
    r->code_to_unicode.emplace(code, c);
  }
  r->used_codes.emplace(entry.code, entry);
  r->used_widths.emplace(c, entry);
  return kOk;
}

bool IsWideChar(char16_t c) { return c >= 0x2000 && !(c >= 0xFF60 && c <= 0xFF9F); }

ErrorCode MeasureCharAsShown(DocumentContext& ctx, char16_t c, int32_t text_mode, uint16_t* width,
                             bool* vertical_form, bool at_show, char32_t whole) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  *width = 0;
  *vertical_form = false;
  if (!gs) return kOk;
  const SelectedFont sel = gs->text.selected;
  // In vertical writing wide characters take the vertical form; narrow ones stay in the
  // horizontal form and are shown turned along the column.
  *vertical_form = InVerticalRun(sel) && (text_mode == kTextGlyphs || IsWideChar(c));
  int32_t ri = *vertical_form ? sel.record_v : sel.record_h;
  if (ri < 0) return kOk;
  if (text_mode != kTextGlyphs) {
    bool eudc = false;
    EudcFace face;
    if (ErrorCode rc = CheckGlyph(ctx, sel.record_h, c, &eudc, &face, at_show, whole)) return rc;
    if (eudc) {
      FontRequest saved{};
      ErrorCode rc = SelectEudcFont(ctx, face, &saved);
      if (rc == kOk) {
        int32_t eudc_record = CurrentTextState(ctx)->text.selected.record_h;
        if (eudc_record >= 0) rc = MeasureChar(ctx, eudc_record, c, false, width);
      }
      ErrorCode back = SelectRequestAgain(ctx, saved, text_mode);
      return rc ? rc : back;
    }
  }
  return MeasureChar(ctx, ri, c, *vertical_form, width);
}


ErrorCode ShownAdvance(DocumentContext& ctx, char16_t c, int32_t text_mode, double* advance, bool at_show,
                       char32_t whole) {
  uint16_t w = 0;
  bool vertical_form = false;
  if (ErrorCode rc = MeasureCharAsShown(ctx, c, text_mode, &w, &vertical_form, at_show, whole)) return rc;
  *advance = AdvanceOf(CurrentTextState(ctx)->text, c, w, vertical_form);
  return kOk;
}

ErrorCode MeasureText(DocumentContext& ctx, std::u16string_view text, int32_t text_mode, float* width) {
  if (!CurrentTextState(ctx)) return kOk;
  if (text_mode != kTextGlyphs && HasSequences(text)) return MeasureSequencedText(ctx, text, text_mode, width);
  return MeasurePlainText(ctx, text, text_mode, width);
}

ErrorCode MeasurePlainText(DocumentContext& ctx, std::u16string_view text, int32_t text_mode, float* width) {
  if (!CurrentTextState(ctx)) return kOk;
  double sum = 0;
  std::optional<KnownWidths> known;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!known) known.emplace(ctx, text_mode);
    double a = 0;
    if (!known->Advance(c, &a)) {
      // A pair is measured unit by unit; a refusal names its character.
      size_t units = 0;
      const char32_t whole = CodePointAt(text, i, &units);
      if (ErrorCode rc = ShownAdvance(ctx, c, text_mode, &a, true, units == 2 ? whole : 0)) return rc;
      // The long way may have selected faces and made records.
      known.reset();
    }
    sum += a;
  }
  *width = static_cast<float>(sum);
  return kOk;
}

}  // namespace docforge
