// The gate every content-stream operator passes: its name and category from its code,
// the procedure set it needs, and the operator order (text only inside BT..ET, painting
// only after a path, inline image data only inside BI..EI).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "core/document_services.h"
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
  kOpDash = 0, kOpExtGState = 1, kOpFlatness = 2, kOpLineJoin = 3, kOpLineCap = 4,
  kOpMiterLimit = 5, kOpIntent = 6, kOpLineWidth = 7, kOpFillGray = 8, kOpStrokeGray = 9,
  kOpFillCmyk = 10, kOpStrokeCmyk = 11, kOpFillRgb = 12, kOpStrokeRgb = 13,
  kOpFillColor = 14, kOpStrokeColor = 15, kOpFillColorN = 16, kOpStrokeColorN = 17,
  kOpFillColorSpace = 18, kOpStrokeColorSpace = 19,
  kOpBeginMarkedContent = 20, kOpBeginMarkedContentProps = 21, kOpEndMarkedContent = 22,
  kOpTextFont = 101, kOpShowText = 107, kOpTextMatrix = 113,
  kOpSave = 200, kOpRestore = 201, kOpConcat = 202, kOpShading = 203, kOpXObject = 204,
  kOpCurveTo = 300, kOpClosePath = 301, kOpLineTo = 302, kOpMoveTo = 303, kOpRectangle = 304,
  kOpCurveToV = 305, kOpCurveToY = 306,
  kOpFill = 400, kOpFillObsolete = 401, kOpFillEvenOdd = 402, kOpEndPath = 403,
  kOpCloseStroke = 404, kOpStroke = 405, kOpCloseFillStroke = 406,
  kOpCloseFillStrokeEvenOdd = 407, kOpFillStroke = 408, kOpFillStrokeEvenOdd = 409,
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

// Writes the pending text run, when there is one and no flush is under way, in the font
// it was shown with.
ErrorCode FlushPendingTextRun(DocumentContext& ctx);

// Writes the pending text run first when writing it would leave the graphics state
// holding something other than `wanted` (see TextServices::PendingTextChanges), so an
// emitter compares its value with what the stream holds where its operator goes.
ErrorCode FlushTextChanging(DocumentContext& ctx, PendingTextSetting what, const ColorValue* wanted);

// The emitter pattern: name, order check, operands, operator. The operands of path
// construction and the line width are lengths of user space, written with the decimals
// the current matrix asks for (UserDecimals); the others with three.
ErrorCode EmitOperator(DocumentContext& ctx, int32_t code, std::initializer_list<float> operands = {});

// The decimals of a length of the current content's user space: three without content.
int UserDecimals(const DocumentContext& ctx);

}  // namespace docforge
