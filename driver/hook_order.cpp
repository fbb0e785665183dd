// The table of hook order and the admission every document, page and drawing hook passes.
#include "hook_order.h"

#include <string>

#include "document_control.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "watermarks.h"

namespace printbridge {

namespace {

constexpr int kPhaseCount = 6;
constexpr int kKindCount = 7;

using A = HookAction;
// Rows: the phases in JobPhase's order; columns: StartDoc, StartPage, Draw, SendPage,
// EndDoc, the first StartDoc after a reset moved the job, and the reset. A page started
// without a document has nothing to begin and is no harm, as the engine's own calls
// without a job expect; a failed document runs every hook, which then ends in the
// recorded failure. A reset carries an open document on to the new device; an ended one
// moves with it only to be closed by the next document start (kRun: a new document).
constexpr HookAction kHookTable[kPhaseCount][kKindCount] = {
    /* no document    */ {A::kRun, A::kRun, A::kRefuse, A::kRefuse, A::kRun, A::kRun, A::kRun},
    /* between pages  */ {A::kRefuse, A::kRun, A::kRefuse, A::kRefuse, A::kRun, A::kContinue, A::kContinue},
    /* page started   */ {A::kRefuse, A::kRefuse, A::kBeginPage, A::kBeginPage, A::kDropPage, A::kContinue,
                          A::kContinue},
    /* page drawn     */ {A::kRefuse, A::kRefuse, A::kRun, A::kRun, A::kKeepPage, A::kContinue, A::kContinue},
    /* document ended */ {A::kRun, A::kRefuse, A::kRefuse, A::kRefuse, A::kRefuse, A::kRun, A::kRun},
    /* failed         */ {A::kRun, A::kRun, A::kRun, A::kRun, A::kRun, A::kContinue, A::kContinue},
};

// How a refusal names the phase in the job log.
constexpr const char* kPhaseText[kPhaseCount] = {
    "without an open document", "between pages",           "inside an open page",
    "inside an open page",      "after the document's end", "after a failure",
};

}  // namespace

JobPhase PhaseOf(const PDEV* pdev) {
  const PdfOutputContext* context = pdev->job.pdf_context.get();
  // A document closed by its end stays ended until the next one starts.
  if (!context) return pdev->job.phase == JobPhase::kDocumentEnded ? JobPhase::kDocumentEnded : JobPhase::kNoDocument;
  if (context->errorCode && pdev->job.phase != JobPhase::kDocumentEnded) return JobPhase::kFailed;
  return pdev->job.phase;
}

HookAction HookActionFor(JobPhase phase, HookKind kind) {
  return kHookTable[static_cast<int>(phase)][static_cast<int>(kind)];
}

HookAction AdmitHook(PDEV* pdev, HookKind kind, const char* hookName) {
  const JobPhase phase = PhaseOf(pdev);
  const HookAction action = HookActionFor(phase, kind);
  if (action == HookAction::kRefuse) {
    LogLine(pdev, (std::string(hookName) + " " + kPhaseText[static_cast<int>(phase)] + " refused").c_str());
    return action;
  }
  if (action != HookAction::kBeginPage) return action;
  return BeginStartedPage(pdev) == 0 ? HookAction::kRun : HookAction::kRefuse;
}

int BeginStartedPage(PDEV* pdev) {
  // Whatever the outcome, the page counts as begun: a failure has failed the document.
  pdev->job.phase = JobPhase::kPageDrawn;
  const PageSizePoints page = PageSizeOf(pdev);
  int code = BeginPdfPage(pdev->job.pdf_context.get(), page.width, page.height, pdev->jobSettings);
  if (code == 0 && pdev->jobSettings.watermarkUnder)
    code = DrawWatermarks(pdev, page.width, page.height, pdev->jobSettings);
  ReportDriverError(pdev, code);
  if (code == 0) DrawPageHeaderText(pdev, page.width, page.height);
  return code;
}

}  // namespace printbridge
