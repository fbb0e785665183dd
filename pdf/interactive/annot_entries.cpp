/*
 * Builds the text of optional annotation entries as strings, each gated by the document's version
 * level. A result is empty when the level lacks the entry or the values would say nothing. Callers
 * concatenate several results and hand them to PutEntry, which writes non-empty text and resets
 * the column counter.
 */
#include "interactive/annot_entries.h"

#include <cmath>

#include "core/document_context.h"
#include "core/output_sink.h"
#include "interactive/fixed_number.h"

namespace docforge {
namespace {

std::string Numbers(const float* v, size_t n) {
  std::string text;
  // Values are joined by single spaces with three decimals each, with no leading or trailing
  // space.
  for (size_t i = 0; i < n; ++i) text += (i ? " " : "") + FixedText(v[i], 3);
  return text;
}

}  // namespace

bool IsLineEndingValid(int32_t level, int32_t index) {
  // From PDF 1.5 indexes 1 to 8 are valid, and at PDF 1.4 only 1 to 5.
  if (level >= kPdf15) return index >= 1 && index <= 8;
  if (level >= kPdf14) return index >= 1 && index <= 5;
  return false;
}

std::string RectDifferencesEntry(int32_t level, const std::array<float, 4>& rd) {
  if (level < kPdf15) return {};
  bool zero = true;
  // A value counts as zero when it lies within 1e-3 of zero, so near-zero differences write no
  // /RD.
  for (float v : rd) zero = zero && std::fabs(v) <= 1e-3f;
  if (zero) return {};
  return "/RD [" + Numbers(rd.data(), 4) + "]\n";
}

std::string LineEndingsEntry(int32_t level, int32_t start, int32_t end) {
  static constexpr const char* kNames[] = {"None",        "Square", "Circle",     "Diamond",     "OpenArrow",
                                           "ClosedArrow", "Butt",   "ROpenArrow", "RClosedArrow"};
  if (level < kPdf14) return {};
  // An invalid index falls back to 0 (None). At PDF 1.4, start 7 and end 2 give "/LE [ /None
  // /Circle ]".
  if (!IsLineEndingValid(level, start)) start = 0;
  if (!IsLineEndingValid(level, end)) end = 0;
  // When both ends are None the entry is left out entirely.
  if (start == 0 && end == 0) return {};
  return std::string("/LE [ /") + kNames[start] + " /" + kNames[end] + " ]\n";
}

std::string InteriorColorEntry(int32_t level, const OptionalColor& color) {
  if (level < kPdf14 || !color.given) return {};
  return "/IC [" + Numbers(color.c.data(), 3) + "]\n";
}

std::string BorderEffectEntry(int32_t level, int32_t style, float intensity) {
  // Cloudy is the one border effect there is.
  if (level < kPdf15 || style != 1) return {};
  return "/BE << /S /C /I " + FixedText(intensity, 3) + " >>\n";
}

std::string QuadPointsEntry(const std::vector<std::array<float, 8>>& quads) {
  std::string text = "/QuadPoints [ \n";
  for (const auto& q : quads) {
    // The stored x,y pairs at 0-1, 2-3, 4-5 and 6-7 go out as 6-7, 4-5, 0-1, 2-3, one
    // quadrilateral per line. An empty list still writes an empty array.
    const float ordered[8] = {q[6], q[7], q[4], q[5], q[0], q[1], q[2], q[3]};
    text += Numbers(ordered, 8) + "\n";
  }
  return text + "]\n";
}

std::string VerticesEntry(int32_t level, const std::vector<float>& points) {
  // Below PDF 1.5, or with no points, nothing is written.
  if (level < kPdf15 || points.empty()) return {};
  return "/Vertices [" + Numbers(points.data(), points.size()) + "]\n";
}

ErrorCode PutEntry(DocumentContext& ctx, const std::string& text) {
  if (text.empty()) return kOk;
  ErrorCode rc = OutPrintf(ctx, "%s", text.c_str());
  // The column is reset even when the output failed, and the output's code is returned.
  ctx.column = 0;
  return rc;
}

}  // namespace docforge
