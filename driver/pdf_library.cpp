// Loading the PDF library set for a job, binding docforge2's operations, and the one
// error path every PDF call and hook goes through.
#include <unicode/uvernum.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "pdev.h"
#include "document_result.h"
#include "driver_exports.h"
#include "pdf_calls.h"
#include "registry_values.h"
#include "temp_files.h"
#include "win/environment.h"
#include "win/errors.h"
#include "win/module.h"
#include "win/private_folder.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/ui.h"

namespace printbridge {

std::u16string LibraryMessage(PdfOutputContext* context) {
  using MessageFn = decltype(&pl_GetErrorMessage);
  auto message = reinterpret_cast<MessageFn>(PdfOperationEntry(context, PDF_SLOT(GetErrorMessage)));
  const char16_t* text = message && context->pdfHandle ? message(static_cast<PL_HANDLE>(context->pdfHandle)) : nullptr;
  // docforge2 answers an operation docforge does not export with a code, never a text.
  if (reinterpret_cast<uintptr_t>(text) < 0x10000) return u"";
  return text;
}

namespace {

#define PB_STR2(x) #x
#define PB_STR(x) PB_STR2(x)
#define PB_ICU(name) "lib" name ".so." PB_STR(U_ICU_VERSION_MAJOR_NUM)

// The libraries docforge needs, in load order, so that its own load finds them. The
// ICU libraries are the system's and load by name; the others lie in the product folder.
struct SetMember {
  const char* file;
  bool system;
};
constexpr std::array<SetMember, 11> kLibrarySet{{
    {"librktsetup.so", false},
    {"librktlink.so", false},
    {"liblzwkit.so", false},
    {"libimagewell.so", false},
    {"libcmapstore.so", false},
    {PB_ICU("icudata"), true},
    {PB_ICU("icuuc"), true},
    {PB_ICU("icui18n"), true},
    {"libzylbase.so", false},
    {"libfontwell.so", false},
    {"libpagegleaner.so", false},
}};
constexpr const char* kDocforge = "libdocforge.so";
constexpr const char* kDocforge2 = "libdocforge2.so";
constexpr const char* kOutpicker = "liboutpicker.so";

bool AutomatedRun() {
  char value[16] = {};
  return win::GetEnvironmentVariable("PDF_AUTO", value, sizeof value) && std::string(value) == "1";
}

std::string LastErrorText() { return std::to_string(win::GetLastError()); }

// The reason on the third line of docforge's message for the failure just recorded, in the
// layout of its file messages (the message, the file's name, the reason); empty for any
// other message.
std::u16string LibraryReason(PdfOutputContext* context) {
  const std::u16string text = LibraryMessage(context);
  const std::u16string_view lines(text);
  // The third line: a failed close adds a line of its own after it.
  const size_t first = lines.find(u'\n');
  const size_t second = first == std::u16string_view::npos ? first : lines.find(u'\n', first + 1);
  if (second == std::u16string_view::npos || second + 1 >= lines.size()) return u"";
  return std::u16string(lines.substr(second + 1, lines.find(u'\n', second + 1) - (second + 1)));
}

}  // namespace

std::u16string DriverErrorText(int code) {
  static const char16_t* const kTexts[] = {
      u"access memory", u"load libraries", u"initiate PDF device", u"unknow error",
      u"output PDF file success!", u"embed fonts", u"read settings file", u"draw watermark"};
  return code >= 5000 && code <= 5007 ? kTexts[code - 5000] : u"";
}

void ShowMessage(std::FILE* log, const std::string& text, const std::string& caption) {
  if (AutomatedRun()) {
    if (log) std::fprintf(log, "\n%s: %s", caption.c_str(), text.c_str());
    return;
  }
  win::MessageBoxA(text.c_str(), caption.c_str(), win::kMbOk);
}

win::Module LoadProductLibrary(const std::string& folder, const char* file, std::string* why) {
  // Whoever may change the folder, the file or a folder above them would run code as this
  // user: neither the user's nor root's, or writable by others, is never loaded. The links
  // on the way are resolved once, and the file is loaded by the path that was checked, so a
  // link another user changes after the check steers nothing.
  // A registry that cannot be read names no folder either: its reason is told, not a missing value.
  const std::string unread = folder.empty() ? win::RegistryReadFailure() : "";
  std::string untrusted =
      unread.empty() ? "the registry names no library folder (PdfDllPath)" : "the registry cannot be read: " + unread;
  const std::string checked_folder = folder.empty() ? "" : win::TrustedPath(folder, &untrusted);
  const std::string path = checked_folder.empty() ? "" : win::TrustedPath(checked_folder + "/" + file, &untrusted);
  if (path.empty()) {
    if (why)
      *why = file + std::string(" is not loaded") + (folder.empty() ? "" : " from " + folder) + " (" + untrusted + ")";
    win::SetLastError(win::kErrorAccessDenied);
    return nullptr;
  }
  win::Module module = win::LoadLibrary(path.c_str());
  if (!module && why) {
    const std::string loader = win::LoadLibraryFailure();
    *why = file + std::string(" cannot be loaded from ") + folder + (loader.empty() ? "" : " (" + loader + ")");
  }
  return module;
}

namespace {

// outpicker as the reports of this process reach it, loaded once and kept: a later report
// (a document's success) needs neither the registry nor the loader, which may fail by then,
// and a report that outpicker could not be reached for is noted, never dropped unsaid.
struct ReportLibrary {
  std::mutex mutex;
  win::Module module = nullptr;
  std::string lost;  // why a report of an automated run did not reach outpicker
  int first_failure = 0;  // the code of the process's first failure reported, 0 before one
  bool last_failed = false;  // the last report was a failure
};

ReportLibrary& Reports() {
  static ReportLibrary reports;
  return reports;
}

// outpicker for the reports, loaded from `folder` (the registry's when empty) the first
// time; why not in `why`.
win::Module ReportModule(const std::string& folder, std::string* why) {
  ReportLibrary& r = Reports();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (!r.module)
    r.module = LoadProductLibrary(folder.empty() ? win::ToUtf8(GetPdfDllPath()) : folder, kOutpicker, why);
  return r.module;
}

}  // namespace

void KeepReportLibrary(const std::string& folder) { ReportModule(folder, nullptr); }

void ReportToOutpicker(int code, const std::u16string& text) {
  {
    ReportLibrary& r = Reports();
    std::lock_guard<std::mutex> guard(r.mutex);
    r.last_failed = code != kErrOutputSuccess;
    if (r.last_failed && !r.first_failure) r.first_failure = code;
  }
  using SetErrFn = int (*)(int, const char16_t*);
  std::string why;
  if (auto set = win::GetProc<SetErrFn>(ReportModule("", &why), "SetDriverErrInfo")) {
    set(code, text.c_str());
    return;
  }
  // Said once, as outpicker says a report it cannot write, and kept for the host.
  ReportLibrary& r = Reports();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (!AutomatedRun() || !r.lost.empty()) return;
  r.lost = "no report is written to PDF_INI: " + (why.empty() ? std::string(kOutpicker) + " is not loaded" : why);
  std::fprintf(stderr, "printbridge: %s\n", r.lost.c_str());
}

namespace {

// Records the job's first failure: the operation's name says when the document failed,
// `why` (may be empty) why.
int RecordJobFailure(PdfOutputContext* context, int code, const std::u16string& text, const std::u16string& why) {
  ReportToOutpicker(code, text);
  context->errorText = u"Error occured when trying " + text;
  if (!why.empty()) context->errorText += u": " + why;
  context->errorCode = code;
  context->failureReported = false;
  RecordDocumentTrouble(win::ToUtf8(context->errorText));
  ReportToOutpicker(code, text);
  return code;
}

// The file and the reason docforge's message gives for the failure just recorded ("name:
// reason"), empty when its message has no such lines: a file it could not read is named
// with the system's reason, not the operation alone.
std::u16string LibraryFileAndReason(PdfOutputContext* context) {
  const std::u16string why = LibraryReason(context);
  if (why.empty()) return u"";
  const std::u16string text = LibraryMessage(context);
  const size_t first = text.find(u'\n');
  const size_t second = text.find(u'\n', first + 1);
  const std::u16string line = text.substr(first + 1, second - first - 1);
  const size_t colon = line.find(u" : ");
  if (colon == std::u16string::npos) return why;
  // The driver's own bitmaps are named where the user finds them, not by the descriptor;
  // a third line that is another labelled field (where the library failed) is no reason.
  const std::u16string file = win::ToUtf16(ShownTempFile(win::ToUtf8(line.substr(colon + 3))));
  return why.find(u" : ") == std::u16string::npos ? file + u": " + why : file;
}

}  // namespace

std::u16string LibraryDetail(PdfOutputContext* context) {
  const std::u16string text = context ? LibraryMessage(context) : u"";
  std::u16string detail;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(u'\n', at), text.size());
    if (end > at) detail += (detail.empty() ? u"" : u"; ") + text.substr(at, end - at);
    at = end + 1;
  }
  return detail;
}

std::u16string FontFileFailure(PdfOutputContext* context) {
  if (!context) return u"";
  std::u16string why = LibraryReason(context);
  return why.rfind(u"the font file ", 0) == 0 ? why : u"";
}

int CheckPdfResult(PdfOutputContext* context, int code, const char* operationName) {
  if (code == 0 || !context) return code;
  const std::u16string reason = LibraryReason(context);
  if (!context->errorCode) context->libraryReason = reason;
  const std::u16string text = operationName && *operationName
                                  ? win::ToUtf16(operationName)
                                  : DriverErrorText(code);
  std::u16string why;
  // A write that failed (a full disk) or a name the folder would not give the document;
  // an image file the library could not read names the file and why.
  if (code == kFileWriteError) {
    if (!reason.empty()) why = u"the PDF cannot be written to " + win::ToUtf16(context->outputPath) + u": " + reason;
  } else if (code >= kFirstImageError && code <= kLastImageError) {
    why = LibraryFileAndReason(context);
  } else if (code >= kFirstFontError && code <= kLastFontError) {
    why = FontFileFailure(context);
  } else if (code != kFileOpenError && code < kErrAccessMemory) {
    // Any other failure of docforge's in its own words (a password that is not printable
    // ASCII, memory that ran out), as no operation's name says why; a file that cannot be
    // opened is told by the step that chose it.
    why = LibraryDetail(context);
  }
  return RecordJobFailure(context, code, text, why);
}

int FailDocument(PdfOutputContext* context, int code, const std::u16string& operation, const std::u16string& why) {
  if (!context || context->errorCode) return kErrUnknown;
  return RecordJobFailure(context, code, operation, why);
}

int TempFileFailed(PdfOutputContext* context, const TempFileFault& fault) {
  if (!context || context->errorCode) return kErrUnknown;
  const int code = fault.error == ENOMEM ? kErrAccessMemory : kFileWriteError;
  const std::string file = ShownTempFile(fault.path);
  const std::string what = fault.step == TempFileStep::kMake    ? "no temporary file can be made"
                           : fault.step == TempFileStep::kWrite ? "the temporary file " + file + " cannot be written"
                                                                : "the temporary file " + file + " cannot be read";
  return RecordJobFailure(context, code, fault.step == TempFileStep::kRead ? u"ReadTempFile" : u"WriteTempFile",
                          win::ToUtf16(what + ": " + TempFileReason(fault.error)));
}

void FinishPdf(PdfOutputContext* context) {
  if (!context) return;
  if (context->pdfModule && context->pdfHandle) {
    using FinishFn = decltype(&pl_Finish);
    if (auto finish = reinterpret_cast<FinishFn>(PdfOperationEntry(context, PDF_SLOT(Finish))))
      finish(reinterpret_cast<PL_HANDLE*>(&context->pdfHandle));
  }
  context->pdfHandle = nullptr;
}

void BindPdfOperations(PdfOutputContext* context) {
  if (!context->pdfModule) return;
  char symbol[64] = "drv_pl_";
  constexpr size_t kPrefix = 7;
  for (size_t i = 0; i < kPdfOperationNames.size(); ++i) {
    const std::string_view name = kPdfOperationNames[i];
    if (name.size() >= sizeof symbol - kPrefix) continue;
    name.copy(symbol + kPrefix, name.size());
    symbol[kPrefix + name.size()] = '\0';
    context->operations[i] = win::GetProcAddress(context->pdfModule, symbol);
  }
  context->operationsBound = true;
}

int LoadPdfLibraries(std::unique_ptr<PdfOutputContext>& context, const std::string& productFolder,
                     std::FILE* log) {
  context.reset(new (std::nothrow) PdfOutputContext);
  if (!context) return kErrAccessMemory;
  // A library refused names itself and why, the message the job's failure gives.
  auto refused = [&](const char* file, const std::string& why) {
    CheckPdfResult(context.get(), kErrLoadLibraries, file);
    if (!why.empty()) context->errorText = win::ToUtf16(why);
  };
  // The set stays loaded for the process; its members are found again by docforge.
  for (const SetMember& member : kLibrarySet) {
    std::string why;
    const win::Module loaded =
        member.system ? win::LoadLibrary(member.file) : LoadProductLibrary(productFolder, member.file, &why);
    // A system library (ICU) names the loader's reason, as a product library does.
    if (!loaded && member.system) why = win::LoadLibraryFailure();
    if (!loaded) refused(member.file, why);
  }
  std::string why;
  if (!LoadProductLibrary(productFolder, kDocforge, &why)) {
    ShowMessage(log, "load docforge.dll failed", LastErrorText());
    refused(kDocforge, why);
  }
  why.clear();
  context->pdfModule = LoadProductLibrary(productFolder, kDocforge2, &why);
  if (!context->pdfModule) {
    ShowMessage(log, "path", LastErrorText());
    refused(kDocforge2, why);
    FinishPdf(context.get());
    return kErrLoadLibraries;
  }
  // The loader found the libraries the set needs by its own search, which LD_LIBRARY_PATH
  // and LD_PRELOAD steer: each library in the process is judged by the file it mapped.
  if (const std::string untrusted = win::UntrustedMappedLibrary(); !untrusted.empty()) {
    refused(kDocforge2, "the job is not played with " + untrusted);
    FinishPdf(context.get());
    return kErrLoadLibraries;
  }
  BindPdfOperations(context.get());
  using InitialFn = decltype(&pl_Initial);
  if (auto initial = reinterpret_cast<InitialFn>(PdfOperationEntry(context.get(), PDF_SLOT(Initial))))
    initial(reinterpret_cast<PL_HANDLE*>(&context->pdfHandle), nullptr);
  if (!context->pdfHandle) {
    CheckPdfResult(context.get(), kErrInitiatePdfDevice, "");
    FinishPdf(context.get());
    return kErrInitiatePdfDevice;
  }
  return 0;
}

bool ReportDriverError(PDEV* pdev, int code) {
  if (code == 0) return true;
  PdfOutputContext* context = pdev ? pdev->job.pdf_context.get() : nullptr;
  if (context && context->errorCode && context->failureReported) return false;
  if (context && context->errorCode) context->failureReported = true;
  if (code == kErrUnknown) {
    // The job's first failure was reported when it happened; repeating it keeps it as
    // the one the automation file ends with, in place of the bare follow-up code.
    if (context && context->errorCode)
      ReportToOutpicker(context->errorCode, context->errorText);
    else
      ReportToOutpicker(code, DriverErrorText(code));
    return false;
  }
  std::u16string text;
  if (code == kErrAccessMemory)
    text = DriverErrorText(code);
  else if (context)
    text = context->errorText;
  ReportToOutpicker(code, text);
  LogLine(pdev, "");
  LogLine(pdev, "/********************************");
  LogLine(pdev, win::ToUtf8(text).c_str());
  LogLine(pdev, "ErrorCode = ");
  if (pdev && pdev->job.log) std::fprintf(pdev->job.log.get(), " %d", code);
  LogLine(pdev, "********************************/");
  LogLine(pdev, "");
  return false;
}

}  // namespace printbridge

extern "C" void PbReportJobFailure(const char* text) {
  using namespace printbridge;
  try {
    int code = kErrUnknown;
    {
      ReportLibrary& r = Reports();
      std::lock_guard<std::mutex> guard(r.mutex);
      // A failure the driver reported stays the report, in its own words.
      if (r.last_failed) return;
      if (r.first_failure) code = r.first_failure;
    }
    ReportToOutpicker(code, win::ToUtf16(text ? text : ""));
  } catch (const std::bad_alloc&) {
    // The report stays the driver's own, which the host's exit status contradicts no less.
  }
}

extern "C" size_t PbGetAutomationNote(char* text, size_t capacity) {
  using namespace printbridge;
  try {
    // outpicker keeps the note of a report it could not write; the driver the note of one
    // it could not hand to outpicker.
    using NoteFn = size_t (*)(char*, size_t);
    if (auto note = win::GetProc<NoteFn>(ReportModule("", nullptr), "GetAutomationNote")) {
      const size_t needed = note(text, capacity);
      if (needed > 1) return needed;
    }
    ReportLibrary& r = Reports();
    std::lock_guard<std::mutex> guard(r.mutex);
    return CopyExportText(r.lost, text, capacity);
  } catch (...) {
  }
  if (text && capacity) text[0] = '\0';
  return 1;
}
