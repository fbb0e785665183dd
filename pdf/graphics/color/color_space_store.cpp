/*
 * Looks up colour-space records by 1-based id and works out their component counts and kinds. A
 * space word is either a device kind (values from kDeviceRGB up) or an id into the store's
 * records. ColorSpaceComponents and SpaceKind both rely on this split, and SpaceNeedsColorN builds
 * on SpaceKind.
 */
#include "graphics/color/color_space_store.h"

#include "core/document_context.h"
#include "core/error_report.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {

int32_t DeviceComponents(int32_t kind) {
  switch (kind) {
    case kDeviceRGB: return 3;
    case kDeviceGray: return 1;
    case kDeviceCMYK: return 4;
    default: return 0;
  }
}

ErrorCode GetColorSpace(DocumentContext& ctx, int32_t id, ColorSpaceRecord** record) {
  auto& records = Store(ctx).color_spaces.records;
  // Id 3 names records[2]; 0, negatives and ids past the end record kEmptyColorSpace and leave
  // *record untouched.
  if (id < 1 || static_cast<size_t>(id) > records.size()) return RecordCodeError(ctx, kEmptyColorSpace);
  *record = &records[id - 1];
  return kOk;
}

ErrorCode ColorSpaceComponents(DocumentContext& ctx, int32_t space, int32_t* count) {
  // A device kind other than RGB, Gray or CMYK counts 0 and is reported as an error.
  if (space >= kDeviceRGB) {
    *count = DeviceComponents(space);
    return *count ? kOk : RecordCodeError(ctx, kEmptyColorSpace);
  }
  // A Pattern's underlying space is followed; the depth bound stops a chain that loops.
  for (int depth = 0; depth < 64; ++depth) {
    ColorSpaceRecord* rec = nullptr;
    if (ErrorCode rc = GetColorSpace(ctx, space, &rec)) return rc;
    switch (rec->kind) {
      case kPatternSpace:
        if (rec->base_id > 0) {
          space = rec->base_id;
          continue;
        }
        *count = DeviceComponents(rec->base_kind);
        return kOk;
      case kDeviceRGB: case kCalRGB: case kLab: *count = 3; return kOk;
      case kDeviceGray: case kSeparation: case kCalGray: *count = 1; return kOk;
      case kDeviceCMYK: *count = 4; return kOk;
      case kICCBased: *count = rec->components; return kOk;
      // A record kind not listed counts 0 without an error.
      default: *count = 0; return kOk;
    }
  }
  // Reached only after 64 Pattern links, as when two Patterns name each other.
  return RecordCodeError(ctx, kEmptyColorSpace);
}

int32_t SpaceKind(DocumentContext& ctx, int32_t space) {
  auto& records = Store(ctx).color_spaces.records;
  if (space >= kDeviceRGB) return space;
  // Unlike GetColorSpace, this records no error for a bad id.
  if (space < 1 || static_cast<size_t>(space) > records.size()) return kNoColorSpace;
  return records[space - 1].kind;
}

bool SpaceNeedsColorN(DocumentContext& ctx, int32_t space) {
  int32_t kind = SpaceKind(ctx, space);
  return kind == kSeparation || kind == kICCBased || kind == kPatternSpace;
}

}  // namespace docforge
