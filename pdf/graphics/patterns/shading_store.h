// The document's smooth shadings: records copied from a caller's parameters, found again
// by the fields their type uses, and marked as painted with sh or used by a shading
// pattern (both marks are kept).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error_codes.h"
#include "docforge.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

enum ShadingUse : uint8_t {
  kShadingPainted = 1,    // painted with sh: listed under /Shading
  kShadingInPattern = 2,  // referred to by a shading pattern
};

struct ShadingRecord {
  int32_t type = 0;
  int32_t device_kind = kNoColorSpace;
  int32_t color_space = 0;
  std::vector<float> background;  // empty when the caller's values were all 0
  std::array<float, 4> bbox{};
  bool anti_alias = false;
  std::vector<float> domain, matrix, coords;
  std::array<bool, 2> extend{};
  int32_t bits_per_flag = 0, vertices_per_row = 2, bits_per_coordinate = 1, bits_per_component = 1;
  std::vector<float> decode;
  std::vector<int32_t> functions;
  std::string vertices;  // mesh types 4 to 7
  ObjectRef object;
  uint8_t uses = 0;  // ShadingUse bits
  // The decimals its coordinates are written with: the most any painting asked for, so
  // that each keeps its place on the page under the matrix it was painted with.
  int32_t decimals = 3;
};

struct ShadingStore {
  // id = index + 1; a deque, as records are only added: a document of a hundred thousand
  // never moves the ones it holds, and a record found stays where it is.
  std::deque<ShadingRecord> records;
  // The ids by a hash of what SameShading compares, so that finding an equal shading
  // costs the same on the first shading of a document as on its hundred-thousandth.
  std::unordered_multimap<size_t, int32_t> by_hash;
  uint64_t comparisons = 0;  // records compared in those searches, the measure of their work
};

// Equal for de-duplication: the fields shared by every type, and those the type uses.
bool SameShading(const ShadingRecord& a, const ShadingRecord& b);

// Checks and copies the parameters (3058 for a type or a count outside its range, 3027
// for a count without its array, 3047/3052 for an unknown or a Pattern space, 3057 for an
// unknown function) and gives the id of an equal or a new shading; nothing is added or
// marked on failure.
ErrorCode CreateShading(DocumentContext& ctx, const ShadingParams& params, int32_t* id);
// 3058 (recorded) for an id outside 1..count.
ErrorCode GetShading(DocumentContext& ctx, int32_t id, ShadingRecord** record);
// Adds `use` to the shading's marks and lists it in the current target's resources; its
// coordinates are lengths that need `decimals` there.
ErrorCode UseShading(DocumentContext& ctx, int32_t id, ShadingUse use, int32_t decimals);

}  // namespace docforge
