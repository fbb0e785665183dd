#include "graphics/paint/state_operators.h"

#include <string>

#include "core/serializer.h"
#include "graphics/content_gate.h"
#include "graphics/paint/operator_writer.h"

namespace docforge {
namespace {

ErrorCode EmitNameOperator(DocumentContext& ctx, int32_t code, std::string_view name_operand) {
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, code, &name)) return rc;
  if (ErrorCode rc = PutName(ctx, name_operand)) return rc;
  return EndOperator(ctx, name);
}

// Rendering intents by their pl_SetIntent number, 1 first.
constexpr const char* kRenderingIntents[] = {"RelativeColorimetric", "AbsoluteColorimetric", "Saturation",
                                             "Perceptual"};

}  // namespace

const char* RenderingIntentName(int32_t intent) {
  if (intent < 1 || intent > static_cast<int32_t>(std::size(kRenderingIntents))) return nullptr;
  return kRenderingIntents[intent - 1];
}

ErrorCode EmitSaveState(DocumentContext& ctx) { return EmitOperator(ctx, kOpSave); }

ErrorCode EmitRestoreState(DocumentContext& ctx) { return EmitOperator(ctx, kOpRestore); }

ErrorCode EmitConcatMatrix(DocumentContext& ctx, const Matrix& m) {
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, kOpConcat, &name)) return rc;
  if (ErrorCode rc = PutMatrix(ctx, m)) return rc;
  return EndOperator(ctx, name);
}

ErrorCode EmitRenderingIntent(DocumentContext& ctx, std::string_view name) {
  return EmitNameOperator(ctx, kOpIntent, name);
}

ErrorCode EmitXObject(DocumentContext& ctx, std::string_view name) { return EmitNameOperator(ctx, kOpXObject, name); }

ErrorCode EmitShading(DocumentContext& ctx, int32_t id) {
  return EmitNameOperator(ctx, kOpShading, "SH" + std::to_string(id));
}

ErrorCode EmitBeginMarkedContent(DocumentContext& ctx) { return EmitOperator(ctx, kOpBeginMarkedContent); }

ErrorCode EmitBeginMarkedContent(DocumentContext& ctx, std::string_view tag) {
  return EmitNameOperator(ctx, kOpBeginMarkedContent, tag);
}

ErrorCode EmitEndMarkedContent(DocumentContext& ctx) { return EmitOperator(ctx, kOpEndMarkedContent); }

}  // namespace docforge
