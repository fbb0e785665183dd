// The per-job record of the PDF library binding: the handle of the document, the
// module the operations are bound from, the page size, the job's first failure and the
// drawing memory that lives across hook calls.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace printbridge {

// A rectangle or quadrilateral drawn with the XOR raster operation, waiting for the fill
// that decides whether it shows.
struct BatchedRect {
  float left = 0, right = 0, top = 0, bottom = 0;
  uint32_t colour = 0;
};
struct BatchedQuad {
  uint32_t colour = 0;
  int32_t count = 0;
  float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
};
struct ShapeBatch {
  std::vector<BatchedRect> rects;  // at most one of the two holds entries
  std::vector<BatchedQuad> quads;
};

struct PdfOutputContext {
  void* pdfHandle = nullptr;
  void* pdfModule = nullptr;
  float pageWidth = 0, pageHeight = 0;
  // Entries by the address of the operation's name, a literal of the PDF_* macros, so a
  // call finds its entry without comparing names.
  std::unordered_map<const char*, void*> boundOperations;
  std::u16string errorText;
  int32_t errorCode = 0;
  ShapeBatch shapeBatch;
  int clipNextBatchFill = 0;
  int32_t pagesBegun = 0;
  int32_t openLevels = 0;
};

}  // namespace printbridge
