/*
 * Turns shading records into PDF text. ShadingDictionary builds a shading's keys from its record,
 * writing bbox, coords, a type 1 domain and the first four Decode values as lengths at the
 * record's decimals, and other numbers as reals. At close, WriteShadings writes every shading that
 * has any use mark: types 1 to 3 as a dictionary, and mesh types as a dictionary followed by a
 * stream of the vertex bytes. WriteShadingEntries gives /SH<id> names only to shadings painted
 * with sh.
 */
#include "graphics/patterns/shading_writer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/document_context.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "graphics/color/color_space_writer.h"
#include "graphics/color/function_store.h"
#include "graphics/patterns/shading_store.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

constexpr int32_t kKindShadingStream = 8;
constexpr int32_t kKindShadingDict = 1303;

// One id gives /Function with a bare reference, and several give an array with one reference per
// line. On an unknown function it returns before `text` is changed.
ErrorCode FunctionEntry(DocumentContext& ctx, const std::vector<int32_t>& ids, std::string* text) {
  if (ids.empty()) return kOk;
  std::string refs;
  for (int32_t id : ids) {
    FunctionRecord* f = nullptr;
    if (ErrorCode rc = GetFunction(ctx, id, &f)) return rc;
    refs += (ids.size() > 1 ? "\n " : " ") + ReferenceText(f->object);
  }
  *text += ids.size() == 1 ? "/Function" + refs + "\n" : "/Function [" + refs + "]\n";
  return kOk;
}

ErrorCode WriteShadingObject(DocumentContext& ctx, const ShadingRecord& shading) {
  std::string text;
  if (ErrorCode rc = ShadingDictionary(ctx, shading, &text)) return rc;
  ctx.column = 0;
  if (ErrorCode rc = OutPrintf(ctx, "%s", text.c_str())) return rc;
  // Types 1 to 3 have closed dictionaries and no stream; mesh text was left open for the stream.
  if (shading.type <= 3) return kOk;
  // Flate is always applied, and ASCII85 is added after it when the context asks for ASCII output.
  FilterList filters{StreamFilter::kFlate};
  if (ctx.ascii_filter) filters.push_back(StreamFilter::kASCII85);
  const auto* bytes = reinterpret_cast<const uint8_t*>(shading.vertices.data());
  return WriteStreamObject(ctx, bytes, shading.vertices.size(), filters);
}

// Lengths with `decimals`, as FormatLength writes them.
std::string LengthList(std::span<const float> values, int decimals) {
  std::string s;
  for (float v : values) s += (s.empty() ? "" : " ") + FormatLength(v, decimals);
  return s;
}

}  // namespace

// Any size but six gives false, so an empty matrix never counts as the identity; callers test for
// empty themselves.
bool NearIdentity(const std::vector<float>& matrix) {
  if (matrix.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    if (std::fabs(matrix[i] - kIdentityMatrix[i]) > 0.01f) return false;
  }
  return true;
}

ErrorCode ShadingDictionary(DocumentContext& ctx, const ShadingRecord& s, std::string* text) {
  std::string d = "<< /ShadingType " + std::to_string(s.type) + "\n/ColorSpace " +
                  ColorSpaceOperand(ctx, s.color_space, s.device_kind) + "\n";
  // CreateShading clears an all-zero background, so an empty one means no /Background key.
  if (!s.background.empty()) d += "/Background [" + RealList(s.background) + "]\n";
  // Points and lengths of the shading's space keep their place under the matrices it was
  // painted with; a function-based shading's domain is a box of that space too.
  if (s.bbox != std::array<float, 4>{}) d += "/BBox [" + LengthList(s.bbox, s.decimals) + "]\n";
  // An all-zero box counts as no box.
  if (s.anti_alias) d += "/AntiAlias true\n";
  if ((s.type == 2 || s.type == 3) && !s.coords.empty()) d += "/Coords [" + LengthList(s.coords, s.decimals) + "]\n";
  // A type 1 domain is a box of the shading's space, so it is written as lengths; for types 2 and
  // 3 it is a range of the parameter, written as reals.
  if (s.type <= 3 && !s.domain.empty())
    d += "/Domain [" + (s.type == 1 ? LengthList(s.domain, s.decimals) : RealList(s.domain)) + "]\n";
  if (s.type == 1 && !s.matrix.empty() && !NearIdentity(s.matrix)) d += "/Matrix [" + MatrixText(s.matrix) + "]\n";
  // The key appears only if at least one side extends, since false false is the default.
  if (s.type <= 3 && (s.extend[0] || s.extend[1]))
    d += std::string("/Extend [") + (s.extend[0] ? "true" : "false") + " " + (s.extend[1] ? "true" : "false") + "]\n";
  if (ErrorCode rc = FunctionEntry(ctx, s.functions, &d)) return rc;
  // Types 1 to 3 are complete here and get their closing >>.
  if (s.type <= 3) {
    *text = d + ">>\n";
    return kOk;
  }
  // These four keys are written for every mesh type, whichever of them the type uses.
  d += "/BitsPerCoordinate " + std::to_string(s.bits_per_coordinate) + "\n/BitsPerComponent " +
       std::to_string(s.bits_per_component) + "\n/BitsPerFlag " + std::to_string(s.bits_per_flag) +
       "\n/VerticesPerRow " + std::to_string(s.vertices_per_row) + "\n";
  if (!s.decode.empty()) {
    // The first four values place the vertices (x and y ranges); the rest are colours.
    const size_t place = std::min<size_t>(4, s.decode.size());
    std::span<const float> decode(s.decode);
    d += "/Decode [" + LengthList(decode.first(place), s.decimals);
    if (s.decode.size() > place) d += " " + RealList(decode.subspan(place));
    d += "]\n";
  }
  *text = d;
  return kOk;
}

ErrorCode WriteShadingEntries(DocumentContext& ctx, const ResourceSet& resources) {
  const auto& records = Store(ctx).shadings.records;
  std::string text;
  for (int32_t id : resources.shadings) {
    const ShadingRecord& s = records[id - 1];
    // A shading that is listed but used only by a pattern gets no /SH name.
    if (s.uses & kShadingPainted) text += "/SH" + std::to_string(id) + " " + ReferenceText(s.object) + "\n";
  }
  if (text.empty()) return kOk;
  ctx.column = 0;
  return OutPrintf(ctx, "/Shading <<\n%s>>\n", text.c_str());
}

ErrorCode WriteShadings(DocumentContext& ctx) {
  const auto& records = Store(ctx).shadings.records;
  for (size_t i = 0; i < records.size(); ++i) {
    const ShadingRecord& s = records[i];
    // A shading that was never painted or put in a pattern gets no object, although CreateShading
    // took a number for it.
    if (!s.uses) continue;
    // The kind chooses a plain dictionary object or a stream object.
    int32_t kind = s.type <= 3 ? kKindShadingDict : kKindShadingStream;
    // The writer may run later, from the request stack: it looks its record up then.
    int32_t id = static_cast<int32_t>(i) + 1;
    auto writer = [id](DocumentContext& c) {
      ShadingRecord* rec = nullptr;
      if (ErrorCode rc = GetShading(c, id, &rec)) return rc;
      return WriteShadingObject(c, *rec);
    };
    if (ErrorCode rc = WriteObject(ctx, kind, s.object.number, writer)) return rc;
  }
  return kOk;
}

}  // namespace docforge
