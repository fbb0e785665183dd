// CFS_Truetype: advance widths of characters and glyphs, the default width and the
// outline text metrics. A zero unitsPerEm or cell height is a malformed font (8).
#include <cmath>
#include <vector>

#include "programs/font_utils.h"
#include "programs/truetype/truetype_font.h"

namespace zuf {

namespace {

constexpr char16_t kFirstNonControl = 0x20;
constexpr char16_t kFirstFullWidthVertical = 0x100;

bool IsControl(char16_t c) { return c >= 1 && c < kFirstNonControl; }

// value / unit x s, rounded half away from zero.
long ScaleRound(double value, double unit, double s) { return std::lround(value / unit * s); }

// Widths leave as 16-bit values: one beyond them (a large advance over a tiny em) is
// held at the largest value rather than wrapped.
uint16_t WidthValue(double width) {
  return width >= 65535.0 ? uint16_t{65535} : width <= 0 ? uint16_t{0} : static_cast<uint16_t>(width);
}

// Where a width operation records a failure of its tables.
struct WidthSite {
  const char* message;
  int emptyIndex;  // no advance widths (code 1)
  int zeroIndex;   // a unit of 0 (code 8)
};

// The unit of a width operation: unitsPerEm for a negative (or zero) size, the cell
// height for a positive one. 0, or the failure recorded in the font.
int WidthUnit(CFS_BaseFont& font, const TrueTypeTables& t, int size, const WidthSite& site,
              double& unit) {
  if (t.hmtx.advances.empty()) return font.SetError(site.message, site.emptyIndex, FS_ERR_FAILED);
  unit = size > 0 ? t.hmtx.cellHeight : t.head.unitsPerEm;
  if (unit == 0) return font.SetError(site.message, site.zeroIndex, FS_ERR_BAD_FONT);
  return 0;
}

constexpr WidthSite kCharWidthSite{"CFS_Truetype::GetCharWidthMP", 15, 16};

}  // namespace

int32_t CFS_Truetype::Advance(uint16_t glyph) const {
  const std::vector<int32_t>& a = tables_->hmtx.advances;
  return glyph < a.size() ? a[glyph] : a.back();
}

namespace {

enum class CharKind { kControl, kMapped, kMissing };

// The per-character walk of the width operations. Control characters and unmapped
// characters count as missing (result -1, the first index stored once) and unmapped
// ones take `fallback`; in stop mode an unmapped character ends the walk with 4.
template <class Visit>
int WalkCharacters(CFS_Truetype& font, const char16_t* text, int count, bool stopAtMissing,
                   uint16_t* firstMissing, bool vertical, uint16_t fallback, Visit visit) {
  int result = 0;
  bool missingStored = false;
  auto noteMissing = [&](int i) {
    if (firstMissing && !missingStored) *firstMissing = static_cast<uint16_t>(i);
    missingStored = true;
  };
  for (int i = 0; i < count; ++i) {
    char16_t c = text[i];
    if (IsControl(c)) {
      noteMissing(i);
      if (result == 0) result = -1;
      visit(c, CharKind::kControl, uint16_t{0});
      continue;
    }
    uint16_t g = 0;
    if (font.GetCMapGlyphIndex(c, &g, vertical) == 0) {
      visit(c, CharKind::kMapped, g);
      continue;
    }
    noteMissing(i);
    if (stopAtMissing) return FS_ERR_MISSING_GLYPH;
    if (result == 0) result = -1;
    visit(c, CharKind::kMissing, fallback);
  }
  return result;
}

}  // namespace

int CFS_Truetype::GetCharWidthMP(const char16_t* text, int count, bool stopAtMissing,
                                 uint16_t* firstMissing, int16_t size, uint16_t* widths,
                                 bool vertical) {
  const char* kMessage = "CFS_Truetype::GetCharWidthMP";
  double unit = 0;
  if (int rc = WidthUnit(*this, *tables_, size, kCharWidthSite, unit)) return rc;
  int s = std::abs(size);
  try {
    uint16_t fallback = tables_->os2.version >= 2 ? DefaultGlyph(false) : 0;
    uint16_t* out = widths;
    int result = WalkCharacters(*this, text, count, stopAtMissing, firstMissing, vertical, fallback,
                                [&](char16_t c, CharKind kind, uint16_t g) {
                                  if (kind == CharKind::kControl)
                                    *out = 0;
                                  else if (vertical && kind == CharKind::kMapped && c >= kFirstFullWidthVertical)
                                    *out = static_cast<uint16_t>(s);
                                  else if (size > 0)
                                    *out = WidthValue(Advance(g) / unit * size);
                                  else
                                    *out = WidthValue(double(ScaleRound(Advance(g), unit, s)));
                                  ++out;
                                });
    if (result == FS_ERR_MISSING_GLYPH) return SetError(kMessage, 17, FS_ERR_MISSING_GLYPH);
    return result;
  } catch (FS_ERROR code) {
    SetError(kMessage, 67, code);
    return FS_ERR_READ;
  }
}

int CFS_Truetype::GetTextWidth(const char16_t* text, int count, bool stopAtMissing,
                               uint16_t* firstMissing, int16_t size, float* width,
                               bool vertical) {
  const char* kMessage = "CFS_Truetype::GetTextWidth";
  double unit = 0;
  if (int rc = WidthUnit(*this, *tables_, size, {kMessage, 91, 92}, unit)) return rc;
  int s = std::abs(size);
  double sum = 0;
  int result = 0;
  try {
    uint16_t fallback = tables_->os2.version >= 2 ? DefaultGlyph(false) : 0;
    result = WalkCharacters(*this, text, count, stopAtMissing, firstMissing, vertical, fallback,
                            [&](char16_t c, CharKind kind, uint16_t g) {
                              if (kind == CharKind::kControl) return;
                              // A full-width vertical character advances one em.
                              bool fullEm = vertical && kind == CharKind::kMapped && c >= kFirstFullWidthVertical;
                              sum += fullEm ? unit : Advance(g);
                            });
    if (result == FS_ERR_MISSING_GLYPH) return SetError(kMessage, 93, FS_ERR_MISSING_GLYPH);
  } catch (FS_ERROR code) {
    SetError(kMessage, 69, code);
    return FS_ERR_READ;
  }
  *width = size > 0 ? static_cast<float>(sum / unit * size)
                    : static_cast<float>(ScaleRound(sum, unit, s));
  return result;
}

int CFS_Truetype::GetGlyphWidth(const uint16_t* glyphs, int count, int size, uint16_t* widths) {
  double unit = 0;
  if (size == 0) {
    // Advances in font units need no unit.
    if (tables_->hmtx.advances.empty()) return SetError(kCharWidthSite.message, 15, FS_ERR_FAILED);
  } else if (int rc = WidthUnit(*this, *tables_, size, kCharWidthSite, unit)) {
    return rc;
  }
  int s = std::abs(size);
  for (int i = 0; i < count; ++i) {
    int32_t advance = Advance(glyphs[i]);
    if (size < 0)
      widths[i] = WidthValue(double(ScaleRound(advance, unit, s)));
    else if (size > 0)
      widths[i] = WidthValue(double(int64_t(advance) * s / int64_t(unit)));
    else
      widths[i] = static_cast<uint16_t>(advance);
  }
  return 0;
}

int CFS_Truetype::GetTrueTypeDefaultCharWidth(int16_t size, uint16_t* width) {
  double unit = 0;
  if (int rc = WidthUnit(*this, *tables_, size, {"CFS_Truetype::GetTrueTypeDefaultCharWidth", 15, 154}, unit))
    return rc;
  const std::vector<int32_t>& advances = tables_->hmtx.advances;
  std::vector<int32_t> sorted(advances);
  SortInts(sorted.data(), 0, static_cast<int>(sorted.size()) - 1);
  // The most frequent advance; the smallest on ties.
  int32_t best = sorted[0];
  std::size_t bestCount = 0;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i > bestCount) {
      bestCount = j - i;
      best = sorted[i];
    }
    i = j;
  }
  // Glyphs beyond the table all take its last advance.
  int64_t beyond = int64_t(tables_->maxp.numGlyphs) - int64_t(advances.size());
  int32_t advance = beyond <= int64_t(bestCount) ? best : advances.back();
  *width = WidthValue(double(std::lround(double(advance) * std::abs(size) / unit)));
  return 0;
}

bool CFS_Truetype::IsFixedWidthFont() {
  if (tables_->hmtx.advances.empty()) return false;
  uint16_t l = 0, m = 0;
  GetCMapGlyphIndex(u'l', &l, false);
  GetCMapGlyphIndex(u'm', &m, false);
  return Advance(l) == Advance(m);
}

int CFS_Truetype::GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) {
  const Os2Table& os2 = tables_->os2;
  OutlineMetricsSource source{double(os2.usWinAscent) + os2.usWinDescent, double(os2.usWinAscent),
                              double(os2.xAvgCharWidth), static_cast<uint16_t>(os2.usFirstCharIndex - 2),
                              static_cast<uint16_t>(os2.usLastCharIndex >= 256 ? 255 : os2.usLastCharIndex)};
  return FillOutlineTextMetrics(out, size, source, "CFS_Truetype::GetOutlineTextMetrics");
}

int CFS_Truetype::FillOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size, const OutlineMetricsSource& source,
                                         const char* message) {
  const HeadTable& head = tables_->head;
  double T = source.cell;
  double s = std::abs(size);
  if (T == 0 || head.unitsPerEm == 0) return SetError(message, 155, FS_ERR_BAD_FONT);
  long ascent = std::lround(source.ascent * s / T);
  long descent = static_cast<long>(s) - ascent;
  long leading = std::lround((T - head.unitsPerEm) / T * s);
  long avg = std::lround(source.averageWidth / T * s);
  long maxWidth = std::lround((double(head.xMax) - head.xMin) / T * s);
  out->firstChar = source.firstChar;
  out->lastChar = source.lastChar;
  bool italic = tables_->post.italicAngle != 0;
  out->italic = italic ? 1 : 0;
  out->italicAngle = italic ? -15 : 0;
  double k = 1;
  if (size < 0) {
    // Scale so that the em, not the cell, is s units.
    if (s - leading <= 0) return SetError(message, 155, FS_ERR_BAD_FONT);
    k = leading / (s - leading) + 1;
    ascent = static_cast<long>(ascent * k);
    descent = static_cast<long>(descent * k);
    avg = static_cast<long>(avg * k);
    maxWidth = static_cast<long>(maxWidth * k);
    leading = static_cast<long>(leading * k);
  }
  auto box = [&](int16_t v) { return static_cast<int32_t>(std::lround(v * k / T * s)); };
  out->ascent = static_cast<int32_t>(ascent);
  out->descent = static_cast<int32_t>(descent);
  out->internalLeading = static_cast<int32_t>(leading);
  out->avgCharWidth = static_cast<int32_t>(avg);
  out->maxCharWidth = static_cast<int32_t>(maxWidth);
  out->bboxXMin = box(head.xMin);
  out->bboxXMax = box(head.xMax);
  out->bboxYMax = box(head.yMax);
  out->bboxYMin = box(head.yMin);
  return 0;
}

}  // namespace zuf
