// The set calls of the annotation kinds other than links: each stores its kind's data and
// the markup entries into the annotation being defined on the open page.
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "core/error_messages.h"
#include "core/handle.h"
#include "core/number_range.h"
#include "core/u16_string.h"
#include "interactive/border_style.h"
#include "interactive/interactive_document.h"

namespace docforge {
namespace {

// The open page's annotation being defined, when it is of one of `kinds`.
ErrorCode KindRecord(DocumentContext& ctx, const void* params, std::initializer_list<uint32_t> kinds,
                     AnnotRecord** out) {
  // Null parameters are refused before the record is looked up, so no record state is read.
  if (!params) return RecordCodeError(ctx, kEmptyPointer);
  AnnotRecord* record = nullptr;
  AnnotPlace place;
  if (ErrorCode rc = CurrentAnnotRecord(ctx, &record, &place)) return rc;
  // The same set function serves several exports, so the record's own kind must be in the list
  // that call accepts.
  bool matches = std::find(kinds.begin(), kinds.end(), record->kind) != kinds.end();
  // Kind data can be set only on the open page. A link on a kept page, or a call meant for another
  // kind, is out of order. CurrentAnnotRecord resolves to the open page's current_index once
  // annot_page is 0, also after pl_Annot_End.
  if (place != AnnotPlace::kOpenPage || !matches) return RecordCodeError(ctx, kAnnotOutOfOrder);
  *out = record;
  return kOk;
}

bool AllNearZero(const float* v, int n) {
  for (int i = 0; i < n; ++i) {
    // The negated test makes NaN count as nonzero.
    if (!(std::fabs(v[i]) <= 1e-3f)) return false;
  }
  return true;
}

// The markup's refusals, made before the call changes anything: a popup without a
// rectangle, or with one no reader takes.
ErrorCode CheckMarkup(DocumentContext& ctx, const MarkupParams* markup) {
  // No markup, or markup without a popup, leaves nothing to check here.
  if (!markup || !markup->popup) return kOk;
  const float* r = markup->popup->rect;
  // A popup rectangle whose four values all lie within 1e-3 of zero is refused as missing.
  // Otherwise its numbers must pass CheckNumbers.
  if (AllNearZero(r, 4)) return RecordDetailError(ctx, kInvalidAnnotParameter, kMsgParameterType, u"Rect");
  return CheckNumbers(ctx, {r[0], r[1], r[2], r[3]}, kInvalidRange);
}

void SetMarkupData(DocumentContext& ctx, AnnotRecord& record, const MarkupParams* markup) {
  // no_markup makes the writer skip /T, /Subj, /CA, /CreationDate and /Popup for this record.
  record.no_markup = markup == nullptr;
  if (!markup) return;
  AnnotPopupPart& popup = record.popup;
  // Without a popup in this call, has_popup, open and rect keep their earlier values.
  if (markup->popup) {
    popup.has_popup = true;
    popup.open = markup->popup->open != 0;
    std::copy(markup->popup->rect, markup->popup->rect + 4, popup.rect.begin());
  }
  if (markup->title) popup.title = markup->title;
  // The subject is kept only from PDF 1.5 and the opacity only from 1.4. The writer tests the
  // level again before writing them.
  if (markup->subject && ctx.version_level >= kPdf15) popup.subject = markup->subject;
  // Flags are stored on every call with markup. Bit 1 gates /CA when writing.
  popup.markup_flags = markup->flags;
  if (ctx.version_level >= kPdf14) popup.opacity = markup->opacity;
}

// A missing array for a positive count is 3027.
ErrorCode CheckArray(DocumentContext& ctx, int32_t count, const float* values) {
  if (count > 0 && !values) return RecordCodeError(ctx, kEmptyPointer);
  return kOk;
}

void CopyColor(OptionalColor& dst, const AnnotColor& src) {
  // A colour counts as given only when a colour space was set. Three components are copied
  // whatever the space.
  dst.given = src.colorSpace != 0;
  for (int i = 0; i < 3; ++i) dst.c[i] = src.c[i];
}

void AppendPoints(std::vector<float>& points, int32_t count, const float* values) {
  // count is a number of x,y points, so count 3 appends 6 floats. New points are added after those
  // already stored.
  if (count > 0) points.insert(points.end(), values, values + size_t(count) * 2);
}

// The common frame: the record, the checks of the markup and of the kind's numbers
// (`check`, when given), then (for most kinds) the markup before the kind's data.
template <typename Params, typename Store>
ErrorCode SetKind(DocumentContext& ctx, const Params* params, const MarkupParams* markup,
                  std::initializer_list<uint32_t> kinds, bool markup_first, Store store,
                  const std::function<ErrorCode()>& check = {}) {
  // Every kind's set call goes through here, so the order below holds for all of them.
  AnnotRecord* record = nullptr;
  if (ErrorCode rc = KindRecord(ctx, params, kinds, &record)) return rc;
  // A kind this document's version does not have takes no data.
  if (!record->data) return kOk;
  // Both checks run before anything is stored, so their refusals leave the record unchanged.
  if (ErrorCode rc = CheckMarkup(ctx, markup)) return rc;
  if (check) {
    if (ErrorCode rc = check()) return rc;
  }
  // With markup_first the markup is stored before the kind's store function runs. A refusal inside
  // that function, such as a missing array or path, then leaves the new markup stored. Otherwise
  // markup is stored only after the kind's data succeeded.
  if (markup_first) SetMarkupData(ctx, *record, markup);
  if (ErrorCode rc = store(*record->data)) return rc;
  // data_set records that the kind's data was stored at least once. DrawFreeTextAppearance draws
  // only when it is set.
  record->data->data_set = true;
  if (!markup_first) SetMarkupData(ctx, *record, markup);
  return kOk;
}

ErrorCode SetIcon(DocumentContext& ctx, const AnnotIconParams* params, const MarkupParams* markup, uint32_t kind) {
  return SetKind(ctx, params, markup, {kind}, true, [&](AnnotKindData& d) -> ErrorCode {
    // A null icon keeps the previous icon name.
    if (params->icon) d.icon = params->icon;
    return kOk;
  });
}

ErrorCode SetLine(DocumentContext& ctx, const LineAnnotParams* params, const MarkupParams* markup) {
  return SetKind(
      ctx, params, markup, {kAnnotLine}, true,
      [&](AnnotKindData& d) -> ErrorCode {
        // The four line numbers were already checked by the check function, which runs before this
        // store.
        std::copy(params->line, params->line + 4, d.line.begin());
        CopyColor(d.interior, params->interior);
        // Endings are stored unchecked. LineEndingsEntry replaces indexes the version lacks with
        // None.
        d.start_ending = params->startEnding;
        d.end_ending = params->endEnding;
        return kOk;
      },
      [&] {
        const float* l = params->line;
        return CheckNumbers(ctx, {l[0], l[1], l[2], l[3]}, kInvalidRange);
      });
}

ErrorCode SetSquare(DocumentContext& ctx, const SquareAnnotParams* params, const MarkupParams* markup) {
  // One call serves both square and circle. The record's kind decides which subtype is written.
  return SetKind(ctx, params, markup, {kAnnotSquare, kAnnotCircle}, false, [&](AnnotKindData& d) -> ErrorCode {
    CopyColor(d.interior, params->interior);
    // rect_diff is written as /RD only from PDF 1.5 and when not every value is near zero.
    std::copy(params->rectDiff, params->rectDiff + 4, d.rect_diff.begin());
    d.effect_style = params->effectStyle;
    d.effect_intensity = params->effectIntensity;
    return kOk;
  });
}

ErrorCode SetPolyLine(DocumentContext& ctx, const PolyLineAnnotParams* params, const MarkupParams* markup) {
  return SetKind(ctx, params, markup, {kAnnotPolyLine}, false, [&](AnnotKindData& d) -> ErrorCode {
    // Points are appended, so a second call adds vertices after the existing ones.
    if (ErrorCode rc = CheckArray(ctx, params->count, params->points)) return rc;
    AppendPoints(d.points, params->count, params->points);
    d.start_ending = params->startEnding;
    d.end_ending = params->endEnding;
    // This border is the kind's own. WriteAnnotCommon writes no /BS or /Border for polyline or
    // polygon.
    CopyBorder(d.border, params->border);
    CopyColor(d.interior, params->interior);
    return kOk;
  });
}

ErrorCode SetPolygon(DocumentContext& ctx, const PolygonAnnotParams* params, const MarkupParams* markup) {
  return SetKind(ctx, params, markup, {kAnnotPolygon}, false, [&](AnnotKindData& d) -> ErrorCode {
    if (ErrorCode rc = CheckArray(ctx, params->count, params->points)) return rc;
    AppendPoints(d.points, params->count, params->points);
    CopyBorder(d.border, params->border);
    CopyColor(d.interior, params->interior);
    d.effect_style = params->effectStyle;
    d.effect_intensity = params->effectIntensity;
    return kOk;
  });
}

ErrorCode SetCaret(DocumentContext& ctx, const CaretAnnotParams* params, const MarkupParams* markup) {
  return SetKind(ctx, params, markup, {kAnnotCaret}, false, [&](AnnotKindData& d) -> ErrorCode {
    std::copy(params->rectDiff, params->rectDiff + 4, d.rect_diff.begin());
    // Only symbol 1 writes "/Sy /P". Any other value writes no /Sy.
    d.caret_symbol = params->symbol;
    return kOk;
  });
}

ErrorCode SetQuads(DocumentContext& ctx, const QuadAnnotParams* params, const MarkupParams* markup,
                   std::initializer_list<uint32_t> kinds) {
  return SetKind(ctx, params, markup, kinds, true, [&](AnnotKindData& d) -> ErrorCode {
    if (ErrorCode rc = CheckArray(ctx, params->count, params->quads)) return rc;
    // count quadrilaterals of 8 floats each are appended to those stored by earlier calls.
    for (int32_t i = 0; i < params->count; ++i) {
      std::array<float, 8> q;
      std::copy(params->quads + size_t(i) * 8, params->quads + size_t(i) * 8 + 8, q.begin());
      d.quads.push_back(q);
    }
    return kOk;
  });
}

ErrorCode SetInk(DocumentContext& ctx, const InkAnnotParams* params, const MarkupParams* markup) {
  return SetKind(ctx, params, markup, {kAnnotInk}, true, [&](AnnotKindData& d) -> ErrorCode {
    // Every stroke is checked before any is stored, so a refusal adds no partial strokes.
    if (params->count > 0 && !params->strokes) return RecordCodeError(ctx, kEmptyPointer);
    for (int32_t i = 0; i < params->count; ++i) {
      if (ErrorCode rc = CheckArray(ctx, params->strokes[i].count, params->strokes[i].points)) return rc;
    }
    for (int32_t i = 0; i < params->count; ++i) {
      // Each stroke becomes its own point list, added after existing strokes.
      d.strokes.emplace_back();
      AppendPoints(d.strokes.back(), params->strokes[i].count, params->strokes[i].points);
    }
    return kOk;
  });
}

ErrorCode SetPopUp(DocumentContext& ctx, const PopupRectParams* params, const PopupTextParams* text) {
  return SetKind(
      ctx, params, nullptr, {kAnnotPopup}, false,
      [&](AnnotKindData& d) -> ErrorCode {
        std::copy(params->rect, params->rect + 4, d.popup_rect.begin());
        d.popup_open = params->open != 0;
        // Text is replaced only when both the text block and its string are given.
        if (text && text->text) d.popup_text = text->text;
        return kOk;
      },
      [&] {
        const float* r = params->rect;
        return CheckNumbers(ctx, {r[0], r[1], r[2], r[3]}, kInvalidRange);
      });
}

ErrorCode SetAttFile(DocumentContext& ctx, const AttFileParams* params, const MarkupParams* markup) {
  return SetKind(ctx, params, markup, {kAnnotFileAttachment}, true, [&](AnnotKindData& d) -> ErrorCode {
    // A null path is refused before the icon is stored.
    if (!params->path) return RecordCodeError(ctx, kEmptyPointer);
    if (params->icon) d.icon = params->icon;
    d.path = params->path;
    return kOk;
  });
}

ErrorCode SetSound(DocumentContext& ctx, const SoundAnnotParams* params, const MarkupParams* markup) {
  return SetKind(ctx, params, markup, {kAnnotSound}, true, [&](AnnotKindData& d) -> ErrorCode {
    const SoundParams& s = params->sound;
    // A nonzero mode means an outside file, which needs a path. Mode 0 embeds samples, which are
    // required when count is above 0.
    if (params->mode != 0 ? !params->path : (s.count > 0 && !s.samples)) return RecordCodeError(ctx, kEmptyPointer);
    if (params->icon) d.icon = params->icon;
    d.sound_mode = params->mode;
    // The rate is a required entry of every sound object.
    d.rate = s.rate;
    // An outside sound stores only icon, mode, rate and path. The embedded format fields keep
    // their earlier values.
    if (params->mode != 0) {
      d.path = params->path;
      return kOk;
    }
    d.compression = s.compression;
    d.channels = s.channels;
    d.bits = s.bits;
    d.encoding = s.encoding;
    // Samples replace any stored by an earlier call.
    d.samples.assign(s.samples, s.samples + s.count);
    return kOk;
  });
}

ErrorCode SetMovie(DocumentContext& ctx, const MovieParams* params) {
  // A movie takes no markup, and its entries are written without markup.
  return SetKind(ctx, params, nullptr, {kAnnotMovie}, false, [&](AnnotKindData& d) -> ErrorCode {
    if (!params->path) return RecordCodeError(ctx, kEmptyPointer);
    d.path = params->path;
    d.aspect[0] = params->aspectWidth;
    d.aspect[1] = params->aspectHeight;
    d.rotation = params->rotation;
    d.poster = params->poster != 0;
    d.show_controls = params->showControls != 0;
    d.play_mode = params->mode;
    d.synchronous = params->synchronous != 0;
    d.start = params->start;
    d.duration = params->duration;
    d.movie_rate = params->rate;
    d.volume = params->volume;
    d.scale[0] = params->scale1;
    d.scale[1] = params->scale2;
    // activation_dict chooses between a /A dictionary and the plain /A boolean taken from
    // activation.
    d.activation = params->activation != 0;
    d.activation_dict = params->activationDict != 0;
    return kOk;
  });
}

ErrorCode SetFText(DocumentContext& ctx, const FreeTextParams* params, const MarkupParams* markup) {
  return SetKind(ctx, params, markup, {kAnnotFreeText}, true, [&](AnnotKindData& d) -> ErrorCode {
    // An empty face name is refused with the generic message of kInvalidAnnotParameter.
    if (params->font.face[0] == 0)
      return RecordError(ctx, kInvalidAnnotParameter, u"%ls\n", {ErrorMessage(MessageEntryForCode(kInvalidAnnotParameter))});
    // Lines advance by the size; a size of 0 or less would never leave the first line.
    if (!(params->font.size > 0)) return RecordDetailError(ctx, kInvalidAnnotParameter, kMsgParameterType, u"Size");
    // The font is copied whole. d.look is left for DrawFreeTextAppearance to fill.
    d.font = params->font;
    d.quadding = params->alignment;
    return kOk;
  });
}

// One list serves three exports: pl_Annot_SetStrike, pl_Annot_SetHighlight and
// pl_Annot_SetUnderline each accept any of the three kinds. Squiggly has its own list.
constexpr std::initializer_list<uint32_t> kTextMarkupKinds = {kAnnotStrikeOut, kAnnotHighlight, kAnnotUnderline};

}  // namespace
}  // namespace docforge

using namespace docforge;

// Defines an extern "C" export taking params and markup. It returns Admit's refusal, otherwise
// runs the body inside RunExport with ctx, params and markup in scope.
#define PL_KIND_EXPORT(name, Params, body)                                               \
  DOCFORGE_API int name(PL_HANDLE handle, const Params* params, const MarkupParams* markup) { \
    if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;               \
    DocumentContext& ctx = Context(handle);                                              \
    return RunExport(ctx, [&] { return body; });                                         \
  }

extern "C" {

// Text and stamp share SetIcon, which accepts only the kind passed in.
PL_KIND_EXPORT(pl_Annot_SetText, AnnotIconParams, SetIcon(ctx, params, markup, kAnnotText))
PL_KIND_EXPORT(pl_Annot_SetStamp, AnnotIconParams, SetIcon(ctx, params, markup, kAnnotStamp))
PL_KIND_EXPORT(pl_Annot_SetLine, LineAnnotParams, SetLine(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetSquare, SquareAnnotParams, SetSquare(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetCirle, SquareAnnotParams, SetSquare(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetPolyLine, PolyLineAnnotParams, SetPolyLine(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetPolygon, PolygonAnnotParams, SetPolygon(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetCaret, CaretAnnotParams, SetCaret(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetStrike, QuadAnnotParams, SetQuads(ctx, params, markup, kTextMarkupKinds))
PL_KIND_EXPORT(pl_Annot_SetHighlight, QuadAnnotParams, SetQuads(ctx, params, markup, kTextMarkupKinds))
PL_KIND_EXPORT(pl_Annot_SetUnderline, QuadAnnotParams, SetQuads(ctx, params, markup, kTextMarkupKinds))
PL_KIND_EXPORT(pl_Annot_SetSquiggly, QuadAnnotParams, SetQuads(ctx, params, markup, {kAnnotSquiggly}))
PL_KIND_EXPORT(pl_Annot_SetInk, InkAnnotParams, SetInk(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetAttFile, AttFileParams, SetAttFile(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetFText, FreeTextParams, SetFText(ctx, params, markup))
PL_KIND_EXPORT(pl_Annot_SetSound, SoundAnnotParams, SetSound(ctx, params, markup))

DOCFORGE_API int pl_Annot_SetPopUp(PL_HANDLE handle, const PopupRectParams* params, const PopupTextParams* text) {
  // The text block is optional, while params are checked for null by KindRecord.
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetPopUp(ctx, params, text); });
}

DOCFORGE_API int pl_Annot_SetMovie(PL_HANDLE handle, const MovieParams* params) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetMovie(ctx, params); });
}

}  // extern "C"

#undef PL_KIND_EXPORT
