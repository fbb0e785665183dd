// Start and end of a document and of its pages. At the start of a document the job's
// settings are loaded, outpicker chooses the output file, the job log is opened and
// the PDF library set is bound and opened with the job's options.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "bitmap_output.h"
#include "document_asks.h"
#include "document_close.h"
#include "document_control.h"
#include "document_result.h"
#include "driver_exports.h"
#include "hook_order.h"
#include "job_log.h"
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
    // No file was named for a reason outpicker gives (an automatic name that names none,
    // an unattended dialog's file that cannot be made): a failure, said as such.
    using NoteFn = size_t (*)(char*, size_t);
    char note[1024] = {};
    if (auto get_note = win::GetProc<NoteFn>(outpicker, "GetFileNote")) get_note(note, sizeof note);
    if (note[0]) {
      RecordDocumentFailed(note);
      // The job's report, also when a later document of the job is put in place.
      pdev->failedDocument = {OUTPICKER_NOTE_NO_FILE, win::ToUtf16(note)};
      ReportToOutpicker(pdev->failedDocument.code, pdev->failedDocument.report);
      return false;
    }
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

namespace {

// Why the host could not record the job's choice of settings file (PbSetSettingsFailure).
struct HostSettingsFailure {
  std::mutex mutex;
  std::string reason;
};

HostSettingsFailure& TheSettingsFailure() {
  static HostSettingsFailure failure;
  return failure;
}

std::string SettingsFailure() {
  HostSettingsFailure& failure = TheSettingsFailure();
  std::lock_guard<std::mutex> guard(failure.mutex);
  return failure.reason;
}

}  // namespace

// Chooses the settings file of this job and loads it into the device's record; false, with
// why and the record as it was, when the file is there but cannot be read, or when a file
// was named and is in neither settings folder. Only a job that names no file takes the
// defaults: a named file may hold a password, and its document is not written without it.
bool LoadJobSettings(PDEV* pdev, std::string* why) {
  if (*why = SettingsFailure(); !why->empty()) return false;
  TakeRegistryReadFailure();
  CommitSettingsName();
  const std::u16string path = GetSettingsFilePath();
  const std::u16string name = ReadRegistryValue(u"PDFSettingTempFN");
  // A registry that cannot be read does not tell whether the job named a file.
  if (*why = TakeRegistryReadFailure(); !why->empty()) {
    *why = "the registry file cannot be read: " + *why;
    return false;
  }
  JobSettings settings = pdev->jobSettings;
  settings.settingsPath.assign(path);
  const SettingsLoadResult loaded = LoadSettingsFile(win::ToUtf8(path), settings, why);
  if (loaded == kSettingsUnreadable) return false;
  if (loaded == kSettingsMissing && !name.empty()) {
    std::string folder = win::ToUtf8(GetPdfDllPath());
    std::replace(folder.begin(), folder.end(), '\\', '/');
    *why = "there is no settings file " + win::ToUtf8(name) + " in " + folder + "Settings/ or " + folder +
           "CustomSettings/ (names are case-sensitive)";
    return false;
  }
  pdev->jobSettings = std::move(settings);
  return true;
}

}  // namespace printbridge

using namespace printbridge;

extern "C" {

void PbSetSettingsFailure(const char* reason) {
  try {
    HostSettingsFailure& failure = TheSettingsFailure();
    std::lock_guard<std::mutex> guard(failure.mutex);
    failure.reason = reason ? reason : "";
  } catch (const std::bad_alloc&) {
    // Memory ran out: the next document start runs out of it too.
  }
}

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
  // Settings that cannot be read, or a named file that is not there, may ask for a password
  // or for fonts left out: the job stops before any file is named, rather than writing its
  // document without them.
  if (std::string why; !LoadJobSettings(pdev, &why)) {
    const std::string reason = "the settings file cannot be read: " + why;
    RecordDocumentFailed(reason);
    pdev->failedDocument = {kErrReadSettings, DriverErrorText(kErrReadSettings) + u": " + win::ToUtf16(why)};
    ReportToOutpicker(pdev->failedDocument.code, pdev->failedDocument.report);
    return 0;
  }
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
  if (outpicker.get()) {
    KeepReportLibrary(product_folder);
  } else {
    // The document is lost as one that fails later is: the job's report says so, also when
    // a later document of the job is put in place.
    pdev->failedDocument = {kErrLoadLibraries, DriverErrorText(kErrLoadLibraries) + u": " + win::ToUtf16(refused)};
    ReportToOutpicker(pdev->failedDocument.code, pdev->failedDocument.report);
    return 0;
  }
  if (!ChooseOutputFile(pdev, outpicker.get(), doc_name)) return 0;
  if (pdev->job.outpicker_module) win::FreeLibrary(pdev->job.outpicker_module);
  pdev->job.outpicker_module = outpicker.release();
  pdev->job.log = OpenJobLog(product_folder);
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
  if (code == 0) {
    // What the settings ask is kept with the document, which is closed only holding it.
    pdev->job.pdf_context->asks = AsksOf(pdev->jobSettings);
    code = ApplyPdfSettings(pdev->job.pdf_context.get(), pdev->jobSettings);
  }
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
  if (code == 0) {
    RecordDocumentOpened();
  } else if (opening && context->errorCode == kFileOpenError) {
    const std::string why =
        "the PDF cannot be made at " + pdev->job.output_path + ": " +
        WhyOutputRefused(pdev->job.output_path, win::ToUtf8(context->libraryReason));
    RecordDocumentFailed(why);
    // The report (the automation file, the log) keeps the recorded text and gives the reason after it.
    if (context->errorText == u"Error occured when trying OpenPdf")
      pdev->job.pdf_context->errorText += u": " + win::ToUtf16(why);
  } else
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
  // The automation file tells the job: after a document that failed, its failure stays the
  // last report, so a program reading it never takes a job that lost a document for a success.
  if (placed && pdev->failedDocument.code)
    ReportToOutpicker(pdev->failedDocument.code, pdev->failedDocument.report);
  else if (placed)
    ReportToOutpicker(kErrOutputSuccess, DriverErrorText(kErrOutputSuccess));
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
