// The state every drawing kind sets before it paints: the graphics-state record
// (opacity and blend mode), the colour, the saved states and the clip. Paths, bitmaps,
// blends, gradients and text call down into it.
#pragma once
#include <cstdint>

#include "engine.h"
#include "page_box.h"
#include "pdf_output_context.h"

namespace printbridge {

struct PDEV;

// Paint-mode flags of the path painter.
enum PathModeFlags : int { kModeWinding = 1, kModeStroke = 2, kModeFill = 4 };

// The size of a device pixel in points.
float PointsPerPixel(const PDEV* pdev);
// A device pixel count in points.
float PixelToPoints(const PDEV* pdev, int32_t v);
// A 28.4 fixed-point device coordinate in points.
float FixToPoints(const PDEV* pdev, FIX v);

int PdfSetColor(PdfOutputContext* ctx, bool stroke, uint32_t rgb);
int PdfSetGraphState(PdfOutputContext* ctx, float a, int mode);
// The state record of opaque drawing (full stroke and fill alpha in the current blend
// mode) without touching the fill colour.
int PdfSetFullOpacity(PdfOutputContext* ctx);
int PdfFillRect(PdfOutputContext* ctx, uint32_t rgb, float x, float y, float w, float h);
// Adds a rectangle given by its edges in points to the path (the library takes the
// bottom edge in a top-down document), held to the page's fill box: filled or clipping,
// it keeps its inside on the page.
int PdfRect(PdfOutputContext* ctx, float left, float right, float top, float bottom);
int PdfPushState(PdfOutputContext* ctx);
int PdfPopState(PdfOutputContext* ctx);
// Paints the recorded path in a paint mode, or clips with it for a clip mode.
int PdfPaintPath(PdfOutputContext* ctx, int32_t mode);
// The recorded path becomes an even-odd clip.
int PdfClipWithRecordedPath(PdfOutputContext* ctx);
// The recorded path becomes a clip by the rule of the paint-mode flags.
int PdfClipWithPath(PdfOutputContext* ctx, int modeFlags);

// The box the page's coordinates are held to (page_box.h).
CoordinateBox PageCoordinateBox(const PdfOutputContext* ctx);
// The page's box for rectangles and shadings, which are filled or clip (page_box.h).
CoordinateBox PageFillBox(const PdfOutputContext* ctx);
// Records a path in points, as the library takes it, up to the first call refused; a
// sub-path's start is logged with the line when one is given.
bool EmitBoxPath(PdfOutputContext* ctx, const BoxPath& path, PDEV* pdev = nullptr,
                 const char* subpathLogLine = nullptr);
// Records an engine path in points, held to the page's coordinate box as `use` paints it;
// a sub-path's start is logged with the line when given.
bool EmitPath(PDEV* pdev, PATHOBJ* path, const char* subpathLogLine, const PathUse& use = PathUse{});
// Pushes the graphics state and sets the clip; with `within`, a clip of rectangles is set
// from those meeting it only.
bool SetClipFromClipObj(PDEV* pdev, CLIPOBJ* clip, int modeFlags, bool* pushed,
                        const RECTL* within = nullptr);

}  // namespace printbridge
