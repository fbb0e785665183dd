// Start and end of a document and of its pages. At the start of a document the job's
// settings are loaded, outpicker chooses the output file, the job log is opened and
// the PDF library set is bound and opened with the job's options.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bitmap_output.h"
#include "document_close.h"
#include "document_control.h"
#include "document_result.h"
#include "driver_exports.h"
#include "hook_order.h"
#include "outpicker.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "registry_values.h"
#include "temp_files.h"
#include "watermarks.h"
#include "win/module.h"
#include "win/private_folder.h"
#include "win/text.h"

namespace printbridge {

namespace {

// Opens `path` as this job's log. The product folder may be shared with other users and
// jobs: the name is never followed as a link (which could aim the truncation anywhere),
// and only a file of this user with no other name, that no live job is writing (its lock
// goes with its process), is truncated and taken. Null for anything else, left as it is.
LogFile OpenOwnLog(const std::string& path) {
  // Readable by this user alone: it names the user's documents and where they go.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return LogFile();
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 ||
      flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0 || fchmod(fd, 0600) != 0) {
    close(fd);
    return LogFile();
  }
  LogFile log(fdopen(fd, "w"));
  if (!log) close(fd);
  return log;
}

// The job log "log/ZOZUVODedaved.log" in the product folder; when that name is another
// user's or a live job's, "log/ZOZUVODedaved.<process id>.log"; no log when neither can be
// written.
LogFile OpenLogFile(const std::u16string& product_folder) {
  std::string base = win::ToUtf8(product_folder + u"log\\ZOZUVODedaved");
  std::replace(base.begin(), base.end(), '\\', '/');
  if (LogFile log = OpenOwnLog(base + ".log")) return log;
  return OpenOwnLog(base + "." + std::to_string(getpid()) + ".log");
}

// The output file through outpicker's GetFile; false when the user cancelled or no
// path fitting the job's buffer could be chosen.
bool ChooseOutputFile(PDEV* pdev, win::Module outpicker, const char16_t* doc_name) {
  using GetFileFn = int (*)(const char*, char*, int);
  auto get_file = win::GetProc<GetFileFn>(outpicker, "GetFile");
  RecordDocumentFailed("no output path was chosen");
  if (!get_file) return false;
  const std::string proposed =
      StripApplicationPrefix(MakeDefaultPdfName(doc_name ? doc_name : u""));
  char path[OUTPICKER_PATH_CAPACITY + 1] = {};
  if (get_file(proposed.c_str(), path, pdev->jobSettings.noOverwritePrompt) != 0) {
    // The engine's caller learns that the user cancelled, not that something failed.
    EngSetLastError(ENG_ERROR_CANCELLED);
    RecordDocumentFailed("the save dialog was cancelled");
    return false;
  }
  // A path that filled the buffer to its end is refused rather than cut.
  if (std::memchr(path, '\0', OUTPICKER_PATH_CAPACITY) == nullptr || !path[0]) return false;
  pdev->job.output_path = path;
  std::replace(pdev->job.output_path.begin(), pdev->job.output_path.end(), '\\', '/');
  return true;
}

// Ends the begun page as its send does: an open clip and a pending XOR bitmap are drawn,
// then the page's images, the overlay watermark and the page's close. False when a step
// failed (reported).
bool EndOpenPage(PDEV* pdev, const char* hookName) {
  pdev->job.phase = JobPhase::kBetweenPages;
  if (!FlushPendingOutput(pdev, 1, hookName)) return false;
  if (!FlushPendingOutput(pdev, 0, hookName)) return false;
  int code = FinishPageImages(pdev);
  if (code == 0 && pdev->jobSettings.watermarkOver) {
    const PageSizePoints page = PageSizeOf(pdev);
    code = DrawWatermarks(pdev, page.width, page.height, pdev->jobSettings);
  }
  if (!ReportDriverError(pdev, code)) return false;
  return ReportDriverError(pdev, EndPdfPage(pdev->job.pdf_context.get()));
}

}  // namespace

// Chooses the settings file of this job and loads it into the device's record.
void LoadJobSettings(PDEV* pdev) {
  CommitSettingsName();
  const std::u16string path = GetSettingsFilePath();
  pdev->jobSettings.settingsPath.assign(path);
  LoadSettingsFile(win::ToUtf8(path), pdev->jobSettings);
}

}  // namespace printbridge

using namespace printbridge;

extern "C" {

int DrvStartDoc(SURFOBJ* surface, char16_t* doc_name, uint32_t /*job_id*/) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  // The first start after a reset moved an open document here goes on into that document;
  // any later start is a start of its own.
  const HookKind kind = pdev->freshDocument ? HookKind::kStartDoc : HookKind::kStartMovedDoc;
  pdev->freshDocument = 1;
  // A document start inside an open document is out of order: refused, so that the open
  // document and its pages are kept.
  const HookAction action = AdmitHook(pdev, kind, "DrvStartDoc");
  if (action == HookAction::kContinue) return 1;
  if (action == HookAction::kRefuse) return 0;
  // A second document on this device (an application printing twice on one device
  // context) first finishes the ended one; a failing close reports itself.
  if (pdev->job.pdf_context) CloseJob(pdev);
  pdev->job.phase = JobPhase::kBetweenPages;
  LoadJobSettings(pdev);
  // A job whose settings give no title is titled with its document's name, as the
  // system's other printers title theirs.
  HeapText& title = pdev->jobSettings.docTitle;
  if ((!title || title->empty()) && doc_name && doc_name[0]) title = std::u16string(doc_name);
  const std::u16string product = GetPdfDllPath();
  // The library folder is found once for the document, its links resolved, so every library
  // of the job comes from the one folder checked, whatever a link on the way does meanwhile.
  std::string product_folder = win::ToUtf8(product);
  if (!product_folder.empty()) {
    const std::string resolved = win::TrustedPath(product_folder, nullptr);
    if (!resolved.empty()) product_folder = resolved == "/" ? resolved : resolved + "/";
  }
  std::string refused;
  win::ModuleHolder outpicker(LoadProductLibrary(product_folder, "liboutpicker.so", &refused));
  if (!outpicker.get()) RecordDocumentFailed(refused);
  if (!outpicker.get() || !ChooseOutputFile(pdev, outpicker.get(), doc_name)) return 0;
  if (pdev->job.outpicker_module) win::FreeLibrary(pdev->job.outpicker_module);
  pdev->job.outpicker_module = outpicker.release();
  pdev->job.log = OpenLogFile(product);
  LogLine(pdev, "Doc file name is :");
  LogLine(pdev, doc_name ? win::ToUtf8(doc_name).c_str() : "");
  // The chosen file is named in the log: the one place a host can learn where it is.
  LogLine(pdev, "PDF file name is :");
  LogLine(pdev, pdev->job.output_path.c_str());
  // A host reading the log back can tell that its own process wrote it.
  LogLine(pdev, "Process id is :");
  LogLine(pdev, std::to_string(getpid()).c_str());
  // What killed jobs left in the temporary folder goes before this job adds its own.
  RemoveAbandonedTempFiles();

  const PageSizePoints page = PageSizeOf(pdev);
  int code = LoadPdfLibraries(pdev->job.pdf_context, product_folder, pdev->job.log.get());
  if (code == 0) code = ApplyPdfSettings(pdev->job.pdf_context.get(), pdev->jobSettings);
  const PdfOutputContext* context = pdev->job.pdf_context.get();
  bool opening = false;
  if (code == 0) {
    pdev->job.pdf_context->openLevels = 0;
    opening = true;
    RecordDocumentOpening(pdev->job.output_path);
    code = OpenPdfDocument(pdev->job.pdf_context.get(), pdev->job.output_path, page.width,
                           page.height);
  }
  // The library's "File Open Error" names the path, not why it was refused: the host is told why.
  constexpr int kFileOpenError = 3001;
  if (code == 0)
    RecordDocumentOpened();
  else if (opening && context->errorCode == kFileOpenError)
    RecordDocumentFailed("the PDF cannot be made at " + pdev->job.output_path + ": " +
                         WhyOutputRefused(pdev->job.output_path));
  else
    RecordDocumentFailed(
        win::ToUtf8(context && !context->errorText.empty() ? context->errorText : DriverErrorText(code)));
  return ReportDriverError(pdev, code) ? 1 : 0;
}

int DrvEndDoc(SURFOBJ* surface, uint32_t /*flags*/) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  const HookAction action = AdmitHook(pdev, HookKind::kEndDoc, "DrvEndDoc");
  if (action == HookAction::kRefuse) return 0;
  // A page started but never sent is not left open for the close to fail on: one that
  // holds drawing is ended and kept, one that holds nothing was never begun.
  if (action == HookAction::kKeepPage) {
    LogLine(pdev, "DrvEndDoc ends the page never sent");
    EndOpenPage(pdev, "---DrvEndDoc---");
  } else if (action == HookAction::kDropPage) {
    LogLine(pdev, "DrvEndDoc drops the page never sent, which holds nothing");
  }
  // The document is finished and put at its path here, so that the hook tells whether
  // the job has its PDF: a document that could not be written or put in place (a failed
  // job, a full disk, a name another user holds) fails the hook.
  const bool had_document = pdev->job.pdf_context != nullptr;
  const bool placed = had_document && CloseJob(pdev);
  FreeJobSettingsStrings(pdev->jobSettings);
  pdev->job.phase = JobPhase::kDocumentEnded;
  if (placed) ReportToOutpicker(kErrOutputSuccess, DriverErrorText(kErrOutputSuccess));
  return !had_document || placed ? 1 : 0;
}

int DrvStartPage(SURFOBJ* surface) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  // A page inside an open page is out of order: refused, the open page goes on.
  if (AdmitHook(pdev, HookKind::kStartPage, "DrvStartPage") == HookAction::kRefuse) return 0;
  FlushPendingOutput(pdev, 0, "---DrvStartPage---");
  pdev->rop = 0xCC;
  pdev->brushSerial = 0;
  pdev->clipPathSaveDepth = 0;  // a new page starts without saved states
  // The PDF page is begun by the page's first drawing call or its send, so a page the job
  // abandons before either leaves nothing in the document.
  pdev->job.phase = JobPhase::kPageStarted;
  return 1;
}

int DrvSendPage(SURFOBJ* surface) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) {
    ShowMessage(nullptr, "no get pos", "error");
    return 0;
  }
  // A page sent without one started is refused, so the pages already sent are kept.
  if (AdmitHook(pdev, HookKind::kSendPage, "DrvSendPage") == HookAction::kRefuse) return 0;
  if (!EndOpenPage(pdev, "---DrvSentPage---")) return 0;
  return surface->iType == STYPE_DEVICE ? 1 : 0;
}

}  // extern "C"
