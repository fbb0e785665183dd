// Content targets (a page, a form or pattern under definition, an annotation
// appearance), the graphics-state stack that mirrors what the written q/Q hold, and the
// resources a target's content uses.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/text_state.h"

namespace docforge {

// Where a content stream stands in the operator order.
enum class InsertionState : int32_t {
  kPageLevel = 0,
  kInText = 1,      // inside BT..ET
  kInPath = 2,      // a path is under construction
  kInInlineImage = 3,  // inside BI..EI
};

// Bits of a graphics-state record's flag word that the gate owns.
enum GraphicsStateFlag : uint32_t {
  kMatrixFlushUnderWay = 0x20,
  kTextFlushUnderWay = 0x40,
};

// Colour space kinds used as colour and colour-space words.
enum ColorSpaceKind : int32_t {
  kDeviceRGB = 4096,
  kDeviceGray = 4097,
  kDeviceCMYK = 4098,
  kPatternSpace = 4099,
  kSeparation = 4100,
  kCalGray = 4101,
  kCalRGB = 4102,
  kLab = 4103,
  kICCBased = 4104,
  kNoColorSpace = 4105,
};

// The colour and space of a side the record cannot know: after sc or SC, and where a
// form or pattern cell starts (it is drawn in the colours in force where it is placed).
// It matches no device colour and no colour-space id, so the next colour is always
// written, and sc or SC fails until a space is selected.
inline constexpr int32_t kColorUnknown = kCalGray;

struct DashPattern {
  std::vector<float> array;
  float phase = 0;
  // False where a form starts: it strokes with the dash of the place it is drawn, which
  // its content cannot know. Such a pattern equals none and is never written.
  bool known = true;
};

// A line width or text parameter a form's content cannot know where it starts (see
// DashPattern::known): it equals no value, so the first value set is written.
inline constexpr float kUnknownValue = std::numeric_limits<float>::quiet_NaN();

struct ColorValue {
  int32_t kind = kDeviceGray;
  std::array<float, 4> components{};
};

// One recorded path segment: its operator code (300..306) and up to six coordinates in
// the operator's operand order; unused places keep the values a fresh point starts with.
struct PathPoint {
  int32_t kind = 0;
  std::array<float, 6> values{1, 0, 0, 1, 0, 0};
};

using Matrix = std::array<float, 6>;
inline constexpr Matrix kIdentityMatrix = {1, 0, 0, 1, 0, 0};

// One q/Q level of a target.
struct GraphicsStateRecord {
  uint32_t flags = 0;
  TextStateRecord text;  // read and written by the text subsystem
  float line_width = 1.0f;
  DashPattern dash;
  ColorValue fill, stroke;
  // The pattern selected by scn (fill, index 0) and SCN (stroke, 1); 0 none.
  std::array<int32_t, 2> patterns{};
  int32_t fill_space = kDeviceGray;
  int32_t stroke_space = kDeviceGray;
  int32_t ext_gstate = 0;  // index + 1 into the target's ExtGStates; 0 none
  // An alpha below 1 or a blend mode may be in force (a form's placement may hold one):
  // a fill and stroke in one operator would then knock the fill out under the stroke in
  // some readers and not in others.
  bool translucent = false;
  FontRequest font_request;
  // Names font_request's value: requests stored under the same non-zero number are
  // equal, so the text path compares numbers, not whole requests; 0 is unknown.
  uint64_t font_request_serial = 0;
  int32_t cm_count = 0;  // pl_SetCm calls; the y-down conversion reads it
  // The page height that the first pl_SetCm on a y-down page folded into its matrix (the
  // flip of the page's y axis); 0 before it.
  float flip_height = 0;
  Matrix ctm = kIdentityMatrix;  // user space to the target's own space, as written
  // The decimals a length of user space needs under ctm (LengthDecimals): coordinates,
  // widths and dashes keep their size on the page at any scale.
  int32_t decimals = 3;
  // The pl_SetCm product not yet written: it goes out as "cm" before what is drawn next
  // at this level, and a Q that ends the level ends it unwritten.
  Matrix pending_cm = kIdentityMatrix;
  std::vector<PathPoint> path;
};

// Procedure sets a target's content needs (/ProcSet).
enum ProcSetFlag : uint8_t {
  kProcSetPDF = 1,
  kProcSetText = 2,
  kProcSetImageB = 4,
  kProcSetImageC = 8,
  kProcSetImageI = 16,
};

struct ObjectRef {
  uint32_t number = 0;
  uint32_t generation = 0;
};

// "number generation R", the reference as dictionaries write it.
inline std::string ReferenceText(const ObjectRef& r) {
  return std::to_string(r.number) + " " + std::to_string(r.generation) + " R";
}

struct FontResourceRef {
  ObjectRef object;
  int32_t font_index = 0;
};

struct FontResourceName {
  std::string name;
  uint8_t use_name = 0;  // when set the font is listed under this name
};

// An image placed by a target: /I<image_number>.
struct XObjectEntry {
  ObjectRef object;
  int32_t image_number = 0;
  int32_t resource_index = 0;
};

struct FormEntry {
  ObjectRef object;
  bool used = false;
};

// An ExtGState a target selected; /GS<i+1>. `words` holds the caller's thirteen
// parameter words as given, compared bit for bit.
struct ExtGStateRecord {
  ObjectRef object;
  std::array<uint32_t, 13> words{};
};

// The resources one target's content uses; it becomes the target's /Resources.
struct ResourceSet {
  uint8_t procsets = 0;
  std::vector<FontResourceRef> fonts;
  std::map<int32_t, XObjectEntry> images;
  std::vector<int32_t> color_spaces;
  std::vector<int32_t> patterns;  // ids of the document's pattern store, once each
  std::vector<int32_t> shadings;  // ids of the document's shading store, once each
  std::unordered_set<int32_t> listed_shadings;  // the same ids, found at once on a busy page
  std::vector<FontResourceName> font_names;
  std::vector<ExtGStateRecord> ext_gstates;
  int32_t default_gray = 0, default_rgb = 0, default_cmyk = 0;
  std::map<int32_t, FormEntry> forms;
  // A form's copies with widened spaces (see WideningSlot), by form number and copy number:
  // /Fm<form>_<copy>.
  std::map<std::pair<int32_t, int32_t>, ObjectRef> widened_forms;
};

// The TJ number that widens a space of two-byte codes as word spacing `tw` widens a
// one-byte space, in a font of `size` (greater than 0): Tw itself acts on no two-byte
// code. Kept within what a TJ number holds.
inline int32_t SpaceWidening(float tw, float size) {
  const double n = std::trunc(double{tw} * 1000 / size);
  return static_cast<int32_t>(std::clamp(n, -1e9, 1e9));
}

// Where a placed form's content leaves word spacing to its placement and the form's copy
// for a spacing differs: after a space of two-byte codes, the string it ends closed there,
// the copy puts the space's widening (SpaceWidening); after the name of a form put where
// the spacing is the placement's too, the copy puts that form's own copy for the spacing.
struct WideningSlot {
  size_t offset = 0;      // in the form's captured content
  float size = 0;         // a space's: the font size of its string
  bool vertical = false;  // a space's: shown down a column, so the number goes unnegated
  int32_t form = 0;       // a form's number; 0 for a space
};

// Bytes a form or pattern definition collects while the page's stream stays put.
struct CaptureBuffer {
  std::vector<uint8_t> data;
  // The serializer's column in the output the capture interrupted, so that output
  // continues with its own separators when the capture ends.
  int32_t resume_column = 0;
  // Begun while an object was being written: only that object's output goes into it.
  bool inside_object = false;
};

// What a target's content becomes.
enum class TargetKind : uint8_t { kPage, kForm, kCell };

struct ContentTarget {
  TargetKind kind = TargetKind::kPage;
  InsertionState insertion = InsertionState::kPageLevel;
  std::vector<GraphicsStateRecord> states;  // bottom first
  ResourceSet resources;
  CaptureBuffer capture;
  std::array<float, 4> bbox{};
  std::vector<WideningSlot> widening_slots;  // a placed form's, in content order

  GraphicsStateRecord* current() { return states.empty() ? nullptr : &states.back(); }
  const GraphicsStateRecord* current() const {
    return states.empty() ? nullptr : &states.back();
  }
};

}  // namespace docforge
