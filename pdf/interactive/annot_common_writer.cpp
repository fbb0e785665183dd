/*
 * Writes the opening of an annotation dictionary. WriteAnnotCommon emits "<<", /Type and /Subtype,
 * then /Rect. Colour, contents, /F and /H follow only when they have values, and /M is always
 * written. Kinds other than polyline, polygon and caret also get the border style and the /Border
 * array. Each step returns the first failing output code at once, so a failure leaves a partly
 * written dictionary. The dictionary stays open for the caller's kind entries and ">>".
 */
#include "interactive/annot_common_writer.h"

#include "core/document_context.h"
#include "core/output_sink.h"
#include "core/pdf_date.h"
#include "core/serializer.h"
#include "interactive/border_style.h"
#include "interactive/fixed_number.h"

namespace docforge {
namespace {

// Polyline and polygon write a border style from their own kind data in WriteKindEntries. Caret
// writes none. Every other kind takes both /BS and /Border here.
bool HasBorderEntries(uint32_t kind) {
  return kind != kAnnotPolyLine && kind != kAnnotPolygon && kind != kAnnotCaret;
}

// PDF 1.3 readers take no /Contents on links and movies.
bool WritesContents(const DocumentContext& ctx, const AnnotCommon& c, uint32_t kind) {
  // An empty text writes no /Contents at any version level.
  if (c.contents.empty()) return false;
  return ctx.version_level != kPdf13 || (kind != kAnnotLink && kind != kAnnotMovie);
}

}  // namespace

ErrorCode WriteBorderArray(DocumentContext& ctx, const BorderStyle& border) {
  // The negated test also sends a NaN width here, along with zero and negative widths.
  if (!(border.width > 0)) return OutPrintf(ctx, "/Border [ 0 0 0 ]\n");
  // The width has no decimals, and each dash number has three. An empty dash list gives "[]".
  std::string text = "/Border [0 0 " + FixedText(border.width, 0) + " [";
  for (size_t i = 0; i < border.dashes.size(); ++i) {
    if (i) text += ' ';
    text += FormatReal(border.dashes[i], 3);
  }
  text += "] ]\n";
  return OutPrintf(ctx, "%s", text.c_str());
}

ErrorCode WriteTextEntry(DocumentContext& ctx, std::string_view key, std::u16string_view text) {
  if (ErrorCode rc = PutName(ctx, key)) return rc;
  if (ErrorCode rc = PutTextStringU16(ctx, text)) return rc;
  return PutNewline(ctx);
}

ErrorCode WriteAnnotCommon(DocumentContext& ctx, const AnnotCommon& c, uint32_t kind) {
  const char* name = AnnotKindName(kind);
  if (!name) return kInvalidAnnotParameter;
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Type /Annot\n/Subtype /%s\n", name)) return rc;
  // The column counter is reset because the raw OutPrintf text above ends in a line feed.
  ctx.column = 0;
  // /Rect is required in every annotation dictionary, so an empty rectangle is written too.
  std::string rect = "/Rect [ " + FixedText(c.rect[0], 3) + " " + FixedText(c.rect[1], 3) + " " +
                     FixedText(c.rect[2], 3) + " " + FixedText(c.rect[3], 3) + " ]\n";
  if (ErrorCode rc = OutPrintf(ctx, "%s", rect.c_str())) return rc;
  // A colour space is set only by SetCommonData when mask bit 1 is given. Only the first three
  // colour components are written.
  if (c.color_space != 0) {
    std::string color = "/C [ " + FormatReal(c.color[0], 3) + " " + FormatReal(c.color[1], 3) + " " +
                        FormatReal(c.color[2], 3) + " ]\n";
    if (ErrorCode rc = OutPrintf(ctx, "%s", color.c_str())) return rc;
  }
  if (WritesContents(ctx, c, kind)) {
    if (ErrorCode rc = WriteTextEntry(ctx, "Contents", c.contents)) return rc;
  }
  if (ErrorCode rc = PutName(ctx, "M")) return rc;
  if (ErrorCode rc = PutTextString(ctx, PdfDateString())) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  if (c.flags != 0) {
    if (ErrorCode rc = OutPrintf(ctx, "/F %d\n", c.flags)) return rc;
  }
  // Modes outside 1 to 3 are not written.
  if (c.highlight >= 1 && c.highlight <= 3) {
    // The character is picked from "INOP" by the mode: 1 gives /N, 2 gives /O and 3 gives /P.
    if (ErrorCode rc = OutPrintf(ctx, "/H /%c\n", "INOP"[c.highlight])) return rc;
  }
  if (HasBorderEntries(kind)) {
    if (ErrorCode rc = WriteBorderStyleDict(ctx, c.border)) return rc;
    if (ErrorCode rc = WriteBorderArray(ctx, c.border)) return rc;
  }
  // This leaves the column at 0 for the caller's kind entries, which follow directly.
  ctx.column = 0;
  return kOk;
}

}  // namespace docforge
