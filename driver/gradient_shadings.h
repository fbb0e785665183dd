// Gradient fills as smooth shadings of the PDF page: each rectangle an axial shading
// between its two vertex colours, the triangles one free-form triangle mesh with their
// vertex colours, so that a gradient costs its vertices, not the pixels it covers.
#pragma once
#include <cstdint>

#include "engine.h"

namespace printbridge {

struct PDEV;

// Shades the mesh (GRADIENT_RECT or GRADIENT_TRIANGLE records, as `mode` says) inside
// `area` (device pixels on the page) and the clip; elements with indices beyond the
// vertices or without an area are left out, as the engine leaves them. False when the
// PDF library failed.
bool ShadeGradient(PDEV* pdev, CLIPOBJ* clip, const TRIVERTEX* vertices, uint32_t vertexCount,
                   const void* mesh, uint32_t meshCount, const RECTL& area, uint32_t mode);

}  // namespace printbridge
