// What images need from the document's colour spaces and ICC profiles: loading an
// image's profile, learning a profile's colour space, naming an ICCBased space over it,
// and the Separation spaces of colorized images.
#pragma once

#include <cstdint>
#include <string>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

class ImageColorAccess {
 public:
  virtual ~ImageColorAccess() = default;
  // Loads an ICC profile file (identical files share one id); `report` records failures.
  virtual ErrorCode LoadProfile(DocumentContext& ctx, const std::string& path, int32_t* id,
                                bool report) = 0;
  // The profile's colour-space signature ("RGB ", "GRAY", "CMYK", "Lab ") once it exists
  // and passes the version and colour-space checks at the document's version.
  virtual ErrorCode ProfileColorSpace(DocumentContext& ctx, int32_t id, uint32_t* signature) = 0;
  // " n g R" and a line feed: an ICCBased space over the profile, marked used.
  virtual ErrorCode WriteIccSpaceRef(DocumentContext& ctx, int32_t profile_id) = 0;
  // The kind of a defined colour space (3047 for an unknown id).
  virtual ErrorCode SpaceKind(DocumentContext& ctx, int32_t id, int32_t* kind) = 0;
  // Marks the space used by the current content.
  virtual ErrorCode UseSpace(DocumentContext& ctx, int32_t id) = 0;
  virtual ErrorCode WriteSpaceRef(DocumentContext& ctx, int32_t id) = 0;
};

// The document's colour-space and ICC-profile stores, as images use them.
ImageColorAccess& ImageColors(DocumentContext& ctx);

inline constexpr uint32_t IccSignature(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

}  // namespace docforge
