// The document's colour spaces: records named by 1-based ids that are never reused,
// the lookup by id, and the component count of a space given as an id or as a device
// kind.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

struct ColorSpaceRecord {
  int32_t kind = kNoColorSpace;
  // Pattern: the underlying space, as a device kind or an id (used when > 0).
  int32_t base_kind = kNoColorSpace;
  int32_t base_id = 0;
  // Separation: escaped colorant name, alternate space, full-tint colour, tint function.
  std::string colorant;
  int32_t alternate_kind = kNoColorSpace;
  int32_t alternate_id = 0;
  std::array<float, 4> tint{};
  int32_t alternate_components = 0;
  int32_t tint_function = 0;
  // CalGray, CalRGB and Lab entries; empty when the default applies.
  std::vector<float> white_point, black_point, gamma, matrix, range;
  // ICCBased.
  int32_t profile_id = 0;
  int32_t components = 0;
  ObjectRef object;
  bool used = false;
};

struct ColorSpaceStore {
  std::vector<ColorSpaceRecord> records;
};

// Components of a device kind: RGB 3, Gray 1, CMYK 4, else 0.
int32_t DeviceComponents(int32_t kind);
// 3047 (recorded) for an id outside 1..count.
ErrorCode GetColorSpace(DocumentContext& ctx, int32_t id, ColorSpaceRecord** record);
// Components of a colour space given as an id (< 4096) or a device kind; 3047 for an
// unknown id or a value that names no space.
ErrorCode ColorSpaceComponents(DocumentContext& ctx, int32_t space, int32_t* count);
// The kind of a space word of the graphics state: a device kind as it is, a colour-space
// id's record kind, kNoColorSpace for an id that names no space.
int32_t SpaceKind(DocumentContext& ctx, int32_t space);
// Separation, ICCBased and Pattern spaces take their colour values with scn and SCN.
bool SpaceNeedsColorN(DocumentContext& ctx, int32_t space);

}  // namespace docforge
