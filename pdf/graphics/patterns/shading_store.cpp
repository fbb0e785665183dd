#include "graphics/patterns/shading_store.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "graphics/color/color_space_definition.h"
#include "graphics/color/color_space_store.h"
#include "graphics/color/function_store.h"
#include "core/object_writer.h"
#include "core/value_hash.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

constexpr int32_t kMaxDomain = 4;  // ShadingParams::domain
constexpr int32_t kMaxCoords = 6;  // ShadingParams::coords

bool ArrayGiven(int32_t count, const void* values) { return count == 0 || (count > 0 && values); }

// Lists the shading in the current target's resources once.
void ListInTarget(DocumentContext& ctx, int32_t id) {
  ContentTarget* target = ctx.current_target();
  if (target && target->resources.listed_shadings.insert(id).second) target->resources.shadings.push_back(id);
}

// A hash of fields SameShading compares for the record's type; records it finds equal
// hash alike.
size_t HashShading(const ShadingRecord& r) {
  size_t seed = 0;
  HashInto(seed, std::hash<int32_t>{}(r.type));
  HashInto(seed, std::hash<int32_t>{}(r.color_space));
  HashFloats(seed, r.bbox.data(), r.bbox.size());
  for (int32_t f : r.functions) HashInto(seed, std::hash<int32_t>{}(f));
  if (r.type <= 3) HashFloats(seed, r.domain.data(), r.domain.size());
  if (r.type == 2 || r.type == 3) HashFloats(seed, r.coords.data(), r.coords.size());
  if (r.type >= 4) HashInto(seed, std::hash<std::string>{}(r.vertices));
  return seed;
}

ErrorCode CheckCounts(DocumentContext& ctx, const ShadingParams& p) {
  if (p.shadingType < 1 || p.shadingType > 7 || p.domainCount < 0 || p.domainCount > kMaxDomain ||
      p.coordsCount < 0 || p.coordsCount > kMaxCoords)
    return RecordCodeError(ctx, kEmptyShading);
  bool mesh = p.shadingType >= 4;
  if (!ArrayGiven(p.decodeCount, p.decode) || !ArrayGiven(p.functionCount, p.functions) ||
      (mesh && !ArrayGiven(p.dataLength, p.data)))
    return RecordCodeError(ctx, kEmptyPointer);
  return kOk;
}

bool OneOf(int32_t value, std::initializer_list<int32_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Whole vertices the mesh data holds, each `bits` wide and packed without padding (the
// most any reading of the data can find).
int64_t VerticesInData(const ShadingParams& p, int64_t bits) {
  return bits > 0 ? int64_t(p.dataLength) * 8 / bits : 0;
}

// What PDF asks of each shading type beyond the counts CheckCounts bounds: a function
// for types 1 to 3 (one, or one per colour component), the Domain and Coords lengths of
// the type, and for meshes the bit widths PDF allows, a Decode pair per coordinate and
// colour value, and a lattice row of at least two vertices that the data can hold.
ErrorCode CheckTypeFields(DocumentContext& ctx, const ShadingParams& p, int32_t components) {
  const int32_t type = p.shadingType;
  const bool function_given = p.functionCount > 0;
  if (function_given && p.functionCount != 1 && p.functionCount != components) return RecordCodeError(ctx, kEmptyShading);
  if (type <= 3) {
    const int32_t domain = type == 1 ? 4 : 2;
    if (!function_given || (p.domainCount != 0 && p.domainCount != domain)) return RecordCodeError(ctx, kEmptyShading);
    if ((type == 2 && p.coordsCount != 4) || (type == 3 && p.coordsCount != 6)) return RecordCodeError(ctx, kEmptyShading);
    return kOk;
  }
  const bool flagged = type != 5;
  if ((flagged && !OneOf(p.bitsPerFlag, {2, 4, 8})) || !OneOf(p.bitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32}) ||
      !OneOf(p.bitsPerComponent, {1, 2, 4, 8, 12, 16}))
    return RecordCodeError(ctx, kEmptyShading);
  const int32_t color_values = function_given ? 1 : components;
  if (p.decodeCount != 4 + 2 * color_values) return RecordCodeError(ctx, kEmptyShading);
  if (type == 5) {
    const int64_t vertex_bits = 2 * int64_t(p.bitsPerCoordinate) + int64_t(color_values) * p.bitsPerComponent;
    if (p.verticesPerRow < 2 || p.verticesPerRow > VerticesInData(p, vertex_bits)) return RecordCodeError(ctx, kEmptyShading);
  }
  return kOk;
}

// The component count of the shading's space; a Pattern space cannot colour a shading.
ErrorCode SpaceComponents(DocumentContext& ctx, const ShadingParams& p, int32_t* count) {
  if (p.colorSpace < 1) {
    *count = DeviceComponents(p.deviceKind);
    return *count ? kOk : RecordCodeError(ctx, kEmptyColorSpace);
  }
  ColorSpaceRecord* space = nullptr;
  if (ErrorCode rc = GetColorSpace(ctx, p.colorSpace, &space)) return rc;
  if (space->kind == kPatternSpace) return RecordCodeError(ctx, kColorSpaceNotAllowed);
  return ColorSpaceComponents(ctx, p.colorSpace, count);
}

}  // namespace

bool SameShading(const ShadingRecord& a, const ShadingRecord& b) {
  bool same_space = a.color_space == b.color_space && (a.color_space > 0 || a.device_kind == b.device_kind);
  if (a.type != b.type || !same_space || a.background != b.background || a.bbox != b.bbox ||
      a.anti_alias != b.anti_alias || a.functions != b.functions)
    return false;
  switch (a.type) {
    case 1: return a.domain == b.domain && a.matrix == b.matrix;
    case 2:
    case 3: return a.domain == b.domain && a.coords == b.coords && a.extend == b.extend;
    default:
      return a.bits_per_coordinate == b.bits_per_coordinate && a.bits_per_component == b.bits_per_component &&
             a.decode == b.decode && a.vertices == b.vertices &&
             (a.type != 4 || (a.bits_per_flag == b.bits_per_flag && a.vertices_per_row == b.vertices_per_row));
  }
}

ErrorCode GetShading(DocumentContext& ctx, int32_t id, ShadingRecord** record) {
  auto& records = Store(ctx).shadings.records;
  if (id < 1 || static_cast<size_t>(id) > records.size()) return RecordCodeError(ctx, kEmptyShading);
  *record = &records[id - 1];
  return kOk;
}

ErrorCode UseShading(DocumentContext& ctx, int32_t id, ShadingUse use, int32_t decimals) {
  ShadingRecord* rec = nullptr;
  if (ErrorCode rc = GetShading(ctx, id, &rec)) return rc;
  rec->uses |= use;
  rec->decimals = std::max(rec->decimals, decimals);
  ListInTarget(ctx, id);
  return kOk;
}

ErrorCode CreateShading(DocumentContext& ctx, const ShadingParams& p, int32_t* id) {
  if (ErrorCode rc = CheckCounts(ctx, p)) return rc;
  int32_t components = 0;
  if (ErrorCode rc = SpaceComponents(ctx, p, &components)) return rc;
  // Every function is looked up before anything is marked, so a refusal marks nothing.
  for (int32_t i = 0; i < p.functionCount; ++i) {
    FunctionRecord* f = nullptr;
    if (ErrorCode rc = GetFunction(ctx, p.functions[i], &f)) return rc;
  }
  if (ErrorCode rc = CheckTypeFields(ctx, p, components)) return rc;
  // A function-based shading's function maps a point (two inputs), the others' a
  // parameter; one function gives every colour component, several give one each.
  const int32_t inputs = p.shadingType == 1 ? 2 : 1;
  const int32_t outputs = p.functionCount == 1 ? components : 1;
  for (int32_t i = 0; i < p.functionCount; ++i) {
    if (ErrorCode rc = CheckFunctionFits(ctx, p.functions[i], inputs, outputs,
                                         p.shadingType == 1 ? u"a function-based shading in its colour space"
                                                            : u"a shading in its colour space"))
      return rc;
  }
  ShadingRecord r;
  r.type = p.shadingType;
  r.color_space = std::max(p.colorSpace, 0);
  r.device_kind = r.color_space ? kNoColorSpace : p.deviceKind;
  r.background.assign(p.background, p.background + std::min(components, 4));
  if (std::all_of(r.background.begin(), r.background.end(), [](float v) { return v == 0; })) r.background.clear();
  std::copy(p.bbox, p.bbox + 4, r.bbox.begin());
  r.anti_alias = p.antiAlias != 0;
  r.domain.assign(p.domain, p.domain + p.domainCount);
  if (p.matrixFlag) r.matrix.assign(p.matrix, p.matrix + 6);
  r.coords.assign(p.coords, p.coords + p.coordsCount);
  r.extend = {p.extend[0] != 0, p.extend[1] != 0};
  r.bits_per_flag = p.bitsPerFlag;
  r.vertices_per_row = p.verticesPerRow;
  r.bits_per_coordinate = p.bitsPerCoordinate;
  r.bits_per_component = p.bitsPerComponent;
  if (p.decodeCount > 0) r.decode.assign(p.decode, p.decode + p.decodeCount);
  if (p.functionCount > 0) r.functions.assign(p.functions, p.functions + p.functionCount);
  if (r.type >= 4 && p.dataLength > 0) r.vertices.assign(reinterpret_cast<const char*>(p.data), p.dataLength);
  if (r.color_space) {
    if (ErrorCode rc = UseColorSpace(ctx, r.color_space)) return rc;
  }
  for (int32_t f : r.functions) {
    if (ErrorCode rc = UseFunction(ctx, f)) return rc;
  }
  // An equal shading of the document is used again, else the record is added.
  ShadingStore& store = Store(ctx).shadings;
  const size_t hash = HashShading(r);
  int32_t found = 0;
  for (auto [at, end] = store.by_hash.equal_range(hash); at != end && !found; ++at) {
    ++store.comparisons;
    if (SameShading(store.records[size_t(at->second) - 1], r)) found = at->second;
  }
  if (!found) {
    r.object = {NewObjectNumber(ctx), 0};
    store.records.push_back(std::move(r));
    found = static_cast<int32_t>(store.records.size());
    store.by_hash.emplace(hash, found);
  }
  ListInTarget(ctx, found);
  *id = found;
  return kOk;
}

}  // namespace docforge
