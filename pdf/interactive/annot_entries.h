// Small entries several annotation kinds share, each with the PDF version it needs:
// /RD, /LE, /IC, /BE, /QuadPoints, /Vertices, /L and /InkList.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "interactive/annot_record.h"

namespace docforge {

struct DocumentContext;

// Line endings valid at a version level: 1-5 from PDF 1.4, 6-8 from PDF 1.5.
bool IsLineEndingValid(int32_t level, int32_t index);

// Each entry as its text with a trailing line feed; empty when nothing is written.
std::string RectDifferencesEntry(int32_t level, const std::array<float, 4>& rd);
std::string LineEndingsEntry(int32_t level, int32_t start, int32_t end);
std::string InteriorColorEntry(int32_t level, const OptionalColor& color);
std::string BorderEffectEntry(int32_t level, int32_t style, float intensity);
// The four points of each quadrilateral in the order P4 P3 P1 P2.
std::string QuadPointsEntry(const std::vector<std::array<float, 8>>& quads);
std::string VerticesEntry(int32_t level, const std::vector<float>& points);

ErrorCode PutEntry(DocumentContext& ctx, const std::string& text);

}  // namespace docforge
