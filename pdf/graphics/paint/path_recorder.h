// Path construction: segments are recorded in the current graphics state and written
// only when the path is painted or used for clipping, so nothing can come between a
// path and its painting operator. No y conversion happens here.
#pragma once

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

ErrorCode RecordMoveTo(DocumentContext& ctx, float x, float y);
ErrorCode RecordLineTo(DocumentContext& ctx, float x, float y);
ErrorCode RecordCurveTo(DocumentContext& ctx, float x1, float y1, float x2, float y2, float x3, float y3);
ErrorCode RecordCurveToV(DocumentContext& ctx, float x2, float y2, float x3, float y3);
ErrorCode RecordCurveToY(DocumentContext& ctx, float x1, float y1, float x3, float y3);
ErrorCode RecordRect(DocumentContext& ctx, float x, float y, float width, float height);
ErrorCode RecordClosePath(DocumentContext& ctx);
ErrorCode AddRectangle(DocumentContext& ctx, float x, float y, float width, float height);
// Four Bézier quarters counter-clockwise from (x + r, y), not closed.
ErrorCode RecordCircle(DocumentContext& ctx, float x, float y, float r);

}  // namespace docforge
