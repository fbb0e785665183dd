// Sequences in shown text: the run writes a unit at a time, so each sequence is cut out
// of the text and shown as its glyph, with the sequence as that glyph's text.
#include "text/text_sequences.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <string>
#include <vector>

#include "core/document_context.h"
#include "core/u16_string.h"
#include "text/font_selection.h"
#include "text/font_service.h"
#include "text/text_run.h"
#include "text/text_state_ops.h"

namespace docforge {
namespace {

struct Sequence {
  size_t start = 0, length = 0;
  uint32_t character = 0, selector = 0;
};

// The first sequence at or after `from`; false when there is none.
bool NextSequence(std::u16string_view s, size_t from, Sequence* seq) {
  for (size_t i = from; i < s.size();) {
    size_t n = 0, m = 0;
    const uint32_t c = CodePointAt(s, i, &n);
    uint32_t selector = i + n < s.size() ? CodePointAt(s, i + n, &m) : 0;
    if (!IsVariationSelector(selector)) selector = 0, m = 0;
    if (c > 0xFFFF || selector != 0) {
      *seq = Sequence{i, n + m, c, selector};
      return true;
    }
    i += n;
  }
  return false;
}

// How a sequence is shown.
struct SequenceGlyph {
  bool by_glyph = false;  // as `glyph`; otherwise as the character `unit` alone
  uint16_t glyph = 0;
  uint16_t advance = 0;   // in 1/1000 em along the line or column
  char16_t unit = 0;
};

// Selects the current font for `text_mode` and finds how the face shows the sequence.
ErrorCode FindSequenceGlyph(DocumentContext& ctx, std::u16string_view shown, const Sequence& seq, int32_t text_mode,
                            SequenceGlyph* out) {
  *out = SequenceGlyph{};
  // Without a glyph of its own a character beyond the Basic Multilingual Plane is shown
  // as the replacement character; one within it as itself, the selector left out.
  out->unit = seq.character > 0xFFFF ? u'\uFFFD' : shown[seq.start];
  GraphicsStateRecord* gs = CurrentTextState(ctx);
  if (!gs) return kOk;
  TextDocument& doc = Text(ctx);
  if (ErrorCode rc = SetCurrentFont(ctx, gs->font_request, text_mode, doc.run.incoming.forced, true)) return rc;
  const SelectedFont sel = CurrentTextState(ctx)->text.selected;
  const bool vertical = InVerticalRun(sel);
  const int32_t ri = vertical ? sel.record_v : sel.record_h;
  if (ri < 0) return kOk;
  const FontRecord& r = doc.fonts[static_cast<size_t>(ri)];
  const FontKey key = r.font_key;
  const bool writes_glyphs = IsGlyphFormKind(r.font_kind) && SubtypeOf(r) != FontSubtype::kType1;
  zuf::CFS_FontInfo* info = nullptr;
  if (ErrorCode rc = GetCachedFontInfo(ctx, key.name, key.weight, key.italic, &info)) return rc;
  uint16_t glyph = 0, own = 0;
  const int found = info->FS_GetSequenceGlyphIndex(seq.character, seq.selector, vertical, &glyph);
  // A font file the system could not read fails the show: the pair is not left out.
  if (found == zuf::FS_ERR_READ) return ReportFontError(ctx, kFontGlyphIndex, key.name, *info);
  if (found == -1 && seq.character > 0xFFFF && (writes_glyphs || doc.missing_glyph_error)) {
    // The face's lack is reported as for any character, under its own name. A glyph font
    // shows the missing character as glyph 0 that still stands for it; a font that writes
    // characters as the replacement character.
    int presence = 0;
    EudcFace eudc;
    if (ErrorCode rc = QueryGlyphPresence(ctx, *info, key.name, shown[seq.start], &presence, &eudc,
                                          doc.missing_glyph_error, seq.character)) return rc;
    if (!writes_glyphs) return kOk;
    RecordMissingGlyph(ctx, shown[seq.start], key.name);
  } else if (found != 0) {
    return kOk;  // a Type 1 face, or a face without the character
  }
  // A font that writes characters shows the character itself where the pair takes its
  // own glyph; a glyph font keeps the whole sequence as the glyph's text.
  if (found == 0 && seq.character <= 0xFFFF && !writes_glyphs &&
      info->FS_GetSequenceGlyphIndex(seq.character, 0, vertical, &own) == 0 && own == glyph)
    return kOk;
  out->by_glyph = true;
  out->glyph = glyph;
  out->advance = 1000;
  if (!vertical) return QueryGlyphWidth(ctx, *info, key.name, glyph, &out->advance);
  return kOk;
}

// The text a sequence at shown[seq] stands for: its cluster's text when one cluster holds
// exactly the sequence, else the sequence.
std::u16string SequenceText(std::u16string_view source, std::u16string_view shown, const Sequence& seq,
                            const ClusterRecord* clusters, int32_t cluster_count) {
  for (int32_t i = 0; clusters && i < cluster_count; ++i) {
    if (clusters[i].glyphStart != seq.start) continue;
    const size_t g1 = i + 1 < cluster_count ? clusters[i + 1].glyphStart : shown.size();
    const size_t t0 = clusters[i].textStart, t1 = i + 1 < cluster_count ? clusters[i + 1].textStart : source.size();
    if (g1 == seq.start + seq.length && t0 < t1 && t1 <= source.size())
      return std::u16string(source.substr(t0, t1 - t0));
  }
  return std::u16string(shown.substr(seq.start, seq.length));
}

// The text of a glyph as every reader decodes it: some decode a surrogate pair only when
// it is the whole text, so the selectors of the supplement (U+E0100-U+E01EF), which show
// nothing, are left out of a longer text.
std::u16string ReadableText(std::u16string text) {
  if (text.size() <= 2) return text;
  std::u16string kept;
  for (size_t i = 0, n = 0; i < text.size(); i += n) {
    if (!IsVariationSelector(CodePointAt(text, i, &n)) || n == 1) kept.append(text, i, n);
  }
  return kept.empty() ? text : kept;
}

// Shows shown[from, to), which holds no sequence, with the clusters that start in it.
ErrorCode ShowSpan(DocumentContext& ctx, std::u16string_view source, std::u16string_view shown, size_t from,
                   size_t to, int32_t text_mode, const ClusterRecord* clusters, int32_t cluster_count) {
  const std::u16string_view part = shown.substr(from, to - from);
  if (text_mode == kTextUnicode) return ShowText(ctx, part, part, kTextUnicode, nullptr, 0, {});
  // The span's clusters keep their places in the source, which ends where the first
  // cluster after the span begins.
  std::vector<ClusterRecord> own;
  size_t source_end = source.size();
  for (int32_t i = 0; clusters && i < cluster_count; ++i) {
    const size_t g = clusters[i].glyphStart;
    if (g >= from && g < to) own.push_back({clusters[i].textStart, static_cast<uint16_t>(g - from)});
    if (g >= to && clusters[i].textStart < source_end) {
      source_end = clusters[i].textStart;
      break;
    }
  }
  return ShowText(ctx, source.substr(0, source_end), part, text_mode, own.data(), static_cast<int32_t>(own.size()),
                  {});
}

ErrorCode ShowSequence(DocumentContext& ctx, const std::u16string& text, std::u16string_view shown,
                       const Sequence& seq, int32_t text_mode) {
  SequenceGlyph found;
  if (ErrorCode rc = FindSequenceGlyph(ctx, shown, seq, text_mode, &found)) return rc;
  const ClusterRecord one{0, 0};
  if (!found.by_glyph) {
    const std::u16string_view unit(&found.unit, 1);
    if (text_mode == kTextUnicode) return ShowText(ctx, unit, unit, kTextUnicode, nullptr, 0, {});
    return ShowText(ctx, text, unit, text_mode, &one, 1, {});
  }
  const char16_t glyph = found.glyph;
  return ShowText(ctx, text, std::u16string_view(&glyph, 1), kTextGlyphs, &one, 1, {found.advance});
}

}  // namespace

bool HasSequences(std::u16string_view text) {
  // Every sequence holds a surrogate or a selector of U+FE00-U+FE0F, so text with neither,
  // as nearly all text is, is passed over by one cheap look at each unit, several units
  // at a time without a branch between them.
  auto candidate = [](char16_t u) -> unsigned {
    return unsigned{static_cast<char16_t>(u - 0xD800) < 0x800} | unsigned{static_cast<char16_t>(u - 0xFE00) < 0x10};
  };
  const size_t n = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time: an unsigned u - base < limit is a signed compare once both
  // sides have their top bit flipped.
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i surrogates = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i selectors = _mm_set1_epi16(static_cast<short>(0xFE00));
  const __m128i surrogate_limit = _mm_set1_epi16(static_cast<short>(0x800 ^ 0x8000));
  const __m128i selector_limit = _mm_set1_epi16(static_cast<short>(0x10 ^ 0x8000));
  for (; i + 8 <= n; i += 8) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i s = _mm_xor_si128(_mm_sub_epi16(u, surrogates), flip);
    const __m128i f = _mm_xor_si128(_mm_sub_epi16(u, selectors), flip);
    const __m128i hit = _mm_or_si128(_mm_cmplt_epi16(s, surrogate_limit), _mm_cmplt_epi16(f, selector_limit));
    if (_mm_movemask_epi8(hit) != 0) break;
  }
#else
  for (; i + 16 <= n; i += 16) {
    unsigned any = 0;
    for (size_t k = 0; k < 16; ++k) any |= candidate(text[i + k]);
    if (any) break;
  }
#endif
  for (; i < n; ++i) {
    if (candidate(text[i])) {
      Sequence seq;
      return NextSequence(text, 0, &seq);
    }
  }
  return false;
}

ErrorCode ShowSequencedText(DocumentContext& ctx, std::u16string_view source, std::u16string_view shown,
                            int32_t text_mode, const ClusterRecord* clusters, int32_t cluster_count) {
  size_t at = 0;
  Sequence seq;
  while (NextSequence(shown, at, &seq)) {
    if (seq.start > at) {
      if (ErrorCode rc = ShowSpan(ctx, source, shown, at, seq.start, text_mode, clusters, cluster_count)) return rc;
    }
    const std::u16string text =
        ReadableText(text_mode == kTextUnicode ? std::u16string(shown.substr(seq.start, seq.length))
                                               : SequenceText(source, shown, seq, clusters, cluster_count));
    if (ErrorCode rc = ShowSequence(ctx, text, shown, seq, text_mode)) return rc;
    at = seq.start + seq.length;
  }
  if (at < shown.size()) return ShowSpan(ctx, source, shown, at, shown.size(), text_mode, clusters, cluster_count);
  return kOk;
}

ErrorCode MeasureSequencedText(DocumentContext& ctx, std::u16string_view text, int32_t text_mode, float* width) {
  *width = 0;
  size_t at = 0;
  Sequence seq;
  double sum = 0;
  auto measure = [&](std::u16string_view part) -> ErrorCode {
    float w = 0;
    if (ErrorCode rc = MeasureText(ctx, part, text_mode, &w)) return rc;
    sum += w;
    return kOk;
  };
  for (bool more = NextSequence(text, 0, &seq); more; more = NextSequence(text, at, &seq)) {
    if (ErrorCode rc = measure(text.substr(at, seq.start - at))) return rc;
    SequenceGlyph found;
    if (ErrorCode rc = FindSequenceGlyph(ctx, text, seq, text_mode, &found)) return rc;
    if (!found.by_glyph) {
      if (ErrorCode rc = measure(std::u16string_view(&found.unit, 1))) return rc;
    } else if (GraphicsStateRecord* gs = CurrentTextState(ctx)) {
      sum += GlyphTextWidth(gs->text, found.advance, 1, 0);
    }
    at = seq.start + seq.length;
  }
  if (ErrorCode rc = measure(text.substr(at))) return rc;
  *width = static_cast<float>(sum);
  return kOk;
}

}  // namespace docforge
