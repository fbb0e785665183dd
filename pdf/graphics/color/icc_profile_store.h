// The document's ICC profiles: each file read once into memory and opened with Little
// CMS for its header facts (version, device class, colour space, channels); identical
// files share one id. Used by ICCBased colour spaces and by images carrying a profile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

struct IccHandleCloser {
  void operator()(void* profile) const;
};
using IccHandle = std::unique_ptr<void, IccHandleCloser>;

struct IccProfileEntry {
  IccHandle profile;           // the Little CMS profile
  std::vector<uint8_t> bytes;  // the file's bytes, freed after the colour spaces are written
  uint32_t version = 0;        // header version word
  uint32_t device_class = 0;   // signature, e.g. 'mntr'
  uint32_t color_space = 0;    // signature, e.g. 'RGB '
  int32_t components = 0;
};

struct IccProfileStore {
  std::vector<IccProfileEntry> entries;  // id = index + 1
};

// Query bits of QueryIccProfile.
enum IccQuery : uint8_t {
  kIccQueryVersion = 1,
  kIccQueryDeviceClass = 2,
  kIccQueryColorSpace = 4,
  kIccQueryComponents = 8,
  kIccQueryRange = 16,
};

// Reads and opens the profile at `path` (3001 / 3002 from the file layer, 3055 for a
// file Little CMS does not open, recorded only with `report`); an identical profile
// already loaded gives its id.
ErrorCode LoadIccProfileFile(DocumentContext& ctx, const std::string& path, int32_t* id, bool report);
// 3060 for an id outside 1..count (recorded only with `report`).
ErrorCode FindIccProfile(DocumentContext& ctx, int32_t id, IccProfileEntry** entry, bool report);
// out[0] version word, out[1] device class, out[2] colour space, out[3] components and,
// with kIccQueryRange, out[4..] the range values (as float bits) of the space's row.
ErrorCode QueryIccProfile(DocumentContext& ctx, int32_t id, uint8_t mask, uint32_t* out, bool report);

// The version class of a header version word (2: 2.0/2.1 and 2.4 on; 3: 2.2 and 2.3;
// 4: 1.x; 5: 4.x), and whether the document's PDF version accepts it.
int32_t IccVersionClass(uint32_t version);
ErrorCode CheckIccVersion(DocumentContext& ctx, const IccProfileEntry& entry, bool report);
// 'scnr', 'prtr', 'mntr' and 'spac' are accepted, else 3050.
ErrorCode CheckIccDeviceClass(DocumentContext& ctx, const IccProfileEntry& entry, bool report);
// 'Lab ', 'RGB ', 'GRAY' and 'CMYK' are accepted, else 3051.
ErrorCode CheckIccColorSpace(DocumentContext& ctx, const IccProfileEntry& entry, bool report);
// The /Range values of a profile's colour space (2 per component), empty for a space
// without a row.
std::vector<float> IccRange(const IccProfileEntry& entry);

// The profile bytes are no longer needed once the colour spaces are written.
void ReleaseIccProfileBytes(DocumentContext& ctx);

}  // namespace docforge
