// The PDF steps of the driver's text: selecting the engine font's family, the writing
// direction and text parameters, and showing a string one character at a time.
#include <algorithm>
#include <cmath>
#include <string>

#include "document_result.h"
#include "driver_strings.h"
#include "graphics_state.h"
#include "header_face.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "text_output.h"
#include "win/text.h"

namespace printbridge {

namespace {

// pl_SetFont's answers for a face whose licence forbids embedding.
constexpr int kFontEmbeddingForbidden = 3025;
constexpr int kFontEmbeddingForbiddenSubset = 3026;
// The library's answer for a face, or a glyph shown, that it cannot draw: a face without
// outlines, a colour glyph with none under its colours.
constexpr int kFaceCannotDraw = 1011;
// Web addresses are blue (blue in bits 16-23).
constexpr uint32_t kLinkColour = 0xFF0000;
constexpr int32_t kRgbColourMode = 4096;
constexpr int32_t kSingleLine = 1;
constexpr float kDefaultFontSize = 9.0f;
// How far from its origin, in ems, a glyph's outline may reach: beyond the outlines of
// every common face.
constexpr double kGlyphReachEms = 4;

// True for a glyph whose origin, outside the page's coordinate box, lies near enough the
// page for its outline to reach it.
bool ReachesPage(const PdfOutputContext* ctx, const TextPlacement& placement, const TextPoint& at) {
  const float* m = placement.matrix;
  const double em = double(placement.size) *
                    std::max({1.0, double(placement.scaling) / 100, double(std::fabs(m[0]) + std::fabs(m[2])),
                              double(std::fabs(m[1]) + std::fabs(m[3]))});
  const double reach = kGlyphReachEms * em + std::fabs(placement.shift);
  const double dx = std::max({0.0, -double(at.x), double(at.x) - ctx->pageWidth});
  const double dy = std::max({0.0, -double(at.y), double(at.y) - ctx->pageHeight});
  return !(std::hypot(dx, dy) > reach);
}

// False for a glyph whose origin lies outside the page's coordinate box (`box`, the
// string's page's) and too far from the page for its outline to reach it: it shows
// nothing and is left out, so no origin beyond the box is written for it.
inline bool MayShow(const PdfOutputContext* ctx, const CoordinateBox& box, const TextPlacement& placement,
                    const TextPoint& at) {
  return !ctx || box.Holds({at.x, at.y}) || ReachesPage(ctx, placement, at);
}

void SetFace(FontRequest& request, std::u16string_view face) {
  if (!face.empty() && face.front() == u'@') face.remove_prefix(1);
  const size_t n = std::min(face.size(), std::size(request.face) - 1);
  std::fill(std::begin(request.face), std::end(request.face), u'\0');
  std::copy_n(face.begin(), n, request.face);
}

// The text colour is set with its own call, so the request keeps the current colours.
FontRequest MakeFontRequest(std::u16string_view face, float size, bool italic, bool linkStyle,
                            int32_t weight, uint32_t colour) {
  FontRequest request{};
  SetFace(request, face);
  request.flags = uint32_t(PL_FONT_KEEP_COLORS);
  if (italic) request.flags |= uint32_t(PL_FONT_ITALIC);
  if (linkStyle) request.flags |= uint32_t(PL_FONT_UNDERLINE);
  request.weight = weight;
  request.size = size == 0.0f ? kDefaultFontSize : size;
  if (linkStyle) {
    PL_Decoration& underline = request.decorations[1];
    underline.type = kSingleLine;
    underline.colorMode = kRgbColourMode;
    underline.color[0] = float(colour & 0xFF) / 255.0f;
    underline.color[1] = float((colour >> 8) & 0xFF) / 255.0f;
    underline.color[2] = float((colour >> 16) & 0xFF) / 255.0f;
  }
  return request;
}

// A face that may not be embedded ends the document: the user is told, the library
// removes the unfinished file and every later call of the job gives 5003.
void StopForForbiddenEmbedding(PDEV* pdev) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  ctx->errorCode = kErrEmbeddingForbidden;
  ctx->errorText = DriverErrorText(kErrEmbeddingForbidden);
  ReportToOutpicker(kErrEmbeddingForbidden, ctx->errorText);
  ShowMessage(pdev->job.log.get(), win::ToUtf8(DriverString(kStringEmbeddingForbidden)),
              win::ToUtf8(DriverString(kStringCaption)));
  FinishPdf(ctx);
}

// The units of the character at `at` that are shown as one: a surrogate pair, and a
// variation selector after the character, which chooses its glyph.
size_t CharacterUnits(std::u16string_view text, size_t at) {
  auto pair_at = [&](size_t i) {
    return i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
  };
  size_t n = pair_at(at) ? 2 : 1;
  if (at + n < text.size() && text[at + n] >= 0xFE00 && text[at + n] <= 0xFE0F) {
    ++n;
  } else if (pair_at(at + n) && text[at + n] == 0xDB40 && text[at + n + 1] >= 0xDD00 && text[at + n + 1] <= 0xDDEF) {
    n += 2;  // U+E0100-U+E01EF
  }
  return n;
}

// The log's line for a face replaced by the fallback face; printjob repeats it.
std::string FaceReplacedLine(std::u16string_view asked, std::u16string_view used) {
  return "Font \"" + LoggedName(asked) + "\" cannot be used; \"" + LoggedName(used) + "\" is used in its place";
}

// The fallback face in place of `face` for the request, as a printer substitutes a font:
// the page keeps its text. The first replacement of a face in the document is logged.
int SelectFallbackFace(PDEV* pdev, FontRequest& request, std::u16string_view face) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  ctx->textState.valid = false;
  const std::u16string used = FallbackFaceName();
  SetFace(request, used);
  ++ctx->fontFallbacks;
  const int fallback = PDF_CALL(ctx, SetFont, static_cast<const FontRequest*>(&request));
  if (fallback == 0 && ctx->replacedFaces.insert(std::u16string(face)).second) {
    const std::string line = FaceReplacedLine(face, used);
    LogLine(pdev, line.c_str());
    RecordFaceReplaced(line);
  }
  return fallback;
}

}  // namespace

std::string LoggedName(std::u16string_view name) {
  std::u16string shown(name);
  std::replace_if(shown.begin(), shown.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }, u'?');
  return win::ToUtf8(shown);
}

int PdfSelectFont(PDEV* pdev, std::u16string_view face, float size, bool italic, bool linkStyle,
                  int32_t weight, uint32_t colour) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  // Whoever selects a font, the state the last string left is no longer known to hold.
  if (ctx) ctx->textState.valid = false;
  if (int code = PdfSetColor(ctx, false, colour)) return code;
  // The underline of a link is stroked in the current stroke colour.
  if (linkStyle) {
    if (int code = PdfSetColor(ctx, true, colour)) return code;
  }
  FontRequest request = MakeFontRequest(face, size, italic, linkStyle, weight, colour);
  const int code = PDF_TRY(ctx, SetFont, static_cast<const FontRequest*>(&request));
  if (code == 0) return 0;
  if ((code == kFontEmbeddingForbidden || code == kFontEmbeddingForbiddenSubset) &&
      ctx->errorCode != kErrEmbeddingForbidden) {
    StopForForbiddenEmbedding(pdev);
    return 0;
  }
  return SelectFallbackFace(pdev, request, face);
}

int PdfSetTextMode(PdfOutputContext* ctx, int32_t code, float value) {
  if (code == kTextWriteDirection) {
    const int32_t direction = value == 0.0f ? 0 : value < 2.0f ? 1 : 2;
    return PDF_CALL(ctx, SetWriteDirect, direction, int32_t(0));
  }
  return PDF_CALL(ctx, SetTextParas, code, value);
}

int PdfShowText(PDEV* pdev, std::u16string_view text, const uint32_t* glyphs,
                const TextPoint* positions, const TextPlacement& placement,
                const LinkDetection& links) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (text.empty()) return 0;
  if (int code = PdfSetTextMode(ctx, PL_TEXT_CHAR_SPACING, 0.0f)) return code;
  const bool upright = placement.mode == kTextUpright;
  std::vector<TextSpan> spans;
  if (links.on && upright) spans = PdfAddUrlLink(ctx, text, positions, links);
  size_t next_link = 0;
  bool in_link = false;
  // Once the face could not draw a character, the rest of the string is in the fallback
  // face, shown by character: glyph ids name the face's own glyphs.
  bool replaced = false;
  // The page, and so its box, stays for the whole string.
  const CoordinateBox box = PageCoordinateBox(ctx);
  for (size_t i = 0, units = 1; i < text.size(); i += units) {
    // Glyph text keeps a glyph per position; characters of more than one unit are shown
    // whole at their first position.
    units = glyphs ? 1 : CharacterUnits(text, i);
    // At most four units, copied one by one rather than through a call per glyph.
    char16_t shown[5] = {};
    for (size_t k = 0; k < units; ++k) shown[k] = text[i + k];
    if (shown[0] == u'\u00A0') shown[0] = u' ';
    const TextPoint& at = positions[i];
    if (upright) {
      if (in_link && i >= spans[next_link].end) {
        if (int code = PdfSelectFont(pdev, links.face, links.size, links.italic, false,
                                     links.weight, links.colour))
          return code;
        in_link = false;
        ++next_link;
      }
      if (!in_link && next_link < spans.size() && i >= spans[next_link].start) {
        if (int code = PdfSelectFont(pdev, links.face, links.size, false, true, links.weight,
                                     kLinkColour))
          return code;
        in_link = true;
      }
      if (!MayShow(ctx, box, placement, at)) continue;
      if (int code = PDF_CALL(ctx, TextTo, at.x, at.y)) return code;
    } else {
      if (!MayShow(ctx, box, placement, at)) continue;
      PdfPushState(ctx);
      const float x = shown[0] == u'\uFF08' ? at.x - placement.shift : at.x;
      const float* m = placement.matrix;
      if (int code = PDF_CALL_AS(ctx, SetCm, "ShowText", m[0], m[1], m[2], m[3], x, at.y)) return code;
      if (placement.mode == kTextVerticalUpright) {
        if (int code = PDF_CALL(ctx, SetWriteDirect, int32_t(1), int32_t(0))) return code;
      }
    }
    const char* check_name = glyphs && !replaced ? "ShowTextGI" : "ShowText";
    auto show = [&] {
      if (glyphs && !replaced) {
        // One glyph for the one character: the character is the glyph's text.
        const ClusterRecord cluster{0, 0};
        return PDF_TRY_AS(ctx, ShowTextGI, check_name, static_cast<const char16_t*>(shown), int32_t(1),
                          glyphs + i, int32_t(1), &cluster);
      }
      return PDF_TRY_AS(ctx, ShowTextU, check_name, static_cast<const char16_t*>(shown));
    };
    int code = show();
    if (code == kFaceCannotDraw && !replaced) {
      replaced = true;
      FontRequest request = MakeFontRequest(links.face, links.size, in_link ? false : links.italic, in_link,
                                            links.weight, in_link ? kLinkColour : links.colour);
      if (int selected = SelectFallbackFace(pdev, request, links.face)) return selected;
      check_name = "ShowText";
      code = show();
    }
    if (code) {
      CheckPdfResult(ctx, code, check_name);
      FinishPdf(ctx);
      return code;
    }
    if (!upright) PdfPopState(ctx);
  }
  return 0;
}

}  // namespace printbridge
