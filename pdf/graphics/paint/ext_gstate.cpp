/*
 * Builds and writes ExtGState parameter dictionaries. ApplyExtGState checks and clamps the
 * caller's values, then finds an equal record in the current target's resources or adds one with a
 * new object number, and selects it with "/GS<n> gs". A record is the thirteen raw words of the
 * parameters and is compared as such. When the target's resources are written,
 * WriteExtGStateEntries lists every record as GS1, GS2 and so on, in list order, and writes each
 * one as its own object. This numbering matches the n that EmitExtGState writes.
 */
#include "graphics/paint/ext_gstate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/number_range.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "graphics/paint/operator_writer.h"
#include "graphics/content_gate.h"
#include "graphics/paint/state_operators.h"

namespace docforge {
namespace {

constexpr const char* kBlendModes[] = {"Normal",     "Multiply",   "Screen",    "Overlay",    "Darken",    "Lighten",
                                       "ColorDodge", "ColorBurn",  "HardLight", "SoftLight",  "Difference", "Exclusion",
                                       "Hue",        "Saturation", "Color",     "Luminosity"};

constexpr int32_t kObjectKindExtGState = 1700;

enum ExtGStateBit : int32_t {
  kBitBlend = 1, kBitStrokeAlpha = 2, kBitFillAlpha = 4, kBitAlphaIsShape = 8, kBitKnockout = 16,
  kBitStrokeOverprint = 32, kBitFillOverprint = 64, kBitOverprintMode = 128, kBitIntent = 256,
  kBitFlatness = 512, kBitSmoothness = 1024, kBitStrokeAdjust = 2048,
};

// Entries from PDF 1.4 on; flatness, smoothness and stroke adjustment exist earlier.
constexpr int32_t kPdf14Bits = kBitIntent * 2 - 1;

std::array<uint32_t, 13> WordsOf(const ExtGStateParams& params) {
  // The struct must be exactly thirteen 32-bit words with no padding, so its bytes can be copied
  // whole and compared word by word.
  static_assert(sizeof(ExtGStateParams) == 13 * sizeof(uint32_t));
  std::array<uint32_t, 13> words;
  std::memcpy(words.data(), &params, sizeof params);
  return words;
}

ErrorCode WriteExtGState(DocumentContext& ctx, const std::array<uint32_t, 13>& words) {
  ExtGStateParams p;
  std::memcpy(&p, words.data(), sizeof p);
  std::string text = "<<\n/Type /ExtGState\n";
  auto flag = [](int32_t v) { return v ? "true" : "false"; };
  auto add = [&](int32_t bit, const std::string& entry) {
    // kPdf14Bits is 511, the bits from blend up to intent. These are written only at PDF 1.4 or
    // later, while flatness, smoothness and stroke adjust (512 and up) are written at any level.
    // Example: mask 2|512 below 1.4 writes only /FL.
    if ((p.mask & bit) && (bit > kPdf14Bits || ctx.version_level >= kPdf14)) text += entry + "\n";
  };
  // Apply refuses an unnamed blend index, so the "Normal" fallback covers only a record whose
  // index has no name.
  add(kBitBlend, std::string("/BM /") + (BlendModeName(p.blendMode) ? BlendModeName(p.blendMode) : "Normal"));
  add(kBitStrokeAlpha, "/CA " + FormatReal(p.strokeAlpha, 3));
  add(kBitFillAlpha, "/ca " + FormatReal(p.fillAlpha, 3));
  add(kBitAlphaIsShape, std::string("/AIS ") + flag(p.alphaIsShape));
  add(kBitKnockout, std::string("/TK ") + flag(p.textKnockout));
  add(kBitStrokeOverprint, std::string("/OP ") + flag(p.strokeOverprint));
  add(kBitFillOverprint, std::string("/op ") + flag(p.fillOverprint));
  add(kBitOverprintMode, "/OPM " + std::to_string(p.overprintMode));
  // PDF names the intent; the number follows pl_SetIntent's numbering.
  const char* intent = RenderingIntentName(p.renderingIntent);
  add(kBitIntent, std::string("/RI /") + (intent ? intent : "RelativeColorimetric"));
  add(kBitFlatness, "/FL " + FormatReal(p.flatness, 3));
  add(kBitSmoothness, "/SM " + FormatReal(p.smoothness, 3));
  add(kBitStrokeAdjust, std::string("/SA ") + flag(p.strokeAdjust));
  text += ">>\n";
  ctx.column = 0;
  return OutPrintf(ctx, "%s", text.c_str());
}

}  // namespace

const char* BlendModeName(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(std::size(kBlendModes))) return nullptr;
  return kBlendModes[index];
}

ErrorCode FindOrAddExtGState(DocumentContext& ctx, const ExtGStateParams& params, int32_t* index) {
  ContentTarget* target = ctx.current_target();
  if (!target) return RecordCodeError(ctx, kEmptyPageParameters);
  auto words = WordsOf(params);
  auto& list = target->resources.ext_gstates;
  for (size_t i = 0; i < list.size(); ++i) {
    // The comparison covers all thirteen words, the mask and every field whether or not its bit is
    // set. Two parameter sets that differ in an unused field therefore make two records.
    if (list[i].words == words) {
      *index = static_cast<int32_t>(i);
      return kOk;
    }
  }
  ExtGStateRecord record;
  record.words = words;
  // The object number is taken when the record is added. Its body is written later, with the
  // resources.
  record.object = {NewObjectNumber(ctx), 0};
  list.push_back(record);
  *index = static_cast<int32_t>(list.size()) - 1;
  return kOk;
}

ErrorCode EmitExtGState(DocumentContext& ctx, int32_t index) {
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return RecordCodeError(ctx, kEmptyPageParameters);
  // ext_gstate holds index + 1, so 0 matches no record, and reselecting the one in force writes
  // nothing.
  if (target->current()->ext_gstate == index + 1) return kOk;
  const char* name = nullptr;
  if (ErrorCode rc = BeginOperator(ctx, kOpExtGState, &name)) return rc;
  ctx.current_target()->current()->ext_gstate = index + 1;
  if (ErrorCode rc = PutName(ctx, "GS" + std::to_string(index + 1))) return rc;
  return EndOperator(ctx, name);
}

ErrorCode ApplyExtGState(DocumentContext& ctx, const ExtGStateParams& asked) {
  ExtGStateParams params = asked;
  // Alphas are fractions: a reader takes 0..1, so a value beyond is the nearest end. A
  // value that is no number at all is refused, as every other graphics number is.
  for (auto [bit, value] : {std::pair{kBitStrokeAlpha, &params.strokeAlpha}, std::pair{kBitFillAlpha, &params.fillAlpha},
                            std::pair{kBitFlatness, &params.flatness},
                            std::pair{kBitSmoothness, &params.smoothness}}) {
    if (!(params.mask & bit)) continue;
    // A NaN or infinity goes to CheckNumbers for its error before any clamping. Example:
    // strokeAlpha 1.5 becomes 1 and -0.2 becomes 0, while flatness and smoothness are only
    // checked, never clamped.
    if (!std::isfinite(*value)) return CheckNumbers(ctx, {*value}, kInvalidRange);
    if (bit == kBitStrokeAlpha || bit == kBitFillAlpha) *value = std::clamp(*value, 0.0f, 1.0f);
    else if (ErrorCode rc = CheckNumbers(ctx, {*value}, kInvalidRange)) return rc;
  }
  // These checks come before the early return below, so a bad blend index or intent is refused
  // even at PDF 1.3.
  if ((params.mask & kBitBlend) && !BlendModeName(params.blendMode)) return RecordCodeError(ctx, kInvalidPaintMode);
  if ((params.mask & kBitIntent) && !RenderingIntentName(params.renderingIntent))
    return RecordCodeError(ctx, kInvalidColorMode);
  // Nothing is selected at PDF 1.3, and nothing is selected when no bit up to intent is set. A
  // mask of only flatness, smoothness or stroke adjust therefore writes nothing.
  if (params.mask == 0 || ctx.version_level == kPdf13 || !(params.mask & kPdf14Bits)) return kOk;
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return RecordCodeError(ctx, kEmptyPageParameters);
  int32_t index = 0;
  if (ErrorCode rc = FindOrAddExtGState(ctx, params, &index)) return rc;
  if (ErrorCode rc = EmitExtGState(ctx, index)) return rc;
  // Blend index 0 is Normal. Example: fillAlpha 0.5 with its bit set marks the state translucent.
  // The flag is only ever set here, never cleared.
  const bool blends = (params.mask & kBitBlend) && params.blendMode != 0;
  const bool alpha = ((params.mask & kBitStrokeAlpha) && params.strokeAlpha < 1) ||
                     ((params.mask & kBitFillAlpha) && params.fillAlpha < 1);
  if (blends || alpha) ctx.current_target()->current()->translucent = true;
  return kOk;
}

ErrorCode WriteExtGStateEntries(DocumentContext& ctx, const ResourceSet& resources) {
  if (resources.ext_gstates.empty()) return kOk;
  std::string entry = "/ExtGState <<";
  for (size_t i = 0; i < resources.ext_gstates.size(); ++i) {
    const ObjectRef& ref = resources.ext_gstates[i].object;
    // The names follow list order, so the third record is /GS3, which is what EmitExtGState wrote
    // for index 2.
    entry += "/GS" + std::to_string(i + 1) + " " + std::to_string(ref.number) + " " +
             std::to_string(ref.generation) + " R ";
  }
  entry += ">>\n";
  if (ErrorCode rc = OutPrintf(ctx, "%s", entry.c_str())) return rc;
  for (const ExtGStateRecord& record : resources.ext_gstates) {
    auto words = record.words;
    // The lambda captures a copy of the words, so the callback depends on nothing the loop holds.
    ErrorCode rc = WriteObject(
        ctx, kObjectKindExtGState, record.object.number,
        [words](DocumentContext& c) { return WriteExtGState(c, words); }, record.object.generation);
    if (rc) return rc;
  }
  return kOk;
}

}  // namespace docforge
