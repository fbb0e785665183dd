/*
 * Turns colour-space records into PDF text: /ColorSpace resource entries mapping /CS<id> names to
 * spaces and, at close, one object for each used record that has an object number.
 * WriteColorSpaces hands a copy of each such record to WriteObject. WriteColorSpaceObject writes
 * the space's array; for CIE, ICC and Separation spaces without their own function, it takes a
 * further object number, puts that reference in the array and writes the object through
 * WriteObject. ColorSpaceOperand names a space written as an object by its reference.
 */
#include "graphics/color/color_space_writer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/document_context.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "graphics/color/color_space_store.h"
#include "graphics/color/function_store.h"
#include "graphics/color/icc_profile_store.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

constexpr int32_t kKindColorSpace = 9;
constexpr int32_t kKindProfileStream = 7;
constexpr int32_t kKindCalGrayDict = 1300;
constexpr int32_t kKindCalRGBDict = 1301;
constexpr int32_t kKindLabDict = 1302;
constexpr int32_t kKindFunction = 1702;

// Indexed by kind minus kDeviceRGB, so this order must match the kind values from kDeviceRGB
// through kICCBased.
constexpr const char* kKindNames[] = {"DeviceRGB", "DeviceGray", "DeviceCMYK", "Pattern", "Separation",
                                      "CalGray",   "CalRGB",     "Lab",        "ICCBased"};

const char* KindName(int32_t kind) {
  // Any kind outside that span, kNoColorSpace included, is written as DeviceGray.
  return kind >= kDeviceRGB && kind <= kICCBased ? kKindNames[kind - kDeviceRGB] : "DeviceGray";
}

ErrorCode Emit(DocumentContext& ctx, const std::string& text) {
  ctx.column = 0;
  return OutPrintf(ctx, "%s", text.c_str());
}

ErrorCode WriteCieDictionary(DocumentContext& ctx, const ColorSpaceRecord rec) {
  // WhitePoint is written for every CIE kind from whatever the record holds; the other entries
  // appear only when set.
  std::string d = "<<\n/WhitePoint [" + RealList(rec.white_point) + "]\n";
  if (!rec.black_point.empty()) d += "/BlackPoint [" + RealList(rec.black_point) + "]\n";
  if (rec.kind == kCalGray && !rec.gamma.empty()) d += "/Gamma " + FormatReal(rec.gamma[0], 3) + "\n";
  if (rec.kind == kCalRGB && !rec.gamma.empty()) d += "/Gamma [" + RealList(rec.gamma) + "]\n";
  if (rec.kind == kCalRGB && !rec.matrix.empty()) d += "/Matrix [" + RealList(rec.matrix) + "]\n";
  // The default range is written too: some readers stop at a Lab space without one.
  if (rec.kind == kLab) d += "/Range [" + (rec.range.empty() ? "-100 100 -100 100" : RealList(rec.range)) + "]\n";
  return Emit(ctx, d + ">>\n");
}

ErrorCode WriteProfileStream(DocumentContext& ctx, const ColorSpaceRecord rec) {
  IccProfileEntry* entry = nullptr;
  if (ErrorCode rc = FindIccProfile(ctx, rec.profile_id, &entry, true)) return rc;
  std::string d = "<</N " + std::to_string(rec.components) + "\n";
  bool custom = false;
  // The range counts as custom when any value is more than 1e-5 from the 0 1 pairs: [0 1 0 1 0 1]
  // leaves /Range out, while [0 1 -0.5 1] writes it with 5 decimals.
  for (size_t i = 0; i < rec.range.size(); ++i) custom = custom || std::fabs(rec.range[i] - (i % 2 ? 1 : 0)) > 1e-5;
  if (custom) d += "/Range [" + RealList(rec.range, 5) + "]\n";
  if (ErrorCode rc = Emit(ctx, d)) return rc;
  // Profile bytes are Flate-compressed, with ASCII85 added after it when ctx.ascii_filter is set.
  FilterList filters{StreamFilter::kFlate};
  if (ctx.ascii_filter) filters.push_back(StreamFilter::kASCII85);
  return WriteStreamObject(ctx, entry->bytes.data(), entry->bytes.size(), filters);
}

// The tint transform of a Separation without its own: from the alternate's white at
// tint 0 to the given colour at tint 1.
ErrorCode WriteTintFunction(DocumentContext& ctx, const ColorSpaceRecord rec) {
  // C0 is the alternate space's white: Lab 100 0 0, CMYK all zeros, and a 1 for each component of
  // any other alternate.
  std::vector<float> c0;
  if (rec.alternate_kind == kLab) {
    c0 = {100, 0, 0};
  } else if (rec.alternate_kind == kDeviceCMYK) {
    c0.assign(4, 0);
  } else {
    c0.assign(static_cast<size_t>(rec.alternate_components), 1);
  }
  // C1 takes the first components of the tint, at most four: an RGB alternate with tint {1, 0, 0,
  // 0} gives C0 [1 1 1] and C1 [1 0 0].
  std::vector<float> c1(rec.tint.begin(), rec.tint.begin() + std::min<int32_t>(rec.alternate_components, 4));
  return Emit(ctx, "<<\n/FunctionType 2\n/Domain [0 1]\n/N 1\n/C0 [" + RealList(c0) + "]\n/C1 [" + RealList(c1) +
                       "]\n>>\n");
}

// Writes the body of one colour-space object and queues the objects it refers to.
ErrorCode WriteColorSpaceObject(DocumentContext& ctx, const ColorSpaceRecord rec) {
  switch (rec.kind) {
    case kPatternSpace: {
      // A base is written only for an id or a device kind; otherwise the array is just [/Pattern].
      std::string base = rec.base_id > 0 || (rec.base_kind >= kDeviceRGB && rec.base_kind <= kDeviceCMYK)
                             ? " " + ColorSpaceOperand(ctx, rec.base_id, rec.base_kind)
                             : "";
      return Emit(ctx, "[/Pattern" + base + "]\n");
    }
    case kSeparation: {
      // A function supplied by the caller is named by its existing object reference.
      if (rec.tint_function > 0) {
        FunctionRecord* f = nullptr;
        if (ErrorCode rc = GetFunction(ctx, rec.tint_function, &f)) return rc;
        return Emit(ctx, "[/Separation /" + rec.colorant + " " +
                             ColorSpaceOperand(ctx, rec.alternate_id, rec.alternate_kind) + " " + ReferenceText(f->object) + "]\n");
      }
      // Without one, an object number is taken first so that its reference can sit in the array
      // before the function object itself is handed to WriteObject.
      ObjectRef function{NewObjectNumber(ctx), 0};
      std::string text = "[/Separation /" + rec.colorant + " " + ColorSpaceOperand(ctx, rec.alternate_id, rec.alternate_kind) +
                         " " + ReferenceText(function) + "]\n";
      if (ErrorCode rc = Emit(ctx, text)) return rc;
      return WriteObject(ctx, kKindFunction, function.number,
                         [rec](DocumentContext& c) { return WriteTintFunction(c, rec); });
    }
    case kCalGray:
    case kCalRGB:
    case kLab: {
      ObjectRef dict{NewObjectNumber(ctx), 0};
      if (ErrorCode rc = Emit(ctx, std::string("[/") + KindName(rec.kind) + " " + ReferenceText(dict) + "]\n")) return rc;
      int32_t kind = rec.kind == kCalGray ? kKindCalGrayDict : rec.kind == kCalRGB ? kKindCalRGBDict : kKindLabDict;
      return WriteObject(ctx, kind, dict.number, [rec](DocumentContext& c) { return WriteCieDictionary(c, rec); });
    }
    case kICCBased: {
      ObjectRef stream{NewObjectNumber(ctx), 0};
      if (ErrorCode rc = Emit(ctx, "[/ICCBased " + ReferenceText(stream) + "]\n")) return rc;
      return WriteObject(ctx, kKindProfileStream, stream.number,
                         [rec](DocumentContext& c) { return WriteProfileStream(c, rec); });
    }
    default:
      return Emit(ctx, std::string("[/") + KindName(rec.kind) + "]\n");
  }
}

}  // namespace

std::string RealList(std::span<const float> values, int precision) {
  std::string s;
  for (float v : values) s += (s.empty() ? "" : " ") + FormatReal(v, precision);
  return s;
}

std::string ColorSpaceOperand(DocumentContext& ctx, int32_t id, int32_t kind) {
  if (id > 0) {
    // The id is used as an index without a range check, so callers pass a valid id.
    const ColorSpaceRecord& base = Store(ctx).color_spaces.records[id - 1];
    if (base.object.number) return ReferenceText(base.object);
    // A record without its own object falls back to its kind's name, so a DeviceRGB record gives
    // /DeviceRGB.
    kind = base.kind;
  }
  return std::string("/") + KindName(kind);
}

ErrorCode WriteColorSpaceEntries(DocumentContext& ctx, const ResourceSet& resources) {
  const auto& records = Store(ctx).color_spaces.records;
  // With no listed spaces nothing is written, the default spaces included.
  if (resources.color_spaces.empty()) return kOk;
  std::string text = "/ColorSpace <<\n";
  for (int32_t id : resources.color_spaces) {
    // Out-of-range ids and spaces not marked used are left out of the dictionary.
    if (id < 1 || static_cast<size_t>(id) > records.size() || !records[id - 1].used) continue;
    text += "/CS" + std::to_string(id) + " " + ColorSpaceOperand(ctx, id, kNoColorSpace) + "\n";
  }
  // Default spaces name their space directly: a resource name is no colour space.
  const std::pair<const char*, int32_t> defaults[] = {
      {"DefaultGray", resources.default_gray}, {"DefaultRGB", resources.default_rgb}, {"DefaultCMYK", resources.default_cmyk}};
  for (const auto& [key, id] : defaults) {
    // Default entries check only the id's range, not the used flag.
    if (id > 0 && static_cast<size_t>(id) <= records.size()) text += "/" + std::string(key) + " " + ColorSpaceOperand(ctx, id, kNoColorSpace) + "\n";
  }
  return Emit(ctx, text + ">>\n");
}

ErrorCode WriteColorSpaces(DocumentContext& ctx) {
  ErrorCode result = kOk;
  auto& records = Store(ctx).color_spaces.records;
  for (size_t i = 0; i < records.size() && result == kOk; ++i) {
    // Unused records and records without an object number are not written as objects.
    if (!records[i].used || !records[i].object.number) continue;
    // The callback holds its own copy of the record, not a reference into the vector.
    ColorSpaceRecord rec = records[i];
    result = WriteObject(ctx, kKindColorSpace, rec.object.number,
                         [rec](DocumentContext& c) { return WriteColorSpaceObject(c, rec); });
  }
  // Runs after a failure too: the loop stops at the first error, but the profile bytes are still
  // released.
  ReleaseIccProfileBytes(ctx);
  return result;
}

}  // namespace docforge
