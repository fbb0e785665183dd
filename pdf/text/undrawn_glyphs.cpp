#include "text/undrawn_glyphs.h"

#include <algorithm>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/u16_string.h"
#include "text/font_service.h"
#include "text/text_document.h"
#include "text/text_state_ops.h"

namespace docforge {
namespace {

// Characters whose glyphs draw nothing in any face: controls, spaces and the invisible
// (default ignorable) characters, variation selectors and tags among them.
struct Range {
  char32_t first, last;
};
constexpr Range kBlankCharacters[] = {
    {0x0000, 0x0020},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},
    {0x115F, 0x1160},   {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},
    {0x2028, 0x202F},   {0x205F, 0x206F},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

bool Blank(char32_t c) {
  const Range* r = std::upper_bound(std::begin(kBlankCharacters), std::end(kBlankCharacters), c,
                                    [](char32_t v, const Range& range) { return v < range.first; });
  return r != std::begin(kBlankCharacters) && c <= (r - 1)->last;
}

// The refusal recorded with its message, and not counted against the document.
ErrorCode Refuse(DocumentContext& ctx, std::u16string_view name, std::u16string_view reason) {
  const ErrorCode first_before = ctx.first_error;
  const ErrorCode rc = ReportFontReason(ctx, kFontTrueTypeEmbedInfo, name, reason);
  UncountSince(ctx, first_before);
  return rc;
}

TextDocument::GlyphDrawing& DrawingOf(DocumentContext& ctx, zuf::CFS_FontInfo& info) {
  auto [it, added] = Text(ctx).glyph_drawing.try_emplace(&info);
  if (added) {
    const int drawing = info.FS_QueryGlyphDrawing();
    it->second.drawing = drawing == zuf::FS_GLYPHS_COLOUR || drawing == zuf::FS_GLYPHS_BITMAPS
                             ? drawing
                             : int(zuf::FS_GLYPHS_OUTLINED);
  }
  return it->second;
}

// Whether the glyph has an outline under its colours: 0 and *outlined; FS_ERR_READ when the
// system could not read the font file, the glyph left unjudged.
int Outlined(zuf::CFS_FontInfo& info, TextDocument::GlyphDrawing& facts, uint16_t glyph, bool* outlined) {
  auto [it, added] = facts.outlined.try_emplace(glyph, true);
  if (added) {
    zuf::PfbBoundaryBox box{};
    zuf::PfbGlyphMetrics metrics{};
    zuf::FS_TYPE1_GLYF_INFO outline{};
    const int rc = info.FS_GetCharFontInfo4GIndex(glyph, box, metrics, outline);
    if (rc == zuf::FS_ERR_READ && info.FS_GetSystemError() != 0) {
      facts.outlined.erase(it);
      return rc;
    }
    // A glyph whose outline cannot be read is the missing glyph's business, not this one's.
    if (rc == 0) it->second = outline.contourCount > 0;
  }
  *outlined = it->second;
  return 0;
}

// Only the face that came to hold its file last keeps it: the face before lets its go.
// A face whose glyphs are all judged opens nothing, so text that goes back and forth
// between two faces keeps the file of the one still meeting new glyphs.
void KeepOneJudgedFile(TextDocument& doc, zuf::CFS_FontInfo& info) {
  if (&info == doc.judged_file_holder || !info.FS_HoldsJudgedFile()) return;
  if (doc.judged_file_holder) doc.judged_file_holder->FS_EndGlyphJudging();
  doc.judged_file_holder = &info;
}

}  // namespace

ErrorCode RefuseFaceWithoutOutlines(DocumentContext& ctx, std::u16string_view name, int32_t weight, bool italic,
                                    bool* refused) {
  *refused = false;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, name, weight, italic, &info)) return rc;
  TextDocument::GlyphDrawing& facts = DrawingOf(ctx, *info);
  if (facts.drawing == zuf::FS_GLYPHS_BITMAPS) {
    *refused = true;
    return Refuse(ctx, name,
                  u"the face has no outlines, only bitmap glyphs, and a document holds outlines alone: its text "
                  u"would show nothing. Show the text in a face with outlines");
  }
  if (facts.maps_glyphs < 0) facts.maps_glyphs = info->FS_MapsAnyGlyph() ? 1 : 0;
  if (facts.maps_glyphs) return kOk;
  *refused = true;
  return Refuse(ctx, name,
                u"no character of the face reaches a glyph of its own (its glyph count or character map is damaged): "
                u"its text would show nothing but .notdef. Show the text in another face, or install the font again");
}

ErrorCode RefuseUndrawnGlyphs(DocumentContext& ctx, std::u16string_view shown, int32_t text_mode) {
  const GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs || !gs->font_request.face[0] || shown.empty()) return kOk;
  const FontRequest& request = gs->font_request;
  auto name = [&] {
    return std::u16string_view(request.face, std::find(request.face, request.face + 80, u'\0') - request.face);
  };
  TextDocument& doc = Text(ctx);
  // Requests of one number are equal: the face judged last is taken without a lookup, as
  // every character the driver shows alone asks for it.
  if (gs->font_request_serial == 0 || gs->font_request_serial != doc.judged_request_serial) {
    zuf::CFS_FontInfo* found = nullptr;
    // The show itself reports a face that cannot be had.
    const ErrorCode last_before = ctx.last_error, first_before = ctx.first_error;
    if (GetCachedFontInfo(ctx, name(), request.weight, request.flags & PL_FONT_ITALIC, &found) != kOk) {
      ctx.last_error = last_before;
      UncountSince(ctx, first_before);
      return kOk;
    }
    doc.judged_drawing = &DrawingOf(ctx, *found);
    doc.judged_info = found;
    doc.judged_request_serial = gs->font_request_serial;
  }
  zuf::CFS_FontInfo* info = doc.judged_info;
  TextDocument::GlyphDrawing& facts = *doc.judged_drawing;
  const bool colour = facts.drawing == zuf::FS_GLYPHS_COLOUR;
  // A file the system could not read fails the show, counted: no glyph was judged.
  auto unread = [&] { return ReportFontError(ctx, kFontTrueTypeEmbedInfo, name(), *info); };
  auto what = [&](uint16_t glyph, char32_t c) {
    return text_mode == kTextGlyphs ? u"glyph " + FormatMessageText(u"%d", {int32_t(glyph)})
                                    : u"the glyph of " + CharacterName(c);
  };
  for (size_t i = 0, units = 1; i < shown.size(); i += units) {
    uint16_t glyph = 0;
    char32_t c = 0;
    if (text_mode == kTextGlyphs) {
      glyph = shown[i];
      units = 1;
      if (glyph == 0) continue;
    } else {
      // Most units of a run are characters this face has drawn before.
      if (!colour && facts.drawn[shown[i]] && (shown[i] < 0xD800 || shown[i] > 0xDFFF)) {
        units = 1;
        continue;
      }
      c = CodePointAt(shown, i, &units);
      if (Blank(c)) {
        if (c < facts.drawn.size()) facts.drawn.set(c);
        continue;
      }
    }
    // A glyph whose outline data is damaged would draw nothing, or what a reader makes
    // of its bytes: the face cannot draw it.
    const bool damaged = info->FS_GlyphDamaged(text_mode == kTextGlyphs ? glyph : c, text_mode == kTextGlyphs);
    KeepOneJudgedFile(doc, *info);
    if (damaged) {
      if (info->FS_GetSystemError() != 0) return unread();
      return Refuse(ctx, name(),
                    what(glyph, c) + u" cannot be read: its outline data in the font file is damaged, so it "
                                     u"would draw nothing or the wrong shape. Show the text in another face, or "
                                     u"install the font again");
    }
    if (!colour) {
      if (text_mode != kTextGlyphs && c < facts.drawn.size()) facts.drawn.set(c);
      continue;
    }
    if (text_mode != kTextGlyphs) {
      size_t selector_units = 0;
      const char32_t selector = i + units < shown.size() ? CodePointAt(shown, i + units, &selector_units) : 0;
      const int found = info->FS_GetSequenceGlyphIndex(c, IsVariationSelector(selector) ? selector : 0, false, &glyph);
      if (found == zuf::FS_ERR_READ && info->FS_GetSystemError() != 0) return unread();
      if (found != 0 || glyph == 0) continue;
    }
    bool outlined = true;
    if (Outlined(*info, facts, glyph, &outlined) != 0) return unread();
    if (outlined) continue;
    return Refuse(ctx, name(),
                  what(glyph, c) + u" has no outline: the face draws it in colour alone, and a document holds outlines "
                         u"alone, so it would show nothing. Show the text in a face with outlines");
  }
  return kOk;
}

}  // namespace docforge
