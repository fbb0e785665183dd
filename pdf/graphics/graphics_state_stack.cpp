#include "graphics/graphics_state_stack.h"

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "graphics/content_gate.h"

namespace docforge {

ErrorCode PushGraphicsState(DocumentContext& ctx) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return RecordCodeError(ctx, kEmptyPageParameters);
  if (ErrorCode rc = EmitOperator(ctx, kOpSave)) return rc;
  PushGraphicsStateCopy(*target);
  return kOk;
}

ErrorCode PopGraphicsState(DocumentContext& ctx) {
  ContentTarget* target = ctx.current_target();
  // Nothing to restore outside a page or definition: nothing is written.
  if (!target || !target->current()) return kOk;
  // The bottom record is the target's own state, not a push: refusing keeps q/Q balanced.
  if (target->states.size() < 2) return RecordCodeError(ctx, kEmptyPointer);
  // Text shown at this level is written with the level's matrix; a matrix nothing was
  // drawn with ends here unwritten.
  if (ErrorCode rc = FlushPendingTextRun(ctx)) return rc;
  target->current()->pending_cm = kIdentityMatrix;
  if (ErrorCode rc = EmitOperator(ctx, kOpRestore)) return rc;
  DropGraphicsState(*target);
  ctx.text->RestoreTextState(ctx, *target->current());
  return kOk;
}

ErrorCode BeginContentCapture(DocumentContext& ctx, CaptureBuffer* buffer) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return kOk;
  if (ErrorCode rc = FlushPendingTextForClose(ctx)) return rc;
  PushCapture(ctx, buffer);
  return kOk;
}

namespace {

// Ends the capture: the open text object or inline image is ended and, when the content
// ends for good (`close_states`), every q it left open is restored.
ErrorCode FinishCapture(DocumentContext& ctx, bool close_states) {
  ContentTarget* target = ctx.current_target();
  ErrorCode rc = kOk;
  if (target && target->current()) {
    rc = FlushPendingTextForClose(ctx);
    if (rc == kOk && target->insertion == InsertionState::kInText)
      rc = PutKeyword(ctx, "ET", KeywordMode::kSeparatedLine);
    if (rc == kOk && target->insertion == InsertionState::kInInlineImage)
      rc = PutKeyword(ctx, "EI", KeywordMode::kSeparatedLine);
    // A definition's content restores what it saved, as a page's does.
    for (size_t open = target->states.size(); close_states && rc == kOk && open > 1; --open)
      rc = PutKeyword(ctx, "Q", KeywordMode::kSeparatedLine);
  }
  // The capture ends also after a failure: its buffer may go with its definition.
  if (!ctx.capture_stack.empty()) {
    ctx.column = ctx.capture_stack.back()->resume_column;
    ctx.capture_stack.pop_back();
  }
  return rc;
}

}  // namespace

ErrorCode EndContentCapture(DocumentContext& ctx) { return FinishCapture(ctx, true); }

ErrorCode WriteOutsideCapture(DocumentContext& ctx, const std::function<ErrorCode()>& write) {
  if (!(ctx.flags & kCaptureOutput) || ctx.capture_stack.empty()) return write();
  ContentTarget* target = ctx.current_target();
  CaptureBuffer* buffer = ctx.capture_stack.back();
  // The captured content goes on after the object as if nothing came between.
  int32_t capture_column = ctx.column;
  // Only suspended: the q levels still open stay open, and their own Q closes them.
  ErrorCode rc = FinishCapture(ctx, false);
  // Its text object or inline image was ended there; the content resumes outside both.
  if (target) target->insertion = InsertionState::kPageLevel;
  PopContentTarget(ctx);
  uint32_t saved = ctx.flags & (kCaptureOutput | kInsideDefinition);
  ctx.flags &= ~(kCaptureOutput | kInsideDefinition);
  if (rc == kOk) rc = write();
  // The capture's pending text was written when it was suspended, so it resumes without
  // a flush, which would act on the enclosing target. It resumes also after a failure:
  // the definition keeps its buffer for its end.
  PushCapture(ctx, buffer);
  PushContentTarget(ctx, target);
  ctx.flags |= saved;
  ctx.column = capture_column;
  return rc;
}

}  // namespace docforge
