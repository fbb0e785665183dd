// The special graphics operators (q Q cm Do sh), the rendering intent and marked
// content; none of them is skipped.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error_codes.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

ErrorCode EmitSaveState(DocumentContext& ctx);
ErrorCode EmitRestoreState(DocumentContext& ctx);
// a to d with six significant digits, e and f with three decimals (PutMatrix).
ErrorCode EmitConcatMatrix(DocumentContext& ctx, const Matrix& m);
// "/name ri"; `name` without its slash.
ErrorCode EmitRenderingIntent(DocumentContext& ctx, std::string_view name);
// "/name Do".
ErrorCode EmitXObject(DocumentContext& ctx, std::string_view name);
// "/SH<id> sh". A shading's coordinates count up from the bottom of the page: on a y-down
// page whose first pl_SetCm folded the page's flip into the matrix, the shading is drawn
// moved back by the height that flip added, so that the matrix moves it as it moves a
// path through the same points (an identity moves nothing).
ErrorCode EmitShading(DocumentContext& ctx, int32_t id);
ErrorCode EmitBeginMarkedContent(DocumentContext& ctx);
// "/tag BMC".
ErrorCode EmitBeginMarkedContent(DocumentContext& ctx, std::string_view tag);
ErrorCode EmitEndMarkedContent(DocumentContext& ctx);

// The name of a rendering intent of pl_SetIntent (1..4), or null outside the table.
const char* RenderingIntentName(int32_t intent);

}  // namespace docforge
