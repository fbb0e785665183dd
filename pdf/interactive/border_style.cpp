/*
 * Writes an annotation's /BS border style dictionary through the serializer's put calls, and
 * copies a caller's border parameters into a held BorderStyle. Each put returns its error code at
 * once, so output stops mid-dictionary on failure.
 */
#include "interactive/border_style.h"

#include "core/serializer.h"

namespace docforge {

ErrorCode WriteBorderStyleDict(DocumentContext& ctx, const BorderStyle& border) {
  // Style 0, width 0 and no dashes is the plain solid border, so no /BS is written and kOk is
  // returned.
  if (border.style == 0 && border.width == 0 && border.dashes.empty()) return kOk;
  static constexpr char kStyleLetters[] = "SDBIU";
  // Style indexes outside the table are written as solid.
  char letter = border.style < 5 ? kStyleLetters[border.style] : 'S';
  if (ErrorCode rc = PutName(ctx, "BS")) return rc;
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparated)) return rc;
  if (ErrorCode rc = PutName(ctx, "Type")) return rc;
  if (ErrorCode rc = PutName(ctx, "Border")) return rc;
  if (ErrorCode rc = PutName(ctx, "S")) return rc;
  if (ErrorCode rc = PutName(ctx, std::string(1, letter))) return rc;
  // A width of zero or below leaves /W out.
  if (border.width > 0) {
    if (ErrorCode rc = PutName(ctx, "W")) return rc;
    if (ErrorCode rc = PutReal(ctx, border.width, 3)) return rc;
  }
  // Only style index 1 ('D') writes its dashes, e.g. dashes {3, 2} give "/D [3 2]"; other styles
  // drop any held dash lists.
  if (border.style == 1) {
    if (ErrorCode rc = PutName(ctx, "D")) return rc;
    if (ErrorCode rc = PutKeyword(ctx, "[", KeywordMode::kSeparated)) return rc;
    for (float d : border.dashes) {
      if (ErrorCode rc = PutReal(ctx, d, 3)) return rc;
    }
    if (ErrorCode rc = PutKeyword(ctx, "]", KeywordMode::kNoSeparator)) return rc;
  }
  return PutKeyword(ctx, ">>", KeywordMode::kSeparated);
}

void CopyBorder(BorderStyle& border, const BorderParams& params) {
  border.style = params.style;
  border.width = params.width;
  // With no dashes given, the earlier dashes and phase stay as they were.
  if (params.dashCount > 0 && params.dashes) {
    border.phase = params.dashPhase;
    border.dashes.assign(params.dashes, params.dashes + params.dashCount);
  }
}

}  // namespace docforge
