// The table of call phases and the admission every pl_* export passes first.
#include "core/call_phases.h"

#include <iterator>

#include "core/document_context.h"
#include "core/error_report.h"

namespace docforge {

namespace {

constexpr int kPhaseCount = static_cast<int>(CallPhase::kCount);
constexpr int kClassCount = static_cast<int>(CallClass::kCount);

// What was wrong, as the refusal's message says it after the code's own text.
enum Reason : uint8_t {
  kRuns,
  kNotOpen,
  kOpenFailed,
  kAlreadyOpen,
  kVersionAfterOpen,
  kEncryptAfterOpen,
  kEncryptAfterFailedOpen,
  kEncryptAfterClose,
  kClosed,
  kPageOpen,
  kNoPage,
  kNestedOpen,
  kNoNested,
  kFormOpen,
  kCellOpen,
  kNoForm,
  kNoCell,
  kNoContent,
  kNoContentForFont,
};

// Each reason says what was wrong, then what the caller does about it.
constexpr const char16_t* kReasonText[] = {
    u"",
    u"the document is not open: call pl_OpenPdf first",
    u"the document's pl_OpenPdf failed: nothing more can be added; pl_Finish ends the document",
    u"the document is already open: a document has one pl_OpenPdf; pl_Initial makes another document",
    u"the document is already open and its version is fixed: call pl_SetPdfVersion before pl_OpenPdf",
    u"the document is already open, so its file could only be written unencrypted: call pl_PutEncryptOpt "
    u"before pl_OpenPdf; this document is not written (pl_ClosePdf gives this code)",
    u"the document's pl_OpenPdf failed: call pl_PutEncryptOpt before pl_OpenPdf in a new document",
    u"the document is closed and was written without these options: call pl_PutEncryptOpt before pl_OpenPdf",
    u"the document is closed: nothing more can be added; pl_Initial makes a new document",
    u"a page is still open: close it with pl_ClosePage first",
    u"no page is open: pl_CreatePage opens one",
    u"a nested Pages node is still open: close it with pl_ClosePages first",
    u"no nested Pages node is open (pl_ClosePdf closes the root): pl_ClosePages only closes what pl_CreatePages "
    u"opened",
    u"a form is still being defined: end it with pl_EndForm first",
    u"a pattern cell is still being defined: end it with pl_EndPattern1 first",
    u"no form is being defined: pl_BgnForm begins one",
    u"no pattern cell is being defined: pl_BgnPattern1 begins one",
    u"no page, form or pattern cell is open to draw into: pl_CreatePage, pl_BgnForm or pl_BgnPattern1 opens one",
    u"no page, form or pattern cell is open, so no font was set: each page starts without a font; call pl_SetFont "
    u"after pl_CreatePage (or pl_BgnForm, pl_BgnPattern1), before the text it is for",
};
static_assert(std::size(kReasonText) == size_t{kNoContentForFont} + 1, "a text for every reason");

struct Cell {
  ErrorCode code;
  Reason reason;
  // Counted against the document: its close fails and removes the file. A document that
  // asked to be encrypted is never written in the clear.
  bool counted = false;
};

constexpr Cell R{kOk, kRuns};
constexpr Cell E(Reason reason) { return {kEmptyPointer, reason}; }
constexpr Cell V(Reason reason) { return {kInvalidPdfVersion, reason}; }
constexpr Cell C(Reason reason) { return {kInvalidPdfVersion, reason, true}; }
constexpr Cell F(Reason reason) { return {kEmptyForm, reason}; }
constexpr Cell D{kEmptyPageParameters, kNoContent};
constexpr Cell DF{kEmptyPageParameters, kNoContentForFont};

// Rows: CallClass in its order, each with the exports it holds. Columns: the phases in
// CallPhase's order: no document, open failed, root node, nested node, page, form off a
// page, cell off a page, form on a page, cell on a page, cell in a form off a page, cell
// in a form on a page, closed.
// pl_Initial (no document yet), pl_Finish (destroys it in any phase), pl_GetErrorMessage
// (reads it in any phase), pl_FreeFunction, pl_FinishImage and pl_GetImageColorProfile
// (they read or free the caller's record, not the document) are outside the table.
constexpr Cell kCallTable[kClassCount][kPhaseCount] = {
    // kAnywhere: the options but the version and encryption, the text family but pl_SetFont, path
    // construction, painting and clipping, pl_SetGraphState and pl_SetPattern (without
    // a page, form or cell to draw into they do nothing and give 0), the image records and
    // options, the colour-space, profile, function, shading and shading-pattern stores,
    // pl_PopState (with nothing open it does nothing), the page-box calls, destinations,
    // outlines, annotations and form fields (their own order: 3015, 3034), pl_CloseImage
    // (it writes what a placed image still needs, or nothing) and the pl_ImpPdf_* calls
    // (placing a page without content to draw into is their own refusal, not counted).
    {R, R, R, R, R, R, R, R, R, R, R, R},
    // kVersion: pl_SetPdfVersion.
    {R, V(kOpenFailed), V(kVersionAfterOpen), V(kVersionAfterOpen), V(kVersionAfterOpen), V(kVersionAfterOpen),
     V(kVersionAfterOpen), V(kVersionAfterOpen), V(kVersionAfterOpen), V(kVersionAfterOpen), V(kVersionAfterOpen),
     V(kClosed)},
    // kEncryption: pl_PutEncryptOpt; counted in every phase that refuses it.
    {R, C(kEncryptAfterFailedOpen), C(kEncryptAfterOpen), C(kEncryptAfterOpen), C(kEncryptAfterOpen),
     C(kEncryptAfterOpen), C(kEncryptAfterOpen), C(kEncryptAfterOpen), C(kEncryptAfterOpen), C(kEncryptAfterOpen),
     C(kEncryptAfterOpen), C(kEncryptAfterClose)},
    // kOpen: pl_OpenPdf.
    {R, E(kOpenFailed), E(kAlreadyOpen), E(kAlreadyOpen), E(kAlreadyOpen), E(kAlreadyOpen), E(kAlreadyOpen),
     E(kAlreadyOpen), E(kAlreadyOpen), E(kAlreadyOpen), E(kAlreadyOpen), E(kClosed)},
    // kClose: pl_ClosePdf; after a failed open it removes the file and gives the failure.
    {E(kNotOpen), R, R, E(kNestedOpen), E(kPageOpen), E(kFormOpen), E(kCellOpen), E(kFormOpen), E(kCellOpen),
     E(kCellOpen), E(kCellOpen), E(kClosed)},
    // kCreatePages: pl_CreatePages.
    {E(kNotOpen), E(kOpenFailed), R, R, R, R, R, R, R, R, R, E(kClosed)},
    // kClosePages: pl_ClosePages.
    {E(kNotOpen), E(kOpenFailed), E(kNoNested), R, E(kPageOpen), E(kFormOpen), E(kCellOpen), E(kFormOpen),
     E(kCellOpen), E(kCellOpen), E(kCellOpen), E(kClosed)},
    // kCreatePage: pl_CreatePage.
    {E(kNotOpen), E(kOpenFailed), R, R, E(kPageOpen), E(kFormOpen), E(kCellOpen), E(kFormOpen), E(kCellOpen),
     E(kCellOpen), E(kCellOpen), E(kClosed)},
    // kClosePage: pl_ClosePage.
    {E(kNotOpen), E(kOpenFailed), E(kNoPage), E(kNoPage), R, E(kNoPage), E(kNoPage), E(kFormOpen), E(kCellOpen),
     E(kNoPage), E(kCellOpen), E(kClosed)},
    // kDraw: pl_PushState, line style, pl_SetIntent, pl_SetColor, pl_SetColorSpace,
    // pl_SetDefaultColorSpace, pl_Shading, pl_PutForm, pl_PutImage.
    {D, D, D, D, R, R, R, R, R, R, R, D},
    // kSetFont: pl_SetFont, which would set a font on nothing (a page starts without one).
    {DF, DF, DF, DF, R, R, R, R, R, R, R, DF},
    // kBeginForm: pl_BgnForm (one form at a time: its number is fixed when it begins).
    {F(kNotOpen), F(kOpenFailed), R, R, R, F(kFormOpen), R, F(kFormOpen), R, F(kFormOpen), F(kFormOpen), F(kClosed)},
    // kEndForm: pl_EndForm.
    {F(kNoForm), F(kNoForm), F(kNoForm), F(kNoForm), F(kNoForm), R, F(kNoForm), R, F(kNoForm), F(kCellOpen),
     F(kCellOpen), F(kNoForm)},
    // kBeginCell: pl_BgnPattern1.
    {E(kNotOpen), E(kOpenFailed), R, R, R, R, R, R, R, R, R, E(kClosed)},
    // kEndCell: pl_EndPattern1.
    {E(kNoCell), E(kNoCell), E(kNoCell), E(kNoCell), E(kNoCell), E(kFormOpen), R, E(kFormOpen), R, R, R,
     E(kNoCell)},
};

// The innermost definition on the target stack (kPage: none), and whether a form is
// being defined anywhere on it.
TargetKind InnermostDefinition(const DocumentContext& ctx, bool* form_open) {
  TargetKind innermost = TargetKind::kPage;
  *form_open = false;
  for (auto it = ctx.targets.rbegin(); it != ctx.targets.rend(); ++it) {
    if (innermost == TargetKind::kPage) innermost = (*it)->kind;
    *form_open |= (*it)->kind == TargetKind::kForm;
  }
  return innermost;
}

// Whether a class's row admits every phase.
constexpr bool AdmittedEverywhere(CallClass call) {
  for (const Cell& cell : kCallTable[static_cast<int>(call)])
    if (cell.code != kOk) return false;
  return true;
}
static_assert(AdmittedEverywhere(CallClass::kAnywhere), "kAnywhere calls are answered without their phase");

}  // namespace

CallPhase PhaseOf(const DocumentContext& ctx) {
  if (ctx.document_closed) return CallPhase::kClosed;
  if (!ctx.output) return CallPhase::kNoDocument;
  if (!ctx.pages) return CallPhase::kOpenFailed;
  bool form_open = false;
  switch (InnermostDefinition(ctx, &form_open)) {
    case TargetKind::kForm: return ctx.page_open ? CallPhase::kFormOnPage : CallPhase::kFormOffPage;
    case TargetKind::kCell:
      if (form_open) return ctx.page_open ? CallPhase::kCellInFormOnPage : CallPhase::kCellInFormOffPage;
      return ctx.page_open ? CallPhase::kCellOnPage : CallPhase::kCellOffPage;
    case TargetKind::kPage: break;
  }
  if (ctx.page_open) return CallPhase::kPage;
  return ctx.pages->parent ? CallPhase::kNestedNode : CallPhase::kRootNode;
}

ErrorCode PhaseRefusal(CallClass call, CallPhase phase, const char16_t** reason, bool* counted) {
  const Cell& cell = kCallTable[static_cast<int>(call)][static_cast<int>(phase)];
  *reason = cell.code == kOk ? nullptr : kReasonText[cell.reason];
  if (counted) *counted = cell.counted;
  return cell.code;
}

ErrorCode AdmitCall(DocumentContext& ctx, CallClass call) noexcept {
  // Most calls, each character's among them, run in every phase: the phase is not worked out.
  if (call == CallClass::kAnywhere) return kOk;
  const char16_t* reason = nullptr;
  bool counted = false;
  const ErrorCode code = PhaseRefusal(call, PhaseOf(ctx), &reason, &counted);
  if (code == kOk) return kOk;
  try {
    FormatErrorMessage(ctx, u"%ls\n%ls", {ErrorMessage(MessageEntryForCode(code)), reason});
  } catch (...) {
    ctx.last_message.clear();
  }
  // Most refusals are answered, not recorded: the first code, which the close gives,
  // stays as it was.
  if (counted) SetErrorCode(ctx, code);
  else ctx.last_error = code;
  return code;
}

}  // namespace docforge
