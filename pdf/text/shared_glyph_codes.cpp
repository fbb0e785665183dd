// Further codes for glyphs shown for several characters, and the /CIDToGIDMap that
// sends them back to their glyphs.
#include "text/shared_glyph_codes.h"

#include "text/font_output.h"
#include "text/font_routes.h"

namespace docforge {

namespace {
constexpr uint32_t kCodeLimit = 0x10000;  // two-byte codes

// A code above the face's glyph ids for `glyph`; once none is left there, the highest
// glyph id that no code of the record has taken, which the route sends to `glyph` all the
// same; the glyph itself when no code is left at all.
uint32_t NewFurtherCode(FontRecord& r, zuf::CFS_FontInfo& info, uint16_t glyph) {
  if (r.next_further_code == 0) {
    int count = info.FS_GetGlyphCount();
    r.next_further_code = count > 0 ? static_cast<uint32_t>(count) : kCodeLimit;
  }
  uint32_t code = glyph;
  if (r.next_further_code < kCodeLimit) {
    code = r.next_further_code++;
  } else {
    if (r.next_free_below == 0) r.next_free_below = kCodeLimit;
    while (r.next_free_below > 1 && code == glyph) {
      const uint32_t candidate = --r.next_free_below;
      if (!r.code_to_unicode.count(candidate) && !r.code_texts.count(candidate) && !r.further_glyphs.count(candidate))
        code = candidate;
    }
    if (code == glyph) return glyph;
  }
  r.further_glyphs.emplace(code, glyph);
  return code;
}

// Whether the glyph id is taken as a further code of another glyph, so that it cannot be
// the glyph's own code.
bool TakenByAnother(const FontRecord& r, uint16_t glyph) {
  auto further = r.further_glyphs.find(glyph);
  return further != r.further_glyphs.end() && further->second != glyph;
}
}  // namespace

uint32_t GlyphCodeFor(FontRecord& r, zuf::CFS_FontInfo& info, uint16_t glyph, char16_t unit) {
  auto first = r.code_to_unicode.find(glyph);
  const bool taken = TakenByAnother(r, glyph);
  if (!taken && (first == r.code_to_unicode.end() || first->second == unit)) return glyph;
  // Only a route that sends a code to its glyph (a /CIDToGIDMap, or the charset of the
  // CFF program written for the codes) can give a glyph a second code.
  if (FurtherCodesOf(r.font_type_code) == FurtherCodes::kNone) return glyph;
  auto known = r.further_codes.find({glyph, unit});
  if (known != r.further_codes.end()) return known->second;
  uint32_t code = NewFurtherCode(r, info, glyph);
  if (code != glyph) r.further_codes.emplace(std::make_pair(glyph, unit), code);
  return code;
}

uint32_t ClusterCodeFor(FontRecord& r, zuf::CFS_FontInfo& info, uint16_t glyph, const std::u16string& text) {
  const bool taken = TakenByAnother(r, glyph);
  if (!taken) {
    auto first = r.code_texts.try_emplace(glyph, text).first;
    if (first->second == text) return glyph;
  }
  if (FurtherCodesOf(r.font_type_code) == FurtherCodes::kNone) return glyph;
  auto known = r.further_text_codes.find({glyph, text});
  if (known != r.further_text_codes.end()) return known->second;
  uint32_t code = NewFurtherCode(r, info, glyph);
  if (code == glyph) return glyph;
  r.further_text_codes.emplace(std::make_pair(glyph, text), code);
  r.code_texts.emplace(code, text);
  return code;
}

std::vector<uint16_t> GlyphsOfCodes(const FontRecord& r) {
  std::vector<uint16_t> glyphs;
  for (const auto& [code, unicode] : r.code_to_unicode) {
    if (!r.further_glyphs.count(code)) glyphs.push_back(static_cast<uint16_t>(code));
  }
  return glyphs;
}

std::vector<uint8_t> CidToGidMapBytes(const FontRecord& r) {
  if (r.further_glyphs.empty() || r.code_to_unicode.empty()) return {};
  uint32_t highest = r.code_to_unicode.rbegin()->first;
  std::vector<uint8_t> bytes(2 * (size_t{highest} + 1), 0);
  for (const auto& [code, unicode] : r.code_to_unicode) {
    auto further = r.further_glyphs.find(code);
    uint32_t glyph = further != r.further_glyphs.end() ? further->second : code;
    bytes[2 * code] = static_cast<uint8_t>(glyph >> 8);
    bytes[2 * code + 1] = static_cast<uint8_t>(glyph & 0xFF);
  }
  return bytes;
}

ErrorCode BuildCidToGidMap(DocumentContext& ctx, FontRecord& r) {
  std::vector<uint8_t> bytes = CidToGidMapBytes(r);
  if (bytes.empty()) return kOk;
  return CompressIntoStream(ctx, bytes, &r.descendant.cid_to_gid);
}

}  // namespace docforge
