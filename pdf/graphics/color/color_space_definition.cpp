/*
 * Turns a caller's colour-space parameters into a checked record and keeps one stored record per
 * distinct space. DefineColorSpace builds the record with BuildRecord and hands it to
 * FindOrAddColorSpace. That search tries the ids listed on the current content target, then the
 * whole store, and appends only when none matches, the id being the record's 1-based position.
 * Values within 1e-3 of their defaults are left out of the record, so one space given in two such
 * ways compares equal. UseColorSpace marks a space and the spaces it rests on as used and lists
 * them on the current target; SelectColorSpace and SetDefaultColorSpace both go through it.
 */
#include "graphics/color/color_space_definition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/object_writer.h"
#include "graphics/color/function_store.h"
#include "graphics/color/icc_profile_store.h"
#include "graphics/paint/color_emitters.h"
#include "graphics/content_gate.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

constexpr float kTolerance = 1e-3f;

bool Near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

// v must hold at least as many values as expected lists.
bool AllNear(const float* v, std::initializer_list<float> expected) {
  size_t i = 0;
  for (float e : expected) {
    if (!Near(v[i++], e)) return false;
  }
  return true;
}

// Relies on the device kinds lying contiguously from kDeviceRGB to kDeviceCMYK in the kind
// numbering.
bool IsDevice(int32_t kind) { return kind >= kDeviceRGB && kind <= kDeviceCMYK; }

// X and Z above 0, Y equal to 1.
bool ValidWhitePoint(const float* w) { return w[0] > kTolerance && w[2] > kTolerance && Near(w[1], 1); }
// Zero is allowed; any negative component fails.
bool ValidBlackPoint(const float* b) { return b[0] >= 0 && b[1] >= 0 && b[2] >= 0; }

ErrorCode TakeWhiteAndBlack(DocumentContext& ctx, const float* white, const float* black, ColorSpaceRecord* rec) {
  if (!ValidWhitePoint(white)) return RecordCodeError(ctx, kInvalidWhitePoint);
  if (!ValidBlackPoint(black)) return RecordCodeError(ctx, kInvalidBlackPoint);
  rec->white_point.assign(white, white + 3);
  // The white point is always stored, the black point only when it is not (0, 0, 0) within
  // tolerance.
  if (!AllNear(black, {0, 0, 0})) rec->black_point.assign(black, black + 3);
  return kOk;
}

ErrorCode DefineSeparation(DocumentContext& ctx, const ColorSpaceParams& p, ColorSpaceRecord* rec) {
  if (!p.colorant) return RecordCodeError(ctx, kEmptyPointer);
  rec->colorant = MakeColorantName(p.colorant);
  int32_t n = 0;
  // A positive alternateId names a stored space; otherwise alternateKind must be a device kind,
  // which gives the component count directly.
  if (p.alternateId > 0) {
    ColorSpaceRecord* alternate = nullptr;
    if (ErrorCode rc = GetColorSpace(ctx, p.alternateId, &alternate)) return rc;
    // A Pattern or another Separation cannot stand as the alternate.
    if (alternate->kind == kPatternSpace || alternate->kind == kSeparation)
      return RecordCodeError(ctx, kColorSpaceNotAllowed);
    rec->alternate_id = p.alternateId;
    rec->alternate_kind = alternate->kind;
    if (ErrorCode rc = ColorSpaceComponents(ctx, p.alternateId, &n)) return rc;
  } else {
    if (!IsDevice(p.alternateKind)) return RecordCodeError(ctx, kColorSpaceNotAllowed);
    rec->alternate_kind = p.alternateKind;
    n = DeviceComponents(p.alternateKind);
  }
  rec->alternate_components = n;
  if (p.tintFunction > 0) {
    // Checked and used now, so the function is written with the space: it maps the tint
    // to a colour of the alternate space.
    if (ErrorCode rc = CheckFunctionFits(ctx, p.tintFunction, 1, n, u"a Separation's tint transform")) return rc;
    if (ErrorCode rc = UseFunction(ctx, p.tintFunction)) return rc;
    rec->tint_function = p.tintFunction;
    return kOk;
  }
  // Without a tint function, as many tint values as the alternate has components are copied, at
  // most four: a DeviceCMYK alternate copies all four.
  for (int32_t i = 0; i < n && i < 4; ++i) rec->tint[i] = p.tint[i];
  return kOk;
}

ErrorCode BuildRecord(DocumentContext& ctx, const ColorSpaceParams& p, ColorSpaceRecord* rec) {
  rec->kind = p.kind;
  switch (p.kind) {
    case kPatternSpace:
      // A pattern's base may be a stored space given by patternBaseId, but neither the base kind
      // nor that space may itself be a Pattern.
      if (p.patternBaseKind == kPatternSpace) return RecordCodeError(ctx, kColorSpaceNotAllowed);
      rec->base_kind = p.patternBaseKind;
      if (p.patternBaseId > 0) {
        ColorSpaceRecord* base = nullptr;
        if (ErrorCode rc = GetColorSpace(ctx, p.patternBaseId, &base)) return rc;
        if (base->kind == kPatternSpace) return RecordCodeError(ctx, kColorSpaceNotAllowed);
        rec->base_id = p.patternBaseId;
      }
      return kOk;
    case kSeparation:
      return DefineSeparation(ctx, p, rec);
    case kCalGray:
      if (ErrorCode rc = TakeWhiteAndBlack(ctx, p.calGrayWhite, p.calGrayBlack, rec)) return rc;
      // Written as !(g > 0) so NaN is refused along with zero and negatives.
      if (!(p.calGrayGamma > 0)) return RecordCodeError(ctx, kInvalidGamma);
      if (!Near(p.calGrayGamma, 1)) rec->gamma = {p.calGrayGamma};
      return kOk;
    case kCalRGB:
      if (ErrorCode rc = TakeWhiteAndBlack(ctx, p.calRgbWhite, p.calRgbBlack, rec)) return rc;
      for (float g : p.calRgbGamma) {
        if (!(g > 0)) return RecordCodeError(ctx, kInvalidGamma);
      }
      // Gammas of 1 and the identity matrix are left out, within tolerance.
      if (!AllNear(p.calRgbGamma, {1, 1, 1})) rec->gamma.assign(p.calRgbGamma, p.calRgbGamma + 3);
      if (!AllNear(p.calRgbMatrix, {1, 0, 0, 0, 1, 0, 0, 0, 1})) rec->matrix.assign(p.calRgbMatrix, p.calRgbMatrix + 9);
      return kOk;
    case kLab:
      if (p.labFlags & 1) {
        rec->white_point = {0.9642f, 1.0f, 0.8249f};  // D50
        rec->range = {-128, 127, -128, 127};
        return kOk;
      }
      if (ErrorCode rc = TakeWhiteAndBlack(ctx, p.labWhite, p.labBlack, rec)) return rc;
      // The comparison is negated so NaN bounds fail as well; a range whose ends are equal passes.
      if (!(p.labRange[1] >= p.labRange[0]) || !(p.labRange[3] >= p.labRange[2]))
        return RecordReasonError(ctx, kInvalidRange,
                                 u"ColorSpaceParams.labRange is not two ranges of numbers, each from its low end to "
                                 u"its high end (a min, a max, b min, b max): give such ranges, or set labFlags bit 0");
      // The range -100..100 for both a and b is left out.
      if (!AllNear(p.labRange, {-100, 100, -100, 100})) rec->range.assign(p.labRange, p.labRange + 4);
      return kOk;
    case kICCBased:
      // The profile is checked only when a new record is added, in FindOrAddColorSpace.
      rec->profile_id = p.iccProfile;
      return kOk;
    case kDeviceRGB:
    case kDeviceGray:
    case kDeviceCMYK:
      return kOk;
    default:
      return RecordCodeError(ctx, kUnsupportedColorSpace);
  }
}

// Compares the fields BuildRecord fills for each kind; device kinds are equal by kind alone.
bool SameSpace(const ColorSpaceRecord& a, const ColorSpaceRecord& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case kPatternSpace: return a.base_kind == b.base_kind && a.base_id == b.base_id;
    case kSeparation:
      // Different colour values are different spaces: their tint functions differ.
      return a.colorant == b.colorant && a.alternate_kind == b.alternate_kind && a.alternate_id == b.alternate_id &&
             a.tint_function == b.tint_function && a.tint == b.tint;
    case kCalGray:
    case kLab:
      return a.white_point == b.white_point && a.black_point == b.black_point && a.gamma == b.gamma &&
             a.range == b.range;
    case kCalRGB:
      return a.white_point == b.white_point && a.black_point == b.black_point && a.gamma == b.gamma &&
             a.matrix == b.matrix;
    case kICCBased: return a.profile_id == b.profile_id;
    default: return true;
  }
}

void AddToTarget(DocumentContext& ctx, int32_t id) {
  ContentTarget* target = ctx.current_target();
  // Without a current target nothing is listed, and an id already on the list is not added twice.
  if (!target) return;
  auto& list = target->resources.color_spaces;
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

ErrorCode CheckIccSpace(DocumentContext& ctx, ColorSpaceRecord* rec) {
  IccProfileEntry* entry = nullptr;
  if (ErrorCode rc = FindIccProfile(ctx, rec->profile_id, &entry, true)) return rc;
  if (ErrorCode rc = CheckIccVersion(ctx, *entry, true)) return rc;
  if (ErrorCode rc = CheckIccColorSpace(ctx, *entry, true)) return rc;
  if (ErrorCode rc = CheckIccDeviceClass(ctx, *entry, true)) return rc;
  // Components and range come from the profile rather than from the parameters.
  rec->components = entry->components;
  rec->range = IccRange(*entry);
  return kOk;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Converts to UTF-8, joining valid surrogate pairs, then escapes as a name: each byte below 0x21,
// above 0x79 or among the delimiters becomes #XX, so "Spot Red" gives Spot#20Red.
std::string MakeColorantName(std::u16string_view text) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(&utf8, c);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kDelimiters = "#()<>[]{}/%";
  std::string name;
  for (unsigned char b : utf8) {
    if (b < 0x21 || b > 0x79 || kDelimiters.find(static_cast<char>(b)) != std::string_view::npos) {
      name += '#';
      name += kHex[b >> 4];
      name += kHex[b & 15];
    } else {
      name += static_cast<char>(b);
    }
  }
  return name;
}

ErrorCode FindOrAddColorSpace(DocumentContext& ctx, const ColorSpaceRecord& record, int32_t* id) {
  auto& records = Store(ctx).color_spaces.records;
  // Ids listed on the current target are searched first; a lookup failure there ends the search
  // with its error.
  if (ContentTarget* target = ctx.current_target()) {
    for (int32_t listed : target->resources.color_spaces) {
      ColorSpaceRecord* rec = nullptr;
      if (ErrorCode rc = GetColorSpace(ctx, listed, &rec)) return rc;
      if (SameSpace(*rec, record)) {
        *id = listed;
        return kOk;
      }
    }
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (SameSpace(records[i], record)) {
      *id = static_cast<int32_t>(i) + 1;
      AddToTarget(ctx, *id);
      return kOk;
    }
  }
  ColorSpaceRecord added = record;
  if (added.kind == kICCBased) {
    // An ICC profile that fails its checks leaves the store unchanged.
    if (ErrorCode rc = CheckIccSpace(ctx, &added)) return rc;
  }
  // Kinds numbered from kPatternSpace upward get their own object number now.
  if (added.kind >= kPatternSpace) added.object = {NewObjectNumber(ctx), 0};
  records.push_back(std::move(added));
  *id = static_cast<int32_t>(records.size());
  AddToTarget(ctx, *id);
  return kOk;
}

ErrorCode AddColorSpace(DocumentContext& ctx, const ColorSpaceRecord& record, int32_t* id, bool use) {
  if (ErrorCode rc = FindOrAddColorSpace(ctx, record, id)) return rc;
  return use ? UseColorSpace(ctx, *id) : kOk;
}

ErrorCode DefineColorSpace(DocumentContext& ctx, const ColorSpaceParams& params, int32_t* id) {
  ColorSpaceRecord record;
  if (ErrorCode rc = BuildRecord(ctx, params, &record)) return rc;
  // Defining a space does not mark it used.
  return AddColorSpace(ctx, record, id, false);
}

ErrorCode UseColorSpace(DocumentContext& ctx, int32_t id) {
  // The spaces a Pattern or Separation rests on are used with it; the depth bound stops
  // a chain that loops.
  for (int depth = 0; id >= 1 && depth < 64; ++depth) {
    ColorSpaceRecord* rec = nullptr;
    if (ErrorCode rc = GetColorSpace(ctx, id, &rec)) return rc;
    rec->used = true;
    AddToTarget(ctx, id);
    // A Pattern follows base_id and a Separation alternate_id; any other kind, or an id of 0, ends
    // the walk, and an id below 1 at the start does nothing and returns kOk.
    id = rec->kind == kPatternSpace ? rec->base_id : rec->kind == kSeparation ? rec->alternate_id : 0;
  }
  return kOk;
}

ErrorCode SelectColorSpace(DocumentContext& ctx, int32_t id, int32_t operator_code) {
  if (ErrorCode rc = UseColorSpace(ctx, id)) return rc;
  if (operator_code == kOpFillColorSpace) return EmitColorSpace(ctx, PaintSide::kFill, id);
  if (operator_code == kOpStrokeColorSpace) return EmitColorSpace(ctx, PaintSide::kStroke, id);
  // Other operator codes only mark the space used.
  return kOk;
}

ErrorCode SetDefaultColorSpace(DocumentContext& ctx, int32_t which, int32_t id) {
  ColorSpaceRecord* rec = nullptr;
  if (ErrorCode rc = GetColorSpace(ctx, id, &rec)) return rc;
  static constexpr int32_t kRequired[] = {1, 3, 4};
  // Values 0, 1 and 2 of which need 1, 3 and 4 components; any other value needs 0, which is
  // refused below, so slots[which] is only indexed for 0-2. A three-component ICC space passes for
  // which = 1; a Lab space never does.
  int32_t required = which >= 0 && which <= 2 ? kRequired[which] : 0;
  int32_t n = 0;
  if (ErrorCode rc = ColorSpaceComponents(ctx, id, &n)) return rc;
  if (rec->kind == kLab || rec->kind == kPatternSpace || n != required || required == 0)
    return RecordCodeError(ctx, kColorSpaceNotAllowed);
  ContentTarget* target = ctx.current_target();
  // Defaults belong to a content target; without one the call fails before anything is set.
  if (!target) return RecordCodeError(ctx, kEmptyPageParameters);
  int32_t* slots[] = {&target->resources.default_gray, &target->resources.default_rgb,
                      &target->resources.default_cmyk};
  *slots[which] = id;
  return UseColorSpace(ctx, id);
}

}  // namespace docforge
