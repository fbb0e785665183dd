#include "interactive/annot_record.h"

namespace docforge {

const char* AnnotKindName(uint32_t kind) {
  static constexpr const char* kNames[kAnnotKindCount] = {
      "Link",   "Text",      "Sound",     "Movie",          "Stamp",    "Line",     "Square",
      "Circle", "StrikeOut", "Highlight", "Underline",      "Ink",      "FileAttachment",
      "FreeText", "Popup",   "Squiggly",  "PolyLine",       "Polygon",  "Caret"};
  return kind < kAnnotKindCount ? kNames[kind] : nullptr;
}

}  // namespace docforge
