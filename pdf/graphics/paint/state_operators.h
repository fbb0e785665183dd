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
// "/SH<id> sh".
ErrorCode EmitShading(DocumentContext& ctx, int32_t id);
ErrorCode EmitBeginMarkedContent(DocumentContext& ctx);
// "/tag BMC".
ErrorCode EmitBeginMarkedContent(DocumentContext& ctx, std::string_view tag);
ErrorCode EmitEndMarkedContent(DocumentContext& ctx);

// The name of a rendering intent of pl_SetIntent (1..4), or null outside the table.
const char* RenderingIntentName(int32_t intent);

}  // namespace docforge
