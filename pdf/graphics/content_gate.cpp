/*
 * Every content-stream operator passes through here before its bytes are written. OperatorName
 * looks up the code's name and category and marks the procedure set on the current target.
 * CheckInsertionState then flushes any text run or pending matrix the text subsystem holds, and
 * walks target->insertion, writing ET or EI and entering path or inline-image state as the
 * category demands. EmitOperator chains both steps, then writes the operands and the name. The
 * kTextFlushUnderWay and kMatrixFlushUnderWay flags on the current graphics state stop the
 * operators written during a flush from starting another flush.
 */
#include "graphics/content_gate.h"

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/serializer.h"
#include "graphics/paint/state_operators.h"

namespace docforge {
namespace {

// Text and general operators map to kProcSetText, special and inline-image ones to kProcSetImageC,
// and every other category (path construction, painting, clipping) to kProcSetPDF.
uint8_t ProcSetFor(int32_t category) {
  switch (category) {
    case kCategoryGeneral:
    case kCategoryText:
      return kProcSetText;
    case kCategorySpecial:
    case kCategoryInlineImage:
      return kProcSetImageC;
    default:
      return kProcSetPDF;
  }
}

// Writes the text run and the text matrix the text subsystem still holds, so the next
// non-text operator applies after them.
ErrorCode FlushPendingText(DocumentContext& ctx, bool always_flush_run) {
  GraphicsStateRecord* gs = ctx.current_target()->current();
  bool flushed = false;
  if (always_flush_run || ctx.text->HasPendingText(ctx)) {
    // The flag is set before FlushTextRun so that the operators it writes skip the flush in
    // CheckInsertionState instead of recursing into it.
    gs->flags |= kTextFlushUnderWay;
    if (ErrorCode rc = ctx.text->FlushTextRun(ctx)) return rc;
    // The flush runs other code, so the current record is looked up again rather than reusing the
    // earlier pointer.
    gs = ctx.current_target()->current();
    gs->flags &= ~kTextFlushUnderWay;
    flushed = true;
  }
  if (gs->pending_cm != kIdentityMatrix) {
    gs->flags |= kMatrixFlushUnderWay;
    // The matrix is copied out before the cm is written, and the pending value is reset only after
    // that succeeds; on failure it stays pending.
    const Matrix m = gs->pending_cm;
    if (ErrorCode rc = EmitConcatMatrix(ctx, m)) return rc;
    gs = ctx.current_target()->current();
    gs->pending_cm = kIdentityMatrix;
    gs->flags &= ~kMatrixFlushUnderWay;
  }
  // Only a run that was actually written is followed by a new one.
  if (flushed) return ctx.text->StartNextTextRun(ctx);
  return kOk;
}

ErrorCode PutLineOperator(DocumentContext& ctx, const char* name) {
  return PutKeyword(ctx, name, KeywordMode::kSeparatedLine);
}

}  // namespace

ErrorCode OperatorName(DocumentContext& ctx, int32_t code, int32_t* category, const char** name) {
  ContentTarget* target = ctx.current_target();
  *name = OperatorNameOf(code, category);
  // A missing target, a missing current graphics state or a code outside the table all give 3016;
  // the procedure set is marked only once the name is found.
  if (!target || !target->current() || !*name) return RecordCodeError(ctx, kEmptyPageParameters);
  target->resources.procsets |= ProcSetFor(*category);
  return kOk;
}

ErrorCode CheckInsertionState(DocumentContext& ctx, int32_t category) {
  ContentTarget* target = ctx.current_target();
  // Without content there is no operator order to keep.
  if (!target || !target->current()) return kOk;
  for (;;) {
    GraphicsStateRecord* gs = target->current();
    // Text operators never trigger this flush, since they extend the pending run rather than end
    // it.
    if (category != kCategoryText && !(gs->flags & (kMatrixFlushUnderWay | kTextFlushUnderWay))) {
      if (ctx.text->HasPendingText(ctx) || gs->pending_cm != kIdentityMatrix) {
        if (ErrorCode rc = FlushPendingText(ctx, false)) return rc;
      }
    }
    // Worked example: a path-construction operator while in text writes ET, sets page level and
    // loops, and the page-level case then enters kInPath.
    switch (target->insertion) {
      case InsertionState::kPageLevel:
        if (category == kCategoryText) {
          ctx.text->BeginTextObject(ctx);
        } else if (category == kCategoryPathConstruction) {
          target->insertion = InsertionState::kInPath;
        } else if (category == kCategoryInlineImage) {
          if (ErrorCode rc = PutLineOperator(ctx, "BI")) return rc;
          target->insertion = InsertionState::kInInlineImage;
        }
        return kOk;
      case InsertionState::kInText:
        if (category == kCategoryGeneral || category == kCategoryText) return kOk;
        if (ErrorCode rc = PutLineOperator(ctx, "ET")) return rc;
        target->insertion = InsertionState::kPageLevel;
        continue;
      case InsertionState::kInPath:
        if (category == kCategoryPathConstruction || category == kCategoryClipping) return kOk;
        // Painting ends the path: the loop returns to page level, where a painting category
        // changes nothing and returns kOk.
        if (category == kCategoryPathPainting) {
          target->insertion = InsertionState::kPageLevel;
          continue;
        }
        // Any other category during a path, such as a text or inline-image operator before the
        // path is painted, is refused and nothing is written.
        return RecordError(ctx, kPathOperatorState, u"%ls\n%ls(InsState)",
                           {ErrorMessage(MessageEntryForCode(kPathOperatorState)),
                            ErrorMessage(kMsgParameterType)});
      case InsertionState::kInInlineImage:
        if (category == kCategoryInlineImage) return kOk;
        if (ErrorCode rc = PutLineOperator(ctx, "EI")) return rc;
        target->insertion = InsertionState::kPageLevel;
        continue;
    }
    return kOk;
  }
}

ErrorCode EmitOperator(DocumentContext& ctx, int32_t code, std::initializer_list<float> operands) {
  int32_t category = 0;
  const char* name = nullptr;
  if (ErrorCode rc = OperatorName(ctx, code, &category, &name)) return rc;
  if (ErrorCode rc = CheckInsertionState(ctx, category)) return rc;
  // Read after the check, which writes a pending matrix the lengths are given under.
  const int decimals =
      category == kCategoryPathConstruction || code == kOpLineWidth ? UserDecimals(ctx) : kLengthDecimals;
  // Operands are written in the order given, before the operator name.
  for (float v : operands) {
    if (ErrorCode rc = PutReal(ctx, v, decimals)) return rc;
  }
  return PutKeyword(ctx, name, KeywordMode::kSeparated);
}

int UserDecimals(const DocumentContext& ctx) {
  const ContentTarget* target = ctx.current_target();
  const GraphicsStateRecord* gs = target ? target->current() : nullptr;
  // With no target or no current state, the default of kLengthDecimals is returned.
  return gs ? gs->decimals : kLengthDecimals;
}

// Passing true writes the run even when HasPendingText reports nothing pending.
ErrorCode FlushPendingTextForClose(DocumentContext& ctx) { return FlushPendingText(ctx, true); }

ErrorCode FlushPendingTextRun(DocumentContext& ctx) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return kOk;
  GraphicsStateRecord* gs = target->current();
  // Unlike FlushPendingText, this leaves any pending matrix unwritten.
  if ((gs->flags & (kMatrixFlushUnderWay | kTextFlushUnderWay)) || !ctx.text->HasPendingText(ctx)) return kOk;
  gs->flags |= kTextFlushUnderWay;
  ErrorCode rc = ctx.text->FlushTextRun(ctx);
  // The flag is cleared on whatever record is current after the flush, even when the flush failed,
  // and that record is null-checked.
  if (GraphicsStateRecord* now = ctx.current_target()->current()) now->flags &= ~kTextFlushUnderWay;
  if (rc != kOk) return rc;
  return ctx.text->StartNextTextRun(ctx);
}

ErrorCode FlushTextChanging(DocumentContext& ctx, PendingTextSetting what, const ColorValue* wanted) {
  // Nothing is written when PendingTextChanges reports that the run would not change what `wanted`
  // is compared against.
  if (!ctx.text->PendingTextChanges(ctx, what, wanted)) return kOk;
  return FlushPendingTextRun(ctx);
}

}  // namespace docforge
