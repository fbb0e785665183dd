// Start and end of a document and of its pages. At the start of a document the job's
// settings are chosen and loaded and the job log is opened; the PDF output stage binds
// the library set into the job's output context.
#include <algorithm>
#include <cstdio>

#include "driver_exports.h"
#include "pdev.h"
#include "registry_values.h"
#include "win/text.h"

namespace printbridge {

namespace {

LogFile OpenLogFile(const std::u16string& product_folder) {
  std::string path = win::ToUtf8(product_folder + u"log\\ZOZUVODedaved.log");
  std::replace(path.begin(), path.end(), '\\', '/');
  return LogFile(std::fopen(path.c_str(), "w"));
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
  // A job moved here from the previous device goes on into the same document.
  if (!pdev->freshDocument) return 1;
  LoadJobSettings(pdev);
  pdev->job.log = OpenLogFile(GetPdfDllPath());
  LogLine(pdev, "Doc file name is :");
  LogLine(pdev, doc_name ? win::ToUtf8(doc_name).c_str() : "");
  pdev->job.pdf_context = std::make_unique<PdfOutputContext>();
  return 1;
}

int DrvEndDoc(SURFOBJ* surface, uint32_t /*flags*/) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  FreeJobSettingsStrings(pdev->jobSettings);
  return 1;
}

int DrvStartPage(SURFOBJ* surface) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  pdev->rop = 0xCC;
  pdev->brushSerial = 0;
  return FlushPendingOutput(pdev, 0, "---DrvStartPage---") ? 1 : 0;
}

int DrvSendPage(SURFOBJ* surface) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  return FlushPendingOutput(pdev, 0, "---DrvSentPage---") ? 1 : 0;
}

}  // extern "C"
