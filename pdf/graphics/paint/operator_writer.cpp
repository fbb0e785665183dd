/*
 * Writes an operator in two halves. BeginOperator resolves the code to its name and category and
 * runs the insertion check, the caller writes the operands, and EndOperator appends the name.
 */
#include "graphics/paint/operator_writer.h"

#include "core/serializer.h"
#include "graphics/content_gate.h"

namespace docforge {

ErrorCode BeginOperator(DocumentContext& ctx, int32_t code, const char** name) {
  int32_t category = 0;
  if (ErrorCode rc = OperatorName(ctx, code, &category, name)) return rc;
  return CheckInsertionState(ctx, category);
}

ErrorCode EndOperator(DocumentContext& ctx, const char* name) {
  return PutKeyword(ctx, name, KeywordMode::kSeparated);
}

}  // namespace docforge
