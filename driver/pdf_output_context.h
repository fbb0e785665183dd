// The per-job record of the PDF library binding: the handle of the document, the
// module the operations are bound from, the page size, the job's first failure and the
// drawing memory that lives across hook calls.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "document_asks.h"
#include "pdf_operation_names.h"
#include "temp_files.h"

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

// An image drawn with AND, held to become the image of the mask that follows it.
struct HeldImage {
  std::string path;
  float x = 0, y = 0, width = 0, height = 0;
  int held = 0;
};
// A monochrome image waiting to become the mask of a following OR or XOR image, or to be
// placed with itself as mask at the next stroke or page end.
struct PendingImage {
  float x = 0, y = 0, width = 0, height = 0;
  std::string path;
  int active = 0;
};
// A brush bitmap written as a tiling pattern, found again for an equal bitmap.
struct PatternFile {
  std::string path;
  float x = 0, y = 0, width = 0, height = 0;
  int32_t number = 0;
  uint64_t hash = 0;  // of the file's bytes
  size_t size = 0;
};

// The text state a string of upright text left in the document: its font, fill colour,
// horizontal writing, scaling and full opacity. It holds while no operation has been
// called since the string ended, which the count of operations tells.
struct TextStateMemo {
  bool valid = false;
  uint64_t operations = 0;  // operationsCalled when the string ended
  std::u16string face;
  float size = 0, scaling = 0;
  bool italic = false;
  int32_t weight = 0;
  uint32_t colour = 0;
  int32_t blendMode = 0;
  bool SameState(const TextStateMemo& o) const {
    return face == o.face && size == o.size && scaling == o.scaling && italic == o.italic && weight == o.weight &&
           colour == o.colour && blendMode == o.blendMode;
  }
};

// The face text is drawn in at one graphics-state level: the run's own, the fallback face
// that replaced it there, or none when the fallback face could not be had either (the
// level's text is left out). It is saved and restored with the graphics state, so that a
// pop that brings the run's face back in the document brings it back here too.
enum class TextFace : uint8_t { kRunFace, kFallback, kNone };
// A saved level's face, and the fallback face selected there (empty: none yet).
struct SavedTextFace {
  TextFace face;
  std::u16string fallback;
};

struct PdfOutputContext {
  void* pdfHandle = nullptr;
  void* pdfModule = nullptr;
  float pageWidth = 0, pageHeight = 0;
  std::string outputPath;  // given to pl_OpenPdf, named when the document cannot be written
  // docforge2's entries in the order of kPdfOperationNames, bound together once the
  // module is loaded; a missing entry stays null.
  std::array<void*, kPdfOperationNames.size()> operations{};
  bool operationsBound = false;
  // Every operation looked up to be called counts, so that a step can tell that nothing
  // was drawn or set since an earlier one.
  uint64_t operationsCalled = 0;
  TextStateMemo textState;
  // Font selections that fell back to a fallback face; each face asked for with the
  // fallback face the log names in its place, and the faces asked for whose text it
  // names as left out (once each).
  uint64_t fontFallbacks = 0;
  std::set<std::pair<std::u16string, std::u16string>> replacedFaces;
  std::set<std::u16string> leftOutFaces;
  // The face of the current graphics-state level, the fallback face selected at it (empty
  // until a character is shown in one), and those of the levels saved below it.
  TextFace textFace = TextFace::kRunFace;
  std::u16string fallbackFace;
  std::vector<SavedTextFace> savedTextFaces;
  // What the job's settings ask of the document, and what of it was applied.
  DocumentAsks asks;
  std::u16string errorText;
  int32_t errorCode = 0;
  // docforge's own reason for the failure recorded (the reason line of its message), kept
  // past the end of the document, which takes the message with it; empty when none.
  std::u16string libraryReason;
  // The recorded failure has been reported by a hook: later hooks fail quietly, as
  // reporting it again rewrites the automation file and the log for nothing.
  bool failureReported = false;
  // The file docforge placed at the output path as the document closed (its device and
  // inode, from the file as written), which alone the document's path may name.
  bool placedKnown = false;
  uint64_t placedDevice = 0, placedInode = 0;
  ShapeBatch shapeBatch;
  int clipNextBatchFill = 0;
  int32_t pagesBegun = 0;
  int32_t openLevels = 0;
  // Raster-operation history of the blit hooks and the image pairing it guides.
  uint32_t prevRop4 = 0, lastBltRop4 = 0, xorFillColor = 0;
  int brushRealizedFlag = 0;
  // The blend mode (an ExtGState index; 0 Normal) of the raster operation being drawn:
  // every state record set while it is non-zero carries it.
  int32_t blendMode = 0;
  HeldImage heldAndImage;
  std::vector<PendingImage> pendingImages;
  std::vector<PatternFile> patternFiles;
  TempFileSet patternTempFiles;  // the files of patternFiles, removed with the context
};

}  // namespace printbridge
