// The glyph substitution table (GSUB) as an object model: script, feature and lookup
// lists, with the lookup subtables as reference-counted polymorphic objects. The font
// objects build it once and hand it out read-only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fontwell/export.h"

namespace zuf {

// Base of every polymorphic GSUB object: a reference count for GSUBPtr.
class FONTWELL_API RefCountObj {
 public:
  RefCountObj() = default;
  RefCountObj(const RefCountObj&) : refCount(0) {}
  RefCountObj& operator=(const RefCountObj&) { return *this; }
  virtual ~RefCountObj();
  int32_t refCount = 0;
};

// Owning, sharing pointer to a RefCountObj-derived object.
template <class T>
class GSUBPtr {
 public:
  GSUBPtr() = default;
  explicit GSUBPtr(T* target) : target_(target) { Retain(); }
  GSUBPtr(const GSUBPtr& other) : target_(other.target_) { Retain(); }
  GSUBPtr& operator=(const GSUBPtr& other) {
    Reset(other.target_);
    return *this;
  }
  virtual ~GSUBPtr() { Release(); }
  void Reset(T* target) {
    if (target == target_) return;
    Release();
    target_ = target;
    Retain();
  }
  T* get() const { return target_; }
  T* operator->() const { return target_; }
  T& operator*() const { return *target_; }
  explicit operator bool() const { return target_ != nullptr; }

 private:
  void Retain() {
    if (target_) ++target_->refCount;
  }
  void Release() {
    if (target_ && --target_->refCount == 0) delete target_;
    target_ = nullptr;
  }
  T* target_ = nullptr;
};

// A growable array of 16-bit glyph ids (a glyph run, a substitute list).
class FONTWELL_API GlyphIDArray {
 public:
  GlyphIDArray();
  GlyphIDArray(const GlyphIDArray& other);
  GlyphIDArray& operator=(const GlyphIDArray& other);
  ~GlyphIDArray();
  uint16_t& operator[](int i) { return glyphs_[static_cast<std::size_t>(i)]; }
  uint16_t operator[](int i) const { return glyphs_[static_cast<std::size_t>(i)]; }
  int size() const { return static_cast<int>(glyphs_.size()); }
  uint16_t* begin() { return glyphs_.data(); }
  void push_back(uint16_t glyph) { glyphs_.push_back(glyph); }
  // Removes [first, last); the elements behind move down. Returns first.
  uint16_t* erase(uint16_t* first, uint16_t* last);
  void clear() { glyphs_.clear(); }
  void assign(int n, uint16_t glyph);

 private:
  std::vector<uint16_t> glyphs_;
};

class FONTWELL_API GSUB {
 public:
  struct LangSys {
    uint32_t reqFeatureIndex = 0xFFFF;  // 0xFFFF: none
    std::vector<uint32_t> featureIndices;
  };

  class FONTWELL_API Script {
   public:
    Script();
    Script(const Script& other);
    Script& operator=(const Script& other);
    ~Script();
    // The language system of a tag (trailing spaces included); null when absent.
    const LangSys* find(const char* tag) const;
    const LangSys* defaultLangSys() const { return find(""); }
    std::map<std::string, LangSys> langSystems;  // default under ""
  };

  class FONTWELL_API ScriptList {
   public:
    ScriptList();
    ScriptList(const ScriptList& other);
    ScriptList& operator=(const ScriptList& other);
    ~ScriptList();
    const Script* find(const char* tag) const;
    std::map<std::string, Script> scripts;
  };

  struct FeatureRecord {
    std::string tag;
    std::vector<uint32_t> lookupIndices;
  };

  struct SubstLookupRecord {
    uint32_t sequenceIndex = 0;
    uint32_t lookupListIndex = 0;
  };

  class FONTWELL_API SubstLookupRecordArray {
   public:
    SubstLookupRecordArray();
    SubstLookupRecordArray(const SubstLookupRecordArray& other);
    SubstLookupRecordArray& operator=(const SubstLookupRecordArray& other);
    ~SubstLookupRecordArray();
    SubstLookupRecord& operator[](int i) { return records_[static_cast<std::size_t>(i)]; }
    void push_back(const SubstLookupRecord& record) { records_.push_back(record); }
    int size() const { return static_cast<int>(records_.size()); }

   private:
    std::vector<SubstLookupRecord> records_;
  };

  // Coverage: the coverage index of a glyph, -1 when it is not covered.
  class FONTWELL_API Coverage : public RefCountObj {
   public:
    virtual int format() const = 0;
    virtual int index(uint16_t glyph) const = 0;
  };
  class FONTWELL_API CoverageFormat1 : public Coverage {
   public:
    int format() const override { return 1; }
    int index(uint16_t glyph) const override;
    std::vector<uint16_t> glyphs;
  };
  class FONTWELL_API CoverageFormat2 : public Coverage {
   public:
    struct Range {
      uint16_t start, end;
      uint32_t startCoverageIndex;
    };
    int format() const override { return 2; }
    int index(uint16_t glyph) const override;
    std::vector<Range> ranges;
  };

  // Class definition: the class of a glyph, 0 when the table does not list it.
  class FONTWELL_API ClassDef : public RefCountObj {
   public:
    virtual int format() const = 0;
    virtual uint32_t classOf(uint16_t glyph) const = 0;
  };
  class FONTWELL_API ClassDefFormat1 : public ClassDef {
   public:
    int format() const override { return 1; }
    uint32_t classOf(uint16_t glyph) const override;
    uint16_t startGlyph = 0;
    std::vector<uint32_t> classValues;
  };
  class FONTWELL_API ClassDefFormat2 : public ClassDef {
   public:
    struct Range {
      uint16_t start, end;
      uint32_t classValue;
    };
    int format() const override { return 2; }
    uint32_t classOf(uint16_t glyph) const override;
    std::vector<Range> ranges;
  };

  // A lookup subtable. `substitute` gives 0 when nothing is substituted.
  class FONTWELL_API SubTable : public RefCountObj {
   public:
    virtual uint32_t lookupType() const = 0;
    virtual uint32_t format() const = 0;
    virtual uint16_t substitute(uint16_t glyph) const;
    // The ligature glyph starting at `position`, which then moves past the last
    // component; 0 (position unchanged) when none matches.
    virtual uint16_t ligature(const GlyphIDArray& glyphs, int& position) const;
    virtual bool hasSequence(uint16_t glyph) const;
    virtual bool check(const GlyphIDArray& glyphs, int position, int count) const;
    // True when a rule matches the run at `position`; its lookup records are copied out.
    virtual bool matchContext(SubstLookupRecordArray& records, const GlyphIDArray& glyphs,
                              int position) const;
    GSUBPtr<Coverage> coverage;
  };

  class FONTWELL_API SingleSubstFormat1 : public SubTable {
   public:
    uint32_t lookupType() const override { return 1; }
    uint32_t format() const override { return 1; }
    uint16_t substitute(uint16_t glyph) const override;
    uint16_t delta = 0;
  };
  class FONTWELL_API SingleSubstFormat2 : public SubTable {
   public:
    uint32_t lookupType() const override { return 1; }
    uint32_t format() const override { return 2; }
    uint16_t substitute(uint16_t glyph) const override;
    GlyphIDArray substitutes;
  };
  class FONTWELL_API MultipleSubstFormat1 : public SubTable {
   public:
    uint32_t lookupType() const override { return 2; }
    uint32_t format() const override { return 1; }
    bool hasSequence(uint16_t glyph) const override;
    std::vector<GlyphIDArray> sequences;
  };
  class FONTWELL_API AlternateSubstFormat1 : public SubTable {
   public:
    uint32_t lookupType() const override { return 3; }
    uint32_t format() const override { return 1; }
    uint16_t substitute(uint16_t glyph) const override;
    std::vector<GlyphIDArray> alternateSets;
  };
  class FONTWELL_API LigatureSubstFormat1 : public SubTable {
   public:
    struct Ligature {
      uint16_t glyph = 0;
      GlyphIDArray components;  // the components after the first
    };
    uint32_t lookupType() const override { return 4; }
    uint32_t format() const override { return 1; }
    uint16_t ligature(const GlyphIDArray& glyphs, int& position) const override;
    std::vector<std::vector<Ligature>> ligatureSets;
  };
  class FONTWELL_API ContextSubstFormat1 : public SubTable {
   public:
    struct Rule {
      GlyphIDArray input;  // the input glyphs after the first
      SubstLookupRecordArray records;
    };
    uint32_t lookupType() const override { return 5; }
    uint32_t format() const override { return 1; }
    bool matchContext(SubstLookupRecordArray& records, const GlyphIDArray& glyphs,
                      int position) const override;
    std::vector<std::vector<Rule>> ruleSets;
  };
  class FONTWELL_API ContextSubstFormat2 : public SubTable {
   public:
    struct Rule {
      std::vector<uint32_t> classes;  // the classes after the first
      SubstLookupRecordArray records;
    };
    uint32_t lookupType() const override { return 5; }
    uint32_t format() const override { return 2; }
    bool matchContext(SubstLookupRecordArray& records, const GlyphIDArray& glyphs,
                      int position) const override;
    GSUBPtr<ClassDef> classDef;
    std::vector<std::vector<Rule>> classRuleSets;
  };
  class FONTWELL_API ContextSubstFormat3 : public SubTable {
   public:
    uint32_t lookupType() const override { return 5; }
    uint32_t format() const override { return 3; }
    bool matchContext(SubstLookupRecordArray& records, const GlyphIDArray& glyphs,
                      int position) const override;
    std::vector<GSUBPtr<Coverage>> coverages;  // one per input position
    SubstLookupRecordArray records;
  };

  struct Lookup {
    uint32_t lookupType = 0;
    uint32_t lookupFlag = 0;
    std::vector<GSUBPtr<SubTable>> subTables;  // null for a subtable not read
  };

  GSUB();
  GSUB(const GSUB& other);
  GSUB& operator=(const GSUB& other);
  ~GSUB();

  // The first feature record tagged exactly `tag`; null when absent.
  const FeatureRecord* findFeature(const char* tag) const;
  // Applies the single substitutions of the listed lookups in order, each to the glyph
  // the previous ones left; lookups of other types and indices out of range are passed
  // over.
  uint16_t applySingleSubstitutions(const std::vector<uint32_t>& lookupIndices,
                                    uint16_t glyph) const;

  ScriptList scriptList;
  std::vector<FeatureRecord> featureList;
  std::vector<Lookup> lookupList;
};

}  // namespace zuf
