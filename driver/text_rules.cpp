// The rules of the driver's text that need no PDF call: where a font transform puts the
// characters, which text is Arabic, the Symbol face's codes and web addresses.
#include <algorithm>
#include <array>
#include <cmath>

#include "text_output.h"

namespace printbridge {

namespace {

// A transform entry this close to 0 counts as 0.
constexpr float kTransformEpsilon = 0.0001f;

bool NearZero(float v) { return std::fabs(v) <= kTransformEpsilon; }

// Faces whose fullwidth left parenthesis sits half an em too far in vertical text.
bool KeepsParenthesisShift(std::u16string_view face) {
  constexpr std::array<std::u16string_view, 4> kFaces = {u"@Batang", u"@BatangChe", u"@Gulim",
                                                         u"@GulimChe"};
  for (std::u16string_view f : kFaces)
    if (face == f) return true;
  return false;
}

struct UnitRange {
  char16_t first, last;
};
constexpr std::array<UnitRange, 3> kArabicRanges = {
    {{0x0600, 0x06FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}}};

// Each starts with 'h' or 'w' and holds a ':' or a '.', which FindWebAddresses tests first.
constexpr std::array<std::u16string_view, 3> kWebPrefixes = {u"http://", u"https://", u"www."};

bool EndsWebAddress(char16_t c) { return c == u' ' || c == u'\t' || c > 0x0080 || c == u'>' || c == u'"'; }

// Punctuation that ends a sentence or a clause after an address, not the address.
bool IsTrailingPunctuation(char16_t c) {
  return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?';
}

// The end of the address that starts at `start` behind a prefix of `prefixLength` units:
// before a closing bracket whose opening one is not inside it (text put in brackets
// around the address), and before trailing punctuation, which is never cut into the
// prefix.
size_t WebAddressEnd(std::u16string_view text, size_t start, size_t prefixLength) {
  constexpr std::u16string_view kOpening = u"([{", kClosing = u")]}";
  std::array<size_t, 3> open{};
  size_t end = start;
  for (; end < text.size() && !EndsWebAddress(text[end]); ++end) {
    if (const size_t k = kOpening.find(text[end]); k != std::u16string_view::npos) ++open[k];
    if (const size_t k = kClosing.find(text[end]); k != std::u16string_view::npos && open[k]-- == 0) break;
  }
  while (end > start + prefixLength && IsTrailingPunctuation(text[end - 1])) --end;
  return end;
}

}  // namespace

TextPlacement PlaceText(const XFORML& m, float unitsPerEm, int32_t dpi, bool verticalFace,
                        std::u16string_view face) {
  const float k = unitsPerEm * 72.0f / float(dpi > 0 ? dpi : 300);
  TextPlacement p;
  if (m.eM11 > 0 && m.eM22 > 0 && NearZero(m.eM12) && NearZero(m.eM21)) {
    p.size = std::fabs(m.eM22) * k;
    p.scaling = std::fabs(m.eM11 / m.eM22) * 100.0f;
    if (verticalFace) {
      p.mode = kTextVerticalUpright;
      p.matrix[0] = 0;
      p.matrix[1] = -k * m.eM11;
      p.matrix[2] = k * m.eM22;
      p.matrix[3] = 0;
      p.shift = p.size * 0.5f;
      p.size = 1.0f;
    }
  } else if (verticalFace && m.eM12 > 0 && m.eM21 < 0 && NearZero(m.eM11) && NearZero(m.eM22)) {
    p.mode = kTextRotated;
    p.verticalWriting = true;
    p.matrix[0] = -k * m.eM21;
    p.matrix[1] = 0;
    p.matrix[2] = 0;
    p.matrix[3] = k * m.eM12;
    p.size = 1.0f;
  } else {
    p.mode = kTextRotated;
    p.matrix[0] = k * m.eM11;
    p.matrix[1] = k * m.eM12;
    p.matrix[2] = k * m.eM21;
    p.matrix[3] = k * m.eM22;
    p.size = 1.0f;
  }
  if (!KeepsParenthesisShift(face)) p.shift = 0;
  // The glyphs advance along the transform's baseline; a vertical face drawn upright
  // advances by its vertical metrics, which its turned matrix lays along x.
  if (p.mode == kTextVerticalUpright) {
    p.em[0] = k * m.eM22;
  } else {
    p.em[0] = k * m.eM11;
    p.em[1] = k * m.eM12;
  }
  return p;
}

bool HasArabic(std::u16string_view text) {
  for (char16_t c : text)
    for (const UnitRange& r : kArabicRanges)
      if (c >= r.first && c <= r.last) return true;
  return false;
}

void ApplySymbolRule(std::u16string_view face, std::u16string_view text, std::u16string& shown) {
  shown.assign(text);
  if (face == u"Symbol")
    for (char16_t& c : shown) c = char16_t(c & 0x0FFF);
}

uint32_t PackGlyphEntry(uint32_t glyph, float advanceThousandths) {
  const float advance = std::clamp(std::round(advanceThousandths), 0.0f, 65535.0f);
  return (uint32_t(advance) << 16) | (glyph & 0xFFFF);
}

std::vector<TextSpan> FindWebAddresses(std::u16string_view text) {
  std::vector<TextSpan> spans;
  // Every prefix holds a ':' or a '.', so most lines of text are answered by one scan.
  if (std::none_of(text.begin(), text.end(), [](char16_t c) { return c == u':' || c == u'.'; })) return spans;
  for (size_t i = 0; i < text.size();) {
    size_t prefix_length = 0;
    if (text[i] == u'h' || text[i] == u'w')
      for (std::u16string_view prefix : kWebPrefixes)
        if (text.substr(i).starts_with(prefix)) prefix_length = prefix.size();
    if (!prefix_length) {
      ++i;
      continue;
    }
    const size_t end = WebAddressEnd(text, i, prefix_length);
    spans.push_back(TextSpan{i, end});
    i = end;
  }
  return spans;
}

}  // namespace printbridge
