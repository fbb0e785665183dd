// The driver's translation of engine paths, clips, brushes and line attributes into
// the PDF library's path interface.
#pragma once
#include <cstdint>

#include "engine.h"
#include "pdf_output_context.h"

namespace printbridge {

struct PDEV;

// Paint-mode flags of the path painter.
enum PathModeFlags : int { kModeWinding = 1, kModeStroke = 2, kModeFill = 4 };
// The engine's fill option asking for the non-zero winding rule.
constexpr uint32_t FP_WINDINGMODE = 2;

uint32_t MixToRop4(uint32_t mix);
int32_t PaintModeFromFlags(int flags);
// The brush's fill: 1 with its RGB colour and coverage, -1 for a pattern brush without a
// colour copy.
int GetBrushFill(PDEV* pdev, BRUSHOBJ* brush, uint32_t* colour, float* coverage, uint32_t rop4);

int PdfSetColor(PdfOutputContext* ctx, bool stroke, uint32_t rgb);
int PdfSetGraphState(PdfOutputContext* ctx, float a, int mode);
// The state record of opaque drawing (full stroke and fill alpha in the current blend
// mode) without touching the fill colour.
int PdfSetFullOpacity(PdfOutputContext* ctx);
int PdfFillRect(PdfOutputContext* ctx, uint32_t rgb, float x, float y, float w, float h);
// Adds a rectangle given by its edges in points to the path (the library takes the
// bottom edge in a top-down document).
int PdfRect(PdfOutputContext* ctx, float left, float right, float top, float bottom);
int PdfPushState(PdfOutputContext* ctx);
int PdfPopState(PdfOutputContext* ctx);
// The recorded path becomes an even-odd clip.
int PdfClipWithRecordedPath(PdfOutputContext* ctx);
// The recorded path becomes a clip by the rule of the paint-mode flags.
int PdfClipWithPath(PdfOutputContext* ctx, int modeFlags);
int PointCount(PATHOBJ* path);

bool StrokeOrFillPath(PDEV* pdev, CLIPOBJ* clip, PATHOBJ* path, BRUSHOBJ* fill, BRUSHOBJ* stroke,
                      uint32_t rop4, LINEATTRS* line, XFORMOBJ* xform, int modeFlags, bool fillHook);
// Pushes the graphics state and sets the clip; with `within`, a clip of rectangles is set
// from those meeting it only.
bool SetClipFromClipObj(PDEV* pdev, CLIPOBJ* clip, int modeFlags, bool* pushed,
                        const RECTL* within = nullptr);
bool PaintRegion(SURFOBJ* surface, CLIPOBJ* clip, const RECTL* rect, BRUSHOBJ* brush,
                 uint32_t rop4);
bool EmitPath(PDEV* pdev, PATHOBJ* path, const char* subpathLogLine);

}  // namespace printbridge
