// Text measurement: character widths from the record's width map or from fontwell; a
// measured character is recorded in its FontRecord so the font objects cover it.
#include "cmapstore.h"
#include "core/document_context.h"
#include "core/text_encoding.h"
#include "text/font_service.h"
#include "text/text_run.h"
#include "text/text_state_ops.h"

namespace docforge {
namespace {

bool IsGlyphFormKind(int32_t kind) {
  return kind == kKindToSubset || kind == kKindSubsetRequested || kind == kKindSubset ||
         kind == kKindIdentityUnicode || kind == kKindIdentityRequested || kind == kKindEncodedNoProgram;
}

}  // namespace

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
  FontKey key = r->font_key;
  if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic, &info)) return rc;
  r = &doc.fonts[static_cast<size_t>(ri)];
  uint16_t w = 0;
  ErrorCode rc = r->text_mode == kTextGlyphs ? QueryGlyphWidth(ctx, *info, key.name, c, &w)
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
  if (IsGlyphFormKind(r->font_kind)) return kOk;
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
    if (missing || group != r->type1_group) return kOk;
    entry.code = code;
    r->code_to_unicode.emplace(code, c);
  }
  r->used_codes.emplace(entry.code, entry);
  r->used_widths.emplace(c, entry);
  return kOk;
}

ErrorCode MeasureText(DocumentContext& ctx, std::u16string_view text, int32_t text_mode, float* width) {
  (void)text_mode;
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  const SelectedFont sel = gs->text.selected;
  bool vertical = (sel.flags & (kVerticalFormInUse | kVerticalFormExists)) && sel.record_v >= 0;
  int32_t ri = vertical ? sel.record_v : sel.record_h;
  if (ri < 0) return kOk;
  double sum = 0;
  size_t spaces = 0;
  for (char16_t c : text) {
    uint16_t w = 0;
    if (ErrorCode rc = MeasureChar(ctx, ri, c, vertical, &w)) return rc;
    sum += w;
    if (c == u' ') ++spaces;
  }
  gs = CurrentTextState(ctx);
  const TextStateRecord& t = gs->text;
  double result = sum * t.font.size * 0.001 + spaces * double(t.word_spacing.requested) +
                  text.size() * double(t.char_spacing.requested);
  if (!vertical) result *= t.horizontal_scaling.requested * 0.01;
  *width = static_cast<float>(result);
  return kOk;
}

}  // namespace docforge
