// Collecting text into the pending run and writing the run.
#include "text/text_run.h"

#include <cmath>
#include <cstring>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/float_compare.h"
#include "graphics/content_gate.h"
#include "graphics/paint/state_operators.h"
#include "text/font_selection.h"
#include "text/font_service.h"
#include "text/known_widths.h"
#include "text/text_sequences.h"
#include "text/text_state_ops.h"
#include "text/unembedded_text.h"

namespace docforge {
namespace {

// Whether two matrices are the same bytes, compared in three words.
bool SameBytes(const std::array<float, 6>& a, const std::array<float, 6>& b) {
  uint64_t x[3], y[3];
  static_assert(sizeof x == sizeof a);
  std::memcpy(x, a.data(), sizeof x);
  std::memcpy(y, b.data(), sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) == 0;
}

// std::trunc without the library call for the usual magnitudes, where the whole number
// is exact in 64 bits (a zero may lose its sign, which no adjustment keeps).
inline double Truncated(double v) {
  return std::fabs(v) < 4503599627370496.0 ? static_cast<double>(static_cast<int64_t>(v)) : std::trunc(v);
}

// Equal values, as they nearly always are, are equal at once; NaN is never equal.
bool Near(float a, float b) { return a == b || FloatEqual(a, b, 3); }

inline bool SameParams(const RunSnapshot& a, const RunSnapshot& b) {
  return Near(a.char_spacing, b.char_spacing) && Near(a.word_spacing, b.word_spacing) && Near(a.leading, b.leading) &&
         Near(a.horizontal_scaling, b.horizontal_scaling) && Near(a.rise, b.rise) && a.render_mode == b.render_mode &&
         a.placed == b.placed;
}

// The run's text is its pieces' units, so any piece with text leaves it non-empty.
bool HasText(const TextRunBuffer& run) { return !run.text.empty(); }

bool HasExtras(const TextRunPiece& p) { return !p.clusters.empty() || !p.unit_texts.empty() || !p.advances.empty(); }

// Units added to the end of the run's text, which is where its last piece ends; in place,
// as every character shown alone comes here.
[[gnu::always_inline]] inline void AppendUnits(TextRunBuffer& run, std::u16string_view units) {
  if (units.size() == 1) run.text.push_back(units[0]);  // a character shown alone
  else run.text.insert(run.text.end(), units.begin(), units.end());
}

// A new last piece of the run: `units` from the template's place, after `adjustment`.
inline RunPiece& NewPiece(TextRunBuffer& run, const TextRunPiece& next, std::u16string_view units, int32_t adjustment) {
  RunPiece& piece = run.pieces.emplace_back();
  piece.text_begin = run.text.size();
  AppendUnits(run, units);
  piece.text_end = run.text.size();
  piece.adjustment = adjustment;
  piece.start = next.start;
  piece.end = next.end;
  piece.text_mode = next.text_mode;
  return piece;
}

// The template's text becomes the run's last piece, its extras moved along.
void AppendPiece(TextRunBuffer& run, TextRunPiece& next, int32_t adjustment) {
  RunPiece& piece = NewPiece(run, next, next.text, adjustment);
  if (HasExtras(next)) {
    piece.extras = static_cast<int32_t>(run.extras.size());
    run.extras.push_back(PieceExtras{std::move(next.clusters), std::move(next.unit_texts), std::move(next.advances)});
  }
}

// A written or dropped run keeps one empty piece.
void EmptyRun(TextRunBuffer& run) {
  run.pieces.resize(1);
  RunPiece& first = run.pieces[0];
  first.text_begin = first.text_end = 0;
  first.extras = -1;
  run.text.clear();
  run.extras.clear();
}

// The run's text parameters become the state's requested ones for the writing.
struct SavedParams {
  float tc, tw, tz, ts, tl;
  int32_t tr;
  uint8_t placed;
};
SavedParams SwapInParams(TextStateRecord& t, const RunSnapshot& a) {
  SavedParams saved{t.char_spacing.requested, t.word_spacing.requested, t.horizontal_scaling.requested,
                    t.rise.requested,         t.leading.requested,      t.render_mode_requested,
                    t.placed};
  t.placed = a.placed;
  t.char_spacing.requested = a.char_spacing;
  t.word_spacing.requested = a.word_spacing;
  t.horizontal_scaling.requested = a.horizontal_scaling;
  t.rise.requested = a.rise;
  t.leading.requested = a.leading;
  t.render_mode_requested = a.render_mode;
  return saved;
}
void Restore(TextStateRecord& t, const SavedParams& s) {
  t.char_spacing.requested = s.tc;
  t.word_spacing.requested = s.tw;
  t.horizontal_scaling.requested = s.tz;
  t.rise.requested = s.ts;
  t.leading.requested = s.tl;
  t.render_mode_requested = s.tr;
  t.placed = s.placed;
}

// Glyph ids name glyphs of the selected face; an id beyond it has no outline to embed
// and would fail the document's close, so it is refused with the call. A glyph the face
// cannot draw is shown (its subset holds it empty) and reported missing with the call.
ErrorCode CheckGlyphIds(DocumentContext& ctx, std::u16string_view ids) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  const SelectedFont& selected = gs->text.selected;
  TextDocument& doc = Text(ctx);
  for (int32_t ri : {selected.record_h, selected.record_v}) {
    if (ri < 0 || static_cast<size_t>(ri) >= doc.fonts.size()) continue;
    const FontRecord& r = doc.fonts[static_cast<size_t>(ri)];
    const FontKey key = r.font_key;
    zuf::CFS_FontInfo* info = nullptr;
    if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic, &info)) return rc;
    // A face whose count cannot be read is not judged by its count; one whose file the
    // system could not read fails the call.
    const int count = info->FS_GetGlyphCount();
    if (count <= 0 && info->FS_GetSystemError() != 0) return ReportFontError(ctx, kFontGlyphIndex, key.name, *info);
    for (char16_t id : ids)
      if (count > 0 && id >= count) return RecordCodeError(ctx, kInvalidTextParameter);
    for (char16_t id : ids)
      if (ErrorCode rc = QueryGlyphIdPresence(ctx, *info, key.name, id)) return rc;
  }
  return kOk;
}

}  // namespace

float GlyphTextWidth(const TextStateRecord& t, double advances, size_t glyphs, size_t spaces) {
  float width = static_cast<float>(advances * t.font.size * 0.001 + glyphs * t.char_spacing.requested +
                                   spaces * t.word_spacing.requested);
  if (!(t.selected.flags & kVerticalFormInUse)) width *= t.horizontal_scaling.requested * 0.01f;
  return width;
}

namespace {

// Whether the template joins the run, and the TJ adjustment it would take.
inline bool RunAccepts(const TextRunBuffer& run, const TextRunPiece& piece, int32_t* adjustment) {
  const RunPiece& last = run.pieces.back();
  if (last.empty()) return false;
  const RunSnapshot& a = run.run;
  const RunSnapshot& b = run.incoming;
  // The comparisons come before the adjustment's divisions: on every character a run
  // refuses, they decide alone.
  if (last.text_mode != piece.text_mode || a.direction != b.direction || a.flipped != b.flipped) return false;
  if (a.direction == 0 && !Near(piece.start[1], last.start[1])) return false;
  // Vertical and rotated text continue a run only in the same column.
  if (a.direction != 0 && !Near(piece.start[0], last.start[0])) return false;
  const bool same_request = (a.request_serial != 0 && a.request_serial == b.request_serial) ||
                            std::memcmp(&a.request, &b.request, sizeof a.request) == 0;
  if (!same_request || !SameParams(a, b) || !SameBytes(a.text_matrix, b.text_matrix)) return false;
  float size = b.request.size;
  if (b.request.flags & (PL_FONT_SUPERSCRIPT | PL_FONT_SUBSCRIPT)) size *= 0.656f;
  if (!(size > 0)) return false;
  double adj;
  if (b.direction == 0) {
    adj = Truncated((piece.start[0] - last.end[0]) * 1000.0 / size);
    // A scaling that truncates to 0 is one of magnitude below 1 (NaN is not).
    float tz = std::fabs(b.horizontal_scaling) < 1.0f ? 1.0f : b.horizontal_scaling;
    // At 100 % the scaling gives back the whole number it was given (exactly, or far
    // beyond the limit below either way).
    if (tz != 100.0f) adj = Truncated(adj * 100.0 / tz);
  } else {
    adj = Truncated((piece.start[1] - last.end[1]) * -1000.0 / size);
  }
  if (std::fabs(adj) > 32767) return false;
  *adjustment = static_cast<int32_t>(adj);
  return true;
}

ErrorCode AddTextToRun(DocumentContext& ctx, std::u16string_view source, std::u16string_view shown, int32_t text_mode,
                       const ClusterRecord* clusters, int32_t cluster_count, const std::vector<uint16_t>& advances) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  TextDocument& doc = Text(ctx);
  TextRunBuffer& run = doc.run;
  TextRunPiece& next = run.next;
  // Plain text has no clusters: the empty containers are left alone.
  if (!next.clusters.empty()) next.clusters.clear();
  if (!next.unit_texts.empty()) next.unit_texts.clear();
  if (shown.empty()) return kOk;
  // The font is selected, and the text checked, while the template holds none of it: a
  // selection writes the pending run and starts the next from the template, and a text
  // refused must not be found in that run.
  if (ErrorCode rc = SetCurrentFont(ctx, gs->font_request, text_mode, run.incoming.forced, true)) return rc;
  if (text_mode == kTextGlyphs) {
    if (ErrorCode rc = CheckGlyphIds(ctx, shown)) return rc;
  }
  size_t spaces_from_clusters = 0;
  if (text_mode != kTextUnicode && clusters) {
    for (int32_t i = 0; i < cluster_count; ++i) {
      size_t t0 = clusters[i].textStart, g0 = clusters[i].glyphStart;
      size_t t1 = i + 1 < cluster_count ? clusters[i + 1].textStart : source.size();
      size_t g1 = i + 1 < cluster_count ? clusters[i + 1].glyphStart : shown.size();
      // Clusters outside the strings are ignored rather than read past their ends.
      if (t0 > t1 || t1 > source.size() || g0 > g1 || g1 > shown.size()) continue;
      if (g1 - g0 != 1) continue;
      std::u16string text(source.substr(t0, t1 - t0));
      if (text == u" ") ++spaces_from_clusters;
      if (next.unit_texts.empty()) next.unit_texts.resize(shown.size());
      next.unit_texts[g0] = text;
      next.clusters[shown[g0]] = std::move(text);
    }
  }
  next.text.assign(shown);
  next.text_mode = text_mode;
  if (!advances.empty() || !next.advances.empty()) next.advances = advances;
  if (ErrorCode rc = CheckUnembeddedText(ctx, shown, text_mode)) {
    // The refused text joins nothing: the run stays as it was.
    next.text.clear();
    next.clusters.clear();
    next.unit_texts.clear();
    next.advances.clear();
    return rc;
  }
  gs = CurrentTextState(ctx);
  float width = 0;
  if (text_mode == kTextGlyphs) {
    double sum = 0;
    for (uint16_t w : advances) sum += w;
    width = GlyphTextWidth(gs->text, sum, shown.size(), spaces_from_clusters);
  } else {
    // ShowText found no sequences in the text.
    if (ErrorCode rc = MeasurePlainText(ctx, shown, text_mode, &width)) return rc;
  }
  gs = CurrentTextState(ctx);
  next.end = next.start;
  if (run.incoming.direction == 0) next.end[0] += width;
  else next.end[1] -= width;
  int32_t adjustment = 0;
  if (RunAccepts(run, next, &adjustment)) {
    if (adjustment != 0) {
      // The template's text moves into the run: it is emptied below in any case.
      AppendPiece(run, next, adjustment);
      next.advances.clear();
    } else {
      RunPiece& last = run.pieces.back();
      if (HasExtras(next)) {
        if (last.extras < 0) {
          last.extras = static_cast<int32_t>(run.extras.size());
          run.extras.emplace_back();
        }
        PieceExtras& e = run.extras[static_cast<size_t>(last.extras)];
        if (!next.unit_texts.empty()) {
          e.unit_texts.resize(last.text_end - last.text_begin);
          e.unit_texts.insert(e.unit_texts.end(), next.unit_texts.begin(), next.unit_texts.end());
        }
        e.advances.insert(e.advances.end(), next.advances.begin(), next.advances.end());
        for (auto& [unit, text] : next.clusters) e.clusters.emplace(unit, text);
      }
      AppendUnits(run, next.text);
      last.text_end = run.text.size();
      last.end = next.end;
    }
    next.start = next.end;
    next.text.clear();
    if (!next.clusters.empty()) next.clusters.clear();
    if (!next.unit_texts.empty()) next.unit_texts.clear();
    return kOk;
  }
  return FlushPendingRun(ctx, true);
}

// AddTextToRun for plain Unicode text after an empty template, where nothing it does
// for such text needs more than a look: the state's own font request stands, with its
// colours kept and its number already the incoming one (SetCurrentFont gives the last
// selection's result and changes nothing), the form takes any text, and every unit's
// width is known. *taken false: nothing was changed, and the long way is taken.
ErrorCode AddPlainText(DocumentContext& ctx, std::u16string_view shown, bool* taken) {
  *taken = false;
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs || shown.empty()) return kOk;
  const TextStateRecord& t = gs->text;
  TextDocument& doc = Text(ctx);
  TextRunBuffer& run = doc.run;
  const RunSnapshot& in = run.incoming;
  if (!t.has_request || t.text_mode != kTextUnicode || !(gs->font_request.flags & PL_FONT_KEEP_COLORS) ||
      t.last_selection != kOk || !in.has_request || in.forced > 1 || gs->font_request_serial == 0 ||
      in.request_serial != gs->font_request_serial)
    return kOk;
  const SelectedFont& sel = t.selected;
  if (InVerticalRun(sel)) return kOk;
  if (sel.record_h < 0 || static_cast<size_t>(sel.record_h) >= doc.fonts.size() ||
      !TakesAnyText(doc.fonts[static_cast<size_t>(sel.record_h)]))
    return kOk;
  float width = 0;
  if (!KnownPlainWidth(ctx, *gs, shown, &width)) return kOk;
  *taken = true;
  TextRunPiece& next = run.next;
  next.text_mode = kTextUnicode;
  next.end = next.start;
  if (in.direction == 0) next.end[0] += width;
  else next.end[1] -= width;
  int32_t adjustment = 0;
  if (!RunAccepts(run, next, &adjustment)) {
    next.text.assign(shown);
    return FlushPendingRun(ctx, true);
  }
  // The text joins the run at once; the template stays empty.
  if (adjustment != 0) {
    NewPiece(run, next, shown, adjustment);
  } else {
    RunPiece& last = run.pieces.back();
    AppendUnits(run, shown);
    last.text_end = run.text.size();
    last.end = next.end;
  }
  next.start = next.end;
  return kOk;
}

}  // namespace

ErrorCode ShowText(DocumentContext& ctx, std::u16string_view source, std::u16string_view shown, int32_t text_mode,
                   const ClusterRecord* clusters, int32_t cluster_count, const std::vector<uint16_t>& advances) {
  // A refused text leaves nothing behind: its template would otherwise join the next run
  // and fail every later flush the same way.
  // One unit that is neither a surrogate nor a selector starts no sequence: a character
  // shown alone is passed at once.
  const bool plain_unit = shown.size() == 1 && static_cast<char16_t>(shown[0] - 0xD800) >= 0x800 &&
                          static_cast<char16_t>(shown[0] - 0xFE00) >= 0x10;
  if (text_mode != kTextGlyphs && !plain_unit && HasSequences(shown))
    return ShowSequencedText(ctx, source, shown, text_mode, clusters, cluster_count);
  const TextRunPiece& next = Text(ctx).run.next;
  if (next.text.empty() && next.clusters.empty() && next.unit_texts.empty() && next.advances.empty()) {
    // The usual template holds no text: its place and mode are all there is to keep.
    const int32_t adjustment = next.adjustment, mode = next.text_mode;
    const std::array<float, 2> start = next.start, end = next.end;
    bool taken = false;
    ErrorCode rc = kOk;
    if (text_mode == kTextUnicode && advances.empty()) rc = AddPlainText(ctx, shown, &taken);
    if (!taken) rc = AddTextToRun(ctx, source, shown, text_mode, clusters, cluster_count, advances);
    if (rc != kOk) {
      TextRunPiece& now = Text(ctx).run.next;
      now.text.clear();
      now.clusters.clear();
      now.unit_texts.clear();
      now.advances.clear();
      now.adjustment = adjustment;
      now.text_mode = mode;
      now.start = start;
      now.end = end;
    }
    return rc;
  }
  TextRunPiece before = next;
  ErrorCode rc = AddTextToRun(ctx, source, shown, text_mode, clusters, cluster_count, advances);
  if (rc != kOk) Text(ctx).run.next = std::move(before);
  return rc;
}

ErrorCode FlushPendingRun(DocumentContext& ctx, bool start_next) {
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs || (!start_next && !HasText(Text(ctx).run))) return kOk;
  gs->flags |= kTextFlushUnderWay;
  ErrorCode rc = FlushRun(ctx);
  if (GraphicsStateRecord* now = CurrentTextState(ctx)) now->flags &= ~kTextFlushUnderWay;
  if (rc) return rc;
  return StartNextRun(ctx);
}

ErrorCode StartNextRun(DocumentContext& ctx) {
  TextDocument& doc = Text(ctx);
  TextRunBuffer& run = doc.run;
  run.pieces.clear();
  run.text.clear();
  run.extras.clear();
  // The template's text moves into the run: it is emptied below in any case.
  AppendPiece(run, run.next, 0);
  run.next.start = run.next.end;
  run.next.text.clear();
  run.next.clusters.clear();
  run.next.unit_texts.clear();
  run.next.advances.clear();
  run.run = run.incoming;
  if (!run.run.has_request || !CurrentTextState(ctx)) return kOk;
  // Only the state's font is put back: the colours in force are what the calls since set.
  if (ErrorCode rc = SetCurrentFont(ctx, run.run.request, run.pieces[0].text_mode, run.run.forced, true, false))
    return rc;
  return SetWriteDirection(ctx, run.run.direction, run.run.flipped);
}

namespace {

ErrorCode WriteRun(DocumentContext& ctx) {
  TextDocument& doc = Text(ctx);
  TextRunBuffer& run = doc.run;
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs || !HasText(run)) return kOk;
  // The matrix set before the run's text at this level applies to it (a matrix set after
  // text flushed that text first).
  if (gs->pending_cm != kIdentityMatrix && !(gs->flags & kMatrixFlushUnderWay)) {
    gs->flags |= kMatrixFlushUnderWay;
    const Matrix m = gs->pending_cm;
    ErrorCode rc = EmitConcatMatrix(ctx, m);
    gs = CurrentTextState(ctx);
    gs->flags &= ~kMatrixFlushUnderWay;
    if (rc) return rc;
    gs->pending_cm = kIdentityMatrix;
  }
  SavedParams saved = SwapInParams(CurrentTextState(ctx)->text, run.run);
  ErrorCode rc = kOk;
  if (run.run.has_request) {
    rc = SetCurrentFont(ctx, run.run.request, run.pieces[0].text_mode, run.run.forced, false);
    if (rc == kOk) rc = SetWriteDirection(ctx, run.run.direction, run.run.flipped);
  }
  if (rc == kOk) {
    gs = CurrentTextState(ctx);
    MoveTextTo(*gs, run.pieces[0].start[0], run.pieces[0].start[1]);
    rc = DrawDecorations(ctx, run.pieces, run.run.direction);
  }
  if (rc == kOk) rc = WriteRunPieces(ctx, run);
  if (rc == kOk) {
    // The run ends where PDF's text position now stands.
    TextStateRecord& t = CurrentTextState(ctx)->text;
    float dx = run.pieces.back().end[0] - run.pieces.front().start[0];
    float dy = run.pieces.back().end[1] - run.pieces.front().start[1];
    t.point[0] += dx;
    t.point[1] += dy;
    // Td counts from the line start, which showing text does not move: only the
    // tracked position advances.
    t.matrix[4] += dx * t.matrix[0] + dy * t.matrix[2];
    t.matrix[5] += dx * t.matrix[1] + dy * t.matrix[3];
    EmptyRun(run);
  }
  if (GraphicsStateRecord* now = CurrentTextState(ctx)) Restore(now->text, saved);
  return rc;
}

}  // namespace

ErrorCode FlushRun(DocumentContext& ctx) {
  ErrorCode rc = WriteRun(ctx);
  if (rc != kOk) {
    // A run that cannot be written is dropped with its one failure, so later calls do not
    // meet it again.
    TextRunBuffer& run = Text(ctx).run;
    EmptyRun(run);
  }
  return rc;
}

}  // namespace docforge
