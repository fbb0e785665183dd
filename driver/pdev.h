// The driver's record of one device, from DrvEnablePDEV to DrvDisablePDEV.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "device_data.h"
#include "devmode.h"
#include "engine.h"
#include "forms.h"
#include "hook_order.h"
#include "job_settings.h"
#include "pdf_output_context.h"
#include "spooler.h"
#include "temp_files.h"
#include "text_output.h"

namespace printbridge {

constexpr uint32_t kPdevId = 0x746F6C50;      // "Plot"
constexpr uint32_t kPdevMarker = 0x56454450;  // "PDEV"

enum PdevFlags : uint32_t {
  kPdevReentryGuard = 0x1,
  kPdevCreated = 0x8,
  kPdevAborted = 0x80000000u,
};

// The device-level part of the realised brush: colour order and index bytes the
// engine's capability set-up fills, and the pattern bits of the last realisation.
struct DeviceBrushRecord {
  uint8_t kind = 0;
  uint8_t colour_order[3] = {0, 0, 0};
  uint8_t colour_index = 0;
  int32_t word2 = 0;
  std::vector<uint8_t> pattern_bits;
};

// The paper and printable area, 1/1000 mm.
struct PageArea {
  uint8_t landscape = 0;
  int32_t sheet_width = 0, sheet_height = 0;
  int32_t imageable_left = 0, imageable_top = 0;
  int32_t form_width = 0, form_height = 0;
  int32_t margin_right = 0, margin_bottom = 0;
  int32_t printable_width = 0, printable_height = 0;
  int32_t margin_left = 0, margin_top = 0;
};

struct PrinterDataCompression {
  uint8_t pdf_versions = 0;
  uint32_t colour = 0, grey = 0, mono = 0, text_and_art = 0;
};

// A clip kept open across hook calls: the first words of the engine's clip record.
struct SavedClip {
  uint32_t unique = 0;
  RECTL bounds{0, 0, 0, 0};
  uint8_t complexity[4] = {0, 0, 0, 0};
};

// Closes the job log on every path.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// Bitmap files written for the PDF library, found again for an equal bitmap by size and
// content hash (the file itself confirms the match).
struct ImageCacheEntry {
  int32_t width = 0, height = 0;
  uint64_t hash = 0;
  std::string path;
};
struct ImageReuseCache {
  // By content hash, each hash's entries in the order written: a job may hold tens of
  // thousands of distinct bitmaps, and one is looked up for each bitmap drawn.
  std::unordered_map<uint64_t, std::vector<ImageCacheEntry>> entries;
  TempFileSet files;  // the entries' files and the recoloured copies of placements
};

// A source copied by the first XOR blit of a transparent-bitmap sequence, drawn by the
// next hook unless the sequence completes it.
struct PendingXorBitmap {
  HSURF handle = nullptr;
  SURFOBJ* bitmap = nullptr;
  RECTL target{0, 0, 0, 0};
  ~PendingXorBitmap();
};

// Everything of an open job that moves with it from one device to its successor.
struct JobResources {
  LogFile log;
  std::unique_ptr<PdfOutputContext> pdf_context;
  std::string output_path;  // the PDF file of this job, chosen through outpicker
  void* glyph_table = nullptr;  // outpicker's GlyphUnicodeTable
  void* outpicker_module = nullptr;
  void* check_glyph_table = nullptr;
  void* put_glyph_table = nullptr;
  void* get_unicode_string = nullptr;
  std::unique_ptr<SavedClip> saved_clip;
  ImageReuseCache image_cache;  // temporary bitmap files of the job, reused when equal
  JobPhase phase = JobPhase::kNoDocument;  // where the job stands in its hook order
};

// A document of the device that was not put in place, as its failure was reported.
struct FailedDocument {
  int code = 0;  // 0: every document so far is in place
  std::u16string report;
};

struct PDEV {
  uint32_t id = kPdevId;
  uint32_t recordSize = sizeof(PDEV);
  uint32_t flags = 0;
  HDEV deviceHandle = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  SURFOBJ* lastSurface = nullptr;
  PRINTER_HANDLE printerHandle = nullptr;
  DeviceData deviceData;  // the device's own copy of the cached block
  DeviceDevmode devmode;
  FormSize formSize;
  InstalledForm installedForm;
  uint32_t paperOptions = 0;
  PageArea pageArea;
  int32_t resolution = 0;
  int32_t surfaceHeight = 0, surfaceWidth = 0;
  std::vector<SpoolerForm> formList;
  DeviceBrushRecord brushRecord;
  uint32_t rop = 0xCC;
  uint32_t brushSerial = 0;
  uint32_t marker = kPdevMarker;
  PrinterDataCompression printerDataCompression;
  JobSettings jobSettings;
  JobResources job;
  int freshDocument = 0;
  int inPathEscape = 0;
  int postScriptClipDepth = 0;  // states pushed by PostScript pass-through draw escapes
  int clipPathSaveDepth = 0;    // states saved by CLIP_TO_PATH on the current page
  int clipActive = 0;
  std::unique_ptr<PendingXorBitmap> pendingXorBitmap;
  uint32_t lastRop4 = 0;
  uint32_t brushColor = 0xFFFFFFFFu;  // RGB of the last blit or fill brush
  // While a halftone stretch into a temporary bitmap runs, the engine's copy call-backs
  // land there.
  SURFOBJ* redirectTarget = nullptr;
  RECTL redirectTile{0, 0, 0, 0};
  TextBuffers text;  // DrvTextOut's, kept for the next string
  // The job's last document that failed: the automation file keeps the last report of the
  // job, and a later document in place must not turn a failed job into a success there.
  FailedDocument failedDocument;
};

// The device record of a surface when it is one of ours and the job goes on; null with
// last error 63 otherwise.
PDEV* GetPdevFromSurface(SURFOBJ* surface);
// The prologue of the drawing hooks: logs the hook's name and ends an open clip or
// pending bitmap unless skipFlags keep them. False when ending the clip failed.
bool FlushPendingOutput(PDEV* pdev, uint32_t skipFlags, const char* hookName);
// Whether the job was aborted: no hook draws any more.
inline bool Aborted(const PDEV* pdev) { return pdev->flags & kPdevAborted; }
// Frees the record and what it owns; accepts null.
void FreePdev(PDEV* pdev);
// Writes one line to the job log (a line break first, as every log line).
void LogLine(PDEV* pdev, const char* text);

}  // namespace printbridge
