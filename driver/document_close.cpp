// Ending a job's resources. The PDF steps of the close run through the job's output
// context; without an open document there is nothing to write.
#include "document_close.h"

#include <cstdio>

#include "document_control.h"
#include "document_result.h"
#include "outpicker.h"
#include "graphics_state.h"
#include "job_log.h"
#include "pdf_calls.h"
#include "win/module.h"
#include "win/text.h"

namespace printbridge {

bool CloseDocument(PDEV* pdev, int open_when_done) {
  DeleteJobTemporaryFiles(pdev);
  PdfOutputContext* context = pdev->job.pdf_context.get();
  const bool failed_before = context && context->errorCode;
  bool placed = false;
  // A cancelled job's document is ended unwritten, so whatever was at the output path stays.
  if (context && (pdev->flags & kPdevAborted)) {
    FinishPdf(context);
  } else {
    RecordDocumentClosing();
    placed = ClosePdfDocument(context, pdev->job.outpicker_module, pdev->job.output_path, open_when_done) == 0 &&
             context && !context->errorCode && context->openLevels == 0;
  }
  // A close that fails on its own reports itself; earlier failures were reported already.
  if (context && !failed_before && context->errorCode) ReportDriverError(pdev, context->errorCode);
  // The line a host reading the log looks for: the document named above is in place.
  if (placed) {
    LogLine(pdev, "PDF file is in place");
    RecordDocumentPlaced(pdev->job.output_path, context->placedKnown, context->placedDevice, context->placedInode);
  } else if (context && context->errorCode) {
    // The failure that ended the document, also where a failing hook then ended the job.
    RecordDocumentFailed(win::ToUtf8(context->errorText));
    pdev->failedDocument = {context->errorCode, context->errorText};
  } else if (pdev->flags & kPdevAborted) {
    RecordDocumentFailed("the job was cancelled");
  } else {
    RecordDocumentFailed("the document was left unfinished");
  }
  pdev->job.pdf_context.reset();
  return placed;
}

bool CloseJob(PDEV* pdev) {
  // The close may still log its own failure.
  const bool placed = pdev->job.pdf_context && CloseDocument(pdev, pdev->jobSettings.openWhenDone);
  pdev->job.pdf_context.reset();
  if (pdev->job.log) {
    LogLine(pdev, "end docfile");
    CloseJobLog(pdev->job.log);
  }
  if (pdev->job.glyph_table && pdev->job.outpicker_module) EndGlyphTable(pdev);
  pdev->job.glyph_table = nullptr;
  return placed;
}

void EndGlyphTable(PDEV* pdev) {
  // Called through outpicker's own type: a call through any other function type is
  // undefined, whatever the arguments' layout.
  using EndFn = decltype(&::EndGlyphTable);
  if (auto end = win::GetProc<EndFn>(pdev->job.outpicker_module, "EndGlyphTable"))
    end(static_cast<GlyphUnicodeTable*>(pdev->job.glyph_table));
  pdev->job.glyph_table = nullptr;
}

void ReleaseOutpicker(PDEV* pdev) {
  if (pdev->job.outpicker_module) win::FreeLibrary(pdev->job.outpicker_module);
  pdev->job.outpicker_module = nullptr;
}

bool EndOpenClip(PDEV* pdev) {
  pdev->clipActive = 0;
  return ReportDriverError(pdev, PdfPopState(pdev->job.pdf_context.get()));
}

void DeleteJobTemporaryFiles(PDEV* pdev) {
  pdev->job.image_cache.entries.clear();
  pdev->job.image_cache.files.RemoveAll();
  if (PdfOutputContext* context = pdev->job.pdf_context.get()) {
    context->patternFiles.clear();
    context->patternTempFiles.RemoveAll();
  }
}

}  // namespace printbridge
