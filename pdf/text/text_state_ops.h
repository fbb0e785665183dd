// Text-state operators: each value is written only when it differs from the one last
// written; the text matrix is tracked as PDF moves it and written as Td or Tm.
#pragma once

#include <array>
#include <cstdint>

#include "core/content_target.h"
#include "core/document_context.h"
#include "core/error_codes.h"

namespace docforge {

// The current target's graphics state; null without one. Inline: text asks for it many
// times on every call.
inline GraphicsStateRecord* CurrentTextState(DocumentContext& ctx) {
  ContentTarget* target = ctx.current_target();
  return target ? target->current() : nullptr;
}

// The decimals of a length of text space (a font size, a spacing, a rise, a Td offset):
// those its effect on the page needs under the text matrix and the current matrix.
int TextDecimals(const GraphicsStateRecord& gs);

// Tc (negated while the vertical form is in use), Tw, Tz, TL, Ts; each compared with the
// value last written and written at the decimals of text space (Tz, a percentage, at 3).
ErrorCode PutCharSpacing(DocumentContext& ctx, float value);
ErrorCode PutWordSpacing(DocumentContext& ctx, float value);
ErrorCode PutHorizScaling(DocumentContext& ctx, float value);
ErrorCode PutLeading(DocumentContext& ctx, float value);
ErrorCode PutTextRise(DocumentContext& ctx, float value);
ErrorCode PutRenderMode(DocumentContext& ctx, int32_t mode);
// The bit of a text parameter by its code (pl_SetTextParas's, the operator's own); 0
// for none.
uint8_t ParamBit(int32_t code);
// Whether a parameter is still the one a form's placement gives it: the form has neither
// set nor written it, so its text leaves it alone.
bool PlacementGives(const TextStateRecord& t, TextParamBit bit);
// Before a form is placed: each parameter set on the content and not yet written is
// written (outside a text object, as PDF allows), so that the form's text takes it.
ErrorCode WriteTextParamsForPlacement(DocumentContext& ctx);
// "/F<resource> size Tf" (the BaseFont itself for a forced font) when either changed.
ErrorCode PutFont(DocumentContext& ctx, int32_t resource, float size);
// T*: the pending run is written first, then the matrix moves by the leading.
ErrorCode NextLine(DocumentContext& ctx);

void AddTextOffset(GraphicsStateRecord& gs, float dx, float dy);
void SetGsTextMatrix(GraphicsStateRecord& gs, const std::array<float, 6>& m);
void MoveTextTo(GraphicsStateRecord& gs, float x, float y);
// Writes the pending position as Td or the matrix as Tm, with italic simulation and
// the rotation of the writing direction.
ErrorCode WriteTextMatrix(DocumentContext& ctx);

// The offset (dx, dy) in text space that moves matrix `from` to the origin of `to`
// when both share a, b, c, d; false for a singular matrix.
bool TextSpaceOffset(const std::array<float, 6>& m, float de, float df, float* tx, float* ty);

}  // namespace docforge
