/*
 * Writes PDF text-state operators into the current content target, each only when its value
 * differs from the one last written at the decimals it is written with. Every parameter keeps a
 * requested and an emitted copy in the graphics state's text record. The Put functions compare
 * against the emitted copy, check the insertion state by the operator's category, then update the
 * emitted copy and write the value and keyword. The text matrix is tracked twice: `matrix` as
 * AddTextOffset, SetGsTextMatrix, MoveTextTo and NextLine move it, and `matrix_emitted` as
 * written. WriteTextMatrix writes the difference between the two as Td, or as Tm when the linear
 * parts differ.
 */
#include "text/text_state_ops.h"

#include <cmath>

#include "core/document_context.h"
#include "core/float_compare.h"
#include "core/serializer.h"
#include "graphics/content_gate.h"
#include "text/text_document.h"
#include "text/text_run.h"

namespace docforge {
namespace {

enum : int32_t {
  kOpCharSpacing = 100, kOpLeading = 102, kOpRenderMode = 103, kOpRise = 104,
  kOpWordSpacing = 105, kOpHorizScaling = 106, kOpTd = 111, kOpNextLine = 114,
};

// Looks up the operator's name and category, then checks the insertion state; with `in_text` false
// the general category is checked in place of the operator's own.
ErrorCode NameAndCheck(DocumentContext& ctx, int32_t code, const char** name, bool in_text = true) {
  int32_t category = 0;
  if (ErrorCode rc = OperatorName(ctx, code, &category, name)) return rc;
  return CheckInsertionState(ctx, in_text ? category : kCategoryGeneral);
}

// The parameters written as reals, by their operator (whose code is pl_SetTextParas's).
struct RealParam {
  TextParamBit bit;
  int32_t code;
  TextParam TextStateRecord::*value;
  bool length;  // a length of text space, written at its decimals; else a percentage
};
constexpr RealParam kRealParams[] = {
    {kParamCharSpacing, kOpCharSpacing, &TextStateRecord::char_spacing, true},
    {kParamWordSpacing, kOpWordSpacing, &TextStateRecord::word_spacing, true},
    {kParamHorizScaling, kOpHorizScaling, &TextStateRecord::horizontal_scaling, false},
    {kParamRise, kOpRise, &TextStateRecord::rise, true},
    {kParamLeading, kOpLeading, &TextStateRecord::leading, true},
};

// A bit missing from the table, such as kParamRenderMode, falls back to the char-spacing entry.
// PlacementGives handles render mode before it reaches this.
const RealParam& RealParamOf(TextParamBit bit) {
  for (const RealParam& p : kRealParams)
    if (p.bit == bit) return p;
  return kRealParams[0];
}

// The common emitter: compared with the last written value at the decimals it is
// written with. Outside `in_text` it is written where the content stands, without
// opening a text object.
ErrorCode PutParam(DocumentContext& ctx, const RealParam& p, float value, bool in_text = true) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  const int decimals = p.length ? TextDecimals(*gs) : kLengthDecimals;
  // A value that compares equal to the emitted one at these decimals is not written again. A NaN
  // emitted value compares unequal, so the parameter is written.
  if (FloatEqual((gs->text.*p.value).emitted, value, decimals)) return kOk;
  const char* name = nullptr;
  if (ErrorCode rc = NameAndCheck(ctx, p.code, &name, in_text)) return rc;
  (CurrentTextState(ctx)->text.*p.value).emitted = value;
  if (ErrorCode rc = PutReal(ctx, value, decimals)) return rc;
  return PutKeyword(ctx, name, KeywordMode::kSeparated);
}

ErrorCode PutMode(DocumentContext& ctx, int32_t mode, bool in_text = true) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  // A mode below 0 is the unknown one a form starts with: nothing writes it back.
  if (!gs || mode < 0 || gs->text.render_mode_emitted == mode) return kOk;
  const char* name = nullptr;
  if (ErrorCode rc = NameAndCheck(ctx, kOpRenderMode, &name, in_text)) return rc;
  CurrentTextState(ctx)->text.render_mode_emitted = mode;
  if (ErrorCode rc = PutInteger(ctx, mode)) return rc;
  return PutKeyword(ctx, name, KeywordMode::kSeparated);
}

}  // namespace

// Multiplies the text matrix's linear part by the CTM's. For example, t = [12,0,0,12] under an
// identity CTM gives [12,0,0,12], and its decimals follow from that.
int TextDecimals(const GraphicsStateRecord& gs) {
  const std::array<float, 6>& t = gs.text.matrix;
  const Matrix& c = gs.ctm;
  // Text space to the page: the text matrix, then the current one.
  return LengthDecimals({t[0] * c[0] + t[1] * c[2], t[0] * c[1] + t[1] * c[3], t[2] * c[0] + t[3] * c[2],
                         t[2] * c[1] + t[3] * c[3], 0, 0});
}

// Render mode is tested first because it has no entry in kRealParams; an unknown code gives 0.
uint8_t ParamBit(int32_t code) {
  if (code == kOpRenderMode) return kParamRenderMode;
  for (const RealParam& p : kRealParams)
    if (p.code == code) return p.bit;
  return 0;
}

// A parameter is left to the placement only while its placed bit is set and nothing has been
// emitted for it: a negative render mode or a NaN real. The first write ends this.
bool PlacementGives(const TextStateRecord& t, TextParamBit bit) {
  if (!(t.placed & bit)) return false;
  if (bit == kParamRenderMode) return t.render_mode_emitted < 0;
  return std::isnan((t.*RealParamOf(bit).value).emitted);
}

ErrorCode PutCharSpacing(DocumentContext& ctx, float value) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  // The negated value is what PutParam compares, so switching between forms with the same
  // requested Tc writes it again.
  if (gs && (gs->text.selected.flags & kVerticalFormInUse)) value = -value;
  return PutParam(ctx, RealParamOf(kParamCharSpacing), value);
}
ErrorCode PutWordSpacing(DocumentContext& ctx, float value) {
  return PutParam(ctx, RealParamOf(kParamWordSpacing), value);
}
ErrorCode PutHorizScaling(DocumentContext& ctx, float value) {
  return PutParam(ctx, RealParamOf(kParamHorizScaling), value);
}
ErrorCode PutLeading(DocumentContext& ctx, float value) { return PutParam(ctx, RealParamOf(kParamLeading), value); }
ErrorCode PutTextRise(DocumentContext& ctx, float value) { return PutParam(ctx, RealParamOf(kParamRise), value); }
ErrorCode PutRenderMode(DocumentContext& ctx, int32_t mode) { return PutMode(ctx, mode); }

ErrorCode WriteTextParamsForPlacement(DocumentContext& ctx) {
  if (!CurrentTextState(ctx)) return kOk;
  // Where the placement's q goes: the pending text and matrix are written first, as
  // before any other operator.
  if (ErrorCode rc = CheckInsertionState(ctx, kCategoryGeneral)) return rc;
  // `t` is re-read on each pass because PutParam can change the current state.
  for (const RealParam& p : kRealParams) {
    const TextStateRecord& t = CurrentTextState(ctx)->text;
    if (PlacementGives(t, p.bit)) continue;
    // `false` writes at the current content position, with the general category.
    if (ErrorCode rc = PutParam(ctx, p, (t.*p.value).requested, false)) return rc;
  }
  const TextStateRecord& t = CurrentTextState(ctx)->text;
  if (PlacementGives(t, kParamRenderMode)) return kOk;
  return PutMode(ctx, t.render_mode_requested, false);
}

ErrorCode PutFont(DocumentContext& ctx, int32_t resource, float size) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  // A nested call made while this one runs its check finds kFontBeingWritten set and returns
  // without writing. A negative resource writes nothing.
  if (!gs || (gs->text.flags & kFontBeingWritten) || resource < 0) return kOk;
  gs->text.flags |= kFontBeingWritten;
  const char* name = nullptr;
  ErrorCode rc = NameAndCheck(ctx, kOpTextFont, &name);
  gs = CurrentTextState(ctx);
  const int decimals = TextDecimals(*gs);
  if (rc == kOk &&
      !(gs->text.font_index_emitted == resource && FloatEqual(gs->text.font_size_emitted, size, decimals))) {
    gs->text.font_index_emitted = resource;
    gs->text.font_size_emitted = size;
    std::string font = gs->text.selected.forced ? gs->text.selected.base_font : "F" + std::to_string(resource);
    rc = PutName(ctx, font);
    if (rc == kOk) rc = PutReal(ctx, size, decimals);
    if (rc == kOk) rc = PutKeyword(ctx, name, KeywordMode::kSeparated);
  }
  CurrentTextState(ctx)->text.flags &= ~kFontBeingWritten;
  return rc;
}

ErrorCode NextLine(DocumentContext& ctx) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  // The run collected so far belongs before the line change.
  if (ctx.text->HasPendingText(ctx)) {
    if (ErrorCode rc = FlushPendingRun(ctx)) return rc;
  }
  if (ErrorCode rc = PutLeading(ctx, CurrentTextState(ctx)->text.leading.requested)) return rc;
  const char* name = nullptr;
  if (ErrorCode rc = NameAndCheck(ctx, kOpNextLine, &name)) return rc;
  if (ErrorCode rc = PutKeyword(ctx, name, KeywordMode::kSeparated)) return rc;
  // T* moves by (0, -TL) in text space, and so do the line start and both matrices.
  gs = CurrentTextState(ctx);
  TextStateRecord& t = gs->text;
  float tl = t.leading.emitted;
  t.point[1] -= tl;
  // Both matrices move by the same amount. WriteTextMatrix then sees no difference caused by the
  // T* itself. For example, with TL 14 and c=0, d=1, f drops by 14 in each.
  for (auto* m : {&t.matrix, &t.matrix_emitted}) {
    (*m)[4] += -tl * (*m)[2];
    (*m)[5] += -tl * (*m)[3];
  }
  return kOk;
}

void AddTextOffset(GraphicsStateRecord& gs, float dx, float dy) {
  TextStateRecord& t = gs.text;
  t.point[0] += dx;
  t.point[1] += dy;
  // The text-space offset goes through the linear part: with a=d=2, dx=5 adds 10 to e.
  t.matrix[4] += dx * t.matrix[0] + dy * t.matrix[2];
  t.matrix[5] += dx * t.matrix[1] + dy * t.matrix[3];
  t.displacement = {0, 0};
  t.flags |= kTextMatrixPending;
}

void SetGsTextMatrix(GraphicsStateRecord& gs, const std::array<float, 6>& m) {
  gs.text.matrix = m;
  gs.text.point = {0, 0};
  gs.text.displacement = {0, 0};
  gs.text.flags |= kTextMatrixPending;
}

void MoveTextTo(GraphicsStateRecord& gs, float x, float y) {
  // The flag makes WriteTextMatrix write a Td even when the origin has not changed.
  gs.text.flags |= kTextMovedExplicitly;
  AddTextOffset(gs, x - gs.text.point[0], y - gs.text.point[1]);
}

bool TextSpaceOffset(const std::array<float, 6>& m, float de, float df, float* tx, float* ty) {
  // Solves [tx ty]·[[a b][c d]] = [de df] by the inverse. For m=[2,0,0,2], de=10, df=0: det=4,
  // tx=10·2/4=5, ty=0. A determinant below 1e-12 returns false.
  double det = double(m[0]) * m[3] - double(m[1]) * m[2];
  if (std::fabs(det) < 1e-12) return false;
  *tx = static_cast<float>((de * double(m[3]) - df * double(m[2])) / det);
  *ty = static_cast<float>(-(de * double(m[1]) - df * double(m[0])) / det);
  return true;
}

ErrorCode WriteTextMatrix(DocumentContext& ctx) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  // The displacement is reset even when no matrix is pending.
  gs->text.displacement = {0, 0};
  if (!(gs->text.flags & kTextMatrixPending)) return kOk;
  gs->text.flags &= ~kTextMatrixPending;
  const char* name = nullptr;
  if (ErrorCode rc = NameAndCheck(ctx, kOpTextMatrix, &name)) return rc;
  gs = CurrentTextState(ctx);
  TextStateRecord& t = gs->text;
  const std::array<float, 6>& m = t.matrix;
  // S = K x R x M, K the italic shear, R the rotation of the writing direction.
  float k[4] = {1, 0, 0, 1};
  bool vertical_form = t.selected.flags & kVerticalFormInUse;
  // The shear is used only for an italic request shown in an upright face. It is applied in c for
  // horizontal writing and in b for the vertical form.
  if ((t.font.request.flags & PL_FONT_ITALIC) && (t.selected.style & kStyleUpright)) {
    if (vertical_form) k[1] = -0.325f;
    else k[2] = 0.325f;
  }
  float r[4] = {1, 0, 0, 1};
  // Writing directions 1 and 2 rotate by opposite quarter turns, except in the vertical form.
  if (t.writing_direction == 1 && !vertical_form) r[0] = 0, r[1] = -1, r[2] = 1, r[3] = 0;
  if (t.writing_direction == 2 && !vertical_form) r[0] = 0, r[1] = 1, r[2] = -1, r[3] = 0;
  float kr[4] = {k[0] * r[0] + k[1] * r[2], k[0] * r[1] + k[1] * r[3], k[2] * r[0] + k[3] * r[2],
                 k[2] * r[1] + k[3] * r[3]};
  std::array<float, 6> s = {kr[0] * m[0] + kr[1] * m[2], kr[0] * m[1] + kr[1] * m[3],
                            kr[2] * m[0] + kr[3] * m[2], kr[2] * m[1] + kr[3] * m[3], m[4], m[5]};
  std::array<float, 6>& w = t.matrix_emitted;
  // The matrix and its origin are in user space; a Td offset is a length of text space.
  const int user = gs->decimals, text = TextDecimals(*gs);
  bool same_linear = true;
  for (int i = 0; i < 4; ++i) same_linear = same_linear && FloatEqual(s[i], w[i], user);
  float tx = 0, ty = 0;
  // Td is chosen only when all four linear entries match at user decimals and the offset can be
  // solved. An unchanged origin with no explicit move writes nothing.
  if (same_linear && TextSpaceOffset(s, s[4] - w[4], s[5] - w[5], &tx, &ty)) {
    if (FloatEqual(s[4], w[4], user) && FloatEqual(s[5], w[5], user) && !(t.flags & kTextMovedExplicitly))
      return kOk;
    t.flags &= ~kTextMovedExplicitly;
    // Td moves by the offset as written, so the tracked origin follows the written one.
    w[4] += tx * w[0] + ty * w[2];
    w[5] += tx * w[1] + ty * w[3];
    if (ErrorCode rc = PutReal(ctx, tx, text)) return rc;
    if (ErrorCode rc = PutReal(ctx, ty, text)) return rc;
    int32_t category = 0;
    return PutKeyword(ctx, OperatorNameOf(kOpTd, &category), KeywordMode::kSeparated);
  }
  t.flags &= ~kTextMovedExplicitly;
  // Otherwise the tracked matrix becomes `s`, and all six entries are written as Tm at user
  // decimals.
  w = s;
  for (float v : s) {
    if (ErrorCode rc = PutReal(ctx, v, user)) return rc;
  }
  return PutKeyword(ctx, name, KeywordMode::kSeparated);
}

}  // namespace docforge
