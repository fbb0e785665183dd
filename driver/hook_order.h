// The order in which the engine may call the document, page and drawing hooks: one table
// of the job's phase and the hook's kind gives what the hook does, so that a call out of
// order is refused without touching the document and the pages already sent are kept.
#pragma once
#include <cstdint>

namespace printbridge {

struct PDEV;

// Where a job stands. A page is begun in the PDF only when something is drawn on it or
// it is sent, so a page started and then abandoned leaves nothing behind.
enum class JobPhase : uint8_t {
  kNoDocument,    // no document opened on the device
  kBetweenPages,  // the document is open and no page is
  kPageStarted,   // DrvStartPage came; the PDF page is not begun yet
  kPageDrawn,     // the PDF page is begun
  kDocumentEnded, // DrvEndDoc came; the document waits for its close
  kFailed,        // the open document failed; every call ends in the recorded failure
};

// kStartMovedDoc is the first document start on a device into which a reset moved a job;
// kReset is the reset itself, asked on the device the job leaves.
enum class HookKind : uint8_t { kStartDoc, kStartPage, kDraw, kSendPage, kEndDoc, kStartMovedDoc, kReset };

enum class HookAction : uint8_t {
  kRun,        // the hook does its work
  kRefuse,     // FALSE and a log line; the document stays as it was
  kBeginPage,  // the started page is begun in the PDF, then the hook does its work
  kKeepPage,   // the open page holds drawing: it is ended and kept, then the hook runs
  kDropPage,   // the started page holds nothing: it is forgotten, then the hook runs
  kContinue,   // the open document goes on across a reset: the reset hands it to the new
               // device, whose next document start joins it and returns at once
};

// The phase of the device's job, an open document that failed counting as failed whatever
// its page; a document that has ended counts as ended, failed or not.
JobPhase PhaseOf(const PDEV* pdev);
// The table's entry for the phase and the hook.
HookAction HookActionFor(JobPhase phase, HookKind kind);
// The hook's entry for the device's job; a refusal is logged under hookName and given as
// kRefuse, and a started page a drawing call needs is begun (kRun given then, or kRefuse
// when the page could not be begun).
HookAction AdmitHook(PDEV* pdev, HookKind kind, const char* hookName);
// A drawing hook's admission: true when it may draw.
inline bool AdmitDrawing(PDEV* pdev, const char* hookName) {
  return AdmitHook(pdev, HookKind::kDraw, hookName) == HookAction::kRun;
}
// Begins the started page in the PDF: the page, its underlay watermark and header; 0 or
// the failure's code, reported.
int BeginStartedPage(PDEV* pdev);

}  // namespace printbridge
