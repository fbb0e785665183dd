// Reader of the GSUB table: script, feature and lookup lists and the subtables of
// lookup types 1 to 5 (extension lookups unwrapped). Offsets are relative to the table
// that holds them; every index into a read array is checked where it is used. Every
// position and count is checked against the table's length, and the whole read against
// a budget proportional to it, so that offsets pointing back into shared data cannot
// make a small table cost minutes and gigabytes.
#include "programs/sfnt/gsub_reader.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zuf {

namespace {

using Coverage = GSUB::Coverage;
using SubPtr = GSUBPtr<GSUB::SubTable>;

class GsubReader {
 public:
  // end_ is held in 64 bits so table + length cannot wrap. The budget grows with the length: a
  // 1000-byte table allows 8096 units.
  GsubReader(CFS_FontFile& f, uint32_t table, uint32_t length)
      : f_(f), end_(uint64_t(table) + length), budget_(uint64_t(length) * 4 + 4096) {}

  // The header needs 10 bytes: a 4-byte version, skipped by seeking to table + 4, and three 16-bit
  // offsets.
  void Read(uint32_t table, GSUB& gsub) {
    if (uint64_t(table) + 10 > end_) throw FS_ERR_READ;
    f_.Seek(int64_t(table) + 4);
    uint16_t scriptList = U16(), featureList = U16(), lookupList = U16();
    // A zero offset is an absent list.
    if (scriptList) ReadScriptList(table + scriptList, gsub.scriptList);
    if (featureList) ReadFeatureList(table + featureList, gsub.featureList);
    if (lookupList) ReadLookupList(table + lookupList, gsub.lookupList);
  }

 private:
  uint16_t U16() { return f_.ReadU16(); }
  // Every seek costs one unit, and pos must leave room for one 16-bit read before end_. Longer
  // runs are checked by the readers that take them.
  void At(uint32_t pos) {
    Spend(1);
    if (uint64_t(pos) + 2 > end_) throw FS_ERR_READ;
    f_.Seek(pos);
  }
  // Charges `units` to the budget of the read; a table that exhausts it is refused.
  void Spend(uint64_t units) {
    if (units > budget_) throw FS_ERR_READ;
    budget_ -= units;
  }

  // The fifth byte stays zero, so the string always ends within the buffer.
  std::string Tag() {
    char bytes[5] = {0, 0, 0, 0, 0};
    f_.ReadBytes(bytes, 1, 4);
    return std::string(bytes);  // ends at the first zero byte
  }

  // Checks that n words fit between the current position and end_ before allocating, so a count of
  // 100 with 40 bytes left throws instead of allocating.
  std::vector<uint16_t> Words(std::size_t n) {
    Spend(n);
    if (uint64_t(f_.Tell()) + 2 * uint64_t(n) > end_) throw FS_ERR_READ;
    std::vector<uint16_t> v(n);
    for (uint16_t& w : v) w = U16();
    return v;
  }

  struct TaggedOffset {
    std::string tag;
    uint32_t offset;
  };
  // Each record is 6 bytes: a 4-byte tag and a 16-bit offset made absolute by adding base. All
  // records are read before any is followed, because following one seeks elsewhere.
  std::vector<TaggedOffset> TaggedOffsets(uint32_t base) {
    uint16_t count = U16();
    Spend(count);
    if (uint64_t(f_.Tell()) + 6 * uint64_t(count) > end_) throw FS_ERR_READ;
    std::vector<TaggedOffset> v(count);
    for (TaggedOffset& t : v) {
      t.tag = Tag();
      t.offset = base + U16();
    }
    return v;
  }

  // A later script with the same tag replaces the earlier one.
  void ReadScriptList(uint32_t base, GSUB::ScriptList& list) {
    At(base);
    for (const TaggedOffset& rec : TaggedOffsets(base)) {
      GSUB::Script script;
      ReadScript(rec.offset, script);
      list.scripts[rec.tag] = std::move(script);
    }
  }

  // Repeated tags read into the same entry, so the last read wins. The default LangSys is read
  // after the tagged ones, under the empty tag, and replaces any tagged entry with that key.
  void ReadScript(uint32_t base, GSUB::Script& script) {
    At(base);
    uint16_t defaultOffset = U16();
    for (const TaggedOffset& rec : TaggedOffsets(base)) ReadLangSys(rec.offset, script.langSystems[rec.tag]);
    if (defaultOffset) ReadLangSys(base + defaultOffset, script.langSystems[""]);
  }

  void ReadLangSys(uint32_t pos, GSUB::LangSys& ls) {
    At(pos);
    U16();  // LookupOrder
    ls.reqFeatureIndex = U16();
    // Cleared because the same LangSys entry can be read more than once.
    ls.featureIndices.clear();
    for (uint16_t w : Words(U16())) ls.featureIndices.push_back(w);
  }

  // Features keep file order, duplicates included, because LangSys feature indices refer to that
  // order.
  void ReadFeatureList(uint32_t base, std::vector<GSUB::FeatureRecord>& features) {
    At(base);
    for (const TaggedOffset& rec : TaggedOffsets(base)) {
      GSUB::FeatureRecord feature;
      feature.tag = rec.tag;
      At(rec.offset);
      U16();  // FeatureParams
      for (uint16_t w : Words(U16())) feature.lookupIndices.push_back(w);
      features.push_back(std::move(feature));
    }
  }

  void ReadLookupList(uint32_t base, std::vector<GSUB::Lookup>& lookups) {
    At(base);
    // All lookup offsets are read first because reading a lookup seeks away from the list; the
    // subtable offsets below are taken whole for the same reason.
    std::vector<uint16_t> offsets = Words(U16());
    for (uint16_t off : offsets) {
      GSUB::Lookup lookup;
      uint32_t pos = base + off;
      At(pos);
      lookup.lookupType = U16();
      lookup.lookupFlag = U16();
      std::vector<uint16_t> subOffsets = Words(U16());
      for (uint16_t sub : subOffsets) {
        // Each subtable reference is charged even when the cache answers it, so many references to
        // one subtable still use up the budget.
        Spend(1);
        uint32_t type = lookup.lookupType;
        uint32_t at = pos + sub;
        if (type == 7) {
          // Extension: format 1, the real type, a 32-bit offset from the extension.
          At(at);
          U16();
          type = U16();
          at += f_.ReadU32();
          // Only the first subtable's wrapped type becomes the lookup's type; each subtable is
          // still read with its own wrapped type.
          if (lookup.subTables.empty()) lookup.lookupType = type;
        }
        lookup.subTables.push_back(ReadSubTable(type, at));
      }
      lookups.push_back(std::move(lookup));
    }
  }

  // A subtable that several lookups point at is read once and shared, which also
  // keeps a table full of repeated offsets from costing a read per reference.
  SubPtr ReadSubTable(uint32_t type, uint32_t pos) {
    // The key includes the type because the same bytes read as another lookup type give another
    // subtable. Unknown types are cached too, as empty pointers.
    auto key = std::make_pair(type, pos);
    auto known = subTables_.find(key);
    if (known != subTables_.end()) return known->second;
    SubPtr sub = ReadSubTableAt(type, pos);
    subTables_[key] = sub;
    return sub;
  }

  SubPtr ReadSubTableAt(uint32_t type, uint32_t pos) {
    At(pos);
    switch (type) {
      case 1: return ReadSingle(pos);
      case 2: return ReadSequences<GSUB::MultipleSubstFormat1>(pos);
      case 3: return ReadSequences<GSUB::AlternateSubstFormat1>(pos);
      case 4: return ReadLigature(pos);
      case 5: return ReadContext(pos);
      default: return {};  // chaining and reverse chaining are not read
    }
  }

  // The coverage offset comes before the format data, but the coverage itself is read last because
  // ReadCoverage seeks away from the subtable. Each new object goes into keep at once, so it is
  // owned if a later read throws.
  SubPtr ReadSingle(uint32_t pos) {
    uint16_t format = U16();
    uint16_t coverage = U16();
    SubPtr keep;
    if (format == 1) {
      auto* s = new GSUB::SingleSubstFormat1;
      keep.Reset(s);
      s->delta = U16();
    } else if (format == 2) {
      auto* s = new GSUB::SingleSubstFormat2;
      keep.Reset(s);
      for (uint16_t g : Words(U16())) s->substitutes.push_back(g);
    } else {
      return {};
    }
    keep->coverage = ReadCoverage(pos + coverage);
    return keep;
  }

  GlyphIDArray GlyphArray(uint32_t pos) {
    At(pos);
    GlyphIDArray a;
    for (uint16_t g : Words(U16())) a.push_back(g);
    return a;
  }

  template <class T>
  SubPtr ReadSequences(uint32_t pos) {
    if (U16() != 1) return {};
    SubPtr keep(new T);
    T* s = static_cast<T*>(keep.get());
    uint16_t coverage = U16();
    std::vector<uint16_t> offsets = Words(U16());
    auto& lists = Lists(*s);
    for (uint16_t off : offsets) lists.push_back(GlyphArray(pos + off));
    s->coverage = ReadCoverage(pos + coverage);
    return keep;
  }
  static std::vector<GlyphIDArray>& Lists(GSUB::MultipleSubstFormat1& s) { return s.sequences; }
  static std::vector<GlyphIDArray>& Lists(GSUB::AlternateSubstFormat1& s) { return s.alternateSets; }

  SubPtr ReadLigature(uint32_t pos) {
    if (U16() != 1) return {};
    SubPtr keep(new GSUB::LigatureSubstFormat1);
    auto* s = static_cast<GSUB::LigatureSubstFormat1*>(keep.get());
    uint16_t coverage = U16();
    std::vector<uint16_t> setOffsets = Words(U16());
    for (uint16_t setOff : setOffsets) {
      uint32_t setPos = pos + setOff;
      At(setPos);
      std::vector<uint16_t> ligOffsets = Words(U16());
      std::vector<GSUB::LigatureSubstFormat1::Ligature> set;
      for (uint16_t ligOff : ligOffsets) {
        At(setPos + ligOff);
        GSUB::LigatureSubstFormat1::Ligature lig;
        lig.glyph = U16();
        // compCount counts the first glyph too, so a compCount of 3 reads two component words.
        uint16_t compCount = U16();
        if (compCount == 0) return Emptied(keep);  // a ligature needs its first glyph
        for (uint16_t g : Words(compCount - 1u)) lig.components.push_back(g);
        set.push_back(std::move(lig));
      }
      s->ligatureSets.push_back(std::move(set));
    }
    s->coverage = ReadCoverage(pos + coverage);
    return keep;
  }

  // A subtable with a zero count where one is required matches nothing.
  static SubPtr Emptied(SubPtr& keep) {
    GSUB::SubTable* s = keep.get();
    if (auto* lig = dynamic_cast<GSUB::LigatureSubstFormat1*>(s)) lig->ligatureSets.clear();
    if (auto* c1 = dynamic_cast<GSUB::ContextSubstFormat1*>(s)) c1->ruleSets.clear();
    if (auto* c2 = dynamic_cast<GSUB::ContextSubstFormat2*>(s)) c2->classRuleSets.clear();
    s->coverage.Reset(nullptr);
    return keep;
  }

  // Each record is 4 bytes, a sequence index and a lookup list index, and the whole run is checked
  // against end_ before reading.
  GSUB::SubstLookupRecordArray Records(uint16_t count) {
    Spend(count);
    if (uint64_t(f_.Tell()) + 4 * uint64_t(count) > end_) throw FS_ERR_READ;
    GSUB::SubstLookupRecordArray records;
    for (uint16_t i = 0; i < count; ++i) {
      GSUB::SubstLookupRecord r;
      r.sequenceIndex = U16();
      r.lookupListIndex = U16();
      records.push_back(r);
    }
    return records;
  }

  SubPtr ReadContext(uint32_t pos) {
    uint16_t format = U16();
    if (format == 1) return ReadContext1(pos);
    if (format == 2) return ReadContext2(pos);
    if (format == 3) return ReadContext3(pos);
    return {};
  }

  static void AddInput(GSUB::ContextSubstFormat1::Rule& rule, uint16_t v) { rule.input.push_back(v); }
  static void AddInput(GSUB::ContextSubstFormat2::Rule& rule, uint16_t v) { rule.classes.push_back(v); }

  // Reads the rule sets of a context subtable at the offsets that follow; false when
  // a rule has GlyphCount 0 (a rule needs its first input).
  template <class Rule>
  bool ReadRuleSets(uint32_t pos, std::vector<std::vector<Rule>>& sets) {
    std::vector<uint16_t> setOffsets = Words(U16());
    for (uint16_t setOff : setOffsets) {
      std::vector<Rule> rules;
      // A zero offset leaves an empty rule set in place, so rule set k still matches coverage
      // index k in format 1 or class k in format 2.
      if (setOff) {
        uint32_t setPos = pos + setOff;
        At(setPos);
        for (uint16_t ruleOff : Words(U16())) {
          At(setPos + ruleOff);
          uint16_t glyphCount = U16();
          uint16_t substCount = U16();
          if (glyphCount == 0) return false;
          Rule rule;
          // glyphCount includes the first input, so only glyphCount - 1 values follow.
          for (uint16_t v : Words(glyphCount - 1u)) AddInput(rule, v);
          rule.records = Records(substCount);
          rules.push_back(std::move(rule));
        }
      }
      sets.push_back(std::move(rules));
    }
    return true;
  }

  SubPtr ReadContext1(uint32_t pos) {
    SubPtr keep(new GSUB::ContextSubstFormat1);
    auto* s = static_cast<GSUB::ContextSubstFormat1*>(keep.get());
    uint16_t coverage = U16();
    if (!ReadRuleSets(pos, s->ruleSets)) return Emptied(keep);
    s->coverage = ReadCoverage(pos + coverage);
    return keep;
  }

  // The coverage and class definition offsets come before the rule set count, so both are read
  // first. Their tables are read after ReadRuleSets, since the rule set reads move the file
  // position.
  SubPtr ReadContext2(uint32_t pos) {
    SubPtr keep(new GSUB::ContextSubstFormat2);
    auto* s = static_cast<GSUB::ContextSubstFormat2*>(keep.get());
    uint16_t coverage = U16();
    uint16_t classDef = U16();
    if (!ReadRuleSets(pos, s->classRuleSets)) return Emptied(keep);
    s->classDef = ReadClassDef(pos + classDef);
    s->coverage = ReadCoverage(pos + coverage);
    return keep;
  }

  SubPtr ReadContext3(uint32_t pos) {
    SubPtr keep(new GSUB::ContextSubstFormat3);
    auto* s = static_cast<GSUB::ContextSubstFormat3*>(keep.get());
    uint16_t glyphCount = U16();
    uint16_t substCount = U16();
    // The coverage offsets and the records are read in sequence before any coverage is visited,
    // because visiting one seeks away.
    std::vector<uint16_t> coverages = Words(glyphCount);
    s->records = Records(substCount);
    if (glyphCount == 0) return keep;  // no coverage: matches nothing
    for (uint16_t off : coverages) s->coverages.push_back(ReadCoverage(pos + off));
    return keep;
  }

  // Cached by position alone, so subtables sharing a coverage share one object and spend the
  // budget for it once.
  GSUBPtr<Coverage> ReadCoverage(uint32_t pos) {
    auto known = coverages_.find(pos);
    if (known != coverages_.end()) return known->second;
    GSUBPtr<Coverage> coverage = ReadCoverageAt(pos);
    coverages_[pos] = coverage;
    return coverage;
  }

  GSUBPtr<Coverage> ReadCoverageAt(uint32_t pos) {
    At(pos);
    // The count is read before the format is checked. For format 1 it counts glyphs, and for
    // format 2 it counts 6-byte ranges.
    uint16_t format = U16();
    uint16_t count = U16();
    if (format == 1) {
      auto* c = new GSUB::CoverageFormat1;
      GSUBPtr<Coverage> keep(c);
      c->glyphs = Words(count);
      return keep;
    }
    auto* c = new GSUB::CoverageFormat2;
    GSUBPtr<Coverage> keep(c);
    if (format == 2) {
      Spend(count);
      if (uint64_t(f_.Tell()) + 6 * uint64_t(count) > end_) throw FS_ERR_READ;
      for (uint16_t i = 0; i < count; ++i) {
        GSUB::CoverageFormat2::Range r;
        r.start = U16();
        r.end = U16();
        r.startCoverageIndex = U16();
        c->ranges.push_back(r);
      }
    }
    return keep;  // any other format covers nothing
  }

  // Class definitions are not cached, so each reference reads its table again.
  GSUBPtr<GSUB::ClassDef> ReadClassDef(uint32_t pos) {
    At(pos);
    uint16_t format = U16();
    if (format == 1) {
      auto* c = new GSUB::ClassDefFormat1;
      GSUBPtr<GSUB::ClassDef> keep(c);
      c->startGlyph = U16();
      for (uint16_t v : Words(U16())) c->classValues.push_back(v);
      return keep;
    }
    auto* c = new GSUB::ClassDefFormat2;
    GSUBPtr<GSUB::ClassDef> keep(c);
    if (format == 2) {
      uint16_t count = U16();
      Spend(count);
      if (uint64_t(f_.Tell()) + 6 * uint64_t(count) > end_) throw FS_ERR_READ;
      for (uint16_t i = 0; i < count; ++i) {
        GSUB::ClassDefFormat2::Range r;
        r.start = U16();
        r.end = U16();
        r.classValue = U16();
        c->ranges.push_back(r);
      }
    }
    return keep;  // any other format gives class 0 to every glyph
  }

  CFS_FontFile& f_;
  uint64_t end_;     // the first byte after the table
  uint64_t budget_;  // positions and values the read may still take
  std::map<std::pair<uint32_t, uint32_t>, SubPtr> subTables_;  // by (type, position)
  std::map<uint32_t, GSUBPtr<Coverage>> coverages_;           // by position
};

}  // namespace

// Read errors reach the caller as a thrown FS_ERR_READ, so a return means the whole read finished,
// and the result is then always true.
bool ReadGsubTable(CFS_FontFile& file, uint32_t offset, uint32_t length, GSUB& gsub) {
  GsubReader(file, offset, length).Read(offset, gsub);
  return true;
}

}  // namespace zuf
