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

// The library's answers for a face that may not be embedded (its restricted licence, or
// bits that allow no embedding of outlines): at a selection, because the settings ask
// every font embedded; at a text, because a face written without its program cannot
// carry the text's codes.
constexpr int kFontEmbeddingForbidden = 3025;
constexpr int kFontEmbeddingForbiddenSubset = 3026;
// The library's answers for a document it cannot write: its file cannot be opened, read
// or written, memory (kMemoryNotEnough) or compression failed.
constexpr int kFirstFileCode = 3001, kLastFileCode = 3003;
constexpr int kCompressionFailed = 3024;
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

// A font's name as a report shows it: a name comes from the font file, and its control
// characters, which could start lines of their own, become '?'.
std::u16string VisibleName(std::u16string_view name) {
  std::u16string shown(name);
  std::replace_if(shown.begin(), shown.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }, u'?');
  return shown;
}

// What the answer of a text call (a selection, or a character shown) costs: the one rule
// every path of the driver's text (upright, turned, vertical, by glyph, in a link span,
// batch by batch) follows.
enum class TextAnswer {
  kDrawn,
  // The face, or the glyph shown, cannot be had (the font service's answers on it, 1011
  // for a face without outlines or a colour glyph with none, the answers on a request
  // the library cannot use): nothing was written, and the fallback face stands in for it.
  kRefused,
  // The settings ask every font to be embedded and this face may not be: the document
  // stops, as the user's settings ask, with the reason.
  kEmbeddingStops,
  // The output failed (or an earlier failure ended the document, 5003): it ends.
  kOutputFails,
};

TextAnswer JudgeTextAnswer(PdfOutputContext* ctx, int code, bool selecting) {
  if (code == 0) return TextAnswer::kDrawn;
  if (selecting && (code == kFontEmbeddingForbidden || code == kFontEmbeddingForbiddenSubset))
    return TextAnswer::kEmbeddingStops;
  if ((code >= kFirstFileCode && code <= kLastFileCode) || code == kMemoryNotEnough || code == kCompressionFailed ||
      code >= kErrAccessMemory)
    return TextAnswer::kOutputFails;
  // A font file the system could not read is a file on the way to the disk, not a face
  // another may stand in for.
  if (code >= kFirstFontError && code <= kLastFontError && !FontFileFailure(ctx).empty())
    return TextAnswer::kOutputFails;
  // Whatever else the library refuses it refused before writing, and counts against the
  // document itself where it must: its close then says so.
  return TextAnswer::kRefused;
}

// Ends the document after a failure of its output, recorded under `operation`; one that
// an earlier failure ended stays as that failure left it.
int EndDocument(PdfOutputContext* ctx, int code, const char* operation) {
  if (ctx && !ctx->errorCode) {
    CheckPdfResult(ctx, code, operation);
    FinishPdf(ctx);
  }
  return code;
}

// The reason a face that may not be embedded stops the document, in the user's language:
// the face, and what to do.
std::u16string EmbeddingStopReason(std::u16string_view face) {
  std::u16string text = DriverString(kStringEmbeddingForbidden, 1024);
  const size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, VisibleName(face));
  return text;
}

// The settings ask every font embedded and `face` may not be: the user is told why and
// what to do, the library removes the unfinished file and every later call of the job
// gives 5003.
int StopForForbiddenEmbedding(PDEV* pdev, std::u16string_view face) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const std::u16string reason = EmbeddingStopReason(face);
  ctx->errorCode = kErrEmbeddingForbidden;
  ctx->errorText = reason;
  ctx->failureReported = false;
  RecordDocumentTrouble(win::ToUtf8(reason));
  ReportToOutpicker(kErrEmbeddingForbidden, reason);
  ShowMessage(pdev->job.log.get(), win::ToUtf8(reason), win::ToUtf8(DriverString(kStringCaption)));
  FinishPdf(ctx);
  return kErrEmbeddingForbidden;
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

// The note, once a face and document, that text of `face` is left out: neither it nor
// the fallback face can draw it.
void NoteLeftOut(PDEV* pdev, std::u16string_view face, std::u16string_view used) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (!ctx->leftOutFaces.insert(std::u16string(face)).second) return;
  const std::string line = "Text in font \"" + LoggedName(face) + "\" is left out: \"" + LoggedName(used) +
                           "\", used in its place, cannot draw it either";
  LogLine(pdev, line.c_str());
  RecordFaceReplaced(line);
}

// The first code point of a shown character (a surrogate pair's whole).
char32_t FirstCodePoint(const char16_t* shown) {
  const char32_t c = shown[0];
  if (c >= 0xD800 && c <= 0xDBFF && shown[1] >= 0xDC00 && shown[1] <= 0xDFFF)
    return 0x10000 + ((c - 0xD800) << 10) + (char32_t(shown[1]) - 0xDC00);
  return c;
}

// The level's run face is replaced: the fallback face is chosen by the first character
// shown in it, so that text of any script is drawn in a face that has it.
void ReplaceRunFace(PdfOutputContext* ctx) {
  ctx->textState.valid = false;
  ctx->textFace = TextFace::kFallback;
  ctx->fallbackFace.clear();
  ++ctx->fontFallbacks;
}

// Selects `used` for the request at the current level; the first time it stands in for
// `face` in the document, the log says so. Its answer as the text rule judges it.
TextAnswer SelectStandIn(PDEV* pdev, FontRequest& request, std::u16string_view face, const std::u16string& used,
                         int* code) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  SetFace(request, used);
  *code = PDF_TRY(ctx, SetFont, static_cast<const FontRequest*>(&request));
  const TextAnswer answer = JudgeTextAnswer(ctx, *code, true);
  if (answer != TextAnswer::kDrawn) return answer;
  ctx->fallbackFace = used;
  if (ctx->replacedFaces.emplace(std::u16string(face), used).second) {
    const std::string line = FaceReplacedLine(face, used);
    LogLine(pdev, line.c_str());
    RecordFaceReplaced(line);
  }
  return answer;
}

// Makes the level's fallback face one that has `character`, in place of `face`, as a
// printer substitutes a font: the page keeps its text. With `keep`, the face standing in
// at the level while it has the character; else, from candidate *next on
// (FallbackCandidate), the first the library serves, *next then past it. When none can be
// had the level's text is left out. Only a failure of the output is returned.
int SelectFallbackFace(PDEV* pdev, FontRequest& request, std::u16string_view face, char32_t character, bool keep,
                       size_t* next) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (keep && !ctx->fallbackFace.empty() && FallbackFaceFor(character, ctx->fallbackFace) == ctx->fallbackFace)
    return 0;
  int code = 0;
  for (std::u16string used; !(used = FallbackCandidate(character, *next)).empty();) {
    ++*next;
    switch (SelectStandIn(pdev, request, face, used, &code)) {
      case TextAnswer::kDrawn: return 0;
      case TextAnswer::kOutputFails: return EndDocument(ctx, code, "SetFont");
      case TextAnswer::kRefused:
      case TextAnswer::kEmbeddingStops: break;
    }
  }
  ctx->textFace = TextFace::kNone;
  ctx->fallbackFace.clear();
  NoteLeftOut(pdev, face, FallbackFaceName());
  return 0;
}

// Shows one character (by its glyph of the run's face when `glyph` is given) in the
// face of the current level. A face or glyph refused brings a fallback face in, chosen by
// the character, which shows it; what no fallback face can show is left out with a note.
// *in_fallback says whether a fallback face drew it. Only a failure of the output is
// returned.
int ShowCharacter(PDEV* pdev, const char16_t* shown, const uint32_t* glyph, const LinkDetection& run, bool link,
                  bool* in_fallback) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  *in_fallback = false;
  auto show = [&](bool by_glyph, const char* check_name) {
    if (by_glyph) {
      // One glyph for the one character: the character is the glyph's text.
      const ClusterRecord cluster{0, 0};
      return PDF_TRY_AS(ctx, ShowTextGI, check_name, shown, int32_t(1), glyph, int32_t(1), &cluster);
    }
    return PDF_TRY_AS(ctx, ShowTextU, check_name, shown);
  };
  if (ctx && ctx->textFace == TextFace::kNone) return 0;
  int code = 0;
  const char* check_name = "ShowText";
  TextAnswer answer = TextAnswer::kRefused;
  if (!ctx || ctx->textFace == TextFace::kRunFace) {
    // Glyph ids name the run face's own glyphs: a fallback face is shown by character.
    check_name = glyph ? "ShowTextGI" : "ShowText";
    code = show(glyph != nullptr, check_name);
    answer = JudgeTextAnswer(ctx, code, false);
    if (answer == TextAnswer::kRefused && ctx) ReplaceRunFace(ctx);
  }
  if (ctx && ctx->textFace == TextFace::kFallback) {
    FontRequest request = MakeFontRequest(run.face, run.size, link ? false : run.italic, link, run.weight,
                                          link ? kLinkColour : run.colour);
    const char32_t character = FirstCodePoint(shown);
    // A face that refuses the character's glyph when it is shown gives way to the next
    // face that has the character.
    size_t next = 0;
    for (bool keep = true;; keep = false) {
      if (int failed = SelectFallbackFace(pdev, request, run.face, character, keep, &next)) return failed;
      if (ctx->textFace == TextFace::kNone) return 0;
      check_name = "ShowText";
      code = show(false, check_name);
      answer = JudgeTextAnswer(ctx, code, false);
      if (answer != TextAnswer::kRefused || FallbackCandidate(character, next).empty()) break;
    }
  }
  switch (answer) {
    case TextAnswer::kDrawn:
      *in_fallback = ctx && ctx->textFace == TextFace::kFallback;
      return 0;
    case TextAnswer::kRefused:
    case TextAnswer::kEmbeddingStops:
      NoteLeftOut(pdev, run.face, ctx && !ctx->fallbackFace.empty() ? ctx->fallbackFace : FallbackFaceName());
      return 0;
    case TextAnswer::kOutputFails: break;
  }
  return EndDocument(ctx, code, check_name);
}

// How much farther than the engine's step from `at` to `next` (points) a character just
// drawn in a fallback face takes the characters after it: the face's own advance of
// `shown` along the baseline, less the engine's, which was the advance of the face asked
// for. Nothing where its width cannot be had.
TextPoint FallbackDrift(PdfOutputContext* ctx, const char16_t* shown, const TextPlacement& placement,
                        const TextPoint& at, const TextPoint& next) {
  // The library measures in text space: points at the size and scaling of upright text,
  // ems under the matrix of turned and vertical text.
  const float text_em = placement.size * placement.scaling / 100.0f;
  float width = 0;
  if (!(text_em > 0) || PDF_TRY(ctx, GetStrWidthU, shown, &width) != 0 || !std::isfinite(width)) return {};
  const float ems = width / text_em;
  return TextPoint{ems * placement.em[0] - (next.x - at.x), ems * placement.em[1] - (next.y - at.y)};
}

// Selects the run's face in a style (the link style, or the run's own) at the current
// graphics-state level. A face refused is replaced at the level by a fallback face,
// chosen by the first character shown; where the level has replaced it, the next
// character selects the fallback face in the new style. A face that may not be embedded
// under strict embedding stops the document; only a failure of the output is returned
// besides.
int SelectRunFont(PDEV* pdev, std::u16string_view face, float size, bool italic, bool linkStyle,
                  int32_t weight, uint32_t colour) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  // Whoever selects a font, the state the last string left is no longer known to hold.
  if (ctx) ctx->textState.valid = false;
  if (int code = PdfSetColor(ctx, false, colour)) return code;
  // The underline of a link is stroked in the current stroke colour.
  if (linkStyle) {
    if (int code = PdfSetColor(ctx, true, colour)) return code;
  }
  // A level whose face was replaced keeps its fallback face through its styles.
  if (ctx->textFace == TextFace::kNone) return 0;
  if (ctx->textFace == TextFace::kRunFace) {
    // A face without a name (the engine names a face whose names cannot be read by its
    // file) is no request the library could serve.
    if (!face.empty()) {
      FontRequest request = MakeFontRequest(face, size, italic, linkStyle, weight, colour);
      const int code = PDF_TRY(ctx, SetFont, static_cast<const FontRequest*>(&request));
      switch (JudgeTextAnswer(ctx, code, true)) {
        case TextAnswer::kDrawn: return 0;
        case TextAnswer::kEmbeddingStops: return StopForForbiddenEmbedding(pdev, face);
        case TextAnswer::kOutputFails: return EndDocument(ctx, code, "SetFont");
        case TextAnswer::kRefused: break;
      }
    }
    ReplaceRunFace(ctx);
    return 0;
  }
  // The fallback face is selected again, in the new style, by the next character.
  ctx->fallbackFace.clear();
  return 0;
}

}  // namespace

std::string LoggedName(std::u16string_view name) { return win::ToUtf8(VisibleName(name)); }

int PdfSelectFont(PDEV* pdev, std::u16string_view face, float size, bool italic, bool linkStyle,
                  int32_t weight, uint32_t colour) {
  // A face selected starts its own run, whatever face the last one ended in.
  if (PdfOutputContext* ctx = pdev->job.pdf_context.get()) ctx->textFace = TextFace::kRunFace;
  return SelectRunFont(pdev, face, size, italic, linkStyle, weight, colour);
}

int PdfSetTextMode(PdfOutputContext* ctx, int32_t code, float value) {
  if (code == kTextWriteDirection) {
    const int32_t direction = value == 0.0f ? 0 : value < 2.0f ? 1 : 2;
    return PDF_CALL(ctx, SetWriteDirect, direction, int32_t(0));
  }
  return PDF_CALL(ctx, SetTextParas, code, value);
}

int PdfShowText(PDEV* pdev, std::u16string_view text, const uint32_t* glyphs,
                const TextPoint* positions, bool enginePlaced, const TextPlacement& placement,
                const LinkDetection& links) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  if (text.empty()) return 0;
  if (int code = PdfSetTextMode(ctx, PL_TEXT_CHAR_SPACING, 0.0f)) return code;
  const bool upright = placement.mode == kTextUpright;
  std::vector<TextSpan> spans;
  if (links.on && upright) spans = PdfAddUrlLink(ctx, text, positions, links);
  size_t next_link = 0;
  bool in_link = false;
  // The page, and so its box, stays for the whole string.
  const CoordinateBox box = PageCoordinateBox(ctx);
  // How far the fallback faces' own advances have moved the characters beyond the
  // engine's places so far.
  TextPoint drift;
  for (size_t i = 0, units = 1; i < text.size(); i += units) {
    // Glyph text keeps a glyph per position; characters of more than one unit are shown
    // whole at their first position.
    units = glyphs ? 1 : CharacterUnits(text, i);
    // At most four units, copied one by one rather than through a call per glyph.
    char16_t shown[5] = {};
    for (size_t k = 0; k < units; ++k) shown[k] = text[i + k];
    if (shown[0] == u'\u00A0') shown[0] = u' ';
    const TextPoint at{positions[i].x + drift.x, positions[i].y + drift.y};
    if (upright) {
      if (in_link && i >= spans[next_link].end) {
        if (int code = SelectRunFont(pdev, links.face, links.size, links.italic, false,
                                     links.weight, links.colour))
          return code;
        in_link = false;
        ++next_link;
      }
      if (!in_link && next_link < spans.size() && i >= spans[next_link].start) {
        if (int code = SelectRunFont(pdev, links.face, links.size, false, true, links.weight,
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
    bool in_fallback = false;
    if (int code = ShowCharacter(pdev, shown, glyphs ? glyphs + i : nullptr, links, in_link, &in_fallback))
      return code;
    // Measured in the character's own state, which a turned character's fallback face and
    // writing direction end with.
    if (in_fallback && enginePlaced && i + units < text.size()) {
      const TextPoint more = FallbackDrift(ctx, shown, placement, positions[i], positions[i + units]);
      drift.x += more.x;
      drift.y += more.y;
    }
    if (!upright) PdfPopState(ctx);
  }
  return 0;
}

}  // namespace printbridge
