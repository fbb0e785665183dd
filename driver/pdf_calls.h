// The frame every PDF operation of a job goes through: bound by name from docforge2,
// skipped with 5003 once the job has failed, and its failure recorded and reported.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "docforge.h"
#include "pdf_output_context.h"
#include "win/module.h"

namespace printbridge {

struct PDEV;

enum DriverErrorCode : int {
  kErrAccessMemory = 5000,
  kErrLoadLibraries = 5001,
  kErrInitiatePdfDevice = 5002,
  kErrUnknown = 5003,
  kErrOutputSuccess = 5004,
  kErrEmbeddingForbidden = 5005,
  kErrReadSettings = 5006,  // the job's settings file is there but cannot be read
  kErrDrawWatermark = 5007,  // the watermark file the settings name cannot be drawn
};
// docforge's codes for a file that could not be opened, and for a document that could not
// be written or put at its path.
constexpr int kFileOpenError = 3001, kFileWriteError = 3003;
// docforge's code for memory that ran out.
constexpr int kMemoryNotEnough = 3019;
// docforge's codes of an image file it could not read or use.
constexpr int kFirstImageError = 2001, kLastImageError = 2007;
// docforge's codes of the font service.
constexpr int kFirstFontError = 1001, kLastFontError = 1027;

// The default text of a driver code (5000-5007), else empty.
std::u16string DriverErrorText(int code);

// Loads the library set and docforge2 from productFolder and creates the document
// handle; the context is stored in `context` first. `log` receives the texts of the
// message boxes of automated runs (may be null).
int LoadPdfLibraries(std::unique_ptr<PdfOutputContext>& context, const std::string& productFolder,
                     std::FILE* log);
// docforge's message for its last failure, empty when it has none.
std::u16string LibraryMessage(PdfOutputContext* context);
// The reason of docforge's last failure when it is a font file the system could not open
// or read ("the font file <path> cannot be read: <the system's reason>"), else empty.
std::u16string FontFileFailure(PdfOutputContext* context);
// docforge's message for its last failure as one line (what failed, the reason and what
// to do), its lines joined by "; ".
std::u16string LibraryDetail(PdfOutputContext* context);
// Records the first failure of the job and reports it, with docforge's reason when it
// gives one; returns code.
int CheckPdfResult(PdfOutputContext* context, int code, const char* operationName);
// Records the job's first failure found by the driver itself: `operation` says when, `why`
// why. Returns code (5003 after an earlier failure, which stays the report).
int FailDocument(PdfOutputContext* context, int code, const std::u16string& operation, const std::u16string& why);
// What a temporary file of the job (a bitmap, a pattern cell, a mask's copy) that cannot be
// made, written or read costs, decided here for every drawing that needs one: the drawing
// and the document fail, naming the file (or the temporary folder when no file could be
// named) and the system's reason, as a failed write of the PDF does. Never a
// page drawn otherwise under a success. Returns the code recorded (5003 after an earlier
// failure).
int TempFileFailed(PdfOutputContext* context, const TempFileFault& fault);
// Destroys the document handle.
void FinishPdf(PdfOutputContext* context);
// Loads `file` from the product folder `folder` (with its trailing separator) when nobody
// but this user and root can change either; else null, with why in `why` (may be null).
win::Module LoadProductLibrary(const std::string& folder, const char* file, std::string* why);
// Hands a report to outpicker's SetDriverErrInfo.
void ReportToOutpicker(int code, const std::u16string& text);
// Loads the outpicker the reports go to from the job's checked library folder, once a
// process, unless a report loaded it already.
void KeepReportLibrary(const std::string& folder);
// The hooks' check of a wrapper's result: true for 0; otherwise reports, logs the error
// block (not for 5003) and gives false.
bool ReportDriverError(PDEV* pdev, int code);
// A message box, or in automated runs a log line with its text.
void ShowMessage(std::FILE* log, const std::string& text, const std::string& caption);

// The slot of an operation in kPdfOperationNames; the table's size for a name not there.
constexpr size_t PdfOperationSlot(std::string_view name) {
  for (size_t i = 0; i < kPdfOperationNames.size(); ++i)
    if (kPdfOperationNames[i] == name) return i;
  return kPdfOperationNames.size();
}
// A slot known at compile time: a name docforge2 does not forward does not build.
template <size_t Slot>
constexpr size_t KnownPdfOperation() {
  static_assert(Slot < kPdfOperationNames.size(), "not an operation docforge2 forwards");
  return Slot;
}

// Binds every entry point "drv_pl_<name>" of the context's module at once.
void BindPdfOperations(PdfOutputContext* context);
// The entry point of the operation in `slot`, null when the module lacks it; the entries
// are bound at the first call when the library set did not bind them on load.
inline void* PdfOperationEntry(PdfOutputContext* context, size_t slot) {
  ++context->operationsCalled;
  if (!context->operationsBound) BindPdfOperations(context);
  return slot < context->operations.size() ? context->operations[slot] : nullptr;
}
// The entry point "drv_pl_<name>" of the context's module.
inline void* BindOperation(PdfOutputContext* context, const char* name) {
  return PdfOperationEntry(context, PdfOperationSlot(name));
}

// kRecord leaves a failed document for the close to end, kFinish ends it at once, and
// kUnchecked neither records nor ends (a call whose failure the caller answers itself).
enum class OnFailure { kRecord, kFinish, kUnchecked };

// Calls docforge2's drv_pl_<name> with the document handle first; a failure is recorded
// under checkName. Fn is the type of docforge's pl_<name>; an operation without a result
// counts as 0.
template <typename Fn, typename... Args>
int CallPdfAt(PdfOutputContext* context, size_t slot, const char* checkName, OnFailure on_failure,
              Args... args) {
  if (!context || context->errorCode) return kErrUnknown;
  auto fn = reinterpret_cast<Fn>(PdfOperationEntry(context, slot));
  int code = kErrLoadLibraries;
  if (fn) {
    auto handle = static_cast<PL_HANDLE>(context->pdfHandle);
    if constexpr (std::is_void_v<std::invoke_result_t<Fn, PL_HANDLE, Args...>>) {
      fn(handle, args...);
      code = 0;
    } else {
      code = fn(handle, args...);
    }
  }
  if (on_failure == OnFailure::kUnchecked || code == 0) return code;
  CheckPdfResult(context, code, checkName);
  if (on_failure == OnFailure::kFinish) FinishPdf(context);
  return code;
}

template <typename Fn, typename... Args>
int CallPdfAs(PdfOutputContext* context, const char* name, const char* checkName,
              OnFailure on_failure, Args... args) {
  return CallPdfAt<Fn>(context, PdfOperationSlot(name), checkName, on_failure, args...);
}

template <typename Fn, typename... Args>
int CallPdf(PdfOutputContext* context, const char* name, OnFailure on_failure, Args... args) {
  return CallPdfAs<Fn>(context, name, name, on_failure, args...);
}

}  // namespace printbridge

// PDF_CALL(ctx, OpenPdf, args...): the wrapper frame of pl_OpenPdf, finishing the
// document after a failure; PDF_RECORD leaves the document for the close to end.
#define PDF_SLOT(op) ::printbridge::KnownPdfOperation<::printbridge::PdfOperationSlot(#op)>()
#define PDF_CALL(ctx, op, ...)                                                     \
  ::printbridge::CallPdfAt<decltype(&pl_##op)>(ctx, PDF_SLOT(op), #op,              \
                                               ::printbridge::OnFailure::kFinish, ##__VA_ARGS__)
#define PDF_RECORD(ctx, op, ...)                                                   \
  ::printbridge::CallPdfAt<decltype(&pl_##op)>(ctx, PDF_SLOT(op), #op,              \
                                               ::printbridge::OnFailure::kRecord, ##__VA_ARGS__)
// PDF_CALL_AS: as PDF_CALL with the failure recorded under another operation's name;
// PDF_TRY: the bare call, its failure left to the caller.
#define PDF_CALL_AS(ctx, op, check_name, ...)                                                      \
  ::printbridge::CallPdfAt<decltype(&pl_##op)>(ctx, PDF_SLOT(op), check_name,                     \
                                               ::printbridge::OnFailure::kFinish, ##__VA_ARGS__)
#define PDF_TRY(ctx, op, ...)                                                      \
  ::printbridge::CallPdfAt<decltype(&pl_##op)>(ctx, PDF_SLOT(op), #op,              \
                                               ::printbridge::OnFailure::kUnchecked, ##__VA_ARGS__)
// PDF_RECORD_AS: as PDF_RECORD with the failure recorded under another operation's name.
#define PDF_RECORD_AS(ctx, op, check_name, ...)                                                    \
  ::printbridge::CallPdfAt<decltype(&pl_##op)>(ctx, PDF_SLOT(op), check_name,                     \
                                               ::printbridge::OnFailure::kRecord, ##__VA_ARGS__)
// PDF_TRY_AS: the bare call, whose failure the caller ends under `check_name` itself.
#define PDF_TRY_AS(ctx, op, check_name, ...)                                                      \
  ::printbridge::CallPdfAt<decltype(&pl_##op)>(ctx, PDF_SLOT(op), check_name,                    \
                                               ::printbridge::OnFailure::kUnchecked, ##__VA_ARGS__)
