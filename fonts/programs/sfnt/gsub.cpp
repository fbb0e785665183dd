// The GSUB object model: containers, coverage and class lookups, and the matching
// operations of the lookup subtables.
#include "fontwell/gsub.h"

namespace zuf {

RefCountObj::~RefCountObj() = default;

GlyphIDArray::GlyphIDArray() = default;
GlyphIDArray::GlyphIDArray(const GlyphIDArray& other) = default;
GlyphIDArray& GlyphIDArray::operator=(const GlyphIDArray& other) = default;
GlyphIDArray::~GlyphIDArray() = default;

// Converts the raw pointer range into vector iterators by each pointer's offset from data(),
// erases the range, and returns a pointer to the element that now follows it, or the end. The
// offset of `from` is kept because the erase shifts the later elements down to that slot.
uint16_t* GlyphIDArray::erase(uint16_t* first, uint16_t* last) {
  auto begin = glyphs_.begin();
  auto from = begin + (first - glyphs_.data());
  glyphs_.erase(from, begin + (last - glyphs_.data()));
  return glyphs_.data() + (from - begin);
}

// A negative count leaves the array empty rather than becoming a huge size_t.
void GlyphIDArray::assign(int n, uint16_t glyph) {
  glyphs_.assign(static_cast<std::size_t>(n < 0 ? 0 : n), glyph);
}

GSUB::Script::Script() = default;
GSUB::Script::Script(const Script& other) = default;
GSUB::Script& GSUB::Script::operator=(const Script& other) = default;
GSUB::Script::~Script() = default;

// A null tag is looked up as the empty tag, which is the key under which the reader files a
// script's default LangSys. An unknown tag gives nullptr.
const GSUB::LangSys* GSUB::Script::find(const char* tag) const {
  auto it = langSystems.find(tag ? tag : "");
  return it == langSystems.end() ? nullptr : &it->second;
}

GSUB::ScriptList::ScriptList() = default;
GSUB::ScriptList::ScriptList(const ScriptList& other) = default;
GSUB::ScriptList& GSUB::ScriptList::operator=(const ScriptList& other) = default;
GSUB::ScriptList::~ScriptList() = default;

// Same lookup as Script::find, keyed by script tag.
const GSUB::Script* GSUB::ScriptList::find(const char* tag) const {
  auto it = scripts.find(tag ? tag : "");
  return it == scripts.end() ? nullptr : &it->second;
}

GSUB::SubstLookupRecordArray::SubstLookupRecordArray() = default;
GSUB::SubstLookupRecordArray::SubstLookupRecordArray(const SubstLookupRecordArray& other) =
    default;
GSUB::SubstLookupRecordArray& GSUB::SubstLookupRecordArray::operator=(
    const SubstLookupRecordArray& other) = default;
GSUB::SubstLookupRecordArray::~SubstLookupRecordArray() = default;

// Linear search where the coverage index is the position of the first equal glyph, so for glyphs
// {5, 9, 12} glyph 9 gives 1 and glyph 7 gives -1.
int GSUB::CoverageFormat1::index(uint16_t glyph) const {
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i] == glyph) return static_cast<int>(i);
  return -1;
}

// The first range holding the glyph decides. Its index is startCoverageIndex plus the glyph's
// distance from start, so a range 20..25 starting at index 4 gives glyph 22 the index 6.
int GSUB::CoverageFormat2::index(uint16_t glyph) const {
  for (const Range& r : ranges)
    if (r.start <= glyph && glyph <= r.end)
      return static_cast<int>(r.startCoverageIndex + (glyph - r.start));
  return -1;
}

// Values cover glyphs from startGlyph to startGlyph + size - 1. With startGlyph 100 and three
// values, glyph 102 gets classValues[2], and glyph 99 or 103 gets class 0.
uint32_t GSUB::ClassDefFormat1::classOf(uint16_t glyph) const {
  if (glyph >= startGlyph && glyph - startGlyph < static_cast<int>(classValues.size()))
    return classValues[glyph - startGlyph];
  return 0;
}

// A glyph in no range is class 0, and overlapping ranges resolve to the first one listed.
uint32_t GSUB::ClassDefFormat2::classOf(uint16_t glyph) const {
  for (const Range& r : ranges)
    if (r.start <= glyph && glyph <= r.end) return r.classValue;
  return 0;
}

namespace {

// Coverage index of a glyph; -1 without a coverage.
int CoverageIndex(const GSUBPtr<GSUB::Coverage>& coverage, uint16_t glyph) {
  return coverage ? coverage->index(glyph) : -1;
}

// True when index i selects an element of v (indices come from the font file).
template <class V>
bool InRange(const V& v, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size();
}

}  // namespace

// Base answers for operations a subtable type does not support. Glyph 0 and false both mean no
// substitution or no match, so callers such as applySingleSubstitutions can query any subtable.
uint16_t GSUB::SubTable::substitute(uint16_t) const { return 0; }
uint16_t GSUB::SubTable::ligature(const GlyphIDArray&, int&) const { return 0; }
bool GSUB::SubTable::hasSequence(uint16_t) const { return false; }
bool GSUB::SubTable::check(const GlyphIDArray&, int, int) const { return false; }
bool GSUB::SubTable::matchContext(SubstLookupRecordArray&, const GlyphIDArray&, int) const {
  return false;
}

// Adds delta modulo 65536 to a covered glyph, so a delta of 0xFFFE acts as -2 and glyph 10 becomes
// 8.
uint16_t GSUB::SingleSubstFormat1::substitute(uint16_t glyph) const {
  if (CoverageIndex(coverage, glyph) < 0) return 0;
  return static_cast<uint16_t>((glyph + delta) & 0xFFFF);
}

// The coverage index selects the substitute; a covered glyph whose index lies past the substitute
// array gets 0, no substitution.
uint16_t GSUB::SingleSubstFormat2::substitute(uint16_t glyph) const {
  int i = CoverageIndex(coverage, glyph);
  return i >= 0 && i < substitutes.size() ? substitutes[i] : 0;
}

// True only for a covered glyph whose sequence exists and is non-empty.
bool GSUB::MultipleSubstFormat1::hasSequence(uint16_t glyph) const {
  int i = CoverageIndex(coverage, glyph);
  return InRange(sequences, i) && sequences[static_cast<std::size_t>(i)].size() > 0;
}

uint16_t GSUB::AlternateSubstFormat1::substitute(uint16_t glyph) const {
  // No alternate is chosen: a covered glyph stays itself.
  return CoverageIndex(coverage, glyph) >= 0 ? glyph : 0;
}

// Position points at the ligature's first glyph, which only the coverage matches; components hold
// the remaining glyphs. Ligatures of the set are tried in order, and the first whose components
// follow position wins.
uint16_t GSUB::LigatureSubstFormat1::ligature(const GlyphIDArray& glyphs, int& position) const {
  if (position < 0 || position >= glyphs.size()) return 0;
  int set = CoverageIndex(coverage, glyphs[position]);
  if (!InRange(ligatureSets, set)) return 0;
  for (const Ligature& lig : ligatureSets[static_cast<std::size_t>(set)]) {
    int n = lig.components.size();
    // Skips a ligature whose components would run past the last glyph.
    if (position + n >= glyphs.size()) continue;
    bool match = true;
    for (int k = 0; k < n && match; ++k) match = glyphs[position + 1 + k] == lig.components[k];
    // On a match, position moves past every matched glyph. For glyphs {f, f, i} at position 0 with
    // components {f, i}, n is 2 and position becomes 3.
    if (match) {
      position += n + 1;
      return lig.glyph;
    }
  }
  return 0;
}

// Same walk as ligature: the coverage index of the first glyph picks a rule set, and the first
// rule whose input equals the following glyphs wins. Its records are copied out and position is
// left unchanged.
bool GSUB::ContextSubstFormat1::matchContext(SubstLookupRecordArray& records,
                                             const GlyphIDArray& glyphs, int position) const {
  if (position < 0 || position >= glyphs.size()) return false;
  int set = CoverageIndex(coverage, glyphs[position]);
  if (!InRange(ruleSets, set)) return false;
  for (const Rule& rule : ruleSets[static_cast<std::size_t>(set)]) {
    int n = rule.input.size();
    if (position + n >= glyphs.size()) continue;
    bool match = true;
    for (int k = 0; k < n && match; ++k) match = glyphs[position + 1 + k] == rule.input[k];
    if (match) {
      records = rule.records;
      return true;
    }
  }
  return false;
}

// Coverage only gates the first glyph. Its class, 0 without a classDef, picks the rule set, and
// the later glyphs are compared by class, so glyphs of one class are interchangeable.
bool GSUB::ContextSubstFormat2::matchContext(SubstLookupRecordArray& records,
                                             const GlyphIDArray& glyphs, int position) const {
  if (position < 0 || position >= glyphs.size()) return false;
  if (CoverageIndex(coverage, glyphs[position]) < 0) return false;
  auto classOf = [&](uint16_t g) { return classDef ? classDef->classOf(g) : 0u; };
  uint32_t cls = classOf(glyphs[position]);
  if (cls >= classRuleSets.size()) return false;
  for (const Rule& rule : classRuleSets[cls]) {
    int n = static_cast<int>(rule.classes.size());
    if (position + n >= glyphs.size()) continue;
    bool match = true;
    for (int k = 0; k < n && match; ++k)
      match = classOf(glyphs[position + 1 + k]) == rule.classes[static_cast<std::size_t>(k)];
    if (match) {
      records = rule.records;
      return true;
    }
  }
  return false;
}

// Unlike formats 1 and 2, coverages include the first glyph. Coverage k is tested against the
// glyph at position + k, and every coverage must cover its glyph before records are copied out.
bool GSUB::ContextSubstFormat3::matchContext(SubstLookupRecordArray& out,
                                             const GlyphIDArray& glyphs, int position) const {
  int n = static_cast<int>(coverages.size());
  if (position < 0 || glyphs.size() - position < n) return false;
  for (int k = 0; k < n; ++k)
    if (CoverageIndex(coverages[static_cast<std::size_t>(k)], glyphs[position + k]) < 0)
      return false;
  out = records;
  return true;
}

GSUB::GSUB() = default;
GSUB::GSUB(const GSUB& other) = default;
GSUB& GSUB::operator=(const GSUB& other) = default;
GSUB::~GSUB() = default;

// Linear search returning the first record whose tag equals tag, so with duplicate tags the
// earlier feature wins.
const GSUB::FeatureRecord* GSUB::findFeature(const char* tag) const {
  for (const FeatureRecord& f : featureList)
    if (f.tag == tag) return &f;
  return nullptr;
}

// Applies the lookups in the given order, each to the glyph the previous one produced. Within a
// lookup, the first subtable returning a nonzero glyph ends it. Out-of-range indices, lookups of
// another type and null subtables are skipped.
uint16_t GSUB::applySingleSubstitutions(const std::vector<uint32_t>& lookupIndices,
                                        uint16_t glyph) const {
  for (uint32_t index : lookupIndices) {
    if (index >= lookupList.size()) continue;
    const Lookup& lookup = lookupList[index];
    // Type 1 includes extension lookups, whose type the reader replaces with the wrapped type.
    if (lookup.lookupType != 1) continue;
    for (const GSUBPtr<SubTable>& sub : lookup.subTables) {
      if (!sub) continue;
      if (uint16_t g = sub->substitute(glyph)) {
        glyph = g;
        break;
      }
    }
  }
  return glyph;
}

}  // namespace zuf
