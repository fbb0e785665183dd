#include "programs/truetype/glyph_check.h"

namespace zuf {

namespace {

constexpr std::size_t kHeaderSize = 10;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }

// Glyph records are padded to at most four bytes past what they describe: a record that
// goes on further holds bytes no reader looks at, as a glyf table overwritten (with
// zeros, or noise) or one read through offsets it was not written with does.
constexpr std::size_t kMaxPadding = 3;

GlyphShape CheckSimple(const uint8_t* g, std::size_t length, int contours) {
  std::size_t at = kHeaderSize;
  if (at + 2 * std::size_t(contours) + 2 > length) return GlyphShape::kDamaged;
  int32_t last = -1;
  for (int i = 0; i < contours; ++i, at += 2) {
    int32_t end = U16(g + at);
    if (end <= last) return GlyphShape::kDamaged;
    last = end;
  }
  const std::size_t points = std::size_t(last) + 1;
  const std::size_t instructions = U16(g + at);
  at += 2 + instructions;
  if (at > length) return GlyphShape::kDamaged;
  constexpr uint8_t kXShort = 0x02, kYShort = 0x04, kRepeat = 0x08, kXSame = 0x10, kYSame = 0x20;
  std::size_t coordinates = 0;
  for (std::size_t p = 0; p < points;) {
    if (at >= length) return GlyphShape::kDamaged;
    const uint8_t flag = g[at++];
    std::size_t times = 1;
    if (flag & kRepeat) {
      if (at >= length) return GlyphShape::kDamaged;
      times += g[at++];
    }
    if (p + times > points) return GlyphShape::kDamaged;
    p += times;
    const std::size_t x = (flag & kXShort) ? 1 : (flag & kXSame) ? 0 : 2;
    const std::size_t y = (flag & kYShort) ? 1 : (flag & kYSame) ? 0 : 2;
    coordinates += times * (x + y);
  }
  at += coordinates;
  return at <= length && length - at <= kMaxPadding ? GlyphShape::kSimple : GlyphShape::kDamaged;
}

// A header without contours draws nothing; readers take it as it is, followed by its
// instructions at most.
GlyphShape CheckWithoutContours(const uint8_t* g, std::size_t length) {
  if (length < kHeaderSize + 2) return GlyphShape::kSimple;
  const std::size_t described = kHeaderSize + 2 + U16(g + kHeaderSize);
  return described <= length && length - described <= kMaxPadding ? GlyphShape::kSimple : GlyphShape::kDamaged;
}

GlyphShape CheckComposite(const uint8_t* g, std::size_t length, uint32_t numGlyphs,
                          std::vector<uint16_t>* components) {
  std::vector<uint16_t> ids;
  std::size_t at = 0;
  bool instructions = false;
  if (!WalkComponentRecords(g, length, ids, &at, &instructions)) return GlyphShape::kDamaged;
  for (uint16_t id : ids)
    if (id >= numGlyphs) return GlyphShape::kDamaged;
  if (instructions) {
    if (at + 2 > length || at + 2 + U16(g + at) > length) return GlyphShape::kDamaged;
  }
  if (components) components->insert(components->end(), ids.begin(), ids.end());
  return GlyphShape::kComposite;
}

}  // namespace

bool WalkComponentRecords(const uint8_t* glyph, std::size_t length, std::vector<uint16_t>& components,
                          std::size_t* end, bool* instructions) {
  constexpr uint16_t kArgsAreWords = 0x0001, kHaveScale = 0x0008, kMoreComponents = 0x0020,
                     kXYScale = 0x0040, kTwoByTwo = 0x0080, kHaveInstructions = 0x0100;
  std::size_t at = kHeaderSize;
  uint16_t flags = 0;
  bool any_instructions = false;
  do {
    if (at + 4 > length) return false;
    flags = U16(glyph + at);
    components.push_back(U16(glyph + at + 2));
    any_instructions = any_instructions || (flags & kHaveInstructions);
    at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
    at += (flags & kHaveScale) ? 2 : (flags & kXYScale) ? 4 : (flags & kTwoByTwo) ? 8 : 0;
    if (at > length) return false;
  } while (flags & kMoreComponents);
  if (end) *end = at;
  if (instructions) *instructions = any_instructions;
  return true;
}

GlyphShape CheckGlyphData(const uint8_t* glyph, std::size_t length, uint32_t numGlyphs,
                          std::vector<uint16_t>* components) {
  if (length == 0) return GlyphShape::kEmpty;
  if (length < kHeaderSize) return GlyphShape::kDamaged;
  const int contours = static_cast<int16_t>(U16(glyph));
  // A composite says -1; readers refuse any other negative count.
  if (contours == -1) {
    if (S16(glyph + 2) > S16(glyph + 6) || S16(glyph + 4) > S16(glyph + 8)) return GlyphShape::kDamaged;
    return CheckComposite(glyph, length, numGlyphs, components);
  }
  if (contours < 0) return GlyphShape::kDamaged;
  if (contours == 0) return CheckWithoutContours(glyph, length);
  // A box whose corners are the wrong way round bounds no outline.
  if (S16(glyph + 2) > S16(glyph + 6) || S16(glyph + 4) > S16(glyph + 8)) return GlyphShape::kDamaged;
  return CheckSimple(glyph, length, contours);
}

}  // namespace zuf
