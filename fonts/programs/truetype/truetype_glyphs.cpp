// CFS_Truetype: glyph lookup through the cmap with vertical substitution (GSUB 'vert'
// single substitutions, then the mort pairs), the GSUB model and Arabic map, and
// end-user-defined characters.
#include <algorithm>

#include "fontwell/gsub.h"
#include "programs/sfnt/gsub_reader.h"
#include "programs/truetype/glyph_check.h"
#include "programs/truetype/truetype_font.h"

namespace zuf {

namespace {

// Used while no font database provides EUDC fonts: the private-use area, no fonts.
class DefaultEudcSource : public EudcSource {
 public:
  bool IsEudcChar(char16_t c) const override { return c >= 0xE000 && c <= 0xF8FF; }
  bool GetFamilyEudcFont(const CFS_DualString&, EudcFont&) override { return false; }
  const EudcFont* GetSystemEudcFont() override { return nullptr; }
};

DefaultEudcSource gDefaultEudc;
EudcSource* gEudcSource = &gDefaultEudc;

struct CodeRange {
  char16_t first, last;
};
// The Arabic letters and their presentation forms.
constexpr CodeRange kArabicRanges[] = {{0x0600, 0x06FF}, {0xFB50, 0xFDFC}, {0xFE70, 0xFEFF}};

}  // namespace

EudcSource::~EudcSource() = default;

void SetEudcSource(EudcSource* source) { gEudcSource = source ? source : &gDefaultEudc; }

int CFS_Truetype::GetCMapGlyphIndex(int c, uint16_t* glyph, bool vertical) {
  uint16_t g = 0;
  *glyph = 0;
  if (CmapGlyphIndex(tables_->cmap, symbol_, static_cast<uint32_t>(c), g) != 0) return -1;
  // A cmap that names a glyph the face does not have maps nothing.
  if (tables_->maxp.numGlyphs != 0 && g >= tables_->maxp.numGlyphs) return -1;
  if (vertical) g = ApplyVertical(g);
  *glyph = g;
  return 0;
}

int CFS_Truetype::GetSequenceGlyphIndex(uint32_t c, uint32_t selector, bool vertical, uint16_t* glyph) {
  *glyph = 0;
  uint16_t own = 0;
  if (selector != 0 && VariationGlyph(tables_->variations, c, selector, own) == 0 && own != 0 &&
      (tables_->maxp.numGlyphs == 0 || own < tables_->maxp.numGlyphs)) {
    *glyph = vertical ? ApplyVertical(own) : own;
  } else {
    // A default sequence, and one the face does not list, show the character's own glyph.
    if (c > 0x10FFFF || GetCMapGlyphIndex(static_cast<int>(c), glyph, vertical) != 0) return -1;
  }
  try {
    if (GlyphReadable(*glyph)) return 0;
  } catch (FS_ERROR code) {
    *glyph = 0;
    return SetError("CFS_Truetype::GetSequenceGlyphIndex", 68, code);
  }
  *glyph = 0;
  return -1;
}

int CFS_Truetype::QueryGlyphIdExists(uint16_t glyph) {
  const uint32_t numGlyphs = tables_->maxp.numGlyphs;
  try {
    if ((numGlyphs != 0 && glyph >= numGlyphs) || !GlyphReadable(glyph))
      return SetError("CFS_Truetype::QueryGlyphIdExists", 18, FS_ERR_MISSING_GLYPH);
  } catch (FS_ERROR code) {
    return SetError("CFS_Truetype::QueryGlyphIdExists", 68, code);
  }
  return 0;
}

bool CFS_Truetype::GlyphDamaged(uint32_t c, bool by_glyph) {
  uint16_t glyph = 0;
  if (by_glyph) {
    if (c == 0 || c >= tables_->maxp.numGlyphs) return false;
    glyph = static_cast<uint16_t>(c);
  } else if (c > 0x10FFFF || GetCMapGlyphIndex(static_cast<int>(c), &glyph, false) != 0) {
    return false;
  }
  // A file the system cannot read is recorded (19 with its reason) and counts as damaged
  // here; the caller tells the two apart by the recorded reason. A sound glyph, asked for
  // every character shown, records nothing.
  try {
    if (GlyphReadable(glyph, true)) return false;
    SetError("CFS_Truetype::GlyphDamaged", 0, 0);
    return true;
  } catch (FS_ERROR code) {
    SetError("CFS_Truetype::GlyphDamaged", 68, code);
    return true;
  }
}

bool CFS_Truetype::GlyphReadable(uint16_t glyph, bool hold) {
  GlyphVerdicts& verdicts = tables_->verdicts;
  switch (verdicts.Get(glyph)) {
    case GlyphVerdicts::kSound: return true;
    case GlyphVerdicts::kDamaged: return false;
    case GlyphVerdicts::kUnjudged: break;
  }
  const TableEntry* loca = tables_->directory.Find("loca");
  const TableEntry* glyf = tables_->directory.Find("glyf");
  const uint32_t numGlyphs = tables_->maxp.numGlyphs;
  // Faces without glyf outlines are read by other means.
  if (tables_->isCff || !loca || !glyf || glyph >= numGlyphs) return true;
  if (verdicts.locaReaches.load(std::memory_order_acquire) == 2) return false;
  verdicts.Reserve(numGlyphs);
  CFS_FontFile own;
  if (!judgedFile_) {
    // Without memory for the held reader the glyph is judged through one of its own.
    if (hold) judgedFile_.reset(new (std::nothrow) CFS_FontFile);
    CFS_FontFile& opened = judgedFile_ ? *judgedFile_ : own;
    opened.SetByteMode(true);
    if (!opened.Open(filePath_.GetNarrow())) {
      judgedFile_.reset();
      // A file the system could not open says nothing of the glyph; a missing one is
      // reported by the embedding.
      if (LastFontFileFault().error != 0) throw FS_ERR_READ;
      return true;
    }
  }
  try {
    return JudgeGlyph(glyph, judgedFile_ ? *judgedFile_ : own, *loca, *glyf);
  } catch (FS_ERROR) {
    // The system failed a read: the next judgement opens the file afresh.
    judgedFile_.reset();
    throw;
  }
}

bool CFS_Truetype::JudgeGlyph(uint16_t glyph, CFS_FontFile& reader, const TableEntry& loca, const TableEntry& glyf) {
  GlyphVerdicts& verdicts = tables_->verdicts;
  const uint32_t numGlyphs = tables_->maxp.numGlyphs;
  const bool longLoca = tables_->head.indexToLocFormat != 0;
  auto offsetOf = [&](uint32_t g) -> uint32_t {
    reader.Seek(int64_t(loca.offset) + (longLoca ? 4 : 2) * int64_t(g));
    uint8_t b[4] = {};
    reader.ReadBytes(b, 1, longLoca ? 4 : 2);
    return longLoca ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                    : 2u * (uint32_t(b[0]) << 8 | b[1]);
  };
  // A loca table whose glyphs all end where they start (zeroed) reaches none of the
  // outlines glyf holds: no glyph of the face can be drawn.
  if (verdicts.locaReaches.load(std::memory_order_acquire) == 0) {
    bool reaches = true;
    if (glyf.length > 0 && uint64_t(numGlyphs + 1) * (longLoca ? 4 : 2) <= loca.length) {
      try {
        reaches = offsetOf(numGlyphs) != 0;
      } catch (FS_ERROR) {
        // The file, not the face, failed: asked again next time.
        if (LastFontFileFault().error != 0) throw;
        reaches = false;
      }
    }
    verdicts.locaReaches.store(reaches ? 1 : 2, std::memory_order_release);
    if (!reaches) return false;
  }
  // Depth-bounded walk of the glyph and its components; a glyph met again on its own
  // path is a cycle, which readers refuse as well. A system fault is thrown to the
  // caller and leaves the glyphs on the path unjudged: the file, not the glyph, failed.
  uint16_t path[kMaxComponentDepth + 1];
  auto check = [&](auto& self, uint16_t g, int depth) -> bool {
    switch (verdicts.Get(g)) {
      case GlyphVerdicts::kSound: return true;
      case GlyphVerdicts::kDamaged: return false;
      case GlyphVerdicts::kUnjudged: break;
    }
    if (depth > kMaxComponentDepth || std::find(path, path + depth, g) != path + depth) return false;
    path[depth] = g;
    bool ok = false;
    try {
      if ((uint64_t(g) + 2) * (longLoca ? 4 : 2) <= loca.length) {
        const uint32_t start = offsetOf(g), end = offsetOf(g + 1u);
        if (start <= end && end <= glyf.length && int64_t(glyf.offset) + end <= reader.Length()) {
          std::vector<uint8_t> bytes(end - start);
          reader.Seek(int64_t(glyf.offset) + start);
          if (!bytes.empty()) reader.ReadBytes(bytes.data(), 1, bytes.size());
          std::vector<uint16_t> components;
          ok = CheckGlyphData(bytes.data(), bytes.size(), numGlyphs, &components) != GlyphShape::kDamaged;
          for (std::size_t i = 0; ok && i < components.size(); ++i) ok = self(self, components[i], depth + 1);
        }
      }
    } catch (FS_ERROR) {
      if (LastFontFileFault().error != 0) throw;
      ok = false;
    }
    verdicts.Set(g, !ok);
    return ok;
  };
  return check(check, glyph, 0);
}

uint16_t CFS_Truetype::ApplyVertical(uint16_t glyph) {
  if (glyph == 0) return glyph;
  const GSUB* gsub = GetGsub();
  if (vertState_ == 0) {
    const GSUB::FeatureRecord* vert = gsub ? gsub->findFeature("vert") : nullptr;
    if (vert) vertLookups_ = vert->lookupIndices;
    vertState_ = vert ? 1 : 2;
  }
  if (vertState_ == 1 && gsub) glyph = gsub->applySingleSubstitutions(vertLookups_, glyph);
  if (glyph != 0)
    for (const auto& [from, to] : tables_->mort.pairs)
      if (from == glyph) {
        glyph = to;
        break;
      }
  return glyph;
}

uint16_t CFS_Truetype::DefaultGlyph(bool vertical) {
  uint16_t g = 0;
  if (uint16_t c = tables_->os2.usDefaultChar) GetCMapGlyphIndex(c, &g, vertical);
  return g;
}

int CFS_Truetype::GetTrueTypeGlyphIndex(const char16_t* text, int count, bool stopAtMissing,
                                        uint16_t* firstMissing, bool vertical, uint16_t* glyphs) {
  int result = 0;
  bool missingStored = false;
  try {
    for (int i = 0; i < count; ++i) {
      if (GetCMapGlyphIndex(text[i], &glyphs[i], vertical) == 0 && GlyphReadable(glyphs[i])) continue;
      if (firstMissing && !missingStored) *firstMissing = static_cast<uint16_t>(i);
      missingStored = true;
      if (stopAtMissing) {
        glyphs[i] = 0;
        result = SetError("CFS_Truetype::GetTrueTypeGlyphIndex", 18, FS_ERR_MISSING_GLYPH);
        continue;
      }
      glyphs[i] = DefaultGlyph(vertical);
      if (result == 0) result = -1;
    }
  } catch (FS_ERROR code) {
    SetError("CFS_Truetype::GetTrueTypeGlyphIndex", 68, code);
    return FS_ERR_READ;
  }
  return result;
}

const GSUB* CFS_Truetype::GetGsub() { return EnsureSubstitutions() == 0 ? gsub_.get() : nullptr; }

int CFS_Truetype::EnsureSubstitutions() { return !tables_->gsubOffset || gsubLoaded_ ? 0 : LoadGsub(); }

int CFS_Truetype::LoadGsub() {
  // A file the system could not open or read is no face without substitutions: vertical
  // forms would be lost under a success. The table is read again next time.
  const auto unread = [this]() { return SetError("CFS_Truetype::LoadGsub", 157, FS_ERR_READ); };
  CFS_FontFile reader;
  reader.SetByteMode(true);
  if (!reader.Open(filePath_.GetNarrow())) {
    if (LastFontFileFault().error != 0) return unread();
    gsubLoaded_ = true;
    return 0;
  }
  try {
    auto gsub = std::make_unique<GSUB>();
    ReadGsubTable(reader, tables_->gsubOffset, tables_->gsubLength, *gsub);
    gsub_ = std::move(gsub);
  } catch (FS_ERROR) {
    if (LastFontFileFault().error != 0) return unread();
    gsubLoaded_ = true;
    return 0;  // a damaged table leaves the font without GSUB
  } catch (const std::bad_alloc&) {
    return SetError("CFS_Truetype::LoadGsub", 157, MemoryFault());  // memory ran out
  }
  gsubLoaded_ = true;
  for (const CodeRange& r : kArabicRanges)
    for (uint32_t c = r.first; c <= r.last; ++c) {
      uint16_t g = 0;
      if (GetCMapGlyphIndex(static_cast<int>(c), &g, false) == 0)
        arabicMap_.emplace(g, static_cast<uint16_t>(c));  // the lowest code wins
    }
  if (gsub_->findFeature("vert")) vertical_ = true;
  return 0;
}

bool CFS_Truetype::HasVerticalGlyph() {
  GetGsub();
  return vertical_;
}

int CFS_Truetype::GetArabicUnicode(uint16_t glyph) {
  auto it = arabicMap_.find(glyph);
  return it == arabicMap_.end() ? 10 : it->second;
}

int CFS_Truetype::GetGlyphUnicode(uint16_t glyph, uint32_t* c) {
  *c = symbol_ ? 0 : CmapCharacterOf(tables_->cmap, glyph);
  return *c != 0 ? 0 : SetError("CFS_Truetype::GetGlyphUnicode", 18, FS_ERR_MISSING_GLYPH);
}

bool CFS_Truetype::MapsAnyGlyph() {
  const uint32_t count = tables_->maxp.numGlyphs;
  // A count of 0 is not known, as GetCMapGlyphIndex takes it.
  if (count == 0) return true;
  return CmapReachesGlyphs(tables_->cmap, count);
}

int LookupEudcFont(EudcFont& own, const CFS_DualString& requestedFamily, char16_t c, CFS_DualString& family,
                   int& weight, bool& italic) {
  family = CFS_DualString(std::u16string_view());
  if (!gEudcSource->IsEudcChar(c)) return 0;
  if (!own.cmap) gEudcSource->GetFamilyEudcFont(requestedFamily, own);
  const EudcFont* font = nullptr;
  if (CmapMaps(own.cmap.get(), own.symbol, c)) {
    font = &own;
  } else if (const EudcFont* sys = gEudcSource->GetSystemEudcFont();
             sys && CmapMaps(sys->cmap.get(), sys->symbol, c)) {
    font = sys;
  }
  if (!font) return 1;
  family = font->family;
  weight = font->weight;
  italic = font->italic;
  return 0;
}

int CFS_Truetype::GetEudcCharFontInfo(char16_t c, CFS_DualString& family, int& weight,
                                      bool& italic) {
  return LookupEudcFont(eudc_, requestedName_, c, family, weight, italic);
}

}  // namespace zuf
