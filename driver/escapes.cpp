// The escapes applications send around their drawing: support queries, the copy count,
// the path escapes that make a clipping path, and PostScript data, which is dropped.
#include <algorithm>
#include <cstring>
#include <string>

#include "driver_exports.h"
#include "hook_order.h"
#include "graphics_state.h"
#include "pdev.h"
#include "pdf_calls.h"

namespace printbridge {
namespace {

enum Escape : uint32_t {
  kQueryEscSupport = 8, kSetCopyCount = 17, kPassThrough = 19, kPostScriptIgnore = 38,
  kBeginPath = 4096, kClipToPath = 4097, kEndPath = 4098, kPostScriptPassThrough = 4115,
  kEncapsulatedPostScript = 4116, kPostScriptIdentify = 4117, kGetPsFeatureSetting = 4121,
};

// Reads a little-endian value of N bytes from the escape's input when it holds them.
template <typename T>
bool ReadInput(uint32_t size, const void* data, T* out) {
  if (!data || size < sizeof(T)) return false;
  std::memcpy(out, data, sizeof(T));
  return true;
}

void Log(PDEV* pdev, const std::string& text) { LogLine(pdev, text.c_str()); }

uint32_t QuerySupport(PDEV* pdev, uint32_t size, const void* data) {
  uint32_t asked = 0;
  if (size != 4 || !ReadInput(size, data, &asked)) return 0;
  Log(pdev, "Query iEsc = " + std::to_string(asked));
  const char* name = nullptr;
  switch (asked) {
    case kQueryEscSupport: name = "QUERYESCSUPPORT"; break;
    case kPassThrough: name = "PASSTHROUGH"; break;
    case kBeginPath: name = "BEGIN_PATH"; break;
    case kClipToPath: name = "CLIP_TO_PATH"; break;
    case kEndPath: name = "END_PATH"; break;
    case kSetCopyCount: return pdev->deviceData.max_copies > 1 ? 1 : 0;
    default: return 0;
  }
  Log(pdev, std::string("Query ") + name + "success");
  return 1;
}

}  // namespace
}  // namespace printbridge

using namespace printbridge;

extern "C" {

uint32_t DrvEscape(SURFOBJ* surface, uint32_t escape, uint32_t in_size, void* in,
                   uint32_t out_size, void* out) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  LogLine(pdev, "---DrvEscape---");
  if (pdev->job.log) std::fprintf(pdev->job.log.get(), " %u", escape);
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  switch (escape) {
    case kQueryEscSupport:
      return QuerySupport(pdev, in_size, in);
    case kSetCopyCount: {
      Log(pdev, "SETCOPYCOUNT");
      uint32_t count = 0;
      if (!ReadInput(in_size, in, &count) || count == 0) return 0;
      const int32_t most = pdev->deviceData.max_copies > 0 ? pdev->deviceData.max_copies : 1;
      pdev->devmode.pub.dmCopies = int16_t(std::min<int32_t>(int32_t(count & 0xFFFF), most));
      return 1;
    }
    case kPassThrough:
      Log(pdev, "PASSTHROUGH");
      if (EngCheckAbort(pdev->lastSurface)) pdev->flags |= kPdevAborted;
      return 1;
    case kPostScriptIgnore:
      Log(pdev, "POSTSCRIPT_IGNORE");
      return 1;
    case kBeginPath:
      Log(pdev, "BEGIN_PATH");
      pdev->inPathEscape = 1;
      return 1;
    case kClipToPath: {
      Log(pdev, "CLIP_TO_PATH");
      // The saved states live in the page's content: only a page may take them.
      if (!AdmitDrawing(pdev, "DrvEscape CLIP_TO_PATH")) return 0;
      uint16_t mode = 0;
      if (!ReadInput(in_size, in, &mode)) {
        EngSetLastError(ENG_ERROR_INVALID_PARAMETER);
        return 0;
      }
      int code = 0;
      if (mode == 0) {
        code = PdfPushState(ctx);
        if (code == 0) pdev->clipPathSaveDepth += 1;
      } else if (mode == 1) {
        // A restore without a save is an application's slip, not a reason to lose the
        // document: it is logged and ignored.
        if (pdev->clipPathSaveDepth == 0) {
          Log(pdev, "CLIP_TO_PATH restore without save ignored");
          return 1;
        }
        pdev->clipPathSaveDepth -= 1;
        code = PdfPopState(ctx);
        // An outline recorded before the save comes back with the restored state; every
        // later hook hands a whole path of its own, so the outline is ended unpainted.
        if (code == 0) code = PDF_RECORD(ctx, Paint, int32_t(PL_PAINT_NONE));
      } else if (mode == 2)
        code = PdfClipWithRecordedPath(ctx);
      else
        return 0;
      return ReportDriverError(pdev, code) ? 1 : 0;
    }
    case kEndPath:
      Log(pdev, "END_PATH");
      pdev->inPathEscape = 0;
      return 1;
    case kPostScriptPassThrough: {
      Log(pdev, "POSTSCRIPT_PASSTHROUGH");
      uint16_t count = 0;
      return ReadInput(in_size, in, &count) ? count : 0;
    }
    case kPostScriptIdentify: {
      uint16_t value = 0;
      ReadInput(in_size, in, &value);
      Log(pdev, "POSTSCRIPT_IDENTIFY " + std::to_string(value));
      return 1;
    }
    case kGetPsFeatureSetting: {
      uint16_t feature = 0;
      ReadInput(in_size, in, &feature);
      Log(pdev, "GET_PS_FEATURESETTING " + std::to_string(feature) + " " + std::to_string(out_size));
      if (feature == 2 && out && out_size >= 4) {
        const uint32_t level = 3;
        std::memcpy(out, &level, 4);
      }
      return 1;
    }
    default:
      Log(pdev, "default");
      EngSetLastError(1);
      return 0;
  }
}

uint32_t DrvDrawEscape(SURFOBJ* surface, uint32_t escape, CLIPOBJ* clip, RECTL* /*rect*/,
                       uint32_t in_size, void* in) {
  PDEV* pdev = GetPdevFromSurface(surface);
  if (!pdev) return 0;
  // Only the query draws nothing; every other drawing escape belongs to a page.
  if (escape != kQueryEscSupport && !AdmitDrawing(pdev, "DrvDrawEscape")) return 0;
  if (!FlushPendingOutput(pdev, 0, "---DrvDrawEscape---")) return 0;
  switch (escape) {
    case kQueryEscSupport: {
      uint16_t asked = 0;
      if (!ReadInput(in_size, in, &asked)) return 0;
      return asked == kQueryEscSupport || asked == kPostScriptIgnore ||
             asked == kPostScriptPassThrough || asked == kEncapsulatedPostScript;
    }
    case kPostScriptIgnore:
      // Only a clip a pass-through opened is closed, so the states stay balanced.
      if (pdev->postScriptClipDepth == 0) return 1;
      pdev->postScriptClipDepth -= 1;
      return ReportDriverError(pdev, PdfPopState(pdev->job.pdf_context.get())) ? 1 : 0;
    case kPostScriptPassThrough: {
      bool pushed = false;
      SetClipFromClipObj(pdev, clip, 0, &pushed);
      if (pushed) pdev->postScriptClipDepth += 1;
      return 1;
    }
    case kEncapsulatedPostScript:
      LogLine(pdev, "Encapsulate ps");
      return 1;
    default:
      return 0;
  }
}

}  // extern "C"
