// The driver's translation of engine paths, clips, brushes and line attributes into
// the PDF library's path interface.
#pragma once
#include <cstdint>

#include "engine.h"
#include "graphics_state.h"
#include "page_box.h"
#include "pdf_output_context.h"

namespace printbridge {

struct PDEV;

// The engine's fill option asking for the non-zero winding rule.
constexpr uint32_t FP_WINDINGMODE = 2;

uint32_t MixToRop4(uint32_t mix);
int32_t PaintModeFromFlags(int flags);
// The brush's fill: 1 with its RGB colour and coverage, -1 for a pattern brush without a
// colour copy.
int GetBrushFill(PDEV* pdev, BRUSHOBJ* brush, uint32_t* colour, float* coverage, uint32_t rop4);

int PointCount(PATHOBJ* path);

bool StrokeOrFillPath(PDEV* pdev, CLIPOBJ* clip, PATHOBJ* path, BRUSHOBJ* fill, BRUSHOBJ* stroke,
                      uint32_t rop4, LINEATTRS* line, XFORMOBJ* xform, int modeFlags, bool fillHook);
bool PaintRegion(SURFOBJ* surface, CLIPOBJ* clip, const RECTL* rect, BRUSHOBJ* brush,
                 uint32_t rop4);

}  // namespace printbridge
