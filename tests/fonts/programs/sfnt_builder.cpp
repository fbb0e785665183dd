/*
 * Builds TrueType font bytes in memory for tests. Big-endian writers feed encoders for simple and
 * composite glyf records and for a format 4 cmap. FontSpec::Build turns its fields into one byte
 * vector per table in a tag-keyed map, applies extraTables as replacements and dropTables as
 * removals, and hands the map to AssembleSfnt, which writes the offset table, the directory and
 * the padded tables. Table checksums and the directory's search fields are written as zero.
 */
#include "sfnt_builder.h"

#include <fstream>

namespace fonttest {

// Only the low 16 bits are written, high byte first: 0x12345 becomes 0x23 0x45, and negative
// values arrive as their two's-complement bits.
void PutU16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

void PutU32(Bytes& b, uint32_t v) {
  PutU16(b, v >> 16);
  PutU16(b, v & 0xFFFF);
}

// Copies exactly four bytes, so tag must have at least four characters.
void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// The box is always 0, 0, 500, 500, whatever the points are.
Bytes ContourGlyph(const std::vector<std::pair<int, int>>& points, const std::vector<bool>& onCurve) {
  Bytes g;
  PutU16(g, 1);  // one contour
  for (int v : {0, 0, 500, 500}) PutU16(g, static_cast<uint16_t>(v));
  PutU16(g, static_cast<uint32_t>(points.size() - 1));  // end point of the contour
  PutU16(g, 0);  // no instructions
  // Flag 0x01 marks a point on-curve; with no short-vector or same bits set, every coordinate is a
  // signed 16-bit delta.
  for (bool on : onCurve) g.push_back(on ? 0x01 : 0x00);  // word coordinates
  int last = 0;
  // Deltas from the previous point: x values 0, 500, 250 give 0, 500 and -250, the last written as
  // 0xFF06.
  for (const auto& p : points) {  // coordinates are deltas
    PutU16(g, static_cast<uint16_t>(p.first - last));
    last = p.first;
  }
  last = 0;
  for (const auto& p : points) {
    PutU16(g, static_cast<uint16_t>(p.second - last));
    last = p.second;
  }
  // Keeps every glyph at an even length, so a short loca, which stores half the offset, can
  // address the next glyph.
  if (g.size() % 2) g.push_back(0);
  return g;
}

Bytes SimpleGlyph() { return ContourGlyph({{0, 0}, {500, 0}, {250, 500}}, {true, true, true}); }

Bytes CompositeGlyph(const std::vector<Component>& components) {
  Bytes g;
  // A contour count of -1 marks the glyph as composite.
  PutU16(g, 0xFFFF);  // numberOfContours -1
  for (int v : {0, 0, 500, 500}) PutU16(g, static_cast<uint16_t>(v));
  for (std::size_t i = 0; i < components.size(); ++i) {
    uint16_t flags = 0x0001 | components[i].extraFlags;  // word arguments
    // MORE_COMPONENTS (0x0020) is set on every component but the last.
    if (i + 1 < components.size()) flags |= 0x0020;
    PutU16(g, flags);
    PutU16(g, components[i].glyph);
    PutU32(g, 0);  // dx, dy
    // A scale flag (0x0008) in extraFlags is followed by 1.0 as F2Dot14 (0x4000); any other extra
    // flag adds only its bit, no bytes.
    if (flags & 0x0008) PutU16(g, 0x4000);
  }
  return g;
}

Bytes CmapTable(const std::vector<CmapSegment>& segments, const std::vector<uint16_t>& glyphIds,
                uint16_t encoding) {
  Bytes sub;
  uint16_t segCount = static_cast<uint16_t>(segments.size());
  PutU16(sub, 4);
  // 14 header bytes, the reserved pad and four arrays of segCount words: the default two segments
  // give 16 + 16 = 32.
  PutU16(sub, 16 + 8 * segCount + 2 * glyphIds.size());
  PutU16(sub, 0);
  PutU16(sub, segCount * 2);
  for (int i = 0; i < 3; ++i) PutU16(sub, 0);  // search fields: unused by readers here
  for (const CmapSegment& s : segments) PutU16(sub, s.end);
  PutU16(sub, 0);
  for (const CmapSegment& s : segments) PutU16(sub, s.start);
  // The cast keeps delta modulo 65536: -0x40 becomes 0xFFC0, and 0x41 + 0xFFC0 wraps to glyph 1.
  for (const CmapSegment& s : segments) PutU16(sub, static_cast<uint16_t>(s.delta));
  for (const CmapSegment& s : segments) PutU16(sub, s.rangeOffset);
  for (uint16_t g : glyphIds) PutU16(sub, g);
  Bytes t;
  // cmap header: version 0, one encoding record for platform 3, and the subtable at offset 12 (4
  // header bytes plus one 8-byte record).
  PutU16(t, 0);
  PutU16(t, 1);
  PutU16(t, 3);
  PutU16(t, encoding);
  PutU32(t, 12);
  t.insert(t.end(), sub.begin(), sub.end());
  return t;
}

Bytes AssembleSfnt(const std::string& signature, const std::map<std::string, Bytes>& tables) {
  Bytes out(signature.begin(), signature.end());
  uint16_t n = static_cast<uint16_t>(tables.size());
  PutU16(out, n);
  for (int i = 0; i < 3; ++i) PutU16(out, 0);
  // Table data starts after the 12-byte offset table and 16 bytes per directory entry; std::map
  // visits tags in byte order, so the directory comes out sorted.
  uint32_t offset = 12 + 16 * n;
  for (const auto& [tag, data] : tables) {
    PutTag(out, tag.c_str());
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, static_cast<uint32_t>(data.size()));
    // Offsets advance by the size rounded up to four, matching the padding added below, while the
    // length entry keeps the unpadded size.
    offset += static_cast<uint32_t>((data.size() + 3) & ~std::size_t(3));
  }
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

Bytes FontSpec::Build() const {
  std::map<std::string, Bytes> t;
  // A negative numGlyphs means the glyph list's size; setting it lets maxp disagree with glyf.
  int glyphCount = numGlyphs >= 0 ? numGlyphs : static_cast<int>(glyphs.size());

  Bytes& head = t["head"];
  PutU32(head, 0x00010000);
  PutU32(head, 0x00010000);
  PutU32(head, 0);
  PutU32(head, 0x5F0F3CF5);
  PutU16(head, 0);
  PutU16(head, unitsPerEm);
  for (int i = 0; i < 4; ++i) PutU32(head, 0);
  for (int v : {xMin, yMin, xMax, yMax}) PutU16(head, static_cast<uint16_t>(v));
  PutU16(head, 0);
  PutU16(head, 8);
  PutU16(head, 2);
  // indexToLocFormat, which lands at offset 50 of the 54-byte head.
  PutU16(head, longLoca ? 1 : 0);
  PutU16(head, 0);

  Bytes& maxp = t["maxp"];
  // A version 0.5 maxp holds only numGlyphs.
  PutU32(maxp, 0x00005000);
  PutU16(maxp, static_cast<uint16_t>(glyphCount));

  Bytes& hhea = t["hhea"];
  PutU32(hhea, 0x00010000);
  for (int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0}) PutU16(hhea, static_cast<uint16_t>(v));
  // numberOfHMetrics, at offset 34 of hhea.
  PutU16(hhea, static_cast<uint16_t>(advances.size()));

  Bytes& hmtx = t["hmtx"];
  for (int32_t a : advances) {
    PutU16(hmtx, static_cast<uint16_t>(a));
    PutU16(hmtx, 0);
  }
  // Glyphs past the advance list get only a left side bearing.
  for (int g = static_cast<int>(advances.size()); g < glyphCount; ++g) PutU16(hmtx, 0);

  Bytes& os2 = t["OS/2"];
  PutU16(os2, os2Version);
  PutU16(os2, xAvgCharWidth);
  PutU16(os2, weightClass);
  PutU16(os2, 5);
  PutU16(os2, fsType);
  for (int i = 0; i < 11; ++i) PutU16(os2, 0);
  for (int i = 0; i < 10; ++i) os2.push_back(0);
  PutU32(os2, unicodeRange1);
  for (int i = 0; i < 3; ++i) PutU32(os2, 0);
  PutTag(os2, "TEST");
  PutU16(os2, fsSelection);
  PutU16(os2, firstChar);
  PutU16(os2, lastChar);
  for (int v : {800, -200, 0}) PutU16(os2, static_cast<uint16_t>(v));
  PutU16(os2, winAscent);
  PutU16(os2, winDescent);
  if (os2Version >= 1) {
    PutU32(os2, codePage1);
    PutU32(os2, codePage2);
  }
  if (os2Version >= 2) {
    for (int v : {500, 700}) PutU16(os2, static_cast<uint16_t>(v));
    PutU16(os2, defaultChar);
    PutU16(os2, 0x20);
    PutU16(os2, 1);
  }

  Bytes& post = t["post"];
  // Format 3 post is 32 bytes and carries no glyph names.
  PutU32(post, 0x00030000);
  PutU32(post, static_cast<uint32_t>(italicAngle));
  for (int i = 0; i < 2; ++i) PutU16(post, 0);
  for (int i = 0; i < 5; ++i) PutU32(post, 0);

  t["cmap"] = CmapTable(segments, glyphIdArray, cmapEncoding);

  Bytes& name = t["name"];
  PutU16(name, 0);
  PutU16(name, static_cast<uint16_t>(names.size()));
  // String storage follows the 6-byte header and 12 bytes per record; each record's offset is
  // relative to it, and text is UTF-16BE.
  PutU16(name, static_cast<uint16_t>(6 + 12 * names.size()));
  Bytes strings;
  for (const NameEntry& n : names) {
    for (uint16_t v : {n.platform, n.encoding, n.language, n.nameId}) PutU16(name, v);
    PutU16(name, static_cast<uint16_t>(2 * n.text.size()));
    PutU16(name, static_cast<uint16_t>(strings.size()));
    for (char16_t c : n.text) PutU16(strings, c);
  }
  name.insert(name.end(), strings.begin(), strings.end());

  Bytes& glyf = t["glyf"];
  Bytes& loca = t["loca"];
  for (const Bytes& g : glyphs) {
    // Each glyph's offset is written before its data.
    longLoca ? PutU32(loca, static_cast<uint32_t>(glyf.size())) : PutU16(loca, static_cast<uint32_t>(glyf.size() / 2));
    glyf.insert(glyf.end(), g.begin(), g.end());
  }
  // Fills entries up to glyphCount inclusive, all at the end of glyf: four glyphs give five
  // entries, and a numGlyphs above the list makes the extra glyphs empty.
  for (int g = static_cast<int>(glyphs.size()); g <= glyphCount; ++g)
    longLoca ? PutU32(loca, static_cast<uint32_t>(glyf.size())) : PutU16(loca, static_cast<uint32_t>(glyf.size() / 2));

  // Replacements run after every built table exists, so an extra "loca" or "hmtx" overrides the
  // built one.
  for (const auto& [tag, data] : extraTables) t[tag] = data;
  for (const std::string& tag : dropTables) t.erase(tag);
  return AssembleSfnt(signature, t);
}

std::string FontSpec::Write(const std::string& dir, const std::string& name) const {
  std::string path = dir + "/" + name;
  Bytes bytes = Build();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace fonttest
