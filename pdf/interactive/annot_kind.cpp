/*
 * Maps annotation kind numbers to their /Subtype names, and to the lowest version level at which a
 * kind keeps data and is written.
 */
#include "interactive/annot_record.h"

namespace docforge {

const char* AnnotKindName(uint32_t kind) {
  static constexpr const char* kNames[kAnnotKindCount] = {
      "Link",   "Text",      "Sound",     "Movie",          "Stamp",    "Line",     "Square",
      "Circle", "StrikeOut", "Highlight", "Underline",      "Ink",      "FileAttachment",
      "FreeText", "Popup",   "Squiggly",  "PolyLine",       "Polygon",  "Caret"};
  // Kinds out of range give null, which WriteAnnotCommon reports as an invalid parameter.
  return kind < kAnnotKindCount ? kNames[kind] : nullptr;
}

int32_t AnnotKindLevel(uint32_t kind) {
  if (kind == kAnnotSquiggly) return kPdf14;
  // Polyline, polygon and caret need PDF 1.5, squiggly needs 1.4, and every other kind needs 1.3.
  if (kind == kAnnotPolyLine || kind == kAnnotPolygon || kind == kAnnotCaret) return kPdf15;
  return kPdf13;
}

}  // namespace docforge
