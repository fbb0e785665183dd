// The GSUB model: subtable matching on hand-made objects, and the reader on a small
// table with an extension lookup, an unsupported lookup, a zero CompCount and a
// feature index out of range.
#include <gtest/gtest.h>

#include "font_fixtures.h"
#include "fontwell/gsub.h"
#include "sfnt_builder.h"
#include "temp_dir.h"

using namespace fonttest;
using zuf::GSUB;
using zuf::GSUBPtr;

namespace {

// Builds a format-1 coverage listing the given glyphs and hands the raw object to GSUBPtr.
GSUBPtr<GSUB::Coverage> Cover(std::vector<uint16_t> glyphs) {
  auto* c = new GSUB::CoverageFormat1;
  c->glyphs = std::move(glyphs);
  return GSUBPtr<GSUB::Coverage>(c);
}

// Copies the ids one by one with push_back into a GlyphIDArray.
zuf::GlyphIDArray GlyphRun(std::initializer_list<uint16_t> glyphs) {
  zuf::GlyphIDArray run;
  for (uint16_t g : glyphs) run.push_back(g);
  return run;
}

// The delta is added in 16 bits: 5 + 0xFFFF = 0x10004 wraps to 4. Glyph 6 is not covered, and 0 is
// the no-substitution result.
TEST(GsubModelTest, SingleSubstitutionDeltaWrapsAround) {
  GSUB::SingleSubstFormat1 single;
  single.coverage = Cover({5});
  single.delta = 0xFFFF;
  EXPECT_EQ(single.substitute(5), 4);
  EXPECT_EQ(single.substitute(6), 0);
}

// Glyph 2 has coverage index 1, but only one substitute exists, so it gets 0 instead of a read
// past the list.
TEST(GsubModelTest, SubstituteIndexBeyondTheListSubstitutesNothing) {
  GSUB::SingleSubstFormat2 single;
  single.coverage = Cover({1, 2});
  single.substitutes.push_back(7);
  EXPECT_EQ(single.substitute(1), 7);
  EXPECT_EQ(single.substitute(2), 0);
}

// Format 2: glyph 15 lies in 10..20 and gets class 3, while 21 is outside. Format 1: classValues
// cover glyphs 4 and 5, so 5 gets 2, and 6 (past the list) and 3 (before startGlyph) get 0.
TEST(GsubModelTest, ClassDefGivesZeroOutsideItsRanges) {
  GSUB::ClassDefFormat2 classes;
  classes.ranges.push_back({10, 20, 3});
  EXPECT_EQ(classes.classOf(15), 3u);
  EXPECT_EQ(classes.classOf(21), 0u);
  GSUB::ClassDefFormat1 listed;
  listed.startGlyph = 4;
  listed.classValues = {1, 2};
  EXPECT_EQ(listed.classOf(5), 2u);
  EXPECT_EQ(listed.classOf(6), 0u);
  EXPECT_EQ(listed.classOf(3), 0u);
}

// Glyph 10 is class 1, which selects classRuleSets[1], so resize(2) is needed for it to exist; the
// rule wants one following glyph of class 0, and 99 lies in no range, so {10, 99} matches and
// records receives lookup index 4. {10} alone has no following glyph and fails.
TEST(GsubModelTest, ClassContextMatchesClassZeroGlyphs) {
  GSUB::ContextSubstFormat2 context;
  context.coverage = Cover({10});
  auto* classes = new GSUB::ClassDefFormat2;
  classes->ranges.push_back({10, 10, 1});
  context.classDef.Reset(classes);
  context.classRuleSets.resize(2);
  GSUB::ContextSubstFormat2::Rule rule;
  rule.classes = {0};
  rule.records.push_back({0, 4});
  context.classRuleSets[1].push_back(rule);
  GSUB::SubstLookupRecordArray records;
  EXPECT_TRUE(context.matchContext(records, GlyphRun({10, 99}), 0));
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].lookupListIndex, 4u);
  EXPECT_FALSE(context.matchContext(records, GlyphRun({10}), 0));
}

// Three coverages need three glyphs from the start position: in a run of four, positions 0 and 1
// fit, while 2 would need index 4.
TEST(GsubModelTest, CoverageContextNeedsRoomForEveryPosition) {
  GSUB::ContextSubstFormat3 context;
  for (int i = 0; i < 3; ++i) context.coverages.push_back(Cover({1, 2, 3}));
  GSUB::SubstLookupRecordArray records;
  zuf::GlyphIDArray run = GlyphRun({1, 2, 3, 1});
  EXPECT_TRUE(context.matchContext(records, run, 0));
  EXPECT_TRUE(context.matchContext(records, run, 1));
  EXPECT_FALSE(context.matchContext(records, run, 2));
  EXPECT_FALSE(context.matchContext(records, run, 3));
}

// From position 1, glyph 1 is covered and its component 2 matches at index 2, so ligature 50 is
// returned and position moves past both glyphs to 3. At 3, glyph 3 is not covered: the result is 0
// and position stays.
TEST(GsubModelTest, LigatureAdvancesPastItsComponents) {
  GSUB::LigatureSubstFormat1 lig;
  lig.coverage = Cover({1});
  GSUB::LigatureSubstFormat1::Ligature fi;
  fi.glyph = 50;
  fi.components.push_back(2);
  lig.ligatureSets.push_back({fi});
  zuf::GlyphIDArray run = GlyphRun({7, 1, 2, 3});
  int position = 1;
  EXPECT_EQ(lig.ligature(run, position), 50);
  EXPECT_EQ(position, 3);
  position = 3;
  EXPECT_EQ(lig.ligature(run, position), 0);
  EXPECT_EQ(position, 3);
}

// erase removes [1, 3), the 2 and the 3, and returns a pointer to the element now at index 1;
// assign replaces the contents with two 9s.
TEST(GsubModelTest, GlyphArrayEraseMovesTheTailDown) {
  zuf::GlyphIDArray run = GlyphRun({1, 2, 3, 4, 5});
  uint16_t* first = run.erase(run.begin() + 1, run.begin() + 3);
  EXPECT_EQ(first, run.begin() + 1);
  ASSERT_EQ(run.size(), 3);
  EXPECT_EQ(run[1], 4);
  run.assign(2, 9);
  EXPECT_EQ(run.size(), 2);
  EXPECT_EQ(run[1], 9);
}

TEST(GsubModelTest, CopiesShareSubtables) {
  GSUB gsub;
  GSUB::Lookup lookup;
  lookup.lookupType = 1;
  auto* single = new GSUB::SingleSubstFormat1;
  single->coverage = Cover({1});
  single->delta = 1;
  lookup.subTables.push_back(GSUBPtr<GSUB::SubTable>(single));
  gsub.lookupList.push_back(lookup);
  GSUB copy(gsub);
  EXPECT_EQ(copy.lookupList[0].subTables[0].get(), single);
  EXPECT_EQ(single->refCount, 3);  // lookup, gsub, copy
  // After gsub is replaced, the subtable lives on through lookup and copy, and applying it through
  // copy to glyph 1 still gives 1 + delta 1 = 2.
  gsub = GSUB();
  EXPECT_EQ(copy.applySingleSubstitutions({0, 7}, 1), 2);
}

// A GSUB table: scripts 'kana' (no default, language "JAN ") and 'latn', feature
// 'vert' -> lookups {0, 1, 2, 3, 9}: 0 an extension around a single substitution
// 1 -> 3, 1 a chaining lookup (not read), 2 a ligature with CompCount 0, 3 a single
// substitution with delta -1 over glyph 3.
Bytes GsubTable() {
  auto u16 = [](Bytes& b, uint32_t v) { PutU16(b, v); };
  // LangSys: LookupOrder 0, ReqFeatureIndex 0xFFFF (none), one feature, feature index 0.
  Bytes langSys;
  for (uint16_t v : {0, 0xFFFF, 1, 0}) u16(langSys, v);
  // Script 'kana': DefaultLangSys offset 0 (absent) and one LangSys record "JAN " at offset 10,
  // right after the 2 + 2 + 4 + 2 bytes of header and record.
  Bytes kana;
  u16(kana, 0);
  u16(kana, 1);
  PutTag(kana, "JAN ");
  u16(kana, 10);
  kana.insert(kana.end(), langSys.begin(), langSys.end());
  // Script 'latn': DefaultLangSys at 4, right after its own 4-byte header, and no LangSys records.
  Bytes latn;
  u16(latn, 4);
  u16(latn, 0);
  latn.insert(latn.end(), langSys.begin(), langSys.end());
  // ScriptList: count 2 and two 6-byte records, so 'kana' starts at 2 + 12 = 14 and 'latn' at 14 +
  // 18 = 32.
  Bytes scripts;
  u16(scripts, 2);
  PutTag(scripts, "kana");
  u16(scripts, 14);
  PutTag(scripts, "latn");
  u16(scripts, static_cast<uint32_t>(14 + kana.size()));
  scripts.insert(scripts.end(), kana.begin(), kana.end());
  scripts.insert(scripts.end(), latn.begin(), latn.end());

  // FeatureList: one 6-byte record, so 'vert' is at 8; the feature has params 0 and five lookup
  // indices, of which 9 is beyond the four lookups.
  Bytes features;
  u16(features, 1);
  PutTag(features, "vert");
  u16(features, 8);
  for (uint16_t v : {0, 5, 0, 1, 2, 3, 9}) u16(features, v);

  Bytes single2;  // format 2: 1 -> 3
  for (uint16_t v : {2, 8, 1, 3}) u16(single2, v);
  // Coverage at 8, after the four u16s above: format 1, one glyph, glyph 1.
  for (uint16_t v : {1, 1, 1}) u16(single2, v);
  // Lookup type 7 with one subtable at 8; that subtable is format 1, extension type 1 and a 32-bit
  // offset 8 to single2, which follows its own 8 bytes.
  Bytes ext;
  for (uint16_t v : {7, 0, 1, 8}) u16(ext, v);
  for (uint16_t v : {1, 1}) u16(ext, v);
  PutU32(ext, 8);
  ext.insert(ext.end(), single2.begin(), single2.end());
  // Lookup type 6 with one subtable at 8 holding only {1, 0}; the reader keeps it as a null
  // subtable.
  Bytes chain;
  for (uint16_t v : {6, 0, 1, 8, 1, 0}) u16(chain, v);
  // Lookup type 4, subtable at 8: coverage at 16 and one ligature set at 8, whose one ligature
  // sits 4 bytes on, at subtable byte 12: glyph 9 with CompCount 0.
  Bytes lig;
  for (uint16_t v : {4, 0, 1, 8}) u16(lig, v);
  for (uint16_t v : {1, 16, 1, 8, 1, 4, 9, 0}) u16(lig, v);  // subtable, set, ligature
  for (uint16_t v : {1, 1, 2}) u16(lig, v);                  // coverage
  // Lookup type 1, subtable at 8: format 1, coverage at 6, delta 0xFFFF (-1); the format-2
  // coverage holds one range 3..3 with start index 0.
  Bytes single1;
  for (uint16_t v : {1, 0, 1, 8}) u16(single1, v);
  for (uint16_t v : {1, 6, 0xFFFF}) u16(single1, v);
  for (uint16_t v : {2, 1, 3, 3, 0}) u16(single1, v);
  // LookupList: count 4 and four offsets, so the first lookup is at 2 + 8 = 10 and each next one
  // follows the previous one's bytes.
  Bytes lookups;
  u16(lookups, 4);
  uint32_t at = 10;
  for (const Bytes* l : {&ext, &chain, &lig, &single1}) {
    u16(lookups, at);
    at += static_cast<uint32_t>(l->size());
  }
  for (const Bytes* l : {&ext, &chain, &lig, &single1}) lookups.insert(lookups.end(), l->begin(), l->end());

  // Header: version 1.0 and the ScriptList at 10, right after the 10-byte header, with the
  // FeatureList and LookupList following in turn.
  Bytes table;
  PutU32(table, 0x00010000);
  u16(table, 10);
  u16(table, static_cast<uint32_t>(10 + scripts.size()));
  u16(table, static_cast<uint32_t>(10 + scripts.size() + features.size()));
  for (const Bytes* part : {&scripts, &features, &lookups}) table.insert(table.end(), part->begin(), part->end());
  return table;
}

TEST(GsubReaderTest, ReadsScriptsFeaturesAndLookups) {
  pptest::TempDir dir;
  FontSpec spec;
  spec.extraTables["GSUB"] = GsubTable();
  LoadedFace face = LoadFace(spec.Write(dir.path()));
  ASSERT_EQ(face.result, 0);
  const GSUB* gsub = face.font->GetGsub();
  ASSERT_NE(gsub, nullptr);
  const GSUB::Script* kana = gsub->scriptList.find("kana");
  ASSERT_NE(kana, nullptr);
  EXPECT_EQ(kana->defaultLangSys(), nullptr);
  // "JAN" lacks the trailing space of the stored tag and finds nothing.
  EXPECT_EQ(kana->find("JAN"), nullptr);
  ASSERT_NE(kana->find("JAN "), nullptr);
  EXPECT_EQ(kana->find("JAN ")->reqFeatureIndex, 0xFFFFu);
  ASSERT_NE(gsub->scriptList.find("latn"), nullptr);
  EXPECT_NE(gsub->scriptList.find("latn")->defaultLangSys(), nullptr);
  EXPECT_EQ(gsub->scriptList.find("grek"), nullptr);
  ASSERT_EQ(gsub->lookupList.size(), 4u);
  EXPECT_EQ(gsub->lookupList[0].lookupType, 1u);  // the extension is unwrapped
  ASSERT_EQ(gsub->lookupList[1].subTables.size(), 1u);
  // The chaining lookup keeps its one subtable slot, but empty.
  EXPECT_FALSE(gsub->lookupList[1].subTables[0]);
  ASSERT_TRUE(gsub->lookupList[2].subTables[0]);
  zuf::GlyphIDArray run = GlyphRun({2, 2});
  int position = 0;
  // Glyph 2 is covered and has a ligature set, yet with CompCount 0 no ligature is formed.
  EXPECT_EQ(gsub->lookupList[2].subTables[0]->ligature(run, position), 0);

  // 'A' is glyph 1: the extension makes it 3, the delta lookup then 2; the lookup
  // index 9 is passed over.
  uint16_t g = 0;
  EXPECT_EQ(face.font->GetCMapGlyphIndex(u'A', &g, true), 0);
  EXPECT_EQ(g, 2);
  // Without substitution, the cmap's glyph 1 comes back as is.
  EXPECT_EQ(face.font->GetCMapGlyphIndex(u'A', &g, false), 0);
  EXPECT_EQ(g, 1);
  EXPECT_TRUE(face.font->HasVerticalGlyph());
}

TEST(GsubReaderTest, UnreadableTableLeavesTheFontWithoutGsub) {
  pptest::TempDir dir;
  FontSpec spec;
  Bytes gsub = GsubTable();
  // Only the high byte changes: the LookupList offset 76 = 0x004C becomes 0xFF4C. The face still
  // loads, but without GSUB, and 'A' keeps glyph 1.
  gsub[8] = 0xFF;  // LookupList offset far past the end of the file
  spec.extraTables["GSUB"] = gsub;
  LoadedFace face = LoadFace(spec.Write(dir.path()));
  ASSERT_EQ(face.result, 0);
  EXPECT_EQ(face.font->GetGsub(), nullptr);
  EXPECT_FALSE(face.font->HasVerticalGlyph());
  uint16_t g = 0;
  EXPECT_EQ(face.font->GetCMapGlyphIndex(u'A', &g, true), 0);
  EXPECT_EQ(g, 1);
}

// A GSUB table whose `lookups` lookups all point at one lookup of `subtables`
// subtables that all point at one single substitution: tiny data standing for
// lookups x subtables references.
Bytes SharedReferenceGsub(uint16_t lookups, uint16_t subtables) {
  Bytes table;
  PutU32(table, 0x00010000);
  // ScriptList and FeatureList offsets of 0 mean absent lists; the LookupList starts at 10.
  for (uint16_t v : {0, 0, 10}) PutU16(table, v);  // no scripts, no features
  // Points just past the count and the offsets themselves, so every lookup entry reaches the same
  // lookup.
  uint32_t lookupAt = 2u + 2u * lookups;           // from the LookupList
  PutU16(table, lookups);
  for (uint16_t i = 0; i < lookups; ++i) PutU16(table, lookupAt);
  // Past the 6-byte lookup header and the subtable offsets, so every offset reaches the one
  // subtable.
  uint32_t singleAt = 6u + 2u * subtables;  // from the lookup
  for (uint16_t v : {1, 0}) PutU16(table, v);
  PutU16(table, subtables);
  for (uint16_t i = 0; i < subtables; ++i) PutU16(table, singleAt);
  for (uint16_t v : {1, 6, 1, 1, 1, 1}) PutU16(table, v);  // delta 1 over glyph 1
  return table;
}

TEST(GsubReaderTest, SharedReferencesBeyondTheTableSizeAreRefused) {
  pptest::TempDir dir;
  FontSpec spec;
  // 0x7000 lookups of 0x7000 subtables give 28672 x 28672 = 822,083,584 references from a table of
  // about 115 KB; the face still loads, but without GSUB.
  spec.extraTables["GSUB"] = SharedReferenceGsub(0x7000, 0x7000);
  LoadedFace face = LoadFace(spec.Write(dir.path()));
  ASSERT_EQ(face.result, 0);
  EXPECT_EQ(face.font->GetGsub(), nullptr);
  EXPECT_FALSE(face.font->HasVerticalGlyph());
}

TEST(GsubReaderTest, ListOffsetsOfZeroAreAbsentListsAndOffsetsPastTheTableAreRefused) {
  struct Case {
    uint16_t scripts, features, lookups;
    bool readable;
    size_t lookupCount;
  };
  Bytes base = GsubTable();
  // Big-endian offsets from header bytes 4 to 9: ScriptList 10, FeatureList 54, LookupList 76.
  uint16_t scripts = uint16_t(base[4] << 8 | base[5]), features = uint16_t(base[6] << 8 | base[7]);
  uint16_t lookups = uint16_t(base[8] << 8 | base[9]);
  // An offset of 0 is an absent list that still reads, with no lookups when the LookupList is the
  // absent one; 0xFFFF lies past the table and leaves no GSUB.
  for (const Case& c : {Case{0, 0, 0, true, 0}, Case{0, features, lookups, true, 4},
                        Case{scripts, 0, lookups, true, 4}, Case{scripts, features, 0, true, 0},
                        Case{0xFFFF, features, lookups, false, 0}, Case{scripts, 0xFFFF, lookups, false, 0},
                        Case{scripts, features, 0xFFFF, false, 0}}) {
    pptest::TempDir dir;
    FontSpec spec;
    Bytes gsub = base;
    uint16_t offsets[3] = {c.scripts, c.features, c.lookups};
    // Writes each offset back big-endian, high byte first.
    for (int i = 0; i < 3; ++i) gsub[4 + 2 * i] = uint8_t(offsets[i] >> 8), gsub[5 + 2 * i] = uint8_t(offsets[i]);
    spec.extraTables["GSUB"] = gsub;
    LoadedFace face = LoadFace(spec.Write(dir.path()));
    ASSERT_EQ(face.result, 0);
    const GSUB* read = face.font->GetGsub();
    ASSERT_EQ(read != nullptr, c.readable) << c.scripts << " " << c.features << " " << c.lookups;
    if (read) {
      EXPECT_EQ(read->lookupList.size(), c.lookupCount);
    }
  }
}

}  // namespace
