// The gate every content-stream operator passes: its name and category from its code,
// the procedure set it needs, and the operator order (text only inside BT..ET, painting
// only after a path, inline image data only inside BI..EI).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

enum OperatorCategory : int32_t {
  kCategoryGeneral = 1,   // graphics state, colour, marked content
  kCategoryText = 2,
  kCategorySpecial = 3,   // q Q cm sh Do PS
  kCategoryPathConstruction = 4,
  kCategoryPathPainting = 5,
  kCategoryClipping = 6,
  kCategoryInlineImage = 7,
};

enum OperatorCode : int32_t {
  kOpDash = 0, kOpExtGState = 1, kOpLineWidth = 7, kOpFillGray = 8, kOpStrokeGray = 9,
  kOpFillCmyk = 10, kOpStrokeCmyk = 11, kOpFillRgb = 12, kOpStrokeRgb = 13,
  kOpTextFont = 101, kOpShowText = 107, kOpTextMatrix = 113,
  kOpSave = 200, kOpRestore = 201, kOpConcat = 202, kOpShading = 203, kOpXObject = 204,
  kOpCurveTo = 300, kOpClosePath = 301, kOpLineTo = 302, kOpMoveTo = 303, kOpRectangle = 304,
  kOpFill = 400, kOpEndPath = 403, kOpStroke = 405,
  kOpClip = 500, kOpClipEvenOdd = 501,
  kOpInlineImageData = 600,
};

// The operator's name and category for a code, or null for a code outside the table.
const char* OperatorNameOf(int32_t code, int32_t* category);

// Names the operator, marks its procedure set on the current target and gives its
// name; 3016 when there is no content target to write into (nothing is written).
ErrorCode OperatorName(DocumentContext& ctx, int32_t code, int32_t* category, const char** name);
// Writes what the text subsystem holds pending and drives the operator order, writing
// BT, ET, BI or EI as needed; 3004 for an operator that may not follow a path under
// construction.
ErrorCode CheckInsertionState(DocumentContext& ctx, int32_t category);

// Writes the pending text run (whether or not it holds text) and matrix; used where a
// stream or capture ends.
ErrorCode FlushPendingTextForClose(DocumentContext& ctx);

// The emitter pattern: name, order check, operands (3 decimals), operator.
ErrorCode EmitOperator(DocumentContext& ctx, int32_t code, std::initializer_list<float> operands = {});

}  // namespace docforge
