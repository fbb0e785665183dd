// DrvTextOut: a string of the engine becomes searchable PDF text in the engine font's
// family, each character at the engine's own position, so the application's layout is
// kept exactly (where a fallback face stands in for the font, at that face's advances
// when the engine placed the characters itself).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "driver_exports.h"
#include "hook_order.h"
#include "path_output.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "text_output.h"

namespace printbridge {
namespace {

// Clip rectangles are asked for in batches of this many.
constexpr uint32_t kClipBatch = 8;
// The italic bit of the metrics' selection flags.
constexpr uint32_t kSelectionItalic = 0x0001;

// The string's glyphs and positions in points into `g`, gathered from the engine's
// batches; a string whose positions come all at once is one batch.
void Gather(PDEV* pdev, STROBJ* string, TextBuffers& g) {
  const float scale = PointsPerPixel(pdev);
  g.glyphs.clear();
  g.positions.clear();
  auto add = [&](const GLYPHPOS* positions, uint32_t count) {
    const size_t at = g.glyphs.size();
    const size_t n = positions ? std::min<size_t>(count, string->cGlyphs - at) : 0;
    g.glyphs.resize(at + n);
    g.positions.resize(at + n);
    for (size_t i = 0; i < n; ++i) {
      g.glyphs[at + i] = positions[i].hg;
      g.positions[at + i] = TextPoint{float(positions[i].ptl.x) * scale, float(positions[i].ptl.y) * scale};
    }
  };
  if (string->pgp) {
    add(string->pgp, string->cGlyphs);
    return;
  }
  STROBJ_vEnumStart(string);
  bool more = true;
  while (more && g.glyphs.size() < string->cGlyphs) {
    uint32_t count = 0;
    GLYPHPOS* positions = nullptr;
    more = STROBJ_bEnum(string, &count, &positions) != 0;
    add(positions, count);
  }
}

// The glyphs with their advances, so that the document's widths of glyph-index text are
// those of the engine font. A glyph the font cannot give (an index beyond its glyphs) is
// the font's missing glyph, glyph 0, as a character the font lacks is, so that no index
// the face does not hold reaches the document.
std::vector<uint32_t> GlyphEntries(FONTOBJ* font, const IFIMETRICS& ifi, const XFORML& m,
                                   const std::vector<uint32_t>& glyphs) {
  const float em_pixels = float(ifi.fwdUnitsPerEm) * std::hypot(m.eM11, m.eM12);
  auto advance_of = [&](uint32_t glyph, float* advance) {
    uint32_t handle = glyph;
    void* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_HGLYPHS, 1, &handle, &data) != 1 || !data) return false;
    *advance = em_pixels > 0 ? float(static_cast<const GLYPHDATA*>(data)->fxD) / 16.0f / em_pixels * 1000.0f : 0;
    return true;
  };
  std::vector<uint32_t> entries;
  entries.reserve(glyphs.size());
  for (uint32_t glyph : glyphs) {
    float advance = 0;
    if (!advance_of(glyph, &advance)) {
      glyph = 0;
      advance_of(glyph, &advance);
    }
    entries.push_back(PackGlyphEntry(glyph, advance));
  }
  return entries;
}

// The block that tells which font could not be set into the document.
void LogFontFailure(PDEV* pdev, const IFIMETRICS& ifi, int32_t weight, bool italic,
                    const TextPlacement& placement, const XFORML& m) {
  std::FILE* log = pdev->job.log.get();
  LogLine(pdev, "/ ***   Font information which cannot be set into PDF device  *** /");
  LogLine(pdev, "font name is :");
  LogLine(pdev, LoggedName(ifi.familyName).c_str());
  LogLine(pdev, "font style is :");
  LogLine(pdev, LoggedName(ifi.styleName).c_str());
  if (log) std::fprintf(log, " %d %d", int(weight), italic ? 1 : 0);
  LogLine(pdev, "fontSize = ");
  if (log) std::fprintf(log, "%f", double(placement.size));
  LogLine(pdev, "fontTM.em22 = ");
  if (log) std::fprintf(log, "%f", double(m.eM22));
  LogLine(pdev, "fontStrech = ");
  if (log) std::fprintf(log, "%f", double(placement.scaling));
  LogLine(pdev, "/ ***   END of Font information  *** /");
}

// Clips the text to the clip's rectangles in a saved state; false after a failure.
bool ClipText(PDEV* pdev, CLIPOBJ* clip, bool* saved) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  *saved = false;
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return true;
  if (!ReportDriverError(pdev, PdfPushState(ctx))) return false;
  *saved = true;
  const float scale = PointsPerPixel(pdev);
  auto add = [&](const RECTL& r) {
    return ReportDriverError(pdev, PdfRect(ctx, float(r.left) * scale, float(r.right) * scale,
                                           float(r.top) * scale, float(r.bottom) * scale));
  };
  size_t rects = 0;
  if (clip->iDComplexity == DC_RECT) {
    if (!add(clip->rclBounds)) return false;
    ++rects;
  } else {
    CLIPOBJ_cEnumStart(clip, 0, CT_RECTANGLES, CD_ANY, 0);
    struct {
      uint32_t c;
      RECTL arcl[kClipBatch];
    } batch{};
    bool more = true;
    while (more) {
      more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ENUMRECTS*>(&batch)) != 0;
      for (uint32_t i = 0; i < batch.c && i < kClipBatch; ++i, ++rects)
        if (!add(batch.arcl[i])) return false;
    }
  }
  // A clip without area hides the text: an empty rectangle keeps the clip operator valid.
  if (rects == 0 && !add(RECTL{0, 0, 0, 0})) return false;
  return ReportDriverError(pdev, PdfClipWithRecordedPath(ctx));
}

}  // namespace
}  // namespace printbridge

using namespace printbridge;

extern "C" int DrvTextOut(SURFOBJ* s, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                          RECTL* /*extra*/, RECTL* opaque_rect, BRUSHOBJ* fore,
                          BRUSHOBJ* opaque, POINTL* /*origin*/, uint32_t /*mix*/) {
  PDEV* pdev = GetPdevFromSurface(s);
  // A font that could not be set has ended the job; its failure is in the log once.
  if (!pdev || (pdev->flags & kPdevAborted) || !AdmitDrawing(pdev, "DrvTextOut")) return 0;
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const IFIMETRICS* ifi = string && font && string->cGlyphs ? FONTOBJ_pifi(font) : nullptr;
  XFORML m{1, 0, 0, 1, 0, 0};
  // The engine font's names, which outlive the call.
  std::u16string_view face, style;
  TextPlacement placement;
  // A font no reader takes (its size or matrix beyond kLargestSizePoints) is left out, not
  // handed on to fail the whole document or a reader.
  bool placeable = false;
  if (ifi) {
    if (XFORMOBJ* xform = FONTOBJ_pxoGetXform(font)) XFORMOBJ_iGetXform(xform, &m);
    face = ifi->familyName;
    style = ifi->styleName;
    placement = PlaceText(m, float(ifi->fwdUnitsPerEm), pdev->resolution, font->flFontType & FO_VERT_FACE, face);
    auto writable = [](double v) { return std::isfinite(v) && std::fabs(v) <= kLargestSizePoints; };
    placeable = placement.size > 0 && writable(placement.size) && writable(placement.scaling) &&
                writable(placement.shift) &&
                std::all_of(std::begin(placement.matrix), std::end(placement.matrix), writable);
  }
  // The text is opaque. A string that is shown sets its own fill colour with its font
  // (an opaque box its own), so the white fill that other endings leave is set only
  // where output still pending from earlier calls is drawn before the text.
  const bool quiet = placeable && !pdev->clipActive && !pdev->pendingXorBitmap;
  // Upright text right after upright text, with no operation between, finds the state
  // the last string left: opacity, and perhaps font and colour, are not set again.
  const bool upright = placement.mode == kTextUpright && !placement.verticalWriting;
  const bool untouched = quiet && upright && ctx && !ctx->errorCode && ctx->textState.valid &&
                         ctx->textState.operations == ctx->operationsCalled &&
                         ctx->textState.blendMode == ctx->blendMode;
  if (quiet) {
    if (!untouched) PdfSetFullOpacity(ctx);
  } else {
    PdfSetColor(ctx, false, 0xFFFFFF);
    PdfSetGraphState(ctx, 1.0f, 2);
  }
  if (!FlushPendingOutput(pdev, 0, "---DrvTextOut---")) return 0;
  const float scale = PointsPerPixel(pdev);
  // The opaque rectangle lies behind the text at its own place: the library takes the
  // bottom edge of a rectangle in a top-down document.
  uint32_t rgb = 0;
  if (opaque_rect && opaque && GetBrushFill(pdev, opaque, &rgb, nullptr, 0xF0F0) >= 1) {
    const RECTL& r = *opaque_rect;
    if (!ReportDriverError(pdev, PdfFillRect(ctx, rgb, float(r.left) * scale, float(r.bottom) * scale,
                                             std::fabs(float(int64_t(r.right) - r.left)) * scale,
                                             std::fabs(float(int64_t(r.bottom) - r.top)) * scale)))
      return 0;
  }
  if (!ifi) return 1;
  if (!placeable) {
    LogLine(pdev, "font size out of range, text left out");
    return 0;
  }
  uint32_t colour = 0;
  if (fore) GetBrushFill(pdev, fore, &colour, nullptr, 0xF0F0);
  // The selection flags mark an italic face whatever its style is called ("Oblique").
  const bool italic = style == u"Italic" || style == u"Bold Italic" || (ifi->fsSelection & kSelectionItalic) ||
                      (font->flFontType & FO_SIM_ITALIC);
  const int32_t weight = (font->flFontType & FO_SIM_BOLD) ? 700 : int32_t(ifi->usWinWeight);

  // The font's record serves the links' selections and a fallback face's too.
  LinkDetection links{false, face, placement.size, weight, italic, colour};
  if (pdev->jobSettings.detectLinks && placement.mode == kTextUpright) {
    links = LinkDetection{true, face, placement.size, weight, italic, colour,
                          float(string->rclBkGround.top) * scale, float(string->rclBkGround.bottom) * scale,
                          float(string->rclBkGround.right) * scale};
  }
  TextStateMemo wanted;
  wanted.face = face;
  wanted.size = placement.size;
  wanted.scaling = placement.scaling;
  wanted.italic = italic;
  wanted.weight = weight;
  wanted.colour = colour;
  wanted.blendMode = ctx ? ctx->blendMode : 0;
  const bool same_state =
      untouched && ctx->textState.operations == ctx->operationsCalled && ctx->textState.SameState(wanted);
  if (!same_state) {
    const uint64_t fallbacks = ctx ? ctx->fontFallbacks : 0;
    if (int code = PdfSelectFont(pdev, face, placement.size, italic, false, weight, colour)) {
      ReportDriverError(pdev, code);
      LogFontFailure(pdev, *ifi, weight, italic, placement, m);
      pdev->flags |= kPdevAborted;
      return 0;
    }
    if (!ReportDriverError(pdev, PdfSetTextMode(ctx, kTextWriteDirection, placement.verticalWriting ? 1.0f : 0.0f)) ||
        !ReportDriverError(pdev, PdfSetTextMode(ctx, PL_TEXT_HORIZ_SCALING, placement.scaling)))
      return 0;
    // Only the font asked for, after no pending output, is remembered; link fonts
    // select again, which clears it.
    if (quiet && upright && ctx && !ctx->errorCode && ctx->fontFallbacks == fallbacks) {
      ctx->textState = std::move(wanted);
      ctx->textState.valid = true;
    }
  }

  TextBuffers& gathered = pdev->text;
  Gather(pdev, string, gathered);
  const size_t count = gathered.glyphs.size();
  const bool glyph_indices = string->flAccel & SO_GLYPHINDEX_TEXT;
  std::u16string& text = gathered.text;
  if (glyph_indices) {
    if (!GlyphsToUnicode(pdev, font, face, gathered.glyphs.data(), count, &text)) return 0;
  } else {
    // The engine's string stays as it is: the Symbol rule works on a copy.
    ApplySymbolRule(face, std::u16string_view(string->pwszOrg ? string->pwszOrg : u"", string->pwszOrg ? count : 0),
                    text);
    text.resize(count, u'\uFFFD');
  }

  bool clip_saved = false;
  if (!ClipText(pdev, clip, &clip_saved)) return 0;
  // Glyph-index text is shown by glyph when it is Arabic, whose shaped forms the
  // characters alone do not give, when a glyph has no character of its own (U+FFFD: the
  // engine's glyph sets hold 16-bit characters, so an emoji's glyph has none), and when
  // it was handed over in batches, each glyph as the engine gave it.
  const bool batches = !string->pgp;
  const bool unnamed_glyph = text.find(u'\uFFFD') != std::u16string::npos;
  const bool by_glyph = glyph_indices && (batches || HasArabic(text) || unnamed_glyph);
  const std::vector<uint32_t> entries =
      by_glyph ? GlyphEntries(font, *ifi, m, gathered.glyphs) : std::vector<uint32_t>{};
  // The whole string is shown at once, whatever batches the engine handed it in, so that
  // a web address or a character of several units across two batches stays whole.
  const int code = PdfShowText(pdev, text, by_glyph ? entries.data() : nullptr, gathered.positions.data(),
                               string->flAccel & SO_FLAG_DEFAULT_PLACEMENT, placement, links);
  const bool shown = ReportDriverError(pdev, code);
  if (clip_saved && !ReportDriverError(pdev, PdfPopState(ctx))) return 0;
  if (shown && ctx && ctx->textState.valid) ctx->textState.operations = ctx->operationsCalled;
  return shown ? 1 : 0;
}
