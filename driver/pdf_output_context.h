// The per-job record of the PDF library binding: the handle of the document, the
// module the operations are bound from, the page size and the job's first failure.
#pragma once
#include <cstdint>
#include <string>

namespace printbridge {

struct PdfOutputContext {
  void* pdfHandle = nullptr;
  void* pdfModule = nullptr;
  float pageWidth = 0, pageHeight = 0;
  std::u16string errorText;
  int32_t errorCode = 0;
  int32_t pagesBegun = 0;
  int32_t openLevels = 0;
};

}  // namespace printbridge
