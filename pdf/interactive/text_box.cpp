#include "interactive/text_box.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "graphics/forms/form_registry.h"
#include "graphics/forms/form_xobject.h"
#include "graphics/paint/state_operators.h"
#include "graphics/resources/graphics_store.h"
#include "interactive/fixed_number.h"
#include "interactive/interactive_document.h"

namespace docforge {
namespace {

// Space between the box and its text, as viewers lay fields out.
constexpr float kBoxPadding = 5.0f;
constexpr float kLeftOffset = 3.0f;
// pl_SetColor's operator codes rg and RG.
constexpr int32_t kFillRgb = 12, kStrokeRgb = 13;

// Ideographic and other full-width characters break lines between any two of them.
bool IsCjkBreakChar(char16_t c) { return c >= 0x3000 && c < 0xFB01; }

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// The end of the word that starts at `at` (after its leading spaces).
size_t WordEnd(std::u16string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && text[end] == u' ') ++end;
  if (end < text.size() && IsCjkBreakChar(text[end])) return end + 1;
  while (end < text.size() && text[end] != u' ' && !IsLineBreak(text[end])) end += CharLength(text, end);
  return end;
}

std::vector<std::u16string> SplitLines(std::u16string_view text, bool multiline, float width,
                                       const std::function<float(std::u16string_view)>& measure) {
  std::vector<std::u16string> lines;
  if (!multiline) {
    std::u16string line;
    for (char16_t c : text)
      if (!IsLineBreak(c)) line += c;
    lines.push_back(line);
    return lines;
  }
  std::u16string line;
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    if (IsLineBreak(c)) {
      lines.push_back(line);
      line.clear();
      i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
      continue;
    }
    // The next word with the spaces before it, or a run of spaces.
    size_t end = WordEnd(text, i);
    std::u16string_view word = text.substr(i, end - i);
    if (measure(line + std::u16string(word)) <= width) {
      line += word;
      i = end;
      continue;
    }
    if (!line.empty()) {
      lines.push_back(line);
      line.clear();
      while (i < text.size() && text[i] == u' ') ++i;  // the break takes the spaces
      continue;
    }
    // A word wider than the box: as many characters as fit, at least one.
    size_t take = CharLength(text, i);
    while (i + take < end) {
      size_t next = take + CharLength(text, i + take);
      if (measure(text.substr(i, next)) > width) break;
      take = next;
    }
    lines.emplace_back(text.substr(i, take));
    i += take;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// The background and the border, inside the box.
ErrorCode DrawBox(PL_HANDLE h, const TextBoxLayout& layout, float inset) {
  bool fill = layout.background.given;
  bool stroke = layout.border.width > 1e-3f;
  if (!fill && !stroke) return kOk;
  const float* bg = layout.background.c.data();
  if (fill) {
    if (ErrorCode rc = ErrorCode(pl_SetColor(h, kFillRgb, bg[0], bg[1], bg[2], 0))) return rc;
  }
  if (stroke) {
    const float* bc = layout.border_color.c.data();
    if (ErrorCode rc = ErrorCode(pl_SetColor(h, kStrokeRgb, bc[0], bc[1], bc[2], 0))) return rc;
    if (ErrorCode rc = ErrorCode(pl_SetLineWidth(h, layout.border.width))) return rc;
    if (!layout.border.dashes.empty()) {
      LineType dash{int32_t(layout.border.dashes.size()), layout.border.dashes.data(), layout.border.phase};
      if (ErrorCode rc = ErrorCode(pl_SetLineType(h, &dash))) return rc;
    }
  }
  // The border's centre line runs half its width inside the box, so the stroke stays in.
  float half = inset / 2;
  if (ErrorCode rc = ErrorCode(pl_Rect(h, half, half, layout.width - inset, layout.height - inset))) return rc;
  int32_t mode = fill && stroke ? PL_PAINT_FILL_STROKE : fill ? PL_PAINT_FILL : PL_PAINT_STROKE;
  return ErrorCode(pl_Paint(h, mode));
}

ErrorCode DrawLines(DocumentContext& ctx, const TextBoxLayout& layout, const FontRequest& font,
                    std::u16string_view text, float inset) {
  PL_HANDLE h = reinterpret_cast<PL_HANDLE>(&ctx);
  if (ErrorCode rc = ErrorCode(pl_SetFont(h, &font))) return rc;
  // The box lays its lines out with plain spacing and scaling, written horizontally.
  const std::pair<int32_t, float> plain[] = {
      {PL_TEXT_CHAR_SPACING, 0}, {PL_TEXT_WORD_SPACING, 0}, {PL_TEXT_HORIZ_SCALING, 100}};
  for (const auto& [code, value] : plain) {
    if (ErrorCode rc = ErrorCode(pl_SetTextParas(h, code, value))) return rc;
  }
  if (ErrorCode rc = ErrorCode(pl_SetWriteDirect(h, 0, 0))) return rc;
  auto measure = [h](std::u16string_view part) {
    std::u16string copy(part);
    float width = 0;
    pl_GetStrWidthU(h, copy.c_str(), &width);
    return width;
  };
  AnnotMemPool& pool = Interactive(ctx).mem_pool;
  float available = layout.width - inset - kBoxPadding;
  std::u16string_view copy(pool.CopyText(text), text.size());
  std::vector<std::u16string_view> lines = LayoutTextLines(pool, copy, layout.multiline, available, measure);
  float baseline = layout.height - inset / 2 - font.size - kBoxPadding;
  bool shown = false;
  for (size_t i = 0; i < lines.size() && baseline > 0; ++i) {
    float line_width = measure(lines[i]);
    float x = layout.alignment == 1   ? (available - line_width) * 0.5f
              : layout.alignment == 2 ? available - line_width
                                      : kLeftOffset;
    if (ErrorCode rc = ErrorCode(pl_TextTo(h, x + inset / 2, baseline))) return rc;
    // Each line is NUL-terminated in the pool.
    if (ErrorCode rc = ErrorCode(pl_ShowTextU(h, lines[i].data()))) return rc;
    shown = shown || !lines[i].empty();
    baseline -= font.size + kBoxPadding;
  }
  if (shown) return kOk;
  // An empty text, or a box too low for one line, still names its font in the form's
  // resources: /DA must name a font that /DR lists. A space draws nothing.
  if (ErrorCode rc = ErrorCode(pl_TextTo(h, inset / 2 + kLeftOffset, inset / 2))) return rc;
  return ErrorCode(pl_ShowTextU(h, u" "));
}

// The fonts the written form lists, named as its resources name them.
ErrorCode CaptureFontEntries(DocumentContext& ctx, int32_t form, TextBoxAppearance* out) {
  FormRegistry& forms = Store(ctx).forms;
  auto target = forms.targets.find(form);
  if (target != forms.targets.end()) {
    CaptureBuffer capture;
    PushCapture(ctx, &capture);
    uint32_t saved = ctx.flags;
    ctx.flags |= kCaptureOutput;
    ErrorCode rc = ctx.text->WriteFontResourceEntries(ctx, target->second->resources);
    ctx.flags = saved;
    ctx.capture_stack.pop_back();
    if (rc != kOk) return rc;
    out->font_entries.assign(capture.data.begin(), capture.data.end());
  }
  out->form = forms.registry[form].object;
  // "/Font <<\n/F0 12 0 R\n..." : the first font's name.
  size_t at = out->font_entries.find("<<\n/");
  if (at != std::string::npos)
    out->font_name = out->font_entries.substr(at + 3, out->font_entries.find(' ', at + 3) - at - 3);
  return kOk;
}

}  // namespace

TextBoxLayout BoxOfRect(const std::array<float, 4>& rect) {
  TextBoxLayout layout;
  layout.width = std::fabs(rect[2] - rect[0]);
  layout.height = std::fabs(rect[3] - rect[1]);
  return layout;
}

size_t CharLength(std::u16string_view text, size_t at) {
  bool high = text[at] >= 0xD800 && text[at] <= 0xDBFF;
  return at + 1 < text.size() && high ? 2 : 1;
}

std::vector<std::u16string_view> LayoutTextLines(AnnotMemPool& pool, std::u16string_view text, bool multiline,
                                                 float width,
                                                 const std::function<float(std::u16string_view)>& measure) {
  std::vector<std::u16string_view> lines;
  for (const std::u16string& line : SplitLines(text, multiline, width, measure))
    lines.emplace_back(pool.CopyText(line), line.size());
  return lines;
}

ErrorCode DrawTextBoxAppearance(DocumentContext& ctx, const TextBoxLayout& layout, const FontRequest& font,
                                std::u16string_view text, TextBoxAppearance* out) {
  if (!(font.size > 0)) return RecordDetailError(ctx, kInvalidAnnotParameter, kMsgParameterType, u"Size");
  // A box without area shows nothing, but /DA still needs a font that /DR names.
  if (!(layout.width > 0) || !(layout.height > 0)) {
    if (ErrorCode rc = BeginForm(ctx, 0, 0, 1, 1, FormUse::kAppearance)) return rc;
    PL_HANDLE h = reinterpret_cast<PL_HANDLE>(&ctx);
    // A space enters the font in the form's resources and draws nothing.
    ErrorCode rc = ErrorCode(pl_SetFont(h, &font));
    if (rc == kOk) rc = ErrorCode(pl_TextTo(h, 0, 0));
    if (rc == kOk) rc = ErrorCode(pl_ShowTextU(h, u" "));
    int32_t ended = 0;
    ErrorCode end = EndForm(ctx, &ended);
    if (rc != kOk) return rc;
    if (end != kOk) return end;
    return CaptureFontEntries(ctx, ended, out);
  }
  if (ErrorCode rc = BeginForm(ctx, 0, 0, layout.width, layout.height, FormUse::kAppearance)) return rc;
  PL_HANDLE h = reinterpret_cast<PL_HANDLE>(&ctx);
  float inset = layout.border.width > 0 ? layout.border.width : 0;
  // Viewers that rebuild a field's appearance look for its text inside /Tx BMC ... EMC.
  ErrorCode rc = EmitBeginMarkedContent(ctx, "Tx");
  if (rc == kOk) rc = ErrorCode(pl_PushState(h));
  if (rc == kOk) rc = DrawBox(h, layout, inset);
  if (rc == kOk) rc = DrawLines(ctx, layout, font, text, inset);
  if (rc == kOk) rc = ErrorCode(pl_PopState(h));
  if (rc == kOk) rc = EmitEndMarkedContent(ctx);
  int32_t ended = 0;
  ErrorCode end = EndForm(ctx, &ended);
  if (rc != kOk) return rc;
  if (end != kOk) return end;
  return CaptureFontEntries(ctx, ended, out);
}

OptionalColor TextColorAsRgb(const FontRequest& font) {
  const float* c = font.color;
  if (font.colorMode == kDeviceRGB) return {true, {c[0], c[1], c[2]}};
  if (font.colorMode == kDeviceCMYK) return {true, {(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])}};
  return {true, {c[0], c[0], c[0]}};
}

ErrorCode WriteDefaultAppearance(DocumentContext& ctx, const TextBoxAppearance& look, const FontRequest& font) {
  if (look.font_name.empty()) return kOk;
  // The colour operator of the text's own colour space, as the appearance draws it.
  const float* c = font.color;
  std::string da;
  if (font.colorMode == kDeviceRGB) {
    da = FixedText(c[0], 3) + " " + FixedText(c[1], 3) + " " + FixedText(c[2], 3) + " rg ";
  } else if (font.colorMode == kDeviceCMYK) {
    da = FixedText(c[0], 3) + " " + FixedText(c[1], 3) + " " + FixedText(c[2], 3) + " " + FixedText(c[3], 3) + " k ";
  } else {
    da = FixedText(c[0], 3) + " g ";
  }
  // Written as a text string, so it is encrypted with the document.
  da += look.font_name + " " + FixedText(font.size, 3) + " Tf";
  if (ErrorCode rc = PutName(ctx, "DA")) return rc;
  if (ErrorCode rc = PutTextString(ctx, da)) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  InteractiveDocument& doc = Interactive(ctx);
  if (doc.form_default_font.empty()) doc.form_default_font = look.font_name;
  if (std::find(doc.form_fonts.begin(), doc.form_fonts.end(), look.font_entries) == doc.form_fonts.end())
    doc.form_fonts.push_back(look.font_entries);
  return kOk;
}

}  // namespace docforge
